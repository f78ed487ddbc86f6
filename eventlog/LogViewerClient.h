#pragma once

#include "network/EventLogHook.h"
#include "chronik/ChronikAutomation.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvalin {

namespace platform {
class Profile;
}

/// @brief One event subtype as the viewer lists it within a class.
struct CEventSubtypeEntry {
    std::string name;
    std::int32_t id = 0;
};

/// @brief One event class of the viewer with its subtypes in the viewer's order.
struct CEventClassRecord {
    std::string name;
    std::vector<CEventSubtypeEntry> subtypes;
};

/// @brief The designer's client of the event-log viewer: holds a viewer object through the
/// retrying automation client, reads the viewer's class table, builds every device type's mask
/// of defined event subtypes and files events under the open design.
///
/// When no viewer can be had (not installed, no session bus) the client says so once
/// ("Cannot start event log client", with the reason and what to do) and every later call does nothing and returns false, so
/// the designer goes on without an event log.
class CLogViewerClient {
public:
    static constexpr const char* kSection = "Chronik";
    static constexpr const char* kCannotStart = "Cannot start event log client";
    /// What it means for the user, said after the reason.
    static constexpr const char* kWithoutEventLog =
        "Korvalin goes on without the event log: no events are recorded.";
    /// What to do when no viewer answered; a viewer that answered has said why itself.
    static constexpr const char* kStartAdvice =
        "Check that Chronik is installed beside Korvalin and that the desktop session's bus is "
        "running, then start Korvalin again.";
    /// Said when the viewer is there but did not answer in time, before the reason: it is not
    /// replaced while it holds the event database.
    static constexpr const char* kViewerBusy =
        "The event log viewer Chronik is busy: it did not answer in time.";
    /// What it means for the user, after the reason.
    static constexpr const char* kWhileBusy =
        "Korvalin keeps this viewer and its event database and goes on sending it events; an event it "
        "did not answer may be missing from the log.";
    /// The whole message of a failed start: the words above, why (the bus's or the viewer's
    /// answer) and, unless the viewer itself refused, what to do.
    static std::string CannotStartMessage(const std::string& reason, bool viewerRefused = false);

    /// `tell` shows a message to the user (a message box in the program).
    CLogViewerClient(ChronikAutomationClient::Factory factory, const platform::Profile& profile,
                     std::function<void(const std::string&)> tell);

    /// Releases a held viewer object and makes a new one; on success the enabled flag is read
    /// from the profile ([Chronik] Enabled, default 0).
    bool Create();
    void Release()
    {
        automation_.Release();
        formats_.clear();
    }
    bool IsCreated() const { return automation_.IsCreated(); }
    /// Event logging is switched on: read at every creation, set by the logging page.
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    /// Reads the viewer's classes and their subtypes (every model); false when no viewer is
    /// held or the class count or a class name cannot be read.
    bool LoadClasses();
    const std::vector<CEventClassRecord>& Classes() const { return classes_; }

    /// BuildDefinedMask for each type in order; stops at the first failure.
    bool BuildDefinedMasks(const std::vector<BoxDescriptorRecord*>& deviceTypes);
    /// The type's mask of the event subtypes that exist for its model, from the viewer's
    /// subtypes, given to the type's devices (`SetDefinedEventMask`).
    bool BuildDefinedMask(const BoxDescriptorRecord& deviceType);
    /// The viewer's model code of a device type's internal type id; 0 for other types.
    static std::int32_t ModelCode(std::uint32_t typeId);

    /// Shows or hides the viewer's window, creating a viewer object first when none is held.
    bool SetVisible(bool show);
    /// Registers the design (its title and design-file id) with the viewer, then files the
    /// event under it; nothing is filed when the registration fails.
    bool AddEventForDesign(const std::string& designTitle, std::uint32_t designFileId, std::int32_t subtypeId,
                           double time, std::int32_t milliseconds, const std::string& device,
                           const std::string& details);
    /// The subtype's format string; asked of the viewer once while one viewer object is held.
    bool GetSubtypeFormatString(std::int32_t subtypeId, std::string& format);
    bool GetString(std::int32_t stringCode, std::string& text);

    /// Shows a message to the user through the client's channel (kept back while held).
    void Tell(const std::string& text);
    /// While the designer starts, what the client has to say is kept back: a box then would
    /// stand over the splash and hold up the design named on the command line until answered.
    /// Let go, what was kept is said after the work in hand, in the order it came.
    void HoldMessages(bool hold);

private:
    /// A call with the retry rule; a viewer that answers again may be told busy again.
    bool Call(const std::function<void(IChronikAutomation&)>& call)
    {
        const bool answered = automation_.Call(call);
        if (answered)
            busyTold_ = false;
        return answered;
    }

    /// Says `message` once the work in hand is done (kept back while held).
    void TellLater(std::string message);

    ChronikAutomationClient automation_;
    const platform::Profile& profile_;
    std::function<void(const std::string&)> tell_;
    bool told_ = false;
    /// The viewer's being busy was told, and it has not answered since.
    bool busyTold_ = false;
    bool holding_ = false;
    std::vector<std::string> held_;
    bool enabled_ = false;
    std::vector<CEventClassRecord> classes_;
    /// The format strings the viewer object held now gave, by subtype.
    std::map<std::int32_t, std::string> formats_;
};

/// @brief The application's event-log hook on a CLogViewerClient: an error the viewer's method
/// raises is shown and not passed on, so that a viewer that refuses a call never stops the
/// designer.
class ViewerEventLog : public DesignerEventLog {
public:
    explicit ViewerEventLog(CLogViewerClient& client) : client_(client) {}
    void Create() override;
    void LoadClasses() override;
    void BuildDefinedMasks(const std::vector<BoxDescriptorRecord*>& deviceTypes) override;
    void SetVisible() override;
    void Release() override { client_.Release(); }
    std::unique_ptr<CDEVLogPolling> MakeLogPoller(CDEVNetworkServices& services, LogPollingDesign design) override;
    void SetPollFrequency(int frequency) override;
    void SetLoggingEnabled(bool enabled) override { client_.SetEnabled(enabled); }
    void HoldMessages(bool hold) override { client_.HoldMessages(hold); }

private:
    template <class F>
    void Guarded(F&& f);
    CLogViewerClient& client_;
};

}  // namespace korvalin
