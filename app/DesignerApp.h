#pragma once

#include "classlib/PRSInfo.h"
#include "doc/KorvalinDoc.h"
#include "online/CommsSession.h"
#include "online/CommsSessionHost.h"
#include "online/FoundDeviceRecord.h"
#include "platform/Profile.h"
#include "values/LawTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CDEVInfo;

/// @brief The designer's application object without its windows: the profile, the class
/// library loaded at start-up, and the link to the communications process with the devices a
/// search found.
///
/// Everything runs on the user-interface thread; the link's reader hands incoming messages
/// over through the UI services' posting.
class DesignerApp final : public CommsSessionHost {
public:
    explicit DesignerApp(std::string profilePath);
    ~DesignerApp() override;
    DesignerApp(const DesignerApp&) = delete;
    DesignerApp& operator=(const DesignerApp&) = delete;

    /// Reads the class library: the program directory's files, then the macro directory of
    /// [Paths] MacroFiles. True when a device-type file ("*.KDI") existed.
    bool LoadClassLibrary();
    /// Completes the library once the main window is shown.
    void CompleteClassLibrary();
    PRSInfo& Library() { return library_; }
    /// The open design: its registry and its one network object ("DEVICE INFO").
    CAPPKorvalinDoc& Document() { return *document_; }
    ObjectRegistry& DesignRegistry() { return document_->Registry(); }
    CDEVInfo& Network() { return *document_->Network(); }
    /// Closes the design and starts a new one.
    void NewDocument();
    /// Reads the file into a new design, which replaces the open one only when it was read
    /// and the login succeeded; otherwise the open design stays as it was.
    bool OpenDocument(const std::string& path, LoginPrompt* prompt);
    /// The built-in link laws, built again before every load of the class library.
    LawTable& Laws() { return laws_; }

    bool StartComms();
    void StopComms();
    bool IsOnline() const { return session_->IsOnline(); }
    /// Broadcasts a device search; the devices' announcements arrive as found devices.
    /// Returns false while offline.
    bool SearchNetwork();
    const std::vector<FoundDeviceRecord>& FoundDevices() const { return found_; }
    /// The name the class library gives a found device's type; its type code as a number
    /// when the library has no such type.
    std::string DeviceTypeName(const FoundDeviceRecord& device) const;
    /// Called on the user-interface thread after the found devices or the link changed.
    void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

    /// The link, for what the application object does not wrap.
    CommsSession& Comms() { return *session_; }

    /// The program directory, where the library files and `comms` are looked for.
    const std::string& ProgramDirectoryPath() const { return programDirectory_; }
    void SetProgramDirectory(std::string directory) { programDirectory_ = std::move(directory); }

    // CommsSessionHost
    platform::Profile& Profile() override { return profile_; }
    std::optional<std::uint32_t> PcHandle() override;
    std::string ProgramDirectory() override { return programDirectory_; }
    void OnCommsStarted() override;
    void OnCommsStopped() override;
    void OnDeviceMessagesPosted() override;

private:
    bool Dispatch(const DeviceMessage& message);
    void AddFoundDevice(FoundDeviceRecord record);
    void Changed();
    /// Tells the listener later, on the user-interface thread, when this object still exists.
    void PostChanged();

    platform::Profile profile_;
    std::string programDirectory_;
    PRSInfo library_;
    LawTable laws_;
    std::unique_ptr<CAPPKorvalinDoc> document_;
    std::vector<FoundDeviceRecord> found_;
    std::function<void()> changed_;
    std::unique_ptr<CommsSession> session_;
    // Posted work checks this to learn whether the application object still exists.
    std::shared_ptr<DesignerApp*> alive_ = std::make_shared<DesignerApp*>(this);
};

}  // namespace korvalin
