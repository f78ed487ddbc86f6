#include "eventlog/LogViewerClient.h"

#include "classlib/BoxDescriptorRecord.h"
#include "eventlog/NetworkLogPolling.h"
#include "network/EventFilterBits.h"
#include "platform/Profile.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <utility>

namespace korvalin {

namespace {
constexpr std::int32_t kMaxSubtypeId = 0xFFFFFF;
}

CLogViewerClient::CLogViewerClient(ChronikAutomationClient::Factory factory, const platform::Profile& profile,
                                   std::function<void(const std::string&)> tell)
    : automation_(std::move(factory)), profile_(profile), tell_(std::move(tell))
{
    automation_.SetOnCreated([this] {
        enabled_ = profile_.GetInt(kSection, "Enabled", 0) != 0;
        formats_.clear();  // a new viewer object may read another vocabulary
    });
    automation_.SetOnCreateFailed([this](const std::string& reason, bool viewerRefused) {
        // A viewer that cannot be had is said once: the designer goes on without one, and a
        // message at every later attempt would only get in the user's way. It is said once the
        // work in hand is done, never in the middle of it.
        enabled_ = false;
        if (!told_) {
            told_ = true;
            TellLater(CannotStartMessage(reason, viewerRefused));
        }
    });
    automation_.SetOnBusy([this](const std::string& reason) {
        // Said once while the viewer stays busy; said again after it has answered meanwhile.
        if (!std::exchange(busyTold_, true))
            TellLater(std::string(kViewerBusy) + "\n\n" + reason + "\n\n" + kWhileBusy);
    });
}

void CLogViewerClient::TellLater(std::string message)
{
    if (holding_)
        held_.push_back(std::move(message));
    else
        platform::Ui().PostToUiThread([tell = tell_, message = std::move(message)] {
            if (tell)
                tell(message);
        });
}

std::string CLogViewerClient::CannotStartMessage(const std::string& reason, bool viewerRefused)
{
    std::string message = kCannotStart;
    if (!reason.empty())
        message += "\n\n" + reason;
    message += "\n\n";
    message += kWithoutEventLog;
    if (!viewerRefused) {
        message += ' ';
        message += kStartAdvice;
    }
    return message;
}

void CLogViewerClient::Tell(const std::string& text)
{
    if (holding_)
        held_.push_back(text);
    else if (tell_)
        tell_(text);
}

void CLogViewerClient::HoldMessages(bool hold)
{
    holding_ = hold;
    if (hold)
        return;
    // Posted rather than shown: the caller may still be in the middle of its work (a design
    // being opened pumps the event loop while it reads).
    for (std::string& text : std::exchange(held_, {}))
        platform::Ui().PostToUiThread([tell = tell_, text = std::move(text)] {
            if (tell)
                tell(text);
        });
}

bool CLogViewerClient::Create()
{
    return automation_.Create();
}

bool CLogViewerClient::LoadClasses()
{
    classes_.clear();
    std::int32_t count = 0;
    if (!IsCreated() || !Call([&](IChronikAutomation& v) { count = v.GetNumClasses(); }))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        CEventClassRecord record;
        if (!Call([&](IChronikAutomation& v) { record.name = v.GetClassName(i); }))
            return false;
        std::int32_t subtypes = 0;
        Call([&](IChronikAutomation& v) { subtypes = v.GetNumSubtypesInClass(i, -1); });
        for (std::int32_t j = 0; j < subtypes; ++j) {
            CEventSubtypeEntry entry;
            // A subtype that cannot be read keeps its empty values and the table goes on.
            Call([&](IChronikAutomation& v) { entry.id = v.GetSubtypeID(i, j, -1); });
            Call([&](IChronikAutomation& v) { entry.name = v.GetSubtypeName(i, j, -1); });
            record.subtypes.push_back(std::move(entry));
        }
        classes_.push_back(std::move(record));
    }
    return true;
}

std::int32_t CLogViewerClient::ModelCode(std::uint32_t typeId)
{
    switch (typeId) {
    case 0x300: return 4760;
    case 0x303: return 4700;
    case 0x304: return 4730;
    case 0x305: return 47602;
    default: return 0;
    }
}

bool CLogViewerClient::BuildDefinedMasks(const std::vector<BoxDescriptorRecord*>& deviceTypes)
{
    if (!IsCreated())
        return false;
    return std::all_of(deviceTypes.begin(), deviceTypes.end(),
                       [this](const BoxDescriptorRecord* type) { return !type || BuildDefinedMask(*type); });
}

bool CLogViewerClient::BuildDefinedMask(const BoxDescriptorRecord& deviceType)
{
    const std::int32_t model = ModelCode(deviceType.Id);
    std::int32_t n = 0;
    if (!Call([&](IChronikAutomation& v) { n = v.GetNumSubtypesInClass(-1, -1); }))
        return false;
    std::int32_t max = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t id = 0;
        Call([&](IChronikAutomation& v) { id = v.GetSubtypeID(-1, i, -1); });
        // Devices log subtypes in 24 bits: a larger id cannot be logged and must not size the mask.
        if (id <= kMaxSubtypeId)
            max = std::max(max, id);
    }
    DefinedEventMask mask;
    if (n > 0) {
        mask.bytes.assign(static_cast<std::size_t>(max) / 8 + 1, 0);
        mask.count = static_cast<std::uint32_t>(max) + 1;
    }
    std::int32_t m = 0;
    if (!Call([&](IChronikAutomation& v) { m = v.GetNumSubtypesInClass(-1, model); }))
        return false;
    for (std::int32_t i = 0; i < m; ++i) {
        std::int32_t id = -1;
        if (!Call([&](IChronikAutomation& v) { id = v.GetSubtypeID(-1, i, model); }))
            return false;
        if (id >= 0 && static_cast<std::uint32_t>(id) < mask.count)
            mask.bytes[static_cast<std::size_t>(id) / 8] |= static_cast<std::uint8_t>(1u << (id % 8));
    }
    SetDefinedEventMask(deviceType.Id, std::move(mask));
    return true;
}

bool CLogViewerClient::SetVisible(bool show)
{
    if (!IsCreated() && !Create())
        return false;
    return Call([&](IChronikAutomation& v) { v.SetVisible(show); });
}

bool CLogViewerClient::AddEventForDesign(const std::string& designTitle, std::uint32_t designFileId,
                                         std::int32_t subtypeId, double time, std::int32_t milliseconds,
                                         const std::string& device, const std::string& details)
{
    const auto kdf = static_cast<std::int32_t>(designFileId);
    // The design is registered before each event, so the viewer follows a renamed design.
    if (!Call([&](IChronikAutomation& v) { v.AddKDF(designTitle, kdf); }))
        return false;
    return Call([&](IChronikAutomation& v) { v.AddEvent(subtypeId, time, milliseconds, device, details, kdf); });
}

bool CLogViewerClient::GetSubtypeFormatString(std::int32_t subtypeId, std::string& format)
{
    // Asked once per subtype while a viewer object is held: the poller formats every event it
    // reads, and each question is a round trip to the viewer.
    if (const auto known = formats_.find(subtypeId); known != formats_.end()) {
        format = known->second;
        return true;
    }
    if (!Call([&](IChronikAutomation& v) { format = v.GetSubtypeFormatString(subtypeId); }))
        return false;
    formats_.emplace(subtypeId, format);
    return true;
}

bool CLogViewerClient::GetString(std::int32_t stringCode, std::string& text)
{
    return Call([&](IChronikAutomation& v) { text = v.GetString(stringCode); });
}

template <class F>
void ViewerEventLog::Guarded(F&& f)
{
    try {
        f();
    } catch (const ChronikMethodError& e) {
        client_.Tell(e.what());
    }
}

void ViewerEventLog::Create()
{
    Guarded([this] { client_.Create(); });
}

void ViewerEventLog::LoadClasses()
{
    Guarded([this] { client_.LoadClasses(); });
    // The filter pages offer what this viewer lists.
    std::vector<EventClassEntry> table;
    for (const CEventClassRecord& c : client_.Classes()) {
        EventClassEntry entry{c.name, {}};
        for (const CEventSubtypeEntry& subtype : c.subtypes)
            if (subtype.id >= 0)
                entry.events.push_back({subtype.name, static_cast<std::uint32_t>(subtype.id)});
        table.push_back(std::move(entry));
    }
    SetEventClassTable(std::move(table));
}

void ViewerEventLog::BuildDefinedMasks(const std::vector<BoxDescriptorRecord*>& deviceTypes)
{
    Guarded([&] { client_.BuildDefinedMasks(deviceTypes); });
}

void ViewerEventLog::SetVisible()
{
    Guarded([this] { client_.SetVisible(true); });
}

void ViewerEventLog::SetPollFrequency(int frequency)
{
    CDEVLogPoller::SetPollFrequency(frequency);
}

std::unique_ptr<CDEVLogPolling> ViewerEventLog::MakeLogPoller(CDEVNetworkServices& services, LogPollingDesign design)
{
    return std::make_unique<CDEVNetworkLogPolling>(services, std::move(design), client_);
}

}  // namespace korvalin
