// The network's services: the search with its clock, preset recalls, device values read back
// as a "DF" block, the pass-throughs to the file transfer and the log poller, the timer tick,
// and the hand-over of background resource checks.
#include "network/NetworkServices.h"

#include "config/ConfigurationInstance.h"
#include "network/DeviceWait.h"
#include "network/NetworkInfo.h"
#include "online/CommsSession.h"
#include "online/DeviceMessageTypes.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

namespace korvalin {

namespace {
constexpr std::uint16_t kParameterValuesFile = 2;
constexpr std::size_t kPresetRecallBytes = 16;
// "DF", its length, -1 and the group count.
constexpr std::size_t kValueBlockHeader = 12;

/// The local time now as an OLE date: days since 30 December 1899, the time as the fraction.
double LocalOleDateNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double millis = static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff) + millis / 1000.0;
    constexpr double kUnixEpochAsOleDate = 25569.0;
    return kUnixEpochAsOleDate + localSeconds / 86400.0;
}

/// Pauses the log poller for a scope.
class PollingPaused {
public:
    explicit PollingPaused(CDEVNetworkServices& services) : services_(services) { services_.EnableLogPolling(false); }
    ~PollingPaused() { services_.EnableLogPolling(true); }

private:
    CDEVNetworkServices& services_;
};
}  // namespace

CDEVNetworkServices::CDEVNetworkServices(CDEVInfo& network, CDEVNetworkHost& host, const platform::Profile* profile)
    : network_(network),
      host_(host),
      transfer_(std::make_unique<CDEVFileTransfer>(sink_, profile)),
      loader_(std::make_unique<CDEVDeviceLoader>(network, sink_, *transfer_))
{
    files_ = transfer_.get();
    loader_->SetOnline([this] { return IsOnline(); });
    // A load collects the device's event log first, then pauses polling for its transfers.
    loader_->SetPollingHooks(
        [this](CDEVDeviceInstance* device) {
            if (poller_ && device)
                poller_->ReadNow(device->BaseHandle);
            EnableLogPolling(false);
        },
        [this] { EnableLogPolling(true); });
    SetDeviceWaitHost(&host_);
    ticks_ = [] {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    network_.SetServices(this);
}

CDEVNetworkServices::~CDEVNetworkServices()
{
    if (network_.GetServices() == this)
        network_.SetServices(nullptr);
    if (GetDeviceLink() == &link_)
        SetDeviceLink(nullptr);
    if (GetDeviceWaitHost() == &host_)
        SetDeviceWaitHost(nullptr);
    // The loader and the transfer (whose worker sends through the sink) go first.
    loader_.reset();
    transfer_.reset();
}

void CDEVNetworkServices::Sink::SendDeviceMessage(std::uint32_t destination, std::uint32_t type,
                                                  std::span<const std::uint8_t> payload)
{
    services_.Route(destination, type, payload);
}

void CDEVNetworkServices::Link::GoOffline()
{
    if (!services_.IsOnline())
        return;
    // A change that made the devices' loaded state stale ends the link: the user is told, so
    // that the devices out of reach are no surprise.
    platform::Ui().MessageBox("Going offline\n", platform::kMbOk);
    services_.host_.StopComms();
    services_.network_.ResetOutputValues();
}

bool CDEVNetworkServices::Link::SendDeviceMessage(std::uint16_t type, std::uint32_t from, std::uint32_t to,
                                                  const std::vector<std::uint8_t>& payload)
{
    if (!services_.IsOnline())
        return false;
    return services_.host_.Send(DeviceMessage(to, from, type, payload.data(), payload.size()));
}

bool CDEVNetworkServices::LoadDevices(const std::vector<CDEVDeviceInstance*>& devices, std::string& error)
{
    CompileErrorRecord record;
    if (!CompileOutOfDateDevices(network_, &record, onCompileStarting)) {
        error = "device " + record.Device + " did not compile";
        if (!record.Configuration.empty())
            error += " (configuration \"" + record.Configuration + "\")";
        if (!record.FailureText.empty())
            error += ": " + record.FailureText;
        return false;
    }
    for (CDEVDeviceInstance* device : devices) {
        int cancelled = 0;
        if (!loader_->LoadDevice(*device, device->NetworkInformation.deviceId, cancelled)) {
            error = "device " + device->Path.GetText() + " did not load";
            return false;
        }
        if (cancelled) {
            error = "the load was cancelled";
            return false;
        }
    }
    network_.RecomputeValueHandles();
    return true;
}

FoundDeviceRecord* CDEVNetworkServices::FindFoundDevice(const std::array<std::uint8_t, 8>& id)
{
    auto it = std::find_if(found_.begin(), found_.end(), [&](const FoundDeviceRecord& r) { return r.id == id; });
    return it == found_.end() ? nullptr : &*it;
}

void CDEVNetworkServices::Search(const std::function<void()>& search)
{
    found_.clear();
    searching_ = true;
    search();
    searching_ = false;
    SendClock();
}

bool CDEVNetworkServices::SearchDevices()
{
    Search([this] { host_.RunGoingOnlineDialog(); });
    // Offline after the dialog (the link did not start), or lost in it: the search did not
    // happen, and the user has been told why.
    return IsOnline() && !host_.LinkLost();
}

bool CDEVNetworkServices::BroadcastSearch()
{
    if (!IsOnline())
        return false;
    return Route(kBroadcastHandle, kMsgSearch, {});
}

void CDEVNetworkServices::SendClock()
{
    // The PC's own byte order (little-endian), not the network's.
    const double date = LocalOleDateNow();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &date, sizeof bits);
    std::uint8_t payload[8];
    for (int i = 0; i < 8; ++i)
        payload[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Route(kBroadcastHandle, kMsgClock, payload);
}

void CDEVNetworkServices::BroadcastPresetRecall(std::uint16_t group, std::uint16_t index)
{
    // Receivers read only the first word; the rest is sent as zeros.
    std::uint8_t payload[kPresetRecallBytes] = {};
    wire::PutBe32(payload, (std::uint32_t{group} << 16) | index);
    Route(kBroadcastHandle, kMsgPresetRecall, payload);
}

bool CDEVNetworkServices::ReadDeviceValues(const CDEVDeviceInstance& device, std::string& resultText)
{
    platform::WaitCursor wait;
    PollingPaused paused(*this);
    std::vector<std::uint8_t> file;
    if (!ReadDeviceFile(device.BaseHandle, kParameterValuesFile, file, resultText))
        return false;
    ApplyDeviceValueBlock(file);
    return true;
}

int CDEVNetworkServices::ApplyDeviceValueBlock(std::span<const std::uint8_t> block)
{
    if (block.size() < kValueBlockHeader || block[0] != 'D' || block[1] != 'F')
        return 0;
    // The section ends where its length says, and never past the bytes there are.
    const std::size_t declared = wire::GetBe32(block.data() + 2);
    const std::size_t end = 6 + std::min<std::size_t>(declared, block.size() - 6);
    std::size_t at = 10;
    std::uint16_t groups = wire::GetBe16(block.data() + at);
    at += 2;
    int applied = 0;
    for (; groups > 0 && at + 6 <= end; --groups) {
        const std::uint32_t handle = wire::GetBe32(block.data() + at);
        std::uint16_t items = wire::GetBe16(block.data() + at + 4);
        at += 6;
        for (; items > 0 && at + 8 <= end; --items, at += 8) {
            const std::uint32_t key = wire::GetBe32(block.data() + at);
            // A link's enabled state is kept at the link's number, beside the values.
            const bool known = FindValueByHandle(handle, key) ||
                               ((key & 0xFFFF) == kKeyLinkEnabled && FindLinkByHandle(handle));
            if (!known)
                continue;
            OnValueReport(handle, key, block.data() + at + 4, 4);
            ++applied;
        }
        if (items > 0)
            break;  // the block stops inside a group
    }
    return applied;
}

bool CDEVNetworkServices::SendParameterFile(std::uint32_t handle, std::span<const std::uint8_t> file,
                                            std::string& resultText)
{
    if (!FilesReachable()) {
        resultText = "Ftp Failed:Unknown reason";
        return false;
    }
    PollingPaused paused(*this);
    return files_->SendSystemFile(handle, kParameterValuesFile, file, resultText);
}

bool CDEVNetworkServices::ReadDeviceFile(std::uint32_t handle, std::uint16_t number, std::vector<std::uint8_t>& out,
                                         std::string& resultText)
{
    if (!FilesReachable()) {
        resultText = "Ftp Failed:Unknown reason";
        return false;
    }
    return files_->ReadSystemFile(handle, number, out, resultText);
}

bool CDEVNetworkServices::StartDeviceFileRead(std::uint32_t handle, std::uint16_t number)
{
    return FilesReachable() && files_->StartSystemFileRead(handle, number, readFile_);
}

bool CDEVNetworkServices::GetTransferResult(bool& succeeded, std::string& text)
{
    if (!files_) {
        succeeded = false;
        text.clear();
        return true;
    }
    return files_->GetTransferResult(succeeded, text);
}

void CDEVNetworkServices::EnableLogPolling(bool enable)
{
    if (poller_)
        poller_->SetActive(enable);
}

bool CDEVNetworkServices::OnTimerTick()
{
    SendOwedValues();
    if (files_)
        files_->PollCompletion();
    return poller_ && poller_->Tick();
}

// ---------------------------------------------------------------- the session's host

bool CDEVSessionHost::SendRun(const DeviceMessageRun& run)
{
    // Offered again from the first write the link did not take, as long as each offer takes
    // some of it; a link that takes nothing `kLinkOffers` times in a row is given up on.
    std::size_t at = 0;
    for (int offer = 0; offer < kLinkOffers;) {
        const std::size_t from = at;
        if (CommsEndpoint::RouteRun(CommsEndpoint::kLinkId, run, at))
            return true;
        offer = at == from ? offer + 1 : 1;
    }
    return false;
}

bool CDEVSessionHost::IsOnline() const
{
    return session_.IsOnline();
}

bool CDEVSessionHost::TakesWrites() const
{
    return session_.Client() && session_.Client()->TakesWrites();
}

void CDEVSessionHost::Tell(const std::string& text)
{
    if (LinkLost())
        session_.AddToLostMessage(text);
    else
        CDEVNetworkHost::Tell(text);
}

bool CDEVSessionHost::LinkLost() const
{
    return session_.Client() && session_.Client()->Lost();
}

void CDEVSessionHost::StopComms()
{
    session_.StopComms();
}

DeviceMessageQueue* CDEVSessionHost::IncomingQueue()
{
    return session_.Queue();
}

void CDEVSessionHost::DrainIncoming()
{
    if (services_)
        session_.DrainDeviceMessages(
            [this](const DeviceMessage& message) { return services_->DispatchDeviceMessage(message); }, true);
}

// ---------------------------------------------------------------- background checks

CDEVBackgroundCompile::CDEVBackgroundCompile(CDEVInfo& network, ResultHandler onResult)
    : network_(network), onResult_(std::move(onResult)), checks_([this](const ResourceCheckResult& result) {
          {
              // A later result replaces one not yet handed over.
              std::lock_guard lock(recordMutex_);
              record_ = result;
          }
          if (std::exchange(completionPosted_, true))
              return;
          platform::Ui().PostToUiThread([this, alive = std::weak_ptr<bool>(alive_)] {
              if (alive.expired())
                  return;
              completionPosted_ = false;
              CompleteBackgroundCompile();
          });
      })
{
    SetResourceChecker(&checks_);
}

CDEVBackgroundCompile::~CDEVBackgroundCompile()
{
    alive_.reset();
    SetResourceChecker(nullptr);
}

bool CDEVBackgroundCompile::CompleteBackgroundCompile()
{
    ResourceCheckResult result;
    {
        std::lock_guard lock(recordMutex_);
        if (record_.DevicePath.empty())
            return false;
        result = std::move(record_);
        record_ = {};
    }
    CDEVDeviceInstance* device = network_.FindDeviceByPath(result.DevicePath);
    CDEVConfigurationInstance* configuration = device ? device->FindConfigurationByName(result.Configuration) : nullptr;
    if (!configuration)
        return false;
    if (onResult_)
        onResult_(*configuration, result);
    return true;
}

}  // namespace korvalin
