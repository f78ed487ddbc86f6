#pragma once

#include <functional>
#include <memory>
#include <string>

#include "loader/serial/LoaderHub.h"
#include "platform/NamedEvent.h"
#include "platform/Profile.h"
#include "uikit/Document.h"
#include "uikit/Frame.h"
#include "uikit/MenuTable.h"
#include "uikit/View.h"

namespace korvalin {

class CTestApp;

/// Command ids of the loader's menu.
namespace loader_cmd {
inline constexpr uikit::CommandId kDownloadCode = 1070;
inline constexpr uikit::CommandId kSettings = 32816;
}  // namespace loader_cmd

/// The program's title.
inline constexpr const char* kLoaderTitle = "Korvalin program loader";

/// @brief The loader's document: it holds nothing.
class CTestDoc : public uikit::Document {};

/// @brief The loader's view: it shows nothing; the work happens in the two dialogs.
class CTestView : public uikit::View {
public:
    void OnPaint(gfx::DeviceContext&) override {}
};

/// @brief The loader's main frame, the hub of the program: it hosts the connection's router
/// (`LoaderHub`) while a dialog runs, opens the program-loader dialog, the preferences and the
/// test run, and ends the connection after each dialog closes. It holds the named event
/// "m_pRunning" for its whole life.
class CMainFrame : public uikit::Frame {
public:
    /// `loaderSettings` is the path of "Loader.ini"; `commsProgram` the comms to start (empty:
    /// the one beside the program).
    CMainFrame(CTestApp& app, const std::string& loaderSettings, std::string commsProgram = {});
    ~CMainFrame() override;

    static uikit::MenuBar Menu();
    static uikit::AcceleratorTable Accelerators();

    LoaderHub& Hub() { return hub_; }
    platform::Profile& LoaderSettings() { return settings_; }
    const platform::NamedEvent* RunningEvent() const { return running_.get(); }

    /// "Download code..": the program-loader dialog, then the connection ends.
    void OnDownloadCode();
    /// "Settings": the preferences dialog.
    void OnSettings();
    /// Runs the test script at `path` in the test-run dialog, then ends the connection.
    void RunTestScript(const std::string& path);
    /// Where the test engine reads "Messages.txt" (the current folder unless set).
    std::string messageFile;

protected:
    std::vector<uikit::CommandTarget*> RouteAfter() override;

private:
    CTestApp& app_;
    platform::Profile settings_;
    LoaderHub hub_;
    std::unique_ptr<platform::NamedEvent> running_;
};

/// @brief The loader application: the frame with its empty document and view, the title, and
/// the opening of test scripts (Ctrl+O).
class CTestApp : public uikit::CommandTarget {
public:
    CTestApp(const std::string& loaderSettings, std::string commsProgram = {});
    ~CTestApp() override;

    CMainFrame& MainFrame() { return *frame_; }
    /// Asked by "E&xit": the program's window closes.
    std::function<void()> onExit;

    /// Opens a test script: asks for the file, opens the connection, and runs the script once
    /// the current command has returned.
    void OnFileOpen();

private:
    CTestDoc document_;
    CTestView view_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace korvalin
