#pragma once

#include "classlib/ClassLibReader.h"
#include "classlib/ControlStyle.h"
#include "classlib/PRSRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

class ClassLibWriter;
class PRSInfo;

/// Sub-record kinds of dialog-box descriptors and regions.
enum DialogRecordKind : std::uint16_t {
    kDialogElementKind = 0,
    kDialogListElementKind = 1,
    kDialogPictureElementKind = 2,
    kDialogGraphElementKind = 3,
    kDialogEntryKind = 4,
    kDialogTextElementKind = 18,
    kDialogBackgroundKind = 19,
    kDialogScaleElementKind = 20,
    kDialogWindowLinkElementKind = 34,
    kDialogScriptElementKind = 38,
    kDialogRegionPlacementKind = 44,
};

/// Families of controls an element describes; the page builder chooses the control from the
/// family and the element's control code.
enum DialogElementType : std::int32_t {
    kDiscreteElement = 0,
    kContinuousElement = 1,
    kPictureElement = 2,
    kEditTextElement = 3,
    kGraphElement = 4,
    kScaleElement = 5,
    kWindowLinkElement = 6,
    kScriptElement = 7,
};

/// What the element and region readers need of the library being read: its named styles.
struct DialogReadContext {
    const NamedStyles* styles = nullptr;
};

/// @brief One control of a control dialog, bound to a parameter of its class: a fader, meter,
/// switch, LED or combo box (the derived kinds add pictures, graphs, texts, scales, window
/// links and scripts). It carries the condition current when it was read.
class DialogBoxElement : public PRSRecord {
public:
    explicit DialogBoxElement(const OptionCondition& current = {}, std::int32_t elementType = kContinuousElement)
        : PRSRecord(current), ElementType(elementType)
    {
    }
    /// A copy of the same kind with the given condition; IntList is not carried.
    virtual std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const;
    std::unique_ptr<PRSRecord> Clone() const override { return CloneElement(Condition); }
    virtual std::uint16_t RecordKind() const { return kDialogElementKind; }
    /// Reads the body of the element's sub-record (its frame is the caller's).
    virtual void ReadBody(ClassLibReader& in, const DialogReadContext& context);
    /// Writes the whole sub-record with its conditions; returns the records written.
    int Write(ClassLibWriter& out, const NamedStyles* styles) const;
    /// Makes an element of a sub-record kind; null for a kind that is no element.
    static std::unique_ptr<DialogBoxElement> Make(std::uint16_t kind, const OptionCondition& current);

    std::uint8_t Present = 1;
    std::uint16_t NameId = 0;
    std::uint32_t ValueKey = 0;  ///< the parameter's method code; in a region the binding's index
    std::uint32_t ControlCode = 0;
    ClassLibRect Rect;
    std::int32_t ElementType = kContinuousElement;
    ControlStyle Style;
    std::vector<float> FloatList;
    std::vector<std::int32_t> IntList;
    /// Came from a placed region: a writer writes the placement, not the element.
    bool Placed = false;

protected:
    virtual void WriteBody(ClassLibWriter& out, const NamedStyles* styles) const;
    void ReadStyle(ClassLibReader& in, const DialogReadContext& context);
    void WriteStyle(ClassLibWriter& out, const NamedStyles* styles) const;
    /// The name, key, rectangle and code that value-bound elements start with.
    void ReadBinding(ClassLibReader& in);
    void WriteBinding(ClassLibWriter& out) const;
};

/// @brief A discrete control: switch, LED or combo box, with the texts of its entries.
class DialogBoxListElement : public DialogBoxElement {
public:
    explicit DialogBoxListElement(const OptionCondition& current = {})
        : DialogBoxElement(current, kDiscreteElement)
    {
    }
    std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const override;
    std::uint16_t RecordKind() const override { return kDialogListElementKind; }
    void ReadBody(ClassLibReader& in, const DialogReadContext& context) override;

    std::vector<std::uint16_t> EntryTexts;
    /// 1: the control's lit look does not follow its on and off states.
    std::uint16_t StateMode = 0;

protected:
    void WriteBody(ClassLibWriter& out, const NamedStyles* styles) const override;
};

/// @brief A picture from a library resource.
class DialogBoxPictureElement : public DialogBoxElement {
public:
    explicit DialogBoxPictureElement(const OptionCondition& current = {})
        : DialogBoxElement(current, kPictureElement)
    {
    }
    std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const override;
    std::uint16_t RecordKind() const override { return kDialogPictureElementKind; }
    void ReadBody(ClassLibReader& in, const DialogReadContext& context) override;

    std::uint16_t ImageId = 0;

protected:
    void WriteBody(ClassLibWriter& out, const NamedStyles* styles) const override;
};

/// @brief A response graph over several parameters.
class DialogBoxGraphElement : public DialogBoxElement {
public:
    explicit DialogBoxGraphElement(const OptionCondition& current = {})
        : DialogBoxElement(current, kGraphElement)
    {
    }
    std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const override;
    std::uint16_t RecordKind() const override { return kDialogGraphElementKind; }
    void ReadBody(ClassLibReader& in, const DialogReadContext& context) override;

    /// Alternately a parameter key and the string number of its name.
    std::vector<std::uint32_t> Parameters;

protected:
    void WriteBody(ClassLibWriter& out, const NamedStyles* styles) const override;
};

/// @brief An editable text, or (as a window link) a button that opens another map window.
class DialogBoxTextElement : public DialogBoxElement {
public:
    explicit DialogBoxTextElement(const OptionCondition& current = {}, std::int32_t type = kEditTextElement)
        : DialogBoxElement(current, type)
    {
    }
    std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const override;
    std::uint16_t RecordKind() const override { return kDialogTextElementKind; }
    void ReadBody(ClassLibReader& in, const DialogReadContext& context) override;

    std::uint16_t TextId = 0;

protected:
    void WriteBody(ClassLibWriter& out, const NamedStyles* styles) const override;
};

class DialogBoxWindowLinkElement : public DialogBoxTextElement {
public:
    explicit DialogBoxWindowLinkElement(const OptionCondition& current = {})
        : DialogBoxTextElement(current, kWindowLinkElement)
    {
    }
    std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const override;
    std::uint16_t RecordKind() const override { return kDialogWindowLinkElementKind; }
};

/// @brief A scale with its ends, type and marks (FloatList).
class DialogBoxScaleElement : public DialogBoxElement {
public:
    explicit DialogBoxScaleElement(const OptionCondition& current = {})
        : DialogBoxElement(current, kScaleElement)
    {
    }
    std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const override;
    std::uint16_t RecordKind() const override { return kDialogScaleElementKind; }
    void ReadBody(ClassLibReader& in, const DialogReadContext& context) override;

    float Minimum = 0, Maximum = 0;
    std::int16_t ScaleType = 0;

protected:
    void WriteBody(ClassLibWriter& out, const NamedStyles* styles) const override;
};

/// @brief A script button (two scripts), or a drop-down list of (text, script) entries.
class DialogBoxScriptElement : public DialogBoxElement {
public:
    explicit DialogBoxScriptElement(const OptionCondition& current = {})
        : DialogBoxElement(current, kScriptElement)
    {
    }
    std::unique_ptr<DialogBoxElement> CloneElement(const OptionCondition& current) const override;
    std::uint16_t RecordKind() const override { return kDialogScriptElementKind; }
    void ReadBody(ClassLibReader& in, const DialogReadContext& context) override;

    /// 0: a button with two scripts; 1: a list of entries; other values carry neither.
    std::uint8_t Mode = 0;
    std::string Script, SecondScript;
    std::vector<std::uint16_t> EntryScripts, EntryTexts;

protected:
    void WriteBody(ClassLibWriter& out, const NamedStyles* styles) const override;
};

using DialogElements = std::vector<std::unique_ptr<DialogBoxElement>>;

/// @brief A reusable group of elements ("RGN"), placed into descriptors by number.
class DialogBoxRegion {
public:
    void Read(ClassLibReader& in, const DialogReadContext& context);
    /// Writes a "RGN" body that Read reads back.
    void Write(ClassLibWriter& out, const NamedStyles* styles) const;

    std::uint16_t RegionId = 0;
    DialogElements Elements;
};

/// @brief Where a descriptor places a region and which parameters its elements bind to.
struct RegionPlacement {
    std::uint16_t RegionId = 0;
    std::int16_t Dx = 0, Dy = 0;
    /// (parameter key, string number of its name), indexed by a region element's ValueKey.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> Bindings;

    void Read(ClassLibReader& in);
    void Write(ClassLibWriter& out) const;
    /// Appends clones of the region's elements, moved and bound, to `elements`.
    void Place(const DialogBoxRegion& region, const OptionCondition& current, DialogElements& elements) const;
};

/// @brief One control dialog of a class, device type or macro: its background, name and
/// elements, with the regions it places already expanded into elements.
class DialogBoxDescriptorRecord {
public:
    /// Reads a "DBD" body; owner 0 means the macro read last.
    void Read(ClassLibReader& in, const PRSInfo* library);
    /// Writes a "DBD" body: background, the own elements, then the placements.
    void Write(ClassLibWriter& out, const NamedStyles* styles) const;
    std::string GetName(const PRSInfo& library) const;

    std::int32_t BackgroundIsImage = 0;
    std::int32_t BackgroundIsColour = 0;
    std::uint32_t BackgroundColour = 0;
    std::uint16_t BackgroundImageId = 0;
    std::uint32_t OwnerId = 0;
    std::uint16_t NameId = 0;
    DialogElements Elements;
    /// The placements read, in order (their elements are in Elements, marked Placed).
    std::vector<RegionPlacement> Placements;

private:
    void ReadRecord(ClassLibReader& in, const PRSInfo* library, const DialogReadContext& context);
};

}  // namespace korvalin
