#pragma once

#include "model/Identity.h"
#include "model/Possessor.h"
#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin
{

class CCOMManagedAES24Link;
class CDEVDeviceInstance;
class Possession;

/// Elements of a page: keys 0-2 (top row, left to right) and 3-5 (bottom row), the title, the
/// value area right of it, and no element.
inline constexpr int kPageElementTitle = 6;
inline constexpr int kPageElementValue = 7;
inline constexpr int kPageNoElement = 8;

/// Bits of a key's edit and set masks: which tool of the page designer applies to a key.
enum CDEVPageTool : std::int32_t {
    kPageToolPage = 1,
    kPageToolPreset = 2,
    kPageToolPassword = 4,
    kPageToolAction = 8,
    kPageToolText = 16,
};

/// Key action kinds. 4, 5 and 8 are never made; they compile like no action.
enum CDEVPageKeyKind : std::int32_t {
    kPageKeyNone = 0,
    kPageKeyPage = 1,
    kPageKeyPageAndPreset = 2,
    kPageKeyEncoder = 3,
    kPageKeyDiscrete = 6,
    kPageKeyStoreList = 7,
    kPageKeyPreset = 9,
    kPageKeyHighestKind = 9,
};

/// Password styles of a page-change key: none, six digits, eight letters.
enum CDEVPagePasswordStyle : std::int32_t { kPasswordNone = 0, kPasswordNumeric = 1, kPasswordText = 2 };

/// Appends one entry of a panel option list (32-bit big-endian value, the text, NUL, and a
/// pad byte so that every entry has even length) to `list`.
void AppendPanelOption(std::vector<std::uint8_t>& list, std::int32_t value, std::string_view text);

/// @brief One key of a remote-panel page: what pressing it does (kind), its label, the page or
/// preset it goes to, the value or store it acts on, and how the panel shows it.
struct CDEVPageKey {
    std::array<std::int32_t, 4> Rect{};
    std::int32_t Kind = 0;
    std::string TargetPage;
    std::string Label;
    std::string Password;
    std::int32_t PasswordStyle = 0;
    std::string PresetName;
    std::int32_t StateIndex = 0;
    std::int32_t Single = 1;
    std::int32_t ListOnEncoder = 0;
    std::int32_t DirectAction = 0;
    std::int32_t HasList = 0;
    std::uint8_t OnGlyph = 0x81;
    std::uint8_t OffGlyph = 0x7F;
    Identity TargetLink;
    std::int32_t Inverted = 0;
    std::int32_t ReservedFlag = 0;
    /// The texts (or glyphs) of the states, each with its value, in the panel's option form.
    std::vector<std::uint8_t> OptionList;
    /// The parameter the key acts on: owner's network handle, object number, parameter
    /// address, current value, the range's two ends, step, type-information index.
    std::array<std::int32_t, 8> ParameterRef{};

    /// Every field but the rectangle back to its cleared state.
    void Clear();
    void Serialize(platform::Archive& ar, int version);
    /// Keys of the top row have their rectangle at the LCD's top edge.
    bool IsTopRow() const { return Rect[1] == 0; }
    /// Kinds that act on a value or a parameter-preset store through the target link.
    bool HasTargetKind() const { return Kind == 3 || Kind == 6 || Kind == 7 || Kind == 8 || Kind == 9; }
    /// Whether the target link names an object at all.
    bool HasTarget() const { return TargetLink.HasName() || TargetLink.HasNumber(); }
};

/// @brief The page designer view as a page sees it: told to repaint when the page changed
/// under it (an object its keys showed went away).
class CDEVPageView
{
  public:
    virtual ~CDEVPageView() = default;
    virtual void InvalidatePage() = 0;
};

/// @brief A map-window control dropped on a key, as the page sees it: its object type, the
/// value it is bound to, the parameter-preset store of a preset bar, and the panel format it
/// adds to the key's reference and option list.
class CDEVPanelControl
{
  public:
    virtual ~CDEVPanelControl() = default;
    /// The control's object type id (5 fader, 12 rotary, 13 combo box, 14 switch, ...).
    virtual std::int32_t GetObjectType() const = 0;
    virtual CCOMManagedAES24Link* GetBoundValue() const = 0;
    /// A parameter-preset bar's store.
    virtual Identity GetStoreIdentity() const { return {}; }
    /// Completes the reference and the key's option list after the value has filled it.
    virtual void FillPanelFormat(std::array<std::int32_t, 8>& reference,
                                 std::vector<std::uint8_t>& options) const
    {
        (void)reference;
        (void)options;
    }
};

/// @brief One page of a remote-panel device: name, title, the two text areas, the background
/// bitmap and the six keys, with the references its keys hold on the values, stores and
/// image they show. The page compiler turns it into the image the panel shows (`Image`).
class CDEVPage : public platform::Object, public Possessor
{
  public:
    /// The encoder follows the selected key: the one page kind there is.
    static constexpr std::int32_t kPageKind = 16;
    static constexpr std::size_t kKeyCount = 6;
    /// No page record is shorter: a count that claims more pages than this many bytes each
    /// of what is left of the file is damaged.
    static constexpr std::uint32_t kMinStoredBytes = 500;

    CDEVPage();
    ~CDEVPage() override;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;

    /// Tells the owning device that it must be loaded again.
    void MarkDeviceChanged();
    void SetName(const std::string& name);
    void SetTitle(const std::string& title);

    /// Elements 0 to 7; other numbers are ignored (set) or leave `rect` as it was (get).
    void SetElementRect(int element, const std::array<std::int32_t, 4>& rect);
    void GetElementRect(int element, std::array<std::int32_t, 4>& rect) const;
    /// The key's kind for 0 to 5, the page kind for 7, 0 otherwise.
    std::int32_t GetElementKind(int element) const;
    /// The tools (`CDEVPageTool` bits) that apply to a key element, and those already set.
    std::int32_t GetEditMask(int element) const;
    std::int32_t GetSetMask(int element) const;

    /// Moves a key's action (every field but the rectangle) to an empty key.
    void MoveKey(std::size_t destination, std::size_t source);
    void DeleteKey(std::size_t index);
    /// Makes the key act on the control's value (or its store's current state).
    void AssignControl(std::size_t index, const CDEVPanelControl& control);
    void RenameTargetPage(const std::string& oldName, const std::string& newName);
    /// Clears the keys that go to `name` (none for an empty name); true when there was one.
    bool ClearKeysTargeting(const std::string& name);

    /// Takes a reference on every object a key acts on (after a design is read, after edits).
    void RegisterLinks();
    /// Lets go of them.
    void UnregisterLinks();
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    /// Drops the compiled image.
    void DiscardImage() { Image.reset(); }

    CDEVDeviceInstance* Device = nullptr;
    std::int32_t HasBitmap = 0;
    std::string Name;
    std::string Title;
    std::array<CDEVPageKey, kKeyCount> Keys;
    std::array<std::int32_t, 4> TitleRect{};
    std::array<std::int32_t, 4> ValueRect{170, 0, 0, 0};
    std::int32_t PageKind = kPageKind;
    Identity ValueLink;
    std::string ValueText;
    Identity BitmapLink;
    /// The compiled "pf" image, until the next compile or `DiscardImage`.
    std::optional<std::vector<std::uint8_t>> Image;
    /// The designer view showing this page, if any.
    CDEVPageView* View = nullptr;

  private:
    /// Repaints the view and marks the device when a notice changed anything.
    void ChangedByNotice();
};

/// Reads or writes a device's page list: a 32-bit count, then each page as an archived object.
/// A count the rest of the file cannot hold is refused as damaged.
void SerializePageList(platform::Archive& ar, std::vector<std::unique_ptr<CDEVPage>>& pages);

} // namespace korvalin
