/*
 * Builds the loader's frame, menu and dialogs around one connection hub that the frame owns. The
 * frame handles downloads, settings and the about box itself and passes other commands on to the
 * application, which handles file opening and exit. A test script takes the longest path: the
 * application asks for the file, opens the connection and posts the run, and the frame then shows
 * the dialog. Ending a connection after a dialog is likewise posted to the user-interface thread
 * instead of being done inside the command.
 */
#include "loader/app/CTestApp.h"

#include "loader/app/cLoader.h"
#include "loader/app/cTestRun.h"
#include "loader/app/LoaderPaths.h"
#include "loader/script/cTestFile.h"
#include "loader/serial/LoaderBoxes.h"
#include "platform/ProgramPath.h"
#include "platform/UiServices.h"
#include "uikit/CommandIds.h"
#include "uikit/CommonDialogs.h"
#include "uikit/Dialog.h"

namespace korvalin {

namespace {

// Used when the frame is given an empty comms program path.
std::string CommsBesideProgram()
{
    return platform::ExecutableDirectory() + "/comms";
}

/// The about box (template 100).
class AboutDialog : public uikit::Dialog {
public:
    AboutDialog()
        : Dialog({100, "About loader", 180, 50,
                  {{0, uikit::ControlKind::Static, kLoaderTitle, 10, 10, 120, 8},
                   {uikit::kIdOk, uikit::ControlKind::DefPushButton, "OK", 130, 8, 40, 14}}})
    {
    }
};

}  // namespace

// settings_ is declared before hub_, so it is already built when the hub receives it and is
// destroyed after the hub.
CMainFrame::CMainFrame(CTestApp& app, const std::string& loaderSettings, std::string commsProgram)
    : app_(app), settings_(loaderSettings),
      hub_(settings_, nullptr, commsProgram.empty() ? CommsBesideProgram() : std::move(commsProgram))
{
    SetTitle(kLoaderTitle);
    // Nobody waits on the event: it tells others that a loader runs. A name left by a loader of
    // this process id that died is skipped.
    for (int attempt = 0; attempt < 16 && !running_; ++attempt)
        running_ = platform::NamedEvent::Create(RunningEventName(attempt));
    OnCommand(loader_cmd::kDownloadCode, [this] { OnDownloadCode(); });
    OnCommand(loader_cmd::kSettings, [this] { OnSettings(); });
    OnCommand(uikit::cmd::kAppAbout, [] { AboutDialog().DoModal(); });
}

CMainFrame::~CMainFrame()
{
    // The destructor body runs before the members go, so the hub ends the connection while
    // settings_ still exists.
    hub_.EndConnection();
}

uikit::MenuBar CMainFrame::Menu()
{
    using uikit::MenuItem;
    return {MenuItem::Popup("&File", {MenuItem::Command(loader_cmd::kDownloadCode, "Download code..\tCtrl+D"),
                                      MenuItem::Command(loader_cmd::kSettings, "Settings"), MenuItem::Separator(),
                                      MenuItem::Command(uikit::cmd::kAppExit, "E&xit")})};
}

uikit::AcceleratorTable CMainFrame::Accelerators()
{
    // The framework's standard keys; the menu names Ctrl+D, but no key gives it. Ctrl+Q is Exit,
    // as a Linux desktop's programs end.
    return uikit::AcceleratorTable({{'O', uikit::kModCtrl, uikit::cmd::kFileOpen}, {'Q', uikit::kModCtrl, uikit::cmd::kAppExit}});
}

std::vector<uikit::CommandTarget*> CMainFrame::RouteAfter()
{
    // Open and Exit have their handlers in the application, so the frame names it as the next
    // target for commands it does not handle.
    return {&app_};
}

void CMainFrame::OnDownloadCode()
{
    {
        // The inner block destroys the dialog before the end of the connection is posted.
        cLoader dialog(hub_, settings_);
        dialog.DoModal();
    }
    platform::Ui().PostToUiThread([this] { hub_.EndConnection(); });
}

void CMainFrame::OnSettings()
{
    cSelectPreferences dialog(settings_);
    dialog.DoModal();
}

void CMainFrame::RunTestScript(const std::string& path)
{
    hub_.Values();  // made at the first test run
    {
        // The script is declared before the dialog that gets its address, so it outlives the
        // dialog. If it does not open, no dialog appears, but a connection made beforehand is
        // still ended below.
        cTestFile script;
        if (script.Open(path.c_str())) {
            cTestRun dialog(hub_);
            dialog.SetTestFile(&script);
            if (!messageFile.empty())
                dialog.SetMessageFile(messageFile);
            dialog.DoModal();
        }
    }
    if (hub_.Connection())
        platform::Ui().PostToUiThread([this] { hub_.EndConnection(); });
}

CTestApp::CTestApp(const std::string& loaderSettings, std::string commsProgram)
    : frame_(std::make_unique<CMainFrame>(*this, loaderSettings, std::move(commsProgram)))
{
    view_.SetDocument(&document_);
    frame_->AddPane(view_);
    OnCommand(uikit::cmd::kFileOpen, [this] { OnFileOpen(); });
    OnCommand(uikit::cmd::kAppExit, [this] {
        if (onExit)
            onExit();
    });
}

CTestApp::~CTestApp()
{
    // The frame refers to this object and was given view_ as a pane, so it goes first; the view
    // then lets go of the document while both still exist.
    frame_.reset();
    view_.SetDocument(nullptr);
}

void CTestApp::OnFileOpen()
{
    uikit::FileDialogRequest request;
    request.open = true;
    request.filter = "Test files (*.test)|*.test|All files (*.*)|*.*||";
    request.defaultExtension = "test";
    auto path = uikit::Common().AskFile(request);
    if (!path)
        return;
    // Reached only once a file has been chosen; cancelling leaves the connection as it was.
    frame_->Hub().OpenConnection();
    // The posted task runs after this function has returned, so it captures its own copy of the
    // path.
    std::string chosen = *path;
    platform::Ui().PostToUiThread([this, chosen] { frame_->RunTestScript(chosen); });
}

}  // namespace korvalin
