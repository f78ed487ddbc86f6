#pragma once

#include "model/Identity.h"
#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

/// @brief What the map-window records ask of a map page (the pages themselves belong to the
/// map windows).
class DesignPage {
public:
    virtual ~DesignPage() = default;
    virtual std::int32_t GetNumber() const = 0;
    virtual std::string GetTypeName() const = 0;
    /// The placement size of the page's window.
    virtual std::pair<std::int32_t, std::int32_t> GetPlacementSize() const = 0;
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
};

}  // namespace korvalin
