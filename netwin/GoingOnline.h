#pragma once

#include "uikit/Dialog.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korvalin {

namespace platform {
class Profile;
}

/// @brief "Going Online...": starts the link when it is not running and broadcasts the search
/// once a pass, reporting how many devices answered; ends after the last pass, or at once with
/// "Stop Searching". Ticks come from a 100 ms timer of the user-interface services.
class GoingOnlineDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 293;
    static constexpr int kUpperLine = 1011;
    static constexpr int kLowerLine = 1013;
    static constexpr int kTickMs = 100;
    static constexpr int kPasses = 7;

    /// What the search does with the link.
    struct Link {
        std::function<bool()> isOnline;
        std::function<bool()> start;
        std::function<void()> broadcastSearch;
        std::function<std::size_t()> foundCount;
    };

    /// Reads [Preferences] SendTimeout (seconds, default 5) and writes it back.
    GoingOnlineDialog(Link link, platform::Profile& profile);
    ~GoingOnlineDialog() override;

    static uikit::DialogTemplate Layout();
    /// One timer tick (public so a test can step the search without a timer).
    void OnTimer();
    int TicksPerPass() const { return ticksPerPass_; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    void SearchStep();
    void StartTimer();
    void StopTimer();
    void Finish();

    Link link_;
    int ticksLeft_ = 1;
    int passesLeft_ = kPasses;
    int ticksPerPass_ = 50;
    bool started_ = false;
    std::uint32_t timer_ = 0;
};

/// @brief "Parameter Synchronisation - <path>": the device's values differ from the design's;
/// each of the four buttons ends the dialog with its own id.
class CParamSyncDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 312;
    static constexpr int kSend = 1204;
    static constexpr int kReceive = 1205;
    static constexpr int kSendAll = 1206;
    static constexpr int kReceiveAll = 1207;

    explicit CParamSyncDialog(const std::string& pathText);
    static uikit::DialogTemplate Layout();
};

/// @brief What the application software a device reports means for going online.
struct SoftwareCheck {
    /// Below the type's minimum and too old for the built-in loader.
    bool tooOldForLoader = false;
    /// Below the minimum: the software loader can update it.
    bool needsNewSoftware = false;
};
/// The check of a device of network type code `typeCode` reporting `version` (x100).
SoftwareCheck CheckSoftwareVersion(std::uint16_t typeCode, std::uint16_t version);
/// The highest designer version (x100) this designer satisfies.
inline constexpr std::uint16_t kDesignerVersion = 120;

}  // namespace korvalin
