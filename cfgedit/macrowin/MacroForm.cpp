#include "cfgedit/macrowin/MacroForm.h"

#include "cfgedit/macrowin/MacroWindowServices.h"
#include "cfgedit/macrowin/PropertyMappingsDialog.h"
#include "cfgedit/macrowin/cMCRMacroFrame.h"
#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "classlib/MacroDialogs.h"
#include "classlib/PRSInfo.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "document/KorvalinDoc.h"
#include "document/PageMakers.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/cCVSDevicelessView.h"
#include "model/CDiagramUndoRecord.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace korvalin::macrowin {

namespace fs = std::filesystem;

MacroWindowServices& MacroServices()
{
    static MacroWindowServices services;
    return services;
}

std::optional<GroupCompletion> CompleteGroupName(const std::vector<std::string>& groups, const std::string& typed)
{
    if (typed.empty())
        return std::nullopt;
    const auto match = std::find_if(groups.begin(), groups.end(), [&](const std::string& g) { return g.starts_with(typed); });
    if (match == groups.end())
        return std::nullopt;
    return GroupCompletion{*match, static_cast<int>(typed.size())};
}

namespace {
void Tell(const std::string& text) { platform::Ui().MessageBox(text, platform::kMbOk); }

/// The index of `name` in `names`, or -1.
int IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

/// The position of `macro` among the macros of the design, none when it went.
std::optional<std::size_t> PositionOf(const CAPPKorvalinDoc& document, const CDEVConfigurationInstance* macro)
{
    const CDEVDeviceInstance* device = document.MacroDevice();
    if (!device)
        return std::nullopt;
    for (std::size_t i = 0; i < device->Configurations.size(); ++i)
        if (device->Configurations[i].get() == macro)
            return i;
    return std::nullopt;
}

/// Takes the macro at `index` and its page out of the design; an open macro window lets go of
/// its layout and page first.
void RemoveMacro(CAPPKorvalinDoc& document, std::size_t index)
{
    if (cMCRMacroFrame* frame = cMCRMacroFrame::FrameOf(document)) {
        frame->LayoutView().ShowModel(nullptr);
        if (frame->PanelView())
            frame->PanelView()->ShowPage(nullptr);
    }
    // The page leaves the list before the configuration goes, whose notices show the device's
    // configuration again: no pane may pick up the page that is about to go. It is destroyed
    // last, when nothing shows it any more.
    std::unique_ptr<DesignPage> page;
    if (index < document.macroPages.size()) {
        page = std::move(document.macroPages[index]);
        document.macroPages.erase(document.macroPages.begin() + static_cast<std::ptrdiff_t>(index));
        if (document.nextViewPage == page.get())
            document.nextViewPage = nullptr;
    }
    document.MacroDevice()->DeleteConfiguration(index);
}

/// The open macro window shows the macro at `index` again (after an undo changed the macros).
void ShowAgain(CAPPKorvalinDoc& document, std::size_t index)
{
    if (cMCRMacroFrame* frame = cMCRMacroFrame::FrameOf(document))
        frame->Form().ShowMacro(static_cast<int>(index));
}

void Record(CDiagramUndoRecord* record)
{
    UndoHistory& history = UndoHistory::Instance();
    history.AddRecord(record);
    history.Commit();
}

/// Undoing New takes the macro out again while it is still there and still empty (its objects
/// and controls, added after it, are undone before it), and shows the macro shown before.
class MacroAdded : public CDiagramUndoRecord {
public:
    MacroAdded(CAPPKorvalinDoc& document, const CDEVConfigurationInstance* macro, const CDEVConfigurationInstance* before)
        : document_(document), macro_(macro), before_(before)
    {
    }
    std::int32_t GetKind() const override { return MacroForm::kUndoMacroAdded; }
    void Undo() override
    {
        const std::optional<std::size_t> at = PositionOf(document_, macro_);
        if (!at || document_.MacroDevice()->Configurations.size() < 2 ||
            !document_.MacroDevice()->Configurations[*at]->GetProcessingObjects().empty())
            return;
        if (*at < document_.macroPages.size())
            if (auto* page = dynamic_cast<mapwin::CCVSDataSet*>(document_.macroPages[*at].get());
                page && !page->Container().ItemList().empty())
                return;
        RemoveMacro(document_, *at);
        ShowAgain(document_, PositionOf(document_, before_).value_or(0));
    }

private:
    CAPPKorvalinDoc& document_;
    const CDEVConfigurationInstance* macro_;
    const CDEVConfigurationInstance* before_;
};

/// Undoing Rename gives the macro and its page their old names back.
class MacroRenamed : public CDiagramUndoRecord {
public:
    MacroRenamed(CAPPKorvalinDoc& document, const CDEVConfigurationInstance* macro, std::string old)
        : document_(document), macro_(macro), old_(std::move(old))
    {
    }
    std::int32_t GetKind() const override { return MacroForm::kUndoMacroRenamed; }
    void Undo() override
    {
        const std::optional<std::size_t> at = PositionOf(document_, macro_);
        if (!at)
            return;
        document_.MacroDevice()->RenameConfiguration(*at, old_);
        if (*at < document_.macroPages.size())
            document_.macroPages[*at]->title = kPanelTitlePrefix + old_;
        ShowAgain(document_, *at);
    }

private:
    CAPPKorvalinDoc& document_;
    const CDEVConfigurationInstance* macro_;
    std::string old_;
};
}  // namespace

MacroForm::MacroForm(CAPPKorvalinDoc& document, cfgwin::CCFGFrame& frame) : document_(document), frame_(frame)
{
    frame_.ControlPane().configurationShown = [this] { ConfigurationShown(); };
}

void MacroForm::Changed()
{
    if (changed)
        changed();
}

CCFGMacroData* MacroForm::CurrentMacroData() const
{
    CDEVConfigurationInstance* configuration = frame_.ControlPane().Configuration();
    return configuration ? configuration->MacroData.get() : nullptr;
}

std::string MacroForm::Group() const
{
    const CCFGMacroData* data = CurrentMacroData();
    return data ? data->Group : kNoGroup;
}

void MacroForm::ConfigurationShown()
{
    CDEVDeviceInstance* device = frame_.Device();
    if (panel_ && device) {
        const auto index = static_cast<std::size_t>(std::max(device->CurrentConfiguration, 0));
        auto* page = index < document_.macroPages.size() ? dynamic_cast<mapwin::CCVSDataSet*>(document_.macroPages[index].get())
                                                         : nullptr;
        if (page)
            page->Container().acceptsGlobalControls = 0;
        panel_->ShowPage(page);
    }
    if (const CCFGMacroData* data = CurrentMacroData())
        SelectGroup(data->Group);
    Changed();
}

void MacroForm::OnNew()
{
    if (!frame_.Device())
        return;
    if (const std::optional<std::string> name = cfgwin::AskName("Enter Name For Macro"))
        AddMacro(*name);
}

void MacroForm::AddMacro(const std::string& name)
{
    CDEVDeviceInstance* device = frame_.Device();
    if (!device)
        return;
    CDEVConfigurationInstance* configuration = device->AddConfiguration(name);
    if (!configuration) {
        Tell("No room for another macro");
        return;
    }
    const CDEVConfigurationInstance* before = frame_.ControlPane().Configuration();
    configuration->MacroData = std::make_unique<CCFGMacroData>();
    auto page = MakeDesignPage(document_, mapwin::CCVSDataSet::kMacroWindowType);
    page->title = kPanelTitlePrefix + name;
    if (auto* stored = dynamic_cast<korvalin::CCVSDataSet*>(page.get()))
        stored->ShowTitleBlock = 0;
    document_.macroPages.push_back(std::move(page));
    // The new macro is shown by its position: another macro of the same name must not be
    // chosen instead (names may repeat) and lose its macro data.
    ShowMacro(static_cast<int>(device->Configurations.size()) - 1);
    Record(new MacroAdded(document_, configuration, before));
}

void MacroForm::ShowMacro(int index)
{
    frame_.ControlPane().FillConfigurationList();
    frame_.ControlPane().SelectConfiguration(index);
    FillGroupList();
}

void MacroForm::OnDelete()
{
    CDEVDeviceInstance* device = frame_.Device();
    const int index = frame_.ControlPane().SelectedConfiguration();
    if (!device || index < 0 || index >= static_cast<int>(device->Configurations.size()))
        return;
    if (platform::Ui().MessageBox("You are about to delete a macro - this cannot be undone\n", platform::kMbOkCancel) !=
        platform::MessageBoxResult::Ok)
        return;
    const std::size_t before = device->Configurations.size();
    RemoveMacro(document_, static_cast<std::size_t>(index));
    // Edits of the layout and the page are recorded with pointers into them.
    UndoHistory::Instance().Clear();
    if (before > 1) {
        ShowMacro(0);
    } else {
        // A macro window always has a macro.
        AddMacro(kDefaultMacroName);
    }
}

void MacroForm::OnRename()
{
    CDEVDeviceInstance* device = frame_.Device();
    const int index = frame_.ControlPane().SelectedConfiguration();
    if (!device || index < 0 || index >= static_cast<int>(device->Configurations.size()))
        return;
    const std::optional<std::string> name = cfgwin::AskName("Enter New Name For Macro");
    if (!name)
        return;
    const CDEVConfigurationInstance* macro = device->Configurations[static_cast<std::size_t>(index)].get();
    const std::string old = macro->Name;
    device->RenameConfiguration(static_cast<std::size_t>(index), *name);
    if (static_cast<std::size_t>(index) < document_.macroPages.size())
        document_.macroPages[static_cast<std::size_t>(index)]->title = kPanelTitlePrefix + *name;
    ShowMacro(index);
    Record(new MacroRenamed(document_, macro, old));
}

void MacroForm::OnCompile()
{
    CDEVDeviceInstance* device = frame_.Device();
    if (!device)
        return;
    std::vector<std::string> names;
    for (const auto& configuration : device->Configurations)
        names.push_back(configuration->Name);
    // Every Compile raises the macros' revisions before the file is asked for, a cancelled one
    // too. The build writes each revision as it was and raises it itself, so it is handed the
    // revisions from before. Raised before the note about the directory: the design may close
    // while the note waits, and nothing of it is touched after.
    std::vector<std::pair<CCFGMacroData*, std::int32_t>> revisions;
    for (const auto& configuration : device->Configurations)
        if (CCFGMacroData* data = configuration->MacroData.get())
            revisions.emplace_back(data, data->Revision++);
    // The revisions are kept with the design, a cancelled compile's too: a change to save.
    if (!revisions.empty())
        document_.SetModifiedFlag();
    const std::string lastFile = document_.macroFileName;
    // The macro directory is used by its path: the program's working directory stays.
    std::error_code error;
    fs::path directory = MacroServices().macroDirectory ? fs::path(MacroServices().macroDirectory()) : fs::path();
    if (directory.empty() || !fs::is_directory(directory, error)) {
        Tell("Macro directory not found, using working directory");
        directory = fs::current_path(error);
    }
    MacroCompileDialog dialog(names, [&directory](const std::string& file) {
        std::error_code e;
        return fs::exists(directory / file, e);
    });
    dialog.FileName = lastFile;
    // Refused at once when the design went while the note waited (see platform::ModalWatch).
    if (dialog.DoModal() != uikit::kIdOk)
        return;
    std::string stem = dialog.FileName;
    constexpr std::string_view kExtension = ".KMC";
    if (stem.size() >= kExtension.size() &&
        std::equal(kExtension.begin(), kExtension.end(), stem.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                   [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); }))
        stem.resize(stem.size() - kExtension.size());
    document_.macroFileName = stem;
    if (!MacroServices().buildMacros) {
        Tell("No macro builder is installed: nothing was written.");
        return;
    }
    for (const auto& [data, revision] : revisions)
        data->Revision = revision;
    if (const std::optional<std::string> failure = MacroServices().buildMacros(document_, (directory / dialog.FileName).string()))
        Tell(*failure);
}

void MacroForm::OnProperties()
{
    CDEVConfigurationInstance* configuration = frame_.ControlPane().Configuration();
    if (!configuration || !configuration->MacroData)
        return;
    configuration->MacroData->UpdateOptionExports(*configuration);
    std::vector<CMCROptionExport*> exports;
    for (const auto& e : configuration->MacroData->Exports)
        if (e->AvailableMask != 0)
            exports.push_back(e.get());
    PropertyMappingsDialog dialog(std::move(exports), GetDesignLibrary());
    dialog.DoModal();
    if (dialog.ChangedExports())
        document_.SetModifiedFlag(true);
}

void MacroForm::FillGroupList()
{
    std::vector<std::string> names{kNoGroup};
    if (const PRSInfo* library = GetDesignLibrary())
        for (const GroupRecord* group : library->GetGroups())
            names.push_back(library->GetString(group->NameId));
    if (const CDEVDeviceInstance* device = frame_.Device())
        for (const auto& configuration : device->Configurations)
            if (configuration->MacroData && IndexOf(names, configuration->MacroData->Group) < 0)
                names.push_back(configuration->MacroData->Group);
    groups_ = std::move(names);
    groupSelection_ = IndexOf(groups_, Group());
    Changed();
}

void MacroForm::SelectGroup(const std::string& name) { groupSelection_ = IndexOf(groups_, name); }

std::optional<GroupCompletion> MacroForm::OnGroupEditChanged(const std::string& typed)
{
    return CompleteGroupName(groups_, typed);
}

void MacroForm::OnGroupSelected(int index)
{
    CCFGMacroData* data = CurrentMacroData();
    if (!data || index < 0 || index >= static_cast<int>(groups_.size()))
        return;
    data->Group = groups_[static_cast<std::size_t>(index)];
    groupSelection_ = index;
    Changed();
}

void MacroForm::OnGroupEditDone(const std::string& text)
{
    CCFGMacroData* data = CurrentMacroData();
    if (!data || text.empty())
        return;
    if (IndexOf(groups_, text) < 0)
        groups_.push_back(text);
    data->Group = text;
    SelectGroup(text);
    Changed();
}

}  // namespace korvalin::macrowin
