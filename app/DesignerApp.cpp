// The application's life: the command line, start-up and shut-down, the idle pass, the
// application's own commands and the class library. The design's file commands are in
// DesignerAppFiles.cpp, the link and the online side in DesignerAppOnline.cpp.
#include "app/DesignerApp.h"

#include "app/AboutDialog.h"
#include "app/detail/RecentFiles.h"
#include "app/DesignerCommands.h"
#include "app/DesignerNetworkHost.h"
#include "app/ProfileServices.h"
#include "app/ProgramClasses.h"
#include "app/WelcomeDialog.h"
#include "cfgedit/dialogs/CCFGRenameDialog.h"
#include "cfgedit/dialogs/CompileDevices.h"
#include "cfgedit/dialogs/ConfigurationsDialog.h"
#include "cfgedit/elements/CCFGPictureElement.h"
#include "cfgedit/macro/MacroCompile.h"
#include "cfgedit/macrowin/MacroWindowServices.h"
#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/MacroDialogs.h"
#include "controls/cCVSRotary.h"
#include "diagram/CDiagramModel.h"
#include "model/UndoHistory.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/ModalWatch.h"
#include "platform/ProgramPath.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "uikit/CommandIds.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"
#include "values/NetworkObject.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace korvalin {

namespace fs = std::filesystem;

using detail::kRecentCount;
using detail::kRecentSection;

namespace {

// The shared bitmaps start-up loads for the windows that use them.
const std::vector<std::uint32_t> kSharedBitmaps = {216, 217, 237, 238, 269, 8129, 221, 262};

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
    // Whatever window made it, an edit the user can undo (and its undo) changes the design.
    UndoHistory::Instance().SetEditedHook([this] {
        if (HasDesign())
            document_->SetModifiedFlag(true);
    });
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
    UndoHistory::Instance().SetEditedHook(nullptr);
    UndoHistory::Instance().Clear();
    if (document_)
        document_->modifiedChanged = nullptr;  // the frame that showed the mark is gone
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
    // The program-wide state of a session ends with it: a designer started next in the same
    // process begins with the Add Wires tool, no history to undo and no event-log request.
    diagram::DiagramToolMode() = diagram::kToolAddWires;
    UndoHistory::Instance().Clear();
    EventViewerRequested() = false;
}

void CAPPDesignerApp::InstallConfigWindowDialogs()
{
    cfgwin::Services().compile = [this](CDEVDeviceInstance& device) {
        CompileErrorRecord record;
        CompileDeviceInDialog(Network(), device, &record,
                              services_ ? services_->onCompileStarting : std::function<void()>{}, &profile_);
    };
    // Whichever way the dialog closes, what it added, renamed, deleted or activated stands, so
    // the window always takes the device's configurations afresh, and the design has changed.
    cfgwin::Services().configurationsDialog = [this](CDEVDeviceInstance& device, int,
                                                     const std::function<void()>& onDeleted) -> std::optional<int> {
        const auto seen = [&device] {
            std::vector<std::string> names;
            for (const auto& configuration : device.Configurations)
                names.push_back(configuration->Name);
            return std::pair{device.CurrentConfiguration, names};
        };
        const auto before = seen();
        platform::ModalWatch watch({&device});
        EditDeviceConfigurations(device, onDeleted);
        if (watch.Lost())
            return std::nullopt;  // the design closed while the dialog was open
        if (seen() != before && document_)
            document_->SetModifiedFlag();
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
    // Each closes the design, which a dialog or a load's wait may hold.
    OnGoingCommand(cmd::kFileNew, [this] { OnFileNew(); });
    OnCommandUpdate(cmd::kFileNew, always);
    OnGoingCommand(cmd::kFileOpen, [this] { OnFileOpen(); });
    OnCommandUpdate(cmd::kFileOpen, always);
    OnCommand(cmd::kFileSave, [this] { OnFileSave(); });
    OnCommandUpdate(cmd::kFileSave, withDesign);
    OnCommand(cmd::kFileSaveAs, [this] { OnFileSaveAs(); });
    OnCommandUpdate(cmd::kFileSaveAs, withDesign);
    OnGoingCommand(cmd::kFileClose, [this] { OnFileClose(); });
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
        OnGoingCommand(id, [this, slot] {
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
    // What the event log has to say (no viewer to be had) waits until the start's design is
    // open: the start pumps the event loop, and a box then would stand over the splash.
    eventLog_->HoldMessages(true);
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
    eventLog_->HoldMessages(false);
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
    StopCommsNow();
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

}  // namespace korvalin
