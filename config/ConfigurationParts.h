#pragma once

// The stored forms of what a configuration and a device keep for windows that are still to
// come: map-window data sets (a device's control-system page, a configuration's contact-closure
// map), the control-port assignments, the macro-export settings and the diagram record of a
// layout. They hold every stored field so that a design read and written again loses nothing;
// the map objects and layout elements themselves belong to the editors, so a record that holds
// any is refused with a clear message rather than misread.

#include "config/cCVSScriptInfo.h"
#include "model/Identity.h"
#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CDEVConfigurationInstance;
class ObjectRegistry;
class Possession;
class CDEVProcessingObjectInstance;

/// @brief The diagram framework's record of a drawing without elements: the grid and snap
/// settings, then the element and wire counts (both 0).
struct DiagramRecord {
    std::int32_t ShowGrid = 1;
    std::int32_t SnapToGrid = 1;
    std::int32_t GridX = 10;
    std::int32_t GridY = 10;
    std::int32_t DotX = 1;
    std::int32_t DotY = 1;
    /// `what` names the drawing in the refusal of one that holds elements.
    void Serialize(platform::Archive& ar, const char* what);
};

/// @brief A map-window page's data set in its stored form: window placement, title, security
/// levels, the page's (empty) object list, background and title-block settings.
class CCVSDataSet : public platform::Object {
public:
    static constexpr const char* kMapWindow = "Map Window";

    CCVSDataSet() = default;
    CCVSDataSet(std::string typeName, std::string userTitle, std::string titleSuffix = {});

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;

    /// The user title with the suffix when asked, or "<type name> <number>". The map window
    /// shows its own page's title; only tests call this one.
    std::string GetTitle(bool withSuffix) const;

    std::string TitleSuffix;
    std::int32_t Maximised = 0;
    std::int32_t Minimised = 0;
    std::int32_t ControlPanel = 0;
    std::int32_t MapWindowFlag = 1;
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    std::string UserTitle;
    std::int32_t NoWindow = 0;
    std::int32_t WindowOpen = 0;
    std::string TypeName;
    std::int32_t Number = -1;
    std::int32_t ExtentX = 1000, ExtentY = 1000;
    std::int32_t DesignLevel = 1, CopyLevel = 10, MoveLevel = 10, ViewLevel = 10;

    DiagramRecord Objects;
    std::int32_t Mode = 0;
    std::int32_t Editable = 1;
    std::int32_t SavedShowGrid = 1;
    std::string ReservedText;
    bool HasImage = false;
    /// The background image, kept by identity until the image gallery resolves it.
    Identity Image;
    std::int32_t ImageFlag = 0;
    std::uint32_t BackgroundColour = 0xFFFFFF;
    std::int32_t SolidColour = 0;
    std::int32_t Reserved1 = 1;
    std::int32_t Reserved2 = 0;
    std::int32_t ShowTitleBlock = 1;
    std::int32_t Shown = 0;
};

/// What a control-port assignment makes its port do. Codes 10 and 11 are never made.
enum PortItemType : std::int32_t {
    PortDirect = 0,           ///< input: a switch follows the contact
    PortToggle = 1,           ///< input: each closing toggles a switch (argument: a forced-off switch's off state)
    PortAnalog = 2,           ///< input: a fader, rotary or edit control follows the potentiometer
    PortStepUp = 3,           ///< input: each closing steps the value up
    PortStepDown = 4,         ///< input: each closing steps the value down
    PortLed = 5,              ///< output: lit while the value is the argument (the LED's on state)
    PortOptionButton = 6,     ///< input: selects option `argument`, named `name`
    PortPreset = 7,           ///< input: recalls the design preset `name`
    PortOptionAnalog = 8,     ///< input: the potentiometer picks the option
    PortParameterPreset = 9,  ///< input: recalls state `argument` (`name`) of the bound store
    PortCommandSeries = 12,   ///< input: steps through the script commands
    PortLedInverted = 13,     ///< output: as PortLed, lit while the value is not the argument
    PortInvertedDirect = 14,  ///< input: a switch follows the contact, inverted
};

class cCCPPortItem;

/// @brief What shows assignments: it removes one whose value went away and redraws one whose
/// value became available or not.
class PortItemEditor {
public:
    virtual ~PortItemEditor() = default;
    /// Takes the item out of its block and its configuration (deleting it).
    virtual void RemoveItem(cCCPPortItem& item) = 0;
    virtual void ItemChanged(cCCPPortItem& item) = 0;
};

/// @brief A control-port assignment of a configuration: which port (bank × 8 + port) does what
/// (Type) with which bound value. Port kind 1 sits on an input, 2 on an output.
///
/// Once bound, the item holds its value (and the targets of its script commands) through the
/// design's registry: the value's availability becomes the active flag, and a held object
/// that goes away takes the item with it (out of its editor, or out of its configuration).
class cCCPPortItem {
public:
    static constexpr std::int32_t kInput = 1;
    static constexpr std::int32_t kOutput = 2;
    /// The device image has room for two groups of eight ports.
    static constexpr std::int32_t kPortsPerBank = 8;
    static constexpr std::int32_t kImageSlots = 16;

    explicit cCCPPortItem(std::int32_t portKind);
    ~cCCPPortItem();
    cCCPPortItem(const cCCPPortItem&) = delete;
    cCCPPortItem& operator=(const cCCPPortItem&) = delete;

    void Serialize(platform::Archive& ar);
    /// Takes the other item's binding, script list, type, bank, port, argument, reserved value
    /// and name; the dead state and the editor stay with the other item.
    void CopyFrom(const cCCPPortItem& other);
    /// The other item's bound identity, held value and active flag.
    void CopyBinding(const cCCPPortItem& other);
    /// The image slot of the item, bank × 8 + port; -1 for a port outside its bank's eight
    /// (it would otherwise land on a port of the next bank) or an item that has no port.
    std::int32_t GetSlot() const;
    std::int32_t GetPortKind() const { return PortKind; }

    /// Looks the identity up in `registry` and holds what it names, and every script target
    /// that resolves. The item is active when the value is available, when it binds nothing
    /// (no identity, types 7, 9 and 12), and inactive when the value cannot be found.
    void Bind(ObjectRegistry* registry);
    /// Moves the infos into the item (the list is emptied) and holds the targets that resolve.
    void TakeScriptInfos(std::vector<std::unique_ptr<cCVSScriptInfo>>& infos);
    /// The bound identity equals `identity` (same kind, equal numbers or names).
    bool IsBoundTo(const Identity& identity) const { return Value.IsEqual(identity); }
    /// Presets, parameter-preset states and command series are always drawn active.
    bool IsAlwaysActive() const;
    /// The held value, or null (not bound, or gone).
    Possession* BoundObject() const { return bound_; }

    /// A held object went away: the editor removes the item, or else its configuration does
    /// (the item is deleted); an item in neither is left alone.
    void OnValueGone();
    void OnEnable(bool active);

    std::int32_t PortKind;
    Identity Value;
    std::int32_t Type = 0;
    std::int32_t Bank = 0;
    std::int32_t Port = -1;
    std::int32_t Argument = -1;
    std::int32_t Reserved = 0;
    std::string Name;
    std::vector<std::unique_ptr<cCVSScriptInfo>> ScriptInfos;
    /// A command series realised with a "dead state"; never stored, never copied.
    bool DeadState = false;
    /// The bound value is available; an inactive item is drawn masked.
    bool Active = false;
    /// Shown in the editor's selection; never stored.
    bool Selected = false;
    PortItemEditor* Editor = nullptr;
    CDEVConfigurationInstance* Configuration = nullptr;

private:
    class Holder;
    void HoldScriptTargets();
    std::unique_ptr<Holder> holder_;
    Possession* bound_ = nullptr;
};

/// Reads or writes a list of port items: a 32-bit count, then for each its port kind and its
/// form. A kind other than 1 or 2 makes the file corrupt.
void SerializePortItems(platform::Archive& ar, std::vector<std::unique_ptr<cCCPPortItem>>& items);

/// @brief One option of a processing object that a compiled macro offers, under which name,
/// with which default.
class CMCROptionExport : public platform::Object {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;

    std::string ExportedName;
    std::uint16_t InnerOptionId = 0;
    std::uint32_t AvailableMask = 0;
    std::uint32_t ExternallyAvailable = 0;
    std::uint16_t DefaultIndex = 0;
    std::int32_t InnerObjectIndex = -1;
    /// The registered name of the object whose option this is.
    std::string ObjectName;
    /// The class library's texts of the two option ids, which survive a renumbered library.
    std::string InnerOptionText;
    std::string OptionText;
    /// The object whose option this is (not owned; found again by ObjectName after a load).
    CDEVProcessingObjectInstance* Object = nullptr;
    /// The option's name id in the class library now loaded.
    std::uint16_t OptionId = 0;
    /// For an option of a macro class 1 when the macro fixed it; 0 for a plain class.
    std::uint32_t ClassAnswer = 0;

    /// True when the export has its object, looking it up by name in the design's registry
    /// (and then taking the class's answer out of the available mask).
    bool Resolve();
};

/// @brief The macro-export settings of a configuration: revision, group and option exports.
class CCFGMacroData : public platform::Object {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;

    /// Brings the exports in line with the configuration's objects and their current option
    /// settings: one export per option of each object, its default the object's setting.
    void UpdateOptionExports(const CDEVConfigurationInstance& configuration);
    /// Drops every export of the object (it left the configuration).
    void RemoveExportsOfObject(const CDEVProcessingObjectInstance* object);
    /// Drops every export whose object cannot be found.
    void PurgeOptionExports();

    std::int32_t Revision = 1;
    std::string Group = "<NONE>";
    std::vector<std::unique_ptr<CMCROptionExport>> Exports;
};

/// @brief The macro data the "User Macro" pseudo-device shares among its configurations. Its
/// settings moved to each configuration: the objects an older design stored in it are read and
/// dropped, and it is stored empty.
class CCFGSharedMacroData : public platform::Object {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;
};

/// Registers the run-time classes of these forms for reading.
void RegisterConfigurationPartClasses();

}  // namespace korvalin
