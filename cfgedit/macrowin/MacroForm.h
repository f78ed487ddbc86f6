#pragma once

#include "model/UndoRecordKinds.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {
class CAPPKorvalinDoc;
class CCFGMacroData;
class CDEVDeviceInstance;
namespace mapwin {
class CCVSView;
}
namespace cfgwin {
class CCFGFrame;
}
}  // namespace korvalin

namespace korvalin::macrowin {

/// The texts of the macro form.
inline constexpr const char* kNoGroup = "<NONE>";
inline constexpr const char* kDefaultMacroName = "Default";
inline constexpr const char* kPanelTitlePrefix = "Macro Creation Window : ";

/// The control ids of the macro form (the control pane of the macro creation window).
namespace macro_id {
inline constexpr int kMacroList = 1020;
inline constexpr int kNew = 1150;
inline constexpr int kDelete = 164;
inline constexpr int kRename = 212;
inline constexpr int kCompile = 1152;
inline constexpr int kOutput = 206;
inline constexpr int kInput = 207;
inline constexpr int kProperties = 1168;
inline constexpr int kGroupList = 1217;
}  // namespace macro_id

/// What typing into the group list leaves in its edit: the first group that begins with the
/// typed text, with the part after the typed characters selected, so that typing on replaces it.
struct GroupCompletion {
    std::string text;
    int selectionStart = 0;
};
/// The completion of `typed` among `groups`; none for an empty text or no match.
std::optional<GroupCompletion> CompleteGroupName(const std::vector<std::string>& groups, const std::string& typed);

/// @brief The macro variant of a configuration window's control pane: each configuration of
/// the "User Macro" pseudo-device is one macro, with its panel page (one of the design's macro
/// pages, in the same order) and its group. New, Delete and Rename keep the macros and their
/// pages in step; Compile hands them to the macro builder; Properties edits which options the
/// macro offers.
class MacroForm {
public:
    MacroForm(CAPPKorvalinDoc& document, cfgwin::CCFGFrame& frame);
    MacroForm(const MacroForm&) = delete;
    MacroForm& operator=(const MacroForm&) = delete;

    /// The view the macro's panel page is shown in (null: none).
    void SetPanelView(mapwin::CCVSView* view) { panel_ = view; }

    void OnNew();
    void OnDelete();
    void OnRename();
    void OnCompile();
    void OnProperties();
    /// A new macro of that name, shown at once, with its page and its macro data.
    void AddMacro(const std::string& name);
    /// Shows the macro at `index` (the list taken afresh first).
    void ShowMacro(int index);

    /// The undo records' kinds: a macro added by New, renamed by Rename.
    static constexpr std::int32_t kUndoMacroAdded = undo_kind::kMacroAdded;
    static constexpr std::int32_t kUndoMacroRenamed = undo_kind::kMacroRenamed;

    /// The group list: "<NONE>", the library's groups, then the groups of the macros.
    void FillGroupList();
    const std::vector<std::string>& Groups() const { return groups_; }
    int GroupSelection() const { return groupSelection_; }
    /// The user typed into the group list's edit: the completion to show, if any.
    std::optional<GroupCompletion> OnGroupEditChanged(const std::string& typed);
    /// The user chose entry `index` of the group list.
    void OnGroupSelected(int index);
    /// The user left the group list's edit with `text` in it: a new group joins the list.
    void OnGroupEditDone(const std::string& text);

    /// The shown macro's group name ("<NONE>" without macro data).
    std::string Group() const;

    /// What the window host redraws the form from after a change.
    std::function<void()> changed;

private:
    void ConfigurationShown();
    CCFGMacroData* CurrentMacroData() const;
    void SelectGroup(const std::string& name);
    void Changed();

    CAPPKorvalinDoc& document_;
    cfgwin::CCFGFrame& frame_;
    mapwin::CCVSView* panel_ = nullptr;
    std::vector<std::string> groups_;
    int groupSelection_ = -1;
};

}  // namespace korvalin::macrowin
