#include "app/DesignerApp.h"

#include "network/NetworkServices.h"

#include "app/AboutDialog.h"
#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "cfgedit/dialogs/CCFGRenameDialog.h"
#include "cfgedit/dialogs/CompileDevices.h"
#include "cfgedit/dialogs/ConfigurationsDialog.h"
#include "cfgedit/elements/CCFGPictureElement.h"
#include "cfgedit/macro/MacroCompile.h"
#include "cfgedit/macrowin/MacroWindowServices.h"
#include "app/DesignerCommands.h"
#include "app/ProfileServices.h"
#include "app/ProgramClasses.h"
#include "app/WelcomeDialog.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/MacroDialogs.h"
#include "classlib/NameCounter.h"
#include "controls/cCVSRotary.h"
#include "diagram/CDiagramModel.h"
#include "netwin/GoingOnline.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "network/SimulatedDesignNetwork.h"
#include "online/CommsEndpoint.h"
#include "online/DeviceMessageTypes.h"
#include "platform/ProgramPath.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "uikit/CommandIds.h"
#include "uikit/CommonDialogs.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>

namespace korvalin {

namespace fs = std::filesystem;

namespace {
constexpr const char* kRecentSection = "Recent File List";
constexpr int kRecentCount = 4;
// The shared bitmaps start-up loads for the windows that use them.
const std::vector<std::uint32_t> kSharedBitmaps = {216, 217, 237, 238, 269, 8129, 221, 262};

// A design's title as the frame shows it: the file name.
std::string TitleOf(const std::string& path)
{
    return fs::path(path).filename().string();
}
}  // namespace

DesignerCommandLine DesignerCommandLine::Parse(const std::vector<std::string>& args)
{
    DesignerCommandLine line;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.empty())
            continue;
        if (a[0] == '-' || (a[0] == '/' && a.size() <= 4 && a.find('/', 1) == std::string::npos &&
                            !fs::exists(a))) {
            line.shell = Shell::Other;
            line.option = a;
            return line;
        }
        if (line.file.empty()) {
            line.file = a;
            line.shell = Shell::Open;
        }
    }
    return line;
}

namespace {
// The event log's keys; devices are visited on every tick until the user chooses otherwise.
constexpr const char* kLogSection = "Chronik";
constexpr int kDefaultLogFrequency = 100;
}  // namespace

/// The application as the network's online side sees it: the session's link, the document's
/// modified flag and views, the search and the designer's own going offline.
class DesignerNetworkHost : public CDEVSessionHost {
public:
    explicit DesignerNetworkHost(CAPPDesignerApp& app) : CDEVSessionHost(app.Comms()), app_(app) {}
    void StopComms() override { app_.StopComms(); }
    void RunGoingOnlineDialog() override
    {
        GoingOnlineDialog::Link link;
        link.isOnline = [this] { return IsOnline(); };
        link.start = [this] { return app_.StartComms(); };
        link.broadcastSearch = [this] {
            if (app_.Services())
                app_.Services()->BroadcastSearch();
        };
        link.foundCount = [this] { return app_.FoundDevices().size(); };
        GoingOnlineDialog dialog(std::move(link), app_.Profile());
        dialog.DoModal();
    }
    void UpdateAllViews() override { app_.Document().UpdateAllViews(nullptr); }
    void SetModified() override { app_.Document().SetModifiedFlag(true); }
    void SetNetworkAlert() override
    {
        if (app_.MainFrame())
            app_.MainFrame()->SetNetworkAlert();
        // The network window moves the device to "Needs loading:" once the change that caused
        // the alert is complete: the refresh is posted, never run in the middle of it, and a
        // change that marks many devices posts one.
        if (refreshPosted_)
            return;
        refreshPosted_ = true;
        platform::Ui().PostToUiThread([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock())
                return;
            refreshPosted_ = false;
            UpdateAllViews();
        });
    }

private:
    CAPPDesignerApp& app_;
    bool refreshPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

CAPPDesignerApp::CAPPDesignerApp(std::string profilePath)
    : profile_(std::move(profilePath)), programDirectory_(platform::ExecutableDirectory())
{
    // A settings file that cannot be written (a full disk) is told of once: nothing set in
    // this session would be kept, and the user would not know.
    profile_.SetWriteFailureHandler([told = false](const platform::Profile& profile) mutable {
        if (std::exchange(told, true))
            return;
        platform::Ui().MessageBox(
            "The settings file \"" + profile.GetPath() +
                "\" cannot be written (is the disk full?).\nSettings changed now will not be kept.",
            platform::kMbOk | platform::kMbIconWarning);
    });
    RegisterProgramClasses();
    document_ = std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_));
    SetDesignRegistry(&document_->Registry());
    session_ = std::make_unique<CommsSession>(*this);
    library_.SetFeedback(this);
    SetDesignLawTable(&laws_);
    MakeOnlineSide();
    AddCommands();
    InstallConfigWindowDialogs();
    AttachProgramParts(*this);
}

void CAPPDesignerApp::AddPart(std::unique_ptr<DesignerAppPart> part)
{
    parts_.push_back(std::move(part));
}

CAPPDesignerApp::~CAPPDesignerApp()
{
    // The window goes before the frame it shows, the frame before the application.
    window_.reset();
    mainFrame_.reset();
    library_.SetFeedback(nullptr);
    // The online side goes before the link it sends through and the network it serves.
    DropOnlineSide();
    // The link goes before the library and the profile it reads.
    session_.reset();
    // The design's objects refer to the library's classes: they go first, and what was copied
    // of them with them.
    diagram::CDiagramClipboard::Instance().Clear();
    document_.reset();
    // The parts go after the design whose windows they were.
    parts_.clear();
    SetDesignRegistry(nullptr);
    library_.RemoveAll();
    if (&GetDesignLawTable() == &laws_)
        SetDesignLawTable(nullptr);
    laws_.Clear();
    cfgwin::Services().compile = nullptr;
    cfgwin::Services().configurationsDialog = nullptr;
    cfgwin::Services().askObjectName = nullptr;
    cfgwin::Services().newImageElement = nullptr;
    macrowin::MacroServices().buildMacros = nullptr;
}

void CAPPDesignerApp::InstallConfigWindowDialogs()
{
    cfgwin::Services().compile = [this](CDEVDeviceInstance& device) {
        CompileErrorRecord record;
        CompileDeviceInDialog(Network(), device, &record,
                              services_ ? services_->onCompileStarting : std::function<void()>{}, &profile_);
    };
    // Whichever way the dialog closes, what it added, renamed, deleted or activated stands, so
    // the window always takes the device's configurations afresh.
    cfgwin::Services().configurationsDialog = [](CDEVDeviceInstance& device, int,
                                                 const std::function<void()>& onDeleted) -> std::optional<int> {
        EditDeviceConfigurations(device, onDeleted);
        return device.CurrentConfiguration;
    };
    cfgwin::Services().askObjectName = [](const std::string& initial) -> std::optional<std::string> {
        CCFGRenameDialog dialog;
        dialog.Text = initial;
        if (dialog.DoModal() != uikit::kIdOk)
            return std::nullopt;
        return dialog.Text;
    };
    cfgwin::Services().newImageElement = [this]() -> diagram::CDiagramItem* {
        return ChooseImageElement(*document_, &profile_);
    };
    // Every macro of the design goes into the one file, each with its panel page.
    macrowin::MacroServices().buildMacros = [this](CAPPKorvalinDoc& design,
                                                   const std::string& path) -> std::optional<std::string> {
        const std::string failure = CompileDesignMacros(design, path);
        if (!failure.empty())
            return failure;
        // The library on disk changed: the next design reset may read it again.
        SetLibraryChanged();
        return std::nullopt;
    };
}

void CAPPDesignerApp::AddCommands()
{
    namespace cmd = uikit::cmd;
    auto always = [](uikit::CommandUi& ui) { ui.Enable(true); };
    auto withDesign = [this](uikit::CommandUi& ui) { ui.Enable(designOpen_); };
    OnCommand(cmd::kFileNew, [this] { OnFileNew(); });
    OnCommandUpdate(cmd::kFileNew, always);
    OnCommand(cmd::kFileOpen, [this] { OnFileOpen(); });
    OnCommandUpdate(cmd::kFileOpen, always);
    OnCommand(cmd::kFileSave, [this] { OnFileSave(); });
    OnCommandUpdate(cmd::kFileSave, withDesign);
    OnCommand(cmd::kFileSaveAs, [this] { OnFileSaveAs(); });
    OnCommandUpdate(cmd::kFileSaveAs, withDesign);
    OnCommand(cmd::kFileClose, [this] { OnFileClose(); });
    OnCommandUpdate(cmd::kFileClose, withDesign);
    OnCommand(cmd::kFilePrintSetup, [this] { OnFilePrintSetup(); });
    OnCommandUpdate(cmd::kFilePrintSetup, [this](uikit::CommandUi& ui) { ui.Enable(printSetup_ != nullptr); });
    OnCommand(dcmd::kEventLog, [this] { RequestEventViewer(); });
    // Without a viewer installed the command would do nothing: it shows disabled.
    OnCommandUpdate(dcmd::kEventLog,
                    [this](uikit::CommandUi& ui) { ui.Enable(designOpen_ && eventLog_ != &noEventLog_); });
    OnCommand(cmd::kAppAbout, [this] {
        CAPPAboutDialog about(uikit::ProgramResources().StringOr(133, "Version 1.20"),
                              CAPPAboutDialog::ComponentsOf(profile_), CAPPAboutDialog::MacrosOf(library_));
        about.DoModal();
    });
    OnCommandUpdate(cmd::kAppAbout, always);
    OnCommand(dcmd::kGoOnline, [this] { StartComms(); });
    // Each is ticked in the state it leads to, and then has nothing left to do.
    OnCommandUpdate(dcmd::kGoOnline, [this](uikit::CommandUi& ui) {
        ui.Enable(!IsOnline());
        ui.SetCheck(IsOnline() ? 1 : 0);
    });
    OnCommand(dcmd::kGoOffline, [this] { StopComms(); });
    OnCommandUpdate(dcmd::kGoOffline, [this](uikit::CommandUi& ui) {
        ui.Enable(IsOnline());
        ui.SetCheck(IsOnline() ? 0 : 1);
    });
    // The recent files, newest first, numbered in the File menu; an unused slot is hidden, the
    // first one showing "Recent File" greyed while the list is empty.
    for (int i = 0; i < kRecentCount; ++i) {
        const uikit::CommandId id = cmd::kFileMruFirst + static_cast<uikit::CommandId>(i);
        const auto slot = static_cast<std::size_t>(i);
        OnCommand(id, [this, slot] {
            std::vector<std::string> files = RecentFiles();
            if (slot < files.size())
                OpenDocumentFile(files[slot]);
        });
        OnCommandUpdate(id, [this, slot](uikit::CommandUi& ui) {
            std::vector<std::string> files = RecentFiles();
            if (slot < files.size()) {
                std::string shown = files[slot];
                for (std::size_t at = shown.find('&'); at != std::string::npos; at = shown.find('&', at + 2))
                    shown.insert(at, 1, '&');
                ui.SetText("&" + std::to_string(slot + 1) + " " + shown);
            } else {
                ui.Enable(false);
                ui.SetText(slot == 0 ? "Recent File" : "");
            }
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

void CAPPDesignerApp::ComputePageSize()
{
    std::optional<PrinterResolution> printer = printer_ ? printer_() : std::nullopt;
    if (printer && printer->dpiX > 0 && printer->dpiY > 0)
        pageSize_ = {printer->width * 100 / printer->dpiX, printer->height * 100 / printer->dpiY};
}

void CAPPDesignerApp::SetPrinterQuery(std::function<std::optional<PrinterResolution>()> query)
{
    printer_ = std::move(query);
    ComputePageSize();
}

void CAPPDesignerApp::OnFilePrintSetup()
{
    if (!printSetup_ || !printSetup_())
        return;
    // A printer that does not answer leaves the page size as it was.
    ComputePageSize();
    if (designOpen_)
        document_->UpdateAllViews(nullptr);
}

bool CAPPDesignerApp::InitInstance(const std::vector<std::string>& args, const WindowFactory& makeWindow)
{
    ComputePageSize();
    programBaseName_ = kProduct;
    CAPPSplashWindow::Enable(true);
    templates_.RegisterAll();

    mainFrame_ = std::make_unique<CAPPMainFrame>(*this);
    // The 500 ms tick: the transfer's completion poll and the event-log poller's step, whose
    // new events make the event-log button blink.
    mainFrame_->SetTickHandler([this] {
        if (services_ && services_->OnTimerTick())
            mainFrame_->SetNewEventsAlert();
    });
    window_.reset(makeWindow ? makeWindow(*mainFrame_) : nullptr);
    if (!mainFrame_->Create(window_.get())) {
        // Say why the program stops rather than vanish.
        platform::Ui().MessageBox("The main window could not be created.", platform::kMbOk | platform::kMbIconError);
        return false;
    }
    LoadPreferences();
    uikit::ProgramBitmaps().Load(kSharedBitmaps);
    eventLog_->Create();
    eventLog_->LoadClasses();

    loading_ = true;
    LoadClassLibrary();
    loading_ = false;
    CAPPSplashWindow::Destroy();

    mainFrame_->CreateBars();
    // The bars take their kept (or first-start) states before the frame is first shown: restored
    // after the start action, bars a first start hides were seen until the Welcome dialog's
    // choice made them vanish.
    mainFrame_->RestoreBarStates();
    mainFrame_->ShowAtStartUp();
    CompleteClassLibrary();
    Changed();

    ExecuteCommandLine(DesignerCommandLine::Parse(args));
    if (std::getenv("REDIVA") == nullptr && window_)
        window_->RemoveMenuItem(dcmd::kExportHandleFile);
    return true;
}

void CAPPDesignerApp::ExecuteCommandLine(const DesignerCommandLine& line)
{
    switch (line.shell) {
    case DesignerCommandLine::Shell::Open:
        mainFrame_->EnableTick(false);
        OpenDocumentFile(line.file);
        mainFrame_->EnableTick(designOpen_);
        break;
    case DesignerCommandLine::Shell::None:
        RunStartAction();
        break;
    case DesignerCommandLine::Shell::Other:
        platform::Ui().MessageBox("The option \"" + line.option + "\" is not understood; the designer starts without it.",
                                  platform::kMbOk | platform::kMbIconWarning);
        break;
    }
}

void CAPPDesignerApp::OpenGettingStarted()
{
    // The help is the user's guide, laid beside the program by the build.
    const std::string guide = programDirectory_ + "/docs/guide.md";
    std::error_code ec;
    if (!fs::is_regular_file(guide, ec)) {
        platform::Ui().MessageBox("The Korvalin guide was not found; it belongs at\n" + guide,
                                  platform::kMbOk | platform::kMbIconWarning);
        return;
    }
    if (openDocument_ && openDocument_(guide))
        return;
    platform::Ui().MessageBox("The Korvalin guide is the file\n" + guide +
                                  "\nNo program of the desktop opened it: open it with a web browser or a text viewer.",
                              platform::kMbOk | platform::kMbIconInformation);
}

void CAPPDesignerApp::RunStartAction()
{
    std::string value = profile::GetStringUnquoted(profile_, "Startup", "Action", "FirstTime");
    std::string action = Lower(value);
    if (action == "firsttime") {
        CAPPWelcomeDialog welcome;
        welcome.DoModal();
        if (welcome.DontShowAgain())
            profile::WriteValue(profile_, "Startup", "Action", "NewFile");
        if (welcome.GoToHelp())
            OpenGettingStarted();
        OnFileNew();
    } else if (action == "openlastfile") {
        std::string last = profile_.GetString(kRecentSection, "File1", "");
        if (last.empty())
            return;
        // Only a file that can be opened for reading and writing is opened.
        if (::access(last.c_str(), R_OK | W_OK) != 0 || !fs::is_regular_file(last))
            return;
        mainFrame_->EnableTick(false);
        OpenDocumentFile(last);
        mainFrame_->EnableTick(designOpen_);
    } else if (action == "newfile") {
        OnFileNew();
    } else if (action != "blankscreen") {
        platform::Ui().MessageBox("Cannot understand the line \"Action=" + value + " in your " + programBaseName_ +
                                      ".INI file. Please change <" + value +
                                      "> to one of the following: \"OpenLastFile\", \"BlankScreen\" or \"FirstTime\".",
                                  platform::kMbOk | platform::kMbIconWarning);
    }
}

void CAPPDesignerApp::LoadPreferences()
{
    responseSpeed_ = profile_.GetInt("General", "ResponseSpeed", 5000);
    cfgwin::Services().responseSpeedMs = responseSpeed_;
    rotaryMethod_ = profile_.GetInt("Preferences", "RotaryMethod", 0);
    controls::SetRotaryDragMethod(rotaryMethod_);
    configsFull_ = profile::GetBool(profile_, "Preferences", "ConfigsFull", true);
    mapsFull_ = profile::GetBool(profile_, "Preferences", "MapsFull", false);
    // Designs are the user's documents: an installed program's folder is no place for them.
    const std::string documents = platform::UserDocumentsDirectory();
    designFilesDirectory_ =
        profile::GetStringUnquoted(profile_, "Paths", "DesignFiles", documents.empty() ? programDirectory_ : documents);
    imagesDirectory_ = profile::GetStringUnquoted(profile_, "Paths", "Images", programDirectory_);
    macroFilesDirectory_ = profile::GetStringUnquoted(profile_, "Paths", "MacroFiles", programDirectory_);
    if (designOpen_ && document_->Network())
        document_->Network()->ApplyPcAddress(profile_.GetInt("Communications", "Address", 0));
    designFilesDirectory_ = platform::NormalizeDirectoryPath(designFilesDirectory_);
    imagesDirectory_ = platform::NormalizeDirectoryPath(imagesDirectory_);
    macroFilesDirectory_ = platform::NormalizeDirectoryPath(macroFilesDirectory_);
}

void CAPPDesignerApp::ExitInstance()
{
    if (mainFrame_)
        mainFrame_->EnableTick(false);
    // The design goes before the library its objects refer to.
    CloseDesign();
    ReplaceDocument(std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_)));
    library_.RemoveAll();
    // The gallery keeps the folder images were last taken from in the profile as it goes.
    imagesDirectory_ = profile::GetStringUnquoted(profile_, "Paths", "Images", imagesDirectory_);
    profile::WriteValue(profile_, "Paths", "Images", platform::NormalizeDirectoryPath(imagesDirectory_));
    profile::WriteValue(profile_, "Paths", "DesignFiles", platform::NormalizeDirectoryPath(designFilesDirectory_));
    profile::WriteValue(profile_, "Paths", "MacroFiles", platform::NormalizeDirectoryPath(macroFilesDirectory_));
    StopComms();
    eventLog_->Release();
}

void CAPPDesignerApp::OnIdle()
{
    // The command reaches the document first while one of its windows is active: its request
    // counts as the application's own.
    if (std::exchange(EventViewerRequested(), false))
        eventViewerRequest_ = true;
    if (eventViewerRequest_) {
        eventViewerRequest_ = false;
        if (mainFrame_)
            mainFrame_->StopNewEventsAlert();
        if (designOpen_ && document_->Network())
            eventLog_->SetVisible();
    }
    if (designOpen_ && networkHost_)
        networkHost_->DrainIncoming();
    if (designOpen_ && services_) {
        if (completeCompile_)
            completeCompile_();
        else
            background_->CompleteBackgroundCompile();
        if (expireSubscriptions_)
            expireSubscriptions_();
        else
            services_->ExpireSubscriptions();
    }
}

void CAPPDesignerApp::MakeOnlineSide()
{
    DropOnlineSide();
    CDEVInfo* network = document_ ? document_->Network() : nullptr;
    if (!network)
        return;
    networkHost_ = std::make_unique<DesignerNetworkHost>(*this);
    services_ = std::make_unique<CDEVNetworkServices>(*network, *networkHost_, &profile_);
    networkHost_->Attach(services_.get());
    foundDevices_ = &services_->FoundDevices();
    // A design change that makes a live device's load stale takes the designer offline.
    SetDeviceLink(&services_->DeviceLink());
    services_->onDeviceFound = [this](const FoundDeviceRecord&) { Changed(); };
    services_->onPresetRecalled = [this](std::uint16_t group, std::uint16_t index) {
        document_->OnPresetRecalledOnDevice(group, index);
    };
    services_->onCompileStarting = [this] {
        document_->SetModifiedFlag(true);
        document_->DiscardPresetImages();
    };
    background_ = std::make_unique<CDEVBackgroundCompile>(
        *network, [this](CDEVConfigurationInstance& configuration, const ResourceCheckResult& result) {
            cfgwin::RedrawView(configuration, result);
            document_->UpdateAllViews(nullptr);
        });
    MakeLogPoller();
}

void CAPPDesignerApp::SetEventLog(DesignerEventLog* log)
{
    eventLog_ = log ? log : &noEventLog_;
    MakeLogPoller();
}

void CAPPDesignerApp::ApplyLoggingPreferences()
{
    eventLog_->SetPollFrequency(profile_.GetInt(kLogSection, "Frequency", kDefaultLogFrequency));
    eventLog_->SetLoggingEnabled(profile_.GetInt(kLogSection, "Enabled", 0) == 1);
}

void CAPPDesignerApp::MakeLogPoller()
{
    if (logPoller_)
        logPoller_->Stop();
    if (services_)
        services_->SetLogPolling(nullptr);
    logPoller_.reset();
    if (!services_)
        return;
    LogPollingDesign design;
    design.title = [this] { return document_->Title(); };
    design.presetName = [this](std::int32_t position) {
        const auto& presets = document_->presets;
        return position >= 0 && static_cast<std::size_t>(position) < presets.size()
                   ? presets[static_cast<std::size_t>(position)]->name
                   : std::string();
    };
    logPoller_ = eventLog_->MakeLogPoller(*services_, std::move(design));
    eventLog_->SetPollFrequency(profile_.GetInt(kLogSection, "Frequency", kDefaultLogFrequency));
    services_->SetLogPolling(logPoller_.get());
    if (logPoller_ && IsOnline())
        logPoller_->Start();
}

void CAPPDesignerApp::DropOnlineSide()
{
    if (logPoller_)
        logPoller_->Stop();
    background_.reset();
    foundDevices_ = &noFoundDevices_;
    if (services_ && GetDeviceLink() == &services_->DeviceLink())
        SetDeviceLink(nullptr);
    if (networkHost_)
        networkHost_->Attach(nullptr);
    services_.reset();
    logPoller_.reset();
    networkHost_.reset();
}

// ---------------------------------------------------------------------------------------------
// The class library

bool CAPPDesignerApp::LoadClassLibrary()
{
    // The built-in laws come first: links read with the library's classes are matched
    // against them.
    laws_.BuildLawTable();
    ClassLibraryLocations where;
    where.programDirectory = programDirectory_;
    where.macroDirectory = macroFilesDirectory_.empty()
                               ? profile::GetStringUnquoted(profile_, "Paths", "MacroFiles", programDirectory_)
                               : macroFilesDirectory_;
    where.deviceTypesLoaded = [this](const std::vector<BoxDescriptorRecord*>& types) {
        eventLog_->BuildDefinedMasks(types);
    };
    return korvalin::LoadClassLibrary(library_, where);
}

void CAPPDesignerApp::CompleteClassLibrary()
{
    library_.SetDuplicateMacroChooser(DuplicateMacroDialog::Chooser());
    library_.CompleteLoad();
}

void CAPPDesignerApp::SetSplashProgress(int percent)
{
    CAPPSplashWindow::SetProgress(percent);
}

void CAPPDesignerApp::SetMainCaption(const std::string& text)
{
    if (mainFrame_)
        mainFrame_->SetCaption(text.empty() ? Caption() : text);
}

std::optional<std::string> CAPPDesignerApp::GetOemInfoText(int entry) const
{
    if (entry < 0)
        return std::nullopt;
    return uikit::ProgramResources().OemInfoText(static_cast<std::size_t>(entry));
}

void CAPPDesignerApp::ResetDesignState()
{
    library_.ResetNameCounters();
    ReloadChangedLibrary();
}

void CAPPDesignerApp::ReloadChangedLibrary()
{
    if (libraryChanged_) {
        if (profile_.GetInt("Preferences", "RefreshTemplatesOnChanged", 0) == 1) {
            // The design being closed or kept, the clipboard and the undo history may still
            // point at the classes read before: they stay alive.
            auto retired = std::make_unique<PRSInfo>();
            retired->GeneralInfoList.swap(library_.GeneralInfoList);
            retired->ClassList.swap(library_.ClassList);
            retired->BoxList.swap(library_.BoxList);
            retired->GroupList.swap(library_.GroupList);
            retired->ProcessorList.swap(library_.ProcessorList);
            retired->PrimitiveList.swap(library_.PrimitiveList);
            retired->ResourceList.swap(library_.ResourceList);
            retired->StyleList.swap(library_.StyleList);
            retired->RegionList.swap(library_.RegionList);
            retiredLibraries_.push_back(std::move(retired));
            library_.RemoveAll();
            LoadClassLibrary();
        }
        libraryChanged_ = false;
    }
}

// ---------------------------------------------------------------------------------------------
// The design

std::string CAPPDesignerApp::Caption() const
{
    std::string caption = "Korvalin Designer";
    if (designOpen_)
        caption += " - " + designTitle_ + (document_->IsModified() ? "*" : "");
    return caption;
}

void CAPPDesignerApp::RefreshCaption()
{
    if (mainFrame_)
        mainFrame_->SetCaption(Caption());
    Changed();
}

void CAPPDesignerApp::CloseDesign()
{
    // The link stops while the design's network still exists, so its stop reaches the
    // network before the network goes; the online side goes with it.
    StopComms();
    for (const auto& part : parts_)
        part->DocumentClosing(*document_);
    DropOnlineSide();
    document_->OnCloseDocument();
    designOpen_ = false;
}

void CAPPDesignerApp::ReplaceDocument(std::unique_ptr<CAPPKorvalinDoc> document)
{
    // Closing a design stops the link first; the old design goes before the new one is used.
    StopComms();
    if (document_)
        for (const auto& part : parts_)
            part->DocumentClosing(*document_);
    DropOnlineSide();
    // What was copied is registered in the design that goes: it goes with it, so a paste
    // never brings a control or box of a closed design into the next one.
    diagram::CDiagramClipboard::Instance().Clear();
    document_.reset();
    document_ = std::move(document);
    SetDesignRegistry(&document_->Registry());
    document_->saved = [this](const std::string& path) { DesignSaved(path); };
    MakeOnlineSide();
    for (const auto& part : parts_)
        part->DocumentTaken(*document_);
}

void CAPPDesignerApp::ShowDesign(std::string path, std::string title)
{
    designOpen_ = true;
    designPath_ = std::move(path);
    designTitle_ = std::move(title);
    document_->title = designTitle_;
    RefreshCaption();
}

bool CAPPDesignerApp::SaveModified()
{
    if (!designOpen_ || !document_->IsModified())
        return true;
    auto answer = platform::Ui().MessageBox("Save changes to " + designTitle_ + "?",
                                            platform::kMbYesNoCancel | platform::kMbIconWarning);
    if (answer == platform::MessageBoxResult::Cancel)
        return false;
    if (answer == platform::MessageBoxResult::Yes)
        return OnFileSave();
    return true;
}

void CAPPDesignerApp::NewDocument()
{
    ReplaceDocument(std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_)));
    document_->OnNewDocument();
}

bool CAPPDesignerApp::OnFileNew()
{
    bool ticking = mainFrame_ && mainFrame_->TickRunning();
    if (mainFrame_)
        mainFrame_->EnableTick(false);
    if (!SaveModified()) {
        if (mainFrame_)
            mainFrame_->EnableTick(ticking);
        return false;
    }
    CloseDesign();
    ResetDesignState();
    NewDocument();
    document_->SetModifiedFlag(false);
    ShowDesign({}, kNewFileTitle);
    if (mainFrame_)
        mainFrame_->EnableTick(true);
    return true;
}

bool CAPPDesignerApp::OnFileOpen()
{
    std::error_code ec;
    std::string folder = designFilesDirectory_;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        platform::Ui().MessageBox(uikit::ProgramResources().StringOr(
            157, "\"System file directory not found, using working directory\""));
        folder = fs::current_path(ec).string();
    }
    uikit::FileDialogRequest request;
    request.open = true;
    request.filter = kDesignFilter;
    request.defaultExtension = "kdf";
    request.initialPath = folder;
    std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return false;
    return OpenDocumentFile(*path);
}

bool CAPPDesignerApp::OpenDocumentFile(const std::string& path)
{
    bool ticking = mainFrame_ && mainFrame_->TickRunning();
    if (mainFrame_)
        mainFrame_->EnableTick(false);
    bool opened = false;
    if (SaveModified()) {
        // The file is read into a fresh document; the open design is closed only once the
        // file was read and the login passed, so a refused file loses nothing.
        // The names read raise the automatic names from nothing, so the next device is named
        // after the file's; a refused file leaves the open design's counters as they were.
        const NameCounter devices = DeviceNameCounter(), objects = ProcessingObjectNameCounter();
        // A library changed on disk is read again before the file, so that the design read
        // binds to the classes it will be used with.
        ReloadChangedLibrary();
        library_.ResetNameCounters();
        auto fresh = std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_));
        if (fresh->OnOpenDocument(path, loginPrompt_, loginThrottle_)) {
            CloseDesign();
            ReplaceDocument(std::move(fresh));
            document_->SetModifiedFlag(false);
            ShowDesign(path, TitleOf(path));
            // The user's start map, or else the map windows open when the design was saved.
            document_->OpenStartWindows();
            AddRecentFile(path);
            opened = true;
        } else {
            DeviceNameCounter() = devices;
            ProcessingObjectNameCounter() = objects;
            SetDesignRegistry(&document_->Registry());
        }
    }
    if (mainFrame_)
        mainFrame_->EnableTick(opened || (ticking && designOpen_));
    return opened;
}

bool CAPPDesignerApp::OnFileSave()
{
    return designOpen_ && document_->OnFileSave();
}

bool CAPPDesignerApp::OnFileSaveAs()
{
    return designOpen_ && document_->OnFileSaveAs();
}

void CAPPDesignerApp::DesignSaved(const std::string& path)
{
    ShowDesign(path, TitleOf(path));
    AddRecentFile(path);
}

bool CAPPDesignerApp::OnFileClose()
{
    if (!designOpen_)
        return true;
    if (!SaveModified())
        return false;
    if (mainFrame_)
        mainFrame_->EnableTick(false);
    CloseDesign();
    ReplaceDocument(std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_)));
    ResetDesignState();
    designPath_.clear();
    designTitle_.clear();
    RefreshCaption();
    return true;
}

std::vector<std::string> CAPPDesignerApp::RecentFiles() const
{
    std::vector<std::string> files;
    for (int i = 1; i <= kRecentCount; ++i) {
        std::string file = profile_.GetString(kRecentSection, "File" + std::to_string(i), "");
        if (!file.empty())
            files.push_back(file);
    }
    return files;
}

void CAPPDesignerApp::AddRecentFile(const std::string& path)
{
    std::error_code ec;
    std::string full = fs::absolute(path, ec).lexically_normal().string();
    if (ec)
        full = path;
    std::vector<std::string> files = RecentFiles();
    files.erase(std::remove(files.begin(), files.end(), full), files.end());
    files.insert(files.begin(), full);
    for (int i = 1; i <= kRecentCount; ++i) {
        std::size_t at = static_cast<std::size_t>(i - 1);
        profile_.WriteString(kRecentSection, "File" + std::to_string(i), at < files.size() ? files[at] : "");
    }
}

// ---------------------------------------------------------------------------------------------
// The link

std::optional<std::uint32_t> CAPPDesignerApp::PcHandle()
{
    // The design's network takes handle 0 for the PC; the profile's address 1 to 254 moves
    // it to the top of the handle space.
    if (!document_ || !document_->Network())
        return std::nullopt;
    Network().ApplyPcAddress(profile_.GetInt("Communications", "Address", 0));
    return Network().GetPcHandle();
}

std::vector<std::string> CAPPDesignerApp::CommsEnvironment()
{
    if (!document_ || !document_->Network())
        return {};
    std::string entry = SimulatedDesignNetwork(LogDirectory()).EnvironmentFor(Network(), programDirectory_);
    return entry.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(entry)};
}

bool CAPPDesignerApp::StartComms()
{
    bool online = session_->StartComms();
    LinkChanged();
    return online;
}

void CAPPDesignerApp::StopComms()
{
    session_->StopComms();
    LinkChanged();
}

void CAPPDesignerApp::LinkChanged()
{
    // Whoever started or stopped the link, the design's views follow (the network window
    // offers no load while offline).
    if (document_)
        document_->UpdateAllViews(nullptr);
    Changed();
}

bool CAPPDesignerApp::SearchNetwork()
{
    if (!IsOnline() || !services_ || !services_->SearchOnce())
        return false;
    Changed();
    return true;
}


std::string CAPPDesignerApp::DeviceTypeName(const FoundDeviceRecord& device) const
{
    std::int32_t type = DeviceTypeOfAnnouncedCode(device.typeCode);
    if (const BoxDescriptorRecord* box = type > 0 ? library_.FindBox(static_cast<std::uint32_t>(type)) : nullptr)
        return box->GetName();
    return std::to_string(device.typeCode);
}

void CAPPDesignerApp::OnCommsStarted()
{
    if (services_) {
        services_->ClearFoundDevices();
        services_->Network().OnCommsStarted();
    }
    // Every device is prepared: the round of their event files begins.
    if (logPoller_)
        logPoller_->Start();
}

void CAPPDesignerApp::OnCommsStopped()
{
    // Also reached when the link fails: the link is still up here, so the views learn of the
    // change once it is down. Outputs read nothing while offline.
    if (logPoller_)
        logPoller_->Stop();
    if (services_) {
        services_->ClearFoundDevices();
        services_->Network().ResetOutputValues();
        services_->Network().OnCommsStopped();
    }
    PostChanged();
}

void CAPPDesignerApp::PostChanged()
{
    std::weak_ptr<CAPPDesignerApp*> alive = alive_;
    platform::Ui().PostToUiThread([alive] {
        if (auto app = alive.lock())
            (*app)->LinkChanged();
    });
}

void CAPPDesignerApp::OnDeviceMessagesPosted()
{
    if (networkHost_) {
        networkHost_->DrainIncoming();
        return;
    }
    // No design network: only the network's request to let go of the link means anything.
    session_->DrainDeviceMessages(
        [this](const DeviceMessage& message) {
            if (message.Type() == kMsgStopLink && message.Destination() == kStopAddress) {
                StopComms();
                return false;
            }
            return true;
        },
        false);
}

void CAPPDesignerApp::Changed()
{
    if (changed_)
        changed_();
}

}  // namespace korvalin
