#pragma once

#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "classlib/PRSInfo.h"
#include "document/KorvalinDoc.h"
#include "network/EventLogHook.h"
#include "online/CommsSession.h"
#include "online/CommsSessionHost.h"
#include "online/FoundDeviceRecord.h"
#include "platform/Profile.h"
#include "uikit/CommandTarget.h"
#include "values/LawTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CDEVBackgroundCompile;
class CDEVInfo;
class CDEVNetworkServices;
class CDEVLogPolling;
class DesignerNetworkHost;

/// @brief A part of the shell built over the application object (the pages' windows, for
/// one): it adds its commands to the application's table when attached, and hears when the
/// application takes a design and before one closes. The program's parts are attached by
/// `AttachProgramParts` when the application is made.
class DesignerAppPart {
public:
    virtual ~DesignerAppPart() = default;
    virtual void DocumentTaken(CAPPKorvalinDoc&) {}
    virtual void DocumentClosing(CAPPKorvalinDoc&) {}
};

/// @brief What the command line asked for.
struct DesignerCommandLine {
    enum class Shell { None, Open, Other };
    Shell shell = Shell::None;
    std::string file;
    /// The option not understood (Shell::Other).
    std::string option;

    static DesignerCommandLine Parse(const std::vector<std::string>& args);
};

/// @brief The designer's application object: start-up and shut-down, the profile and its
/// preferences, the class library, the one design (new, open, save, close with login), the
/// idle work and the link to the communications process with the devices a search found.
///
/// It has no window: the main frame's window is made through the factory given to
/// `InitInstance`, and tests drive it with recording services. Everything runs on the
/// user-interface thread; the link's reader hands incoming messages over through the UI
/// services' posting.
class CAPPDesignerApp final : public CommsSessionHost, public uikit::CommandTarget, private LibraryLoadFeedback {
public:
    /// Product name and the title of the design's file type.
    static constexpr const char* kProduct = "Korvalin";
    static constexpr const char* kNewFileTitle = "New file";
    static constexpr const char* kDesignFilter = "Korvalin System File (*.kdf)|*.kdf||";

    explicit CAPPDesignerApp(std::string profilePath);
    ~CAPPDesignerApp() override;
    CAPPDesignerApp(const CAPPDesignerApp&) = delete;
    CAPPDesignerApp& operator=(const CAPPDesignerApp&) = delete;

    /// Makes the main frame's window.
    using WindowFactory = std::function<MainFrameHost*(CAPPMainFrame&)>;
    /// Start-up: the frame and its splash, the preferences, the shared bitmaps, the event-log
    /// client, the class library (progress on the splash), the bars, the window shown, the
    /// library completed, then the command line or the start action, and the bars' states.
    /// False when the program must end.
    bool InitInstance(const std::vector<std::string>& args, const WindowFactory& makeWindow);
    /// Shut-down: the paths into the profile, the design forgotten, the link stopped, the
    /// event-log client released, the library emptied.
    void ExitInstance();
    /// One idle pass: the event viewer asked for, the device messages drained (stopping at one
    /// the network refuses), a finished background compile taken, due subscriptions expired.
    void OnIdle();

    /// The [Startup] Action: "FirstTime", "OpenLastFile", "NewFile" or "BlankScreen" (any case).
    void RunStartAction();
    /// The help (the Welcome dialog's "Getting started", *Help > Contents...*, *Search for help
    /// on...*, the news): the guide beside the program, opened in the desktop's viewer, or a
    /// message naming where it is.
    void OpenGettingStarted();
    /// Reads the preferences from the profile.
    void LoadPreferences();
    /// Reads the class library: the program directory's files, then the macro directory of
    /// [Paths] MacroFiles. True when a device-type file ("*.KDI") existed.
    bool LoadClassLibrary();
    /// Completes the library once the main window is shown.
    void CompleteClassLibrary();
    /// The design closed: per-design state of the library reset, and the library read again
    /// when a macro file changed it and [Preferences] RefreshTemplatesOnChanged is 1.
    void ResetDesignState();
    /// The library read again when a macro file changed it and the preference asks for it.
    void ReloadChangedLibrary();
    void SetLibraryChanged() { libraryChanged_ = true; }

    // The design: the file commands.
    /// New: asks to save a modified design (Cancel keeps it), then starts "New file".
    bool OnFileNew();
    /// Open: the file dialog in the design-files folder, then OpenDocumentFile.
    bool OnFileOpen();
    /// Opens the file as the design (login included); the open design stays when the file is
    /// refused, the login fails or the save question is cancelled.
    bool OpenDocumentFile(const std::string& path);
    /// Save and Save As are the document's; the application takes them only while no view of
    /// the design is active, and hands them on.
    bool OnFileSave();
    bool OnFileSaveAs();
    /// Close: asks to save a modified design; then no design is open.
    bool OnFileClose();
    /// Asks whether to save the modified design; false on Cancel or a failed save.
    bool SaveModified();
    bool HasDesign() const { return designOpen_; }
    const std::string& DesignPath() const { return designPath_; }
    const std::string& DesignTitle() const { return designTitle_; }
    /// "Korvalin Designer - <title>" while a design is open.
    std::string Caption() const;
    /// The login of protected designs (not owned; null: a protected design cannot be opened).
    void SetLoginPrompt(LoginPrompt* prompt) { loginPrompt_ = prompt; }
    void SetLoginThrottle(LoginThrottle* throttle) { loginThrottle_ = throttle; }
    /// The recent-file list ([Recent File List] File1 to File4), newest first.
    std::vector<std::string> RecentFiles() const;

    /// A fresh, empty design's document, without the shell's questions.
    void NewDocument();

    PRSInfo& Library() { return library_; }
    CAPPKorvalinDoc& Document() { return *document_; }
    ObjectRegistry& DesignRegistry() { return document_->Registry(); }
    CDEVInfo& Network() { return *document_->Network(); }
    LawTable& Laws() { return laws_; }
    CAPPMainFrame* MainFrame() const { return mainFrame_.get(); }
    const DocTemplateTable& Templates() const { return templates_; }

    /// Takes a part of the shell for the application's lifetime.
    void AddPart(std::unique_ptr<DesignerAppPart> part);

    // Hooks for the parts that come with their windows.
    /// Also gives the design's network the log's poller.
    void SetEventLog(DesignerEventLog* log);
    /// The logging page's choices ([Chronik] Frequency and Enabled) take effect.
    void ApplyLoggingPreferences();
    /// Runs in idle time while the design has its network object.
    void SetBackgroundCompileHandOff(std::function<void()> hook) { completeCompile_ = std::move(hook); }
    void SetSubscriptionExpiry(std::function<void()> hook) { expireSubscriptions_ = std::move(hook); }
    /// The design's "Event Log" command: the next idle pass shows the viewer.
    void RequestEventViewer() { eventViewerRequest_ = true; }
    /// Printable width and height (pixels) and pixels per inch of the default printer.
    struct PrinterResolution {
        int width = 0, height = 0, dpiX = 0, dpiY = 0;
    };
    /// The printer the page size comes from; the page size is taken from it at once.
    void SetPrinterQuery(std::function<std::optional<PrinterResolution>()> query);
    /// The print-setup dialog (true on OK); without one Print Setup is disabled. After OK the
    /// page size is taken from the chosen printer and every view of the design is updated.
    void SetPrintSetup(std::function<bool()> dialog) { printSetup_ = std::move(dialog); }
    void OnFilePrintSetup();
    /// The printable page in hundredths of an inch (2000 by 1000 without a printer).
    gfx::Size PageSize() const { return pageSize_; }

    // Preferences.
    int ResponseSpeed() const { return responseSpeed_; }
    int RotaryMethod() const { return rotaryMethod_; }
    bool ConfigsFullSize() const { return configsFull_; }
    bool MapsFullSize() const { return mapsFull_; }
    const std::string& DesignFilesDirectory() const { return designFilesDirectory_; }
    const std::string& ImagesDirectory() const { return imagesDirectory_; }
    const std::string& MacroFilesDirectory() const { return macroFilesDirectory_; }
    const std::string& ProgramBaseName() const { return programBaseName_; }
    bool IsStartupLoading() const override { return loading_; }

    bool StartComms();
    /// Ends the link; asked while a dialog or a load's wait runs, once they have ended as Cancel
    /// (the link's objects may be held by them).
    void StopComms();
    /// Ends the link at once: closing the design, which runs under no loop, stops it first.
    void StopCommsNow();
    bool IsOnline() const { return session_->IsOnline(); }
    /// The devices the network services found; none while no design has its network.
    /// (Inline: the window library reads it without linking the application.)
    const std::vector<FoundDeviceRecord>& FoundDevices() const { return *foundDevices_; }
    /// Called on the user-interface thread after the found devices, the link or the design changed.
    void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

    CommsSession& Comms() { return *session_; }
    /// The online side of the design's network (null while the design has none): incoming
    /// messages, values both ways, loads and transfers.
    CDEVNetworkServices* Services() const { return services_.get(); }
    CDEVBackgroundCompile* BackgroundCompile() const { return background_.get(); }

    /// Opens a document (the user's guide) in the desktop's viewer for it; false when it could
    /// not. The program gives the desktop's; without one the user is told where the guide is.
    void SetDocumentOpener(std::function<bool(const std::string&)> open) { openDocument_ = std::move(open); }

    /// The program directory, where the library files and `comms` are looked for.
    const std::string& ProgramDirectoryPath() const { return programDirectory_; }
    void SetProgramDirectory(std::string directory) { programDirectory_ = std::move(directory); }

    // CommsSessionHost
    platform::Profile& Profile() override { return profile_; }
    std::optional<std::uint32_t> PcHandle() override;
    std::string ProgramDirectory() override { return programDirectory_; }
    /// The open design's devices for `comms` to simulate, unless the user named a network.
    std::vector<std::string> CommsEnvironment() override;
    void OnCommsStarted() override;
    void OnCommsStopped() override;
    void OnDeviceMessagesPosted() override;

private:
    /// Tells the user, and answers true, when a class-library file could not be read whole:
    /// a design opened against what was read would lose what the rest of the file held.
    bool RefuseDesignsForLibrary();
    /// Reads the file into a fresh document that replaces the open design when it was read and
    /// its login passed.
    bool OpenIntoFreshDocument(const std::string& path);
    // LibraryLoadFeedback
    void SetSplashProgress(int percent) override;
    void SetMainCaption(const std::string& text) override;
    std::optional<std::string> GetOemInfoText(int entry) const override;

    void AddCommands();
    /// The configuration windows' Compile, configurations ("...") and Rename open the designer's dialogs.
    void InstallConfigWindowDialogs();
    /// The online side is made on the document's network and goes before the network does.
    void MakeOnlineSide();
    void DropOnlineSide();
    /// The event log's poller for the services, in place of any before it.
    void MakeLogPoller();
    void Changed();
    /// The link started or stopped: the design's views and the frame's state follow.
    void LinkChanged();
    void PostChanged();
    void ReplaceDocument(std::unique_ptr<CAPPKorvalinDoc> document);
    /// Closes the open design: the link first, then the design's objects.
    void CloseDesign();
    void ShowDesign(std::string path, std::string title);
    /// The document wrote the design to `path`: the caption and the recent files follow.
    void DesignSaved(const std::string& path);
    void AddRecentFile(const std::string& path);
    void RefreshCaption();
    void ComputePageSize();
    void ExecuteCommandLine(const DesignerCommandLine& line);

    platform::Profile profile_;
    std::string programDirectory_;
    std::function<bool(const std::string&)> openDocument_;
    std::string programBaseName_ = kProduct;
    PRSInfo library_;
    /// The records a reload took out of the library, alive until the application goes: the
    /// design kept or being closed, the clipboard and the undo history may point at them.
    std::vector<std::unique_ptr<PRSInfo>> retiredLibraries_;
    LawTable laws_;
    std::unique_ptr<CAPPKorvalinDoc> document_;
    bool designOpen_ = false;
    std::string designPath_;
    std::string designTitle_;
    LoginPrompt* loginPrompt_ = nullptr;
    LoginThrottle* loginThrottle_ = nullptr;
    std::function<void()> changed_;
    std::unique_ptr<CommsSession> session_;
    std::unique_ptr<DesignerNetworkHost> networkHost_;
    std::unique_ptr<CDEVLogPolling> logPoller_;
    std::unique_ptr<CDEVNetworkServices> services_;
    std::unique_ptr<CDEVBackgroundCompile> background_;
    std::vector<FoundDeviceRecord> noFoundDevices_;
    /// The services' found devices, or the empty list while there are no services.
    const std::vector<FoundDeviceRecord>* foundDevices_ = &noFoundDevices_;
    DocTemplateTable templates_;
    std::unique_ptr<CAPPMainFrame> mainFrame_;
    std::unique_ptr<MainFrameHost> window_;
    std::vector<std::unique_ptr<DesignerAppPart>> parts_;

    bool loading_ = false;
    bool libraryChanged_ = false;
    bool eventViewerRequest_ = false;
    int responseSpeed_ = 5000;
    int rotaryMethod_ = 0;
    bool configsFull_ = true;
    bool mapsFull_ = false;
    std::string designFilesDirectory_;
    std::string imagesDirectory_;
    std::string macroFilesDirectory_;
    gfx::Size pageSize_{2000, 1000};
    std::function<std::optional<PrinterResolution>()> printer_;
    std::function<bool()> printSetup_;

    DesignerEventLog noEventLog_;
    DesignerEventLog* eventLog_ = &noEventLog_;
    std::function<void()> completeCompile_;
    std::function<void()> expireSubscriptions_;
    // Posted work checks this to learn whether the application object still exists.
    std::shared_ptr<CAPPDesignerApp*> alive_ = std::make_shared<CAPPDesignerApp*>(this);
};

/// The name the designer's code has used for its application object.
using DesignerApp = CAPPDesignerApp;

}  // namespace korvalin
