// The design the application holds: its caption, and the file commands that make, open, save
// and close it, with the recent files.
#include "app/DesignerApp.h"

#include "app/detail/RecentFiles.h"
#include "classlib/NameCounter.h"
#include "diagram/CDiagramModel.h"
#include "model/UndoHistory.h"
#include "platform/UiServices.h"
#include "values/NetworkObject.h"
#include "uikit/CommonDialogs.h"
#include "uikit/Resources.h"

#include <algorithm>
#include <filesystem>

namespace korvalin {

namespace fs = std::filesystem;

using detail::kRecentCount;
using detail::kRecentSection;

namespace {

// A design's title as the frame shows it: the file name.
std::string TitleOf(const std::string& path)
{
    return fs::path(path).filename().string();
}
}  // namespace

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
    StopCommsNow();
    for (const auto& part : parts_)
        part->DocumentClosing(*document_);
    DropOnlineSide();
    // The records point into the design's objects: none may be undone, or even deleted,
    // once they are gone.
    UndoHistory::Instance().Clear();
    document_->OnCloseDocument();
    designOpen_ = false;
}

void CAPPDesignerApp::ReplaceDocument(std::unique_ptr<CAPPKorvalinDoc> document)
{
    // Closing a design stops the link first; the old design goes before the new one is used,
    // and tells the caption nothing more while it goes.
    StopCommsNow();
    if (document_) {
        document_->modifiedChanged = nullptr;
        for (const auto& part : parts_)
            part->DocumentClosing(*document_);
    }
    DropOnlineSide();
    // What was copied is registered in the design that goes: it goes with it, so a paste
    // never brings a control or box of a closed design into the next one.
    diagram::CDiagramClipboard::Instance().Clear();
    UndoHistory::Instance().Clear();
    document_.reset();
    document_ = std::move(document);
    SetDesignRegistry(&document_->Registry());
    document_->saved = [this](const std::string& path) { DesignSaved(path); };
    // The caption's mark follows the modified flag whoever sets or clears it.
    document_->modifiedChanged = [this] { RefreshCaption(); };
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

bool CAPPDesignerApp::RefuseDesignsForLibrary()
{
    const std::vector<std::string>& cutShort = library_.FilesCutShort();
    if (cutShort.empty())
        return false;
    // A design read against a library that lacks part of a file loses the devices and objects
    // of the types it lacks, and a save would make the loss permanent.
    platform::Ui().MessageBox("The class library file '" + cutShort.front() +
                                  "' could not be read whole. No design is opened until it is mended or "
                                  "removed: its devices and objects would be lost.",
                              platform::kMbOk | platform::kMbIconError);
    return true;
}

bool CAPPDesignerApp::OpenIntoFreshDocument(const std::string& path)
{
    // The file is read into a fresh document; the open design is closed only once the
    // file was read and the login passed, so a refused file loses nothing.
    // The names read raise the automatic names from nothing, so the next device is named
    // after the file's; a refused file leaves the open design's counters as they were.
    const NameCounter devices = DeviceNameCounter(), objects = ProcessingObjectNameCounter();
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
        return true;
    }
    DeviceNameCounter() = devices;
    ProcessingObjectNameCounter() = objects;
    SetDesignRegistry(&document_->Registry());
    return false;
}

bool CAPPDesignerApp::OpenDocumentFile(const std::string& path)
{
    bool ticking = mainFrame_ && mainFrame_->TickRunning();
    if (mainFrame_)
        mainFrame_->EnableTick(false);
    bool opened = false;
    if (SaveModified()) {
        // A library changed on disk is read again before the file, so that the design read
        // binds to the classes it will be used with.
        ReloadChangedLibrary();
        opened = !RefuseDesignsForLibrary() && OpenIntoFreshDocument(path);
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

}  // namespace korvalin
