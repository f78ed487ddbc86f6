#pragma once

#include "config/InstanceBase.h"
#include "model/Identity.h"
#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

/// @brief One network cable the design needs: the port at each end, as path texts.
struct DesignCable {
    std::string from;
    std::string to;
};

/// @brief What the document and its records keep of a map-window page (a map window's tab,
/// a macro-window page or a control panel). The pages with their map objects belong to the map
/// windows, which derive from this; the document numbers, finds, shows and removes them.
class DesignPage : public AssociatedDataSet {
public:
    static constexpr std::int32_t kKindControlPanel = 2;
    static constexpr std::int32_t kKindMapWindow = 3;

    DesignPage() = default;
    explicit DesignPage(std::string type) : typeName(std::move(type)) {}
    ~DesignPage() override = default;
    std::int32_t GetNumber() const override { return number; }
    std::string GetTypeName() const override { return typeName; }
    std::string GetTitleSuffix() const override { return suffix; }
    /// The placement size of the page's window.
    virtual std::pair<std::int32_t, std::int32_t> GetPlacementSize() const { return {width, height}; }
    /// Appends the cables the page's wires between devices stand for (a page with map
    /// objects answers; the base has none).
    virtual void CollectCables(std::vector<DesignCable>&) {}
    /// The user's title (with the suffix when asked), or the type name and number.
    std::string GetTitle(bool withSuffix) const
    {
        std::string text = title.empty() ? typeName + " " + std::to_string(number) : title;
        return withSuffix ? text + suffix : text;
    }

    std::string typeName;
    std::int32_t number = 0;
    std::string title;
    std::string suffix;
    /// Cleared when the user deletes the window; only pages in use are saved.
    bool inUse = true;
    bool windowOpen = false;
    /// 0 for canvas pages.
    std::int32_t frameKind = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t extentX = 1000, extentY = 1000;
    /// A user may change the page when this is at least the user's level.
    std::int32_t designLevel = 1;
    /// A user may see the page when this is at least the user's level.
    std::int32_t viewLevel = 10;
    std::int32_t pageKind = kKindMapWindow;
    std::int32_t activate = 0;
};

struct RecordRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RecordRect&) const = default;
};

/// @brief One map window of the design: its pages as tabs, where its frame stands and how it
/// was sized, saved with the design.
class CMapWindowRecord {
public:
    struct Entry {
        std::int32_t number = -1;
        DesignPage* page = nullptr;
    };

    void AddPage(DesignPage* page);
    bool HasPage(const DesignPage* page) const;
    void RemovePage(const DesignPage* page);
    bool IsEmpty() const { return pages.empty(); }
    std::pair<std::int32_t, std::int32_t> GetMaxPageExtent() const;
    /// Tells the view of each page that its frame moved (not while a frame is being placed).
    template <class TellMoved>
    void NotifyPagesMoved(bool placing, TellMoved tell)
    {
        if (placing)
            return;
        for (Entry& entry : pages)
            if (entry.page)
                tell(*entry.page);
    }
    void Serialize(platform::Archive& archive);
    /// Points every entry at the "Map Window" page of its number that `find` gives, or null.
    template <class Find>
    void ResolvePages(Find find)
    {
        for (Entry& entry : pages)
            entry.page = find("Map Window", entry.number);
    }

    std::vector<Entry> pages;
    std::int32_t sizeToPages = 0;
    RecordRect frame{-1, -1, 0, 0};
    RecordRect normal;
    std::int32_t open = 0;
    std::int32_t currentPage = -1;
    std::int32_t maximised = 0;
    std::int32_t minimised = 0;
};

/// @brief The saved state of one page's window, used by preset buttons.
class CCOMDataSetStatus : public platform::Object {
public:
    /// The first design-file version whose statuses hold the activate flag.
    static constexpr int kActivateVersion = 36;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& archive) override;

    std::int32_t kind = 0;
    Identity identity;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::string name;
    std::int32_t number = 0;
    std::int32_t extentX = 0, extentY = 0;
    std::int32_t activate = 0;

    CCOMDataSetStatus() = default;
    /// The window state of `page`.
    explicit CCOMDataSetStatus(const DesignPage& page);
    /// Puts the placement and extent back into `page`.
    void ApplyTo(DesignPage& page) const;
};

}  // namespace korvalin
