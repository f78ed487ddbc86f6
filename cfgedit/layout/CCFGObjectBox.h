#pragma once

// The box of one processing object in a configuration layout, and the pins of boxes and port
// blocks.

#include "classlib/CAES24Path.h"
#include "diagram/CDiagramItem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvalin {

class CDEVProcessingObjectInstance;
class CCFGLayoutModel;
class MacroConnectionSink;

/// @brief A connection point of a layout element, with its name. Kind 1 (`CCFGInputPin`): a
/// signal enters the element here; kind 2 (`CCFGOutputPin`): a signal leaves it.
class CCFGPin : public diagram::CDiagramPort {
public:
    enum Kind : int { kBase = 0, kInput = 1, kOutput = 2 };
    CCFGPin(std::string name, int x, int y) : CDiagramPort(x, y), Name(std::move(name)) {}
    virtual int GetKind() const { return kBase; }
    std::string Name;
};

class CCFGInputPin final : public CCFGPin {
public:
    using CCFGPin::CCFGPin;
    /// A white 8 x 8 square with a bump edge.
    void DrawHandle(gfx::DeviceContext& dc, gfx::Point p) override;
    int GetKind() const override { return kInput; }
};

class CCFGOutputPin final : public CCFGPin {
public:
    using CCFGPin::CCFGPin;
    int GetKind() const override { return kOutput; }
};

/// A pin of the same kind, name and place.
CCFGPin* CopyPin(const CCFGPin& pin);
/// Copies of every pin of `from` into `to`.
void CopyPins(const diagram::CDiagramItem& from, diagram::CDiagramItem& to);
/// The pin of that kind at a port of any item, or null when the port is no layout pin.
const CCFGPin* AsPin(const diagram::CDiagramPort* port);
/// The first pin of the item with that kind and exactly that name, or null.
CCFGPin* FindPin(const diagram::CDiagramItem& item, int kind, const std::string& name);
/// Gives `r` the height step x (larger pin count per side + 1) and the width 8 + widest input
/// pin name + widest output pin name + 5, measured in `font`.
void FitItemToPinNames(const diagram::CDiagramItem& item, gfx::DeviceContext& dc, gfx::Rect& r, int step,
                       const gfx::LogFont& font);

/// @brief The box of one processing object: its class name, optionally the object's name, and
/// one pin per port the object has under its current options.
class CCFGObjectBox : public diagram::CDiagramRectItem {
public:
    static constexpr int kKind = 2;
    /// The first class id of the user macros.
    static constexpr std::uint32_t kFirstMacroClassId = 0x10000;

    /// For the loader.
    CCFGObjectBox();
    CCFGObjectBox(const CAES24Path& path, std::uint32_t classId, const gfx::Rect& r);
    /// A box that leaves its layout for good takes its processing object out of the design
    /// (a copy in the clipboard or an undo record leaves the object alone).
    ~CCFGObjectBox() override;

    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kKind; }
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override;
    void GetDisplayRect(gfx::Rect& r) override;
    void SetRect(const gfx::Rect& r) override;
    CDiagramItem* Duplicate() override;
    /// The same box for the undo records: same object, path, pins and flags.
    CDiagramItem* Clone() override;
    /// Finds or makes the processing object in the layout's configuration, then pins and size.
    void AttachView(uikit::ScrollView* view) override;

    /// Binds the box to its object through the object registry, so that the object is never
    /// deleted under the box (no object: the box lets go of it).
    void SetObject(CDEVProcessingObjectInstance* object);
    CDEVProcessingObjectInstance* GetObject() const { return object_; }
    /// The pins from the object's ports under its options; wires stay on pins that remain.
    void RebuildPins();
    /// The box's size for its texts: the pin names in the pin font and the class name in the
    /// title font.
    void FitToText(gfx::DeviceContext& dc, gfx::Rect& r, int step);
    /// The object's own name, else the object part of the path.
    std::string DisplayName() const;
    /// Asks the macro writer for the object's number and keeps it.
    void AssignMacroNumber(MacroConnectionSink& builder);

    gfx::Colour FillColour = gfx::kWhite;
    /// The object whose options a new object of this box copies (set by duplication).
    CDEVProcessingObjectInstance* CopySource = nullptr;
    std::string ClassName;
    CAES24Path Path;
    std::uint32_t ClassId = 0;
    std::int32_t MacroNumber = -1;
    std::int32_t GraphIndex = -1;
    std::int32_t InputsOnLeft = 1;
    std::int32_t ShowName = 1;
    std::int32_t Dimmed = 0;

protected:
    CCFGLayoutModel* Layout() const;
    void CopyInto(CCFGObjectBox& copy) const;

private:
    class ObjectHold;
    void TakeClassName();
    /// True when no other box of the layout shows the object.
    bool IsLastBoxOfObject() const;
    CDEVProcessingObjectInstance* object_ = nullptr;
    /// The box's reference to its object in the registry; the object going away clears it.
    std::unique_ptr<ObjectHold> hold_;
};

/// @brief A box that can be neither deleted nor copied; only design files make one.
class CCFGFixedObjectBox final : public CCFGObjectBox {
public:
    static constexpr int kKind = 6;
    CCFGFixedObjectBox();
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kKind; }
    CDiagramItem* Duplicate() override { return nullptr; }
    CDiagramItem* Clone() override;
};

/// The title and pin font of boxes and blocks: Arial 7 points.
const gfx::LogFont& LayoutFont();

}  // namespace korvalin
