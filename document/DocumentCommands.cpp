// The design document's commands: map windows, the design's other windows, presets, saving and
// the file properties. They reach the document along the command route after its active view.
#include "document/DocCommands.h"
#include "document/KorvalinDoc.h"
#include "document/SecurityDialogs.h"

#include "widgets/RenameDialog.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace korvalin {

namespace {
constexpr const char* kMapWindowType = "Map Window";
/// String 157, quotes included.
constexpr const char* kNoDesignDirectory = "\"System file directory not found, using working directory\"";
}  // namespace

bool& EventViewerRequested()
{
    static bool requested = false;
    return requested;
}

std::function<void(CAPPKorvalinDoc&)>& FilePropertiesSheet()
{
    static std::function<void(CAPPKorvalinDoc&)> sheet;
    return sheet;
}

void CAPPKorvalinDoc::AddCommands()
{
    using Window = DocumentWindows::Window;
    OnCommand(doc_cmd::kGoTo, [this] { OnGoTo(); });
    OnCommand(doc_cmd::kPresetView, [this] { OnShowWindow(Window::Presets); });
    OnCommand(doc_cmd::kMapCombo, [this] { OnMapComboChanged(); });
    OnCommand(doc_cmd::kNewWindow, [this] { OnNewWindow(); });
    OnCommandUpdate(doc_cmd::kNewWindow, [](uikit::CommandUi& ui) { ui.Enable(true); });
    OnGoingCommand(doc_cmd::kDeleteMapWindow, [this] { OnDeleteMapWindow(); });
    auto mapWindowEdit = [this](uikit::CommandUi& ui) {
        DesignPage* page = windows_ ? windows_->ActiveMapPage() : nullptr;
        ui.Enable(page && page->designLevel >= currentUserLevel);
    };
    OnCommandUpdate(doc_cmd::kDeleteMapWindow, mapWindowEdit);
    OnCommandUpdate(doc_cmd::kRenameMapWindow, mapWindowEdit);
    OnCommand(doc_cmd::kImageGallery, [this] {
        if (imageGallery)
            imageGallery();
    });
    OnCommandUpdate(doc_cmd::kImageGallery, [this](uikit::CommandUi& ui) { ui.Enable(currentUserLevel == 1); });
    OnCommand(doc_cmd::kMacroCreationView, [this] { OnMacroCreationView(); });
    OnGoingCommand(doc_cmd::kDeletePreset, [this] { OnDeletePreset(); });
    OnCommand(doc_cmd::kNewPreset, [this] { OnNewPreset(); });
    OnCommand(doc_cmd::kRecallPreset, [this] { OnRecallPreset(); });
    OnCommand(doc_cmd::kStorePreset, [this] { OnStorePreset(); });
    OnCommand(doc_cmd::kPresetCombo, [] {});
    OnCommand(doc_cmd::kKitList, [this] { OnShowWindow(Window::KitList); });
    OnCommand(doc_cmd::kFileProperties, [this] { OnFileProperties(); });
    OnCommand(doc_cmd::kNetworkView, [this] { OnShowWindow(Window::Network); });
    OnCommand(uikit::cmd::kFileSave, [this] { OnFileSave(); });
    OnCommand(uikit::cmd::kFileSaveAs, [this] { OnFileSaveAs(); });
    OnCommand(doc_cmd::kInvalidateAllImages, [this] {
        if (network_)
            network_->InvalidateAllImages();
    });
    OnCommand(doc_cmd::kEventLog, [] { EventViewerRequested() = true; });
}

void CAPPKorvalinDoc::OnGoTo()
{
    std::vector<DesignPage*> maps;
    if (CollectPages(kMapWindowType, maps) == 0) {
        platform::Ui().MessageBox("No map windows to go to");
        return;
    }
    std::vector<std::string> titles;
    for (DesignPage* page : maps)
        titles.push_back(page->GetTitle(false));
    PickListDialog pick("Go to Map Window...", std::move(titles));
    // The design may close while the list waits (a timer, a bus call, a lost link): the list
    // then closes as by Cancel and its pages are not looked at.
    platform::ModalWatch watch({uikit::WatchKey(*this)});
    if (pick.DoModal() != uikit::kIdOk || watch.Lost() || pick.Selection() < 0)
        return;
    DesignPage* chosen = maps[static_cast<std::size_t>(pick.Selection())];
    ShowPageByName(chosen->typeName, chosen->number);
}

void CAPPKorvalinDoc::OnMapComboChanged()
{
    if (!windows_)
        return;
    const int index = windows_->ComboSelection(DocumentWindows::Combo::MapWindows);
    std::vector<DesignPage*> maps;
    CollectPages(kMapWindowType, maps);
    if (index < 0 || index >= static_cast<int>(maps.size()))
        return;
    ShowPageByName(maps[static_cast<std::size_t>(index)]->typeName, maps[static_cast<std::size_t>(index)]->number);
}

void CAPPKorvalinDoc::OnNewWindow()
{
    // A new design's first page waits for its window: the first New Window shows it, rather
    // than a second page beside it ("Map Window 2" for the only window there is).
    DesignPage* waiting = std::exchange(firstPageWaiting_, nullptr);
    const bool listed = std::any_of(pages.begin(), pages.end(), [&](const auto& page) { return page.get() == waiting; });
    if (listed && RecordOf(waiting) && windows_ && !windows_->HasViewOf(*waiting)) {
        nextViewPage = waiting;
        nextFrameRecord = RecordOf(waiting);
        windows_->OpenMapFrame(nextFrameRecord, nextViewPage, nullptr);
        return;
    }
    nextViewPage = NewMapPage();
    nextFrameRecord = NewMapWindowRecord();
    nextFrameRecord->AddPage(nextViewPage);
    if (windows_)
        windows_->OpenMapFrame(nextFrameRecord, nextViewPage, nullptr);
}

void CAPPKorvalinDoc::OnDeleteMapWindow()
{
    DesignPage* page = windows_ ? windows_->ActiveMapPage() : nullptr;
    if (!page)
        return;
    if (windows_->ViewCount() == 1) {
        platform::Ui().MessageBox(
            "Cannot delete last visible map window. Please open another map \r\nwindow before deleting this one.");
        return;
    }
    std::vector<DesignPage*> maps;
    CollectPages(kMapWindowType, maps);
    const auto inUse = std::count_if(maps.begin(), maps.end(), [](const DesignPage* p) { return p->inUse; });
    if (page->inUse) {
        if (inUse == 1) {
            platform::Ui().MessageBox("You may not delete your last map window.\nIf you wish to delete this window "
                                      "create an empty one first.");
            return;
        }
        // The question closes as Cancel when the design goes while it waits.
        platform::ModalWatch watch({uikit::WatchKey(*this)});
        if (platform::Ui().MessageBox("You are about to delete a map window - this cannot be undone\n",
                                      platform::kMbOkCancel) != platform::MessageBoxResult::Ok ||
            watch.Lost())
            return;
    }
    page->inUse = false;
    CMapWindowRecord* record = RecordOf(page);
    if (record)
        record->RemovePage(page);
    // The tab goes while its window's record still exists: a window left without tabs closes
    // and lets go of the record before the record may go below. Its view closing takes the
    // page, now out of use, out of the design (RemoveDataSet).
    windows_->RemoveTabOf(*page);
    if (record && record->IsEmpty()) {
        if (nextFrameRecord == record)
            nextFrameRecord = nullptr;
        std::erase_if(records, [&](const auto& r) { return r.get() == record; });
    }
    SetModifiedFlag();
    windows_->ClearUndoHistory();
}

void CAPPKorvalinDoc::OnShowWindow(DocumentWindows::Window window)
{
    if (!windows_)
        return;
    if (windows_->ActivateWindow(window)) {
        if (window == DocumentWindows::Window::Network)
            SetModifiedFlag();
        return;
    }
    windows_->OpenWindow(window);
    if (window != DocumentWindows::Window::KitList)
        UpdateAllViews(nullptr);
}

void CAPPKorvalinDoc::OnMacroCreationView()
{
    if (!windows_ || windows_->ActivateWindow(DocumentWindows::Window::MacroCreation) || !macroDevice_)
        return;
    const auto index = static_cast<std::size_t>(macroDevice_->CurrentConfiguration);
    if (index >= macroPages.size())
        return;
    nextViewPage = macroPages[index].get();
    windows_->OpenWindow(DocumentWindows::Window::MacroCreation);
    UpdateAllViews(nullptr);
}

void CAPPKorvalinDoc::OnDeletePreset()
{
    const int index = windows_ ? windows_->ComboSelection(DocumentWindows::Combo::Presets) : -1;
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;
    presets.erase(presets.begin() + index);
    windows_->SelectComboItem(DocumentWindows::Combo::Presets, -1);
    RefreshPresetCombo();
}

void CAPPKorvalinDoc::OnNewPreset()
{
    RenameDialog ask("Enter name for new Preset");
    if (ask.DoModal() != uikit::kIdOk || !presetFactory)
        return;
    DesignPreset* added = AddNewPreset(ask.Text());
    if (!added)
        return;
    RefreshPresetCombo();
    if (windows_)
        windows_->SelectComboItem(DocumentWindows::Combo::Presets, static_cast<int>(presets.size()) - 1);
    added->Store();
    RefreshPresetCombo();
}

DesignPreset* CAPPKorvalinDoc::AddNewPreset(const std::string& name)
{
    std::unique_ptr<DesignPreset> preset = presetFactory ? presetFactory(name) : nullptr;
    if (!preset)
        return nullptr;
    // Each device's record holds the configuration it runs now.
    if (network_)
        for (CDEVDeviceInstance* device : network_->GetDevices())
            preset->DeviceAdded(*device);
    return presets.emplace_back(std::move(preset)).get();
}

void CAPPKorvalinDoc::OnRecallPreset()
{
    const int index = windows_ ? windows_->ComboSelection(DocumentWindows::Combo::Presets) : -1;
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;
    RecallPreset(static_cast<std::size_t>(index));
}

void CAPPKorvalinDoc::RecallPreset(std::size_t index)
{
    if (index >= presets.size())
        return;
    DesignPreset& preset = *presets[index];
    currentPresetName = preset.name;
    preset.Recall();
    CDEVNetworkServices* services = network_ ? network_->GetServices() : nullptr;
    if (!services)
        return;
    // The devices recall it too: group 0 is the design's presets, by position.
    services->SendPresetRecall(static_cast<std::uint16_t>(index));
    if (!services->IsOnline())
        return;
    // A device whose loaded data is older than the preset still takes the values themselves;
    // the user hears of every device that is missing or refused them.
    const std::vector<CDEVDeviceInstance*> missed = preset.SendToDevices(*services);
    if (missed.empty())
        return;
    std::string names;
    bool waitsForLoad = false;
    for (CDEVDeviceInstance* device : missed) {
        names += "\n" + device->Path.GetText();
        device->MissedPreset = preset.name;
        // A device on the network that did not take the preset keeps values the design no
        // longer holds: its reports would write them over the recalled ones.
        if (device->NetworkInformation.present) {
            services->UnsubscribeDevice(*device);
            waitsForLoad = waitsForLoad || device->NeedsLoad != 0;
        }
    }
    // The network window lists them with what differs from the design.
    services->RaiseNetworkAlert();
    UpdateAllViews(nullptr);
    std::string text = "Preset \"" + preset.name + "\" was not recalled on these devices:" + names;
    if (waitsForLoad)
        text += "\n\nDevices that need loading take the preset once loaded: press Load All in the Network View.";
    // A link lost meanwhile says so once, with this.
    services->Tell(text);
}

void CAPPKorvalinDoc::OnStorePreset()
{
    const int index = windows_ ? windows_->ComboSelection(DocumentWindows::Combo::Presets) : -1;
    if (index >= 0 && index < static_cast<int>(presets.size()))
        presets[static_cast<std::size_t>(index)]->Store();
}

bool CAPPKorvalinDoc::CheckDesignDirectory() const
{
    std::error_code ec;
    if (!designFilesDirectory.empty() && std::filesystem::is_directory(designFilesDirectory, ec))
        return true;
    platform::Ui().MessageBox(kNoDesignDirectory);
    return false;
}

bool CAPPKorvalinDoc::SaveAsPathName(const std::string& path)
{
    if (!OnSaveDocument(path))
        return false;
    pathName = path;
    if (saved)
        saved(pathName);
    return true;
}

bool CAPPKorvalinDoc::DoFileSave()
{
    // The design-files directory stands in for the working directory of a relative name.
    const bool inDirectory = CheckDesignDirectory();
    if (pathName.empty())
        return DoSaveAs();
    std::filesystem::path target(pathName);
    if (target.is_relative() && inDirectory)
        target = std::filesystem::path(designFilesDirectory) / target;
    return SaveAsPathName(target.string());
}

bool CAPPKorvalinDoc::DoSaveAs()
{
    uikit::FileDialogRequest request;
    request.open = false;
    request.title = "Save As";
    // The design template's file type.
    request.filter = "Korvalin System File (*.kdf)|*.kdf||";
    request.defaultExtension = "kdf";
    if (!pathName.empty())
        request.initialPath = pathName;
    else if (title.empty())
        request.initialPath = designFilesDirectory;
    else
        request.initialPath = (std::filesystem::path(designFilesDirectory) / (title + ".kdf")).string();
    std::optional<std::string> chosen = uikit::Common().AskFile(request);
    if (!chosen)
        return false;
    return SaveAsPathName(uikit::ApplyDefaultExtension(*chosen, request.defaultExtension));
}

bool CAPPKorvalinDoc::OnFileSave()
{
    // DoFileSave checks the directory itself: one message is enough.
    renewIdentity = false;
    return DoFileSave();
}

bool CAPPKorvalinDoc::OnFileSaveAs()
{
    CheckDesignDirectory();
    renewIdentity = true;
    return DoSaveAs();
}

}  // namespace korvalin
