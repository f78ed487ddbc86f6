/*
 * Drives the search for devices from a 100 ms timer, and adds two helpers for going online: a
 * dialog asking which side's parameter values to keep, and a check of a device's software version.
 * Timer ticks count down ticksLeft_; when it runs out, SearchStep starts the link if needed and
 * broadcasts. The two counters and started_ are not reset, so one dialog object serves one search.
 */
#include "netwin/GoingOnline.h"

#include "platform/Profile.h"
#include "platform/UiServices.h"

#include <chrono>

namespace korvalin {

using namespace uikit;

DialogTemplate GoingOnlineDialog::Layout()
{
    return {kTemplateId,
            "Going Online...",
            186,
            66,
            {{kUpperLine, ControlKind::Edit, "", 7, 7, 172, 14, kStyleReadOnly},
             {kLowerLine, ControlKind::Edit, "", 7, 25, 172, 14, kStyleReadOnly},
             {kIdCancel, ControlKind::PushButton, "Stop Searching", 65, 45, 56, 14}}};
}

GoingOnlineDialog::GoingOnlineDialog(Link link, platform::Profile& profile) : Dialog(Layout()), link_(std::move(link))
{
    const int seconds = profile.GetInt("Preferences", "SendTimeout", 5);
    profile.WriteInt("Preferences", "SendTimeout", seconds);
    // Ten ticks of 100 ms make a second, so 5 seconds give 50 ticks. Zero or a negative setting
    // counts as one second here, while the value written back above stays as it was read.
    ticksPerPass_ = std::max(1, seconds) * 10;
}

GoingOnlineDialog::~GoingOnlineDialog()
{
    // The timer's callback holds `this`, so the timer must be gone before the dialog is.
    StopTimer();
}

bool GoingOnlineDialog::OnInitDialog()
{
    SetItemText(kUpperLine, "Preparing to go online, please wait...");
    StartTimer();
    return true;
}

void GoingOnlineDialog::StartTimer()
{
    if (!timer_)
        timer_ = platform::Ui().StartTimer(std::chrono::milliseconds(kTickMs), [this] { OnTimer(); });
}

void GoingOnlineDialog::StopTimer()
{
    if (timer_)
        platform::Ui().StopTimer(timer_);
    timer_ = 0;
}

void GoingOnlineDialog::Finish()
{
    StopTimer();
    EndDialog(kIdOk);
}

void GoingOnlineDialog::OnCancel()
{
    StopTimer();
    Dialog::OnCancel();
}

void GoingOnlineDialog::OnTimer()
{
    if (IsEnded())
        return;
    if (!started_)
        StartTimer();
    SetItemText(kUpperLine, "Searching for devices...");
    // ticksLeft_ starts at 1, so the first tick searches at once and takes passesLeft_ from 7 to
    // 6. With 50 ticks a pass, the search steps come at ticks 1, 51 and so on up to 251; tick 301
    // brings passesLeft_ to 0 and ends the dialog.
    if (--ticksLeft_ <= 0) {
        if (--passesLeft_ <= 0) {
            Finish();
            return;
        }
        ticksLeft_ = ticksPerPass_;
        SearchStep();
        if (IsEnded())
            return;
    }
    const std::size_t found = link_.foundCount ? link_.foundCount() : 0;
    SetItemText(kLowerLine, found == 0   ? std::string("Searching...")
                            : found == 1 ? std::string("Found 1 device on network.")
                                         : "Found " + std::to_string(found) + " devices on network.");
}

void GoingOnlineDialog::SearchStep()
{
    if (!link_.isOnline()) {
        if (started_) {
            // The link was started once and is gone: the search is over.
            Finish();
            return;
        }
        started_ = true;
        // With its timer stopped the dialog gets no tick while start() runs. The result of start()
        // is not used: isOnline() decides, and a link that is not up yet has until the next pass.
        StopTimer();
        link_.start();
        StartTimer();
        if (!link_.isOnline())
            return;
    }
    link_.broadcastSearch();
}

DialogTemplate CParamSyncDialog::Layout()
{
    return {kTemplateId,
            "Parameter Synchronisation",
            227,
            90,
            {{-1, ControlKind::Static,
              "Controls on this device do not match up with those which Korvalin Designer has stored. You can either "
              "send the values to the device or update Designer with the values from the device.",
              7, 7, 213, 27},
             {kSend, ControlKind::PushButton, "Send values to device", 7, 42, 105, 14},
             {kReceive, ControlKind::PushButton, "Receive values from device", 115, 42, 105, 14},
             {kSendAll, ControlKind::PushButton, "Send values to all devices", 7, 62, 105, 14},
             {kReceiveAll, ControlKind::DefPushButton, "Receive values from all devices", 115, 62, 105, 14}}};
}

CParamSyncDialog::CParamSyncDialog(const std::string& pathText) : Dialog(Layout())
{
    SetCaption("Parameter Synchronisation - " + pathText);
    for (int id : {kSend, kReceive, kSendAll, kReceiveAll})
        OnCommand(id, [this, id] { EndDialog(id); });
}

SoftwareCheck CheckSoftwareVersion(std::uint16_t typeCode, std::uint16_t version)
{
    struct Minimum {
        std::uint16_t typeCode;
        std::uint16_t minimum;
        /// Versions at or below this cannot use the built-in loader (0: none).
        std::uint16_t tooOldAtOrBelow;
    };
    static constexpr Minimum kMinimums[] = {{4760, 146, 115}, {4700, 134, 105}, {4730, 122, 0}, {4780, 104, 0}};
    // For type 4760, version 110 is not above 115 and gives tooOldForLoader, 130 gives
    // needsNewSoftware, and 146 sets neither flag. A type that is not in the table sets neither as
    // well.
    for (const Minimum& m : kMinimums) {
        if (m.typeCode != typeCode || version >= m.minimum)
            continue;
        if (m.tooOldAtOrBelow != 0 && version <= m.tooOldAtOrBelow)
            return {true, false};
        return {false, true};
    }
    return {};
}

}  // namespace korvalin
