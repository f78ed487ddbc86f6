/*
 * Loads a device with its generated data as a series of named files, and compiles the devices
 * whose images are out of date. LoadDevice builds and checks the data, gives the device its
 * handle, sends the sections through the file transfer and ends with kLoadEnd. The answers arrive
 * through Dispatch, which sets the flags that the waiting calls watch, so each wait has to be
 * armed before its request goes out. The compile half wraps each out-of-date device for a compile
 * run and hands the list to the installed runner, or to a run without a window.
 */
#include "network/LoadDevice.h"

#include "config/CompileRun.h"

#include "classlib/BoxDescriptorRecord.h"
#include "config/ConfigurationCompiler.h"
#include "network/DeviceInstance.h"
#include "network/DeviceWait.h"
#include "network/NetworkInfo.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cstdio>

namespace korvalin {

namespace {
// SetDeviceName refuses a name of 32 bytes or more, so at least one zero byte follows the name in
// this field.
constexpr std::size_t kNameField = 32;
constexpr std::uint16_t kProgramFlag = 0x1;
constexpr std::uint16_t kPanelFlag = 0x2;
constexpr const char* kNotLoaded = "The device has not loaded correctly.";

// A device without a type has no flags: LoadDevice then sends it no program, pages or presets, and
// IsOutOfDate says false.
std::uint16_t TypeFlags(const CDEVDeviceInstance& device)
{
    return device.Type ? device.Type->DescriptorFlags : 0;
}
}  // namespace

void CDEVLoadingDialog::SetStatus(const std::string& text)
{
    // The load occupies the calling thread, so messages are pumped here to let the new text appear
    // before the next long step.
    platform::Ui().SetStatusText(text);
    platform::Ui().PumpPendingMessages();
}

CDEVDeviceLoader::CDEVDeviceLoader(CDEVInfo& network, DeviceMessageSink& sink, CDEVFileTransfer& transfer)
    : network_(network), sink_(sink), transfer_(transfer)
{
}

// True means the type belongs to the loader, even when the message is ignored as no answer to a
// waiting request; false leaves it to the caller.
bool CDEVDeviceLoader::Dispatch(std::uint32_t source, std::uint32_t type, std::span<const std::uint8_t> payload)
{
    if (type == kLoadHandleAck) {
        // Only the device that was asked answers a handle or a name.
        const std::uint32_t expected = handleAckSource_;
        // Between requests the expected source is kAnySource, so a late acknowledgement can still
        // set the flag and the event. That is why each new request clears both first.
        if (expected == kAnySource || source == expected) {
            handleAcked_ = true;
            // The flag serves the pumping wait in SendHandleMessage, the event serves
            // WaitForHandleAck.
            handleAckEvent_.Set();
            WakeDeviceWaits();
        }
        return true;
    }
    if (type == kLoadAck) {
        // Another device's acknowledgement, or one that arrives while no load waits, is not
        // this load's.
        if (loadAckExpected_ && loading_ && source == loading_->BaseHandle && payload.size() >= 2) {
            // The check word is the first two bytes, high byte first: 0x12 0x34 gives 0x1234. It
            // is stored before loadAcked_ is set, so a waiter that sees the flag finds the word in
            // place.
            loading_->DataCheckWord = wire::GetBe16(payload.data());
            loadAcked_ = true;
            WakeDeviceWaits();
        }
        return true;
    }
    if ((type >= kFtpSize && type <= kFtpRead) || type == kFtpCloseReply) {
        transfer_.OnReply(source, type, payload);
        return true;
    }
    return false;
}

// Sends to destination 0xFFFFFFFF, since it is the id in the payload that picks the device, and
// repeats up to handleTries times. Returns 1 once expectedSource has acknowledged, else 0.
int CDEVDeviceLoader::SendHandleMessage(std::uint32_t type, const std::vector<std::uint8_t>& payload,
                                        std::uint32_t expectedSource)
{
    handleAckSource_ = expectedSource;
    handleAcked_ = false;
    handleAckEvent_.Reset();
    bool acked = false;
    // One limit for all tries together: extensions for a busy network do not start afresh with
    // each try. Once it has passed, a remaining try still gets its plain handleTry wait.
    const auto busyEnd = std::chrono::steady_clock::now() + waits_.busyMost;
    for (int attempt = 0; attempt < waits_.handleTries && !acked; ++attempt) {
        sink_.SendDeviceMessage(0xFFFFFFFFu, type, payload);
        auto end = std::chrono::steady_clock::now() + waits_.handleTry;
        for (;;) {
            acked = PumpUntil(end, [this] { return handleAcked_.load(); });
            // Messages still streaming in hold the answer back behind them.
            const auto now = std::chrono::steady_clock::now();
            // A try ends when it is answered, when nothing has arrived for busyGap, or when
            // busyEnd has passed. Otherwise it is extended to the end of the current gap: with a
            // gap of 300 ms and the last arrival 100 ms ago, it waits 200 ms more and checks
            // again.
            if (acked || now >= busyEnd || now - lastArrival_ >= waits_.busyGap)
                break;
            end = std::min(busyEnd, lastArrival_ + waits_.busyGap);
        }
    }
    handleAckSource_ = kAnySource;
    return acked ? 1 : 0;
}

int CDEVDeviceLoader::SetDeviceHandle(const DeviceId& id, std::uint32_t handle)
{
    std::vector<std::uint8_t> payload(id.begin(), id.end());
    payload.resize(12);
    // The handle takes bytes 8 to 11, high byte first: 0x0102 is sent as 00 00 01 02. The
    // acknowledgement is expected from this new handle, not from one the device had before.
    wire::PutBe32(payload.data() + 8, handle);
    return ReportUnanswered(SendHandleMessage(kLoadSetHandle, payload, handle));
}

int CDEVDeviceLoader::SetDeviceName(const DeviceId& id, const std::string& name, std::uint32_t expectedSource)
{
    // A name that is too long returns 0 without a request or a message box; an unanswered request
    // also returns 0, but shows the box.
    if (name.size() >= kNameField)
        return 0;
    // The name field is zero-filled: nothing of the designer's memory goes to the network.
    std::vector<std::uint8_t> payload(id.size() + kNameField, 0);
    std::copy(id.begin(), id.end(), payload.begin());
    std::copy(name.begin(), name.end(), payload.begin() + static_cast<std::ptrdiff_t>(id.size()));
    return ReportUnanswered(SendHandleMessage(kLoadSetName, payload, expectedSource));
}

int CDEVDeviceLoader::ReportUnanswered(int acknowledged)
{
    if (!acknowledged)
        platform::Ui().MessageBox("Device is not responding.", platform::kMbIconWarning);
    return acknowledged;
}

// Arms the wait for a request that the caller sends itself: call this first, then send, then call
// WaitForHandleAck. Armed after sending, it could wipe out an answer that had already come.
void CDEVDeviceLoader::ExpectHandleAck(std::uint32_t source)
{
    handleAckEvent_.Reset();
    handleAcked_ = false;
    handleAckSource_ = source;
}

bool CDEVDeviceLoader::WaitForHandleAck(std::chrono::milliseconds timeout)
{
    const bool acked = handleAckEvent_.Wait(timeout);
    // The source filter is lifted after a timeout too, so it does not carry over to later
    // acknowledgements.
    handleAckSource_ = kAnySource;
    return acked;
}

int CDEVDeviceLoader::WaitForLoadAck()
{
    PumpUntil(std::chrono::steady_clock::now() + waits_.loadAckWait, [this] { return loadAcked_; });
    return loadAcked_ ? 1 : 0;
}

// Waits for the transfer to end and records the file in sent_ whether it succeeded or not. With
// `erase` the device's other files are cleared first, so only the first file of a load may ask for
// it.
bool CDEVDeviceLoader::Send(CDEVDeviceInstance& device, const ByteBlock& block, const std::string& name, bool erase)
{
    const bool ok = transfer_.SendFile(device.BaseHandle, block, name, erase, true);
    sent_.push_back({name, erase, ok});
    return ok;
}

int CDEVDeviceLoader::SendConfigurations(CDEVDeviceInstance& device)
{
    bool first = true;
    for (std::size_t index = 0;; ++index) {
        bool missing = false;
        const ByteBlock* image = GetConfigurationImage(device, index, missing);
        if (!image)
            break;
        dialog_->SetStatus("Sending configuration...");
        if (!Send(device, *image, device.Configurations[index]->Name, first)) {
            platform::Ui().MessageBox(kNotLoaded);
            return 0;
        }
        first = false;
    }
    const CDEVDeviceData& data = DeviceDataOf(device);
    // Without any configuration `first` is still true here, so the name list does the erasing that
    // the first image would have done.
    if (!data.configurationNames || !Send(device, *data.configurationNames, "*Configs*", first)) {
        platform::Ui().MessageBox(kNotLoaded);
        return 0;
    }
    return 1;
}

// Never erases, so it may only follow a section that has already cleared the device's files.
int CDEVDeviceLoader::SendWritten(CDEVDeviceInstance& device, const std::string& name,
                                  const std::function<void(ByteOrderArchive&)>& write)
{
    const ByteBlock block = WriteBlock(write);
    if (!Send(device, block, name, false)) {
        platform::Ui().MessageBox(kNotLoaded);
        return 0;
    }
    return 1;
}

namespace {
PanelPagesCompiler& InstalledPagesCompiler()
{
    // Created on first use, so a compiler can be installed even during another file's static
    // initialisation.
    static PanelPagesCompiler compiler;
    return compiler;
}
}  // namespace

void SetPanelPagesCompiler(PanelPagesCompiler compiler)
{
    InstalledPagesCompiler() = std::move(compiler);
}

// Without an installed compiler this succeeds and leaves panelPages_ empty, which SendPanelData
// treats as no pages.
bool CDEVDeviceLoader::CompilePanelPages(CDEVDeviceInstance& device)
{
    panelPages_.reset();
    const PanelPagesCompiler& compiler = InstalledPagesCompiler();
    if (!compiler)
        return true;
    PanelPagesData pages;
    std::string error;
    if (!compiler(network_, device, pages, error)) {
        platform::Ui().MessageBox(error, platform::kMbIconWarning);
        return false;
    }
    // The count is taken before the pages are moved away below, and goes into the device's data,
    // from which SendPanelData sends it as "*Pages*".
    DeviceDataOf(device).pageCount =
        WriteBlock([&](ByteOrderArchive& ar) { ar.WriteShort(static_cast<std::uint16_t>(pages.pages.size())); });
    panelPages_ = std::move(pages);
    return true;
}

int CDEVDeviceLoader::SendPanelData(CDEVDeviceInstance& device)
{
    // Each page's image under its position ("0000", "0001", ...), the first clearing the
    // device's files; then the page count, which clears them when there is no page.
    const std::vector<ByteBlock> noPages;
    const std::vector<ByteBlock>& pages = panelPages_ ? panelPages_->pages : noPages;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        dialog_->SetStatus("Sending configuration...");
        std::string name = std::to_string(i);
        // Pads to four digits: 7 becomes "0007", while 12345 keeps its five. The size test keeps
        // the unsigned subtraction from wrapping for longer names.
        name.insert(0, name.size() < 4 ? 4 - name.size() : 0, '0');
        if (!Send(device, pages[i], name, i == 0)) {
            platform::Ui().MessageBox(kNotLoaded);
            return 0;
        }
    }
    const CDEVDeviceData& data = DeviceDataOf(device);
    if (!data.pageCount || !Send(device, *data.pageCount, "*Pages*", pages.empty())) {
        platform::Ui().MessageBox(kNotLoaded);
        return 0;
    }
    // Without a page compiler the shared table and list are empty blocks.
    auto block = [this](const char* tag, ByteBlock PanelPagesData::*member) {
        return [this, tag, member](ByteOrderArchive& ar) {
            if (panelPages_) {
                const ByteBlock& bytes = (*panelPages_).*member;
                ar.Write(bytes.data(), bytes.size());
                return;
            }
            ar.Write(tag, 2);
            ar.WriteLong(0);
        };
    };
    if (!SendWritten(device, "*Parameters*", block("PB", &PanelPagesData::parameters)))
        return 0;
    if (!SendWritten(device, "*TypeInformation*", [](ByteOrderArchive& ar) { WriteTypeInformation(ar); }))
        return 0;
    return SendWritten(device, "*OptionList*", block("OL", &PanelPagesData::options));
}

// Names only the first device and counts the rest: three refusals give the first one's path and
// size, then "and 2 other devices".
std::string CDEVDeviceLoader::PresetRefusalText(const std::vector<PresetRefusal>& refusals)
{
    if (refusals.empty())
        return {};
    const PresetRefusal& first = refusals.front();
    std::string text = Format("Preset data is too large for device \"%s\" (%zu bytes, at most %zu)",
                              first.device->GetPath().GetText().c_str(), first.size, kMaxPresets);
    if (refusals.size() == 2)
        text += " and 1 other device";
    else if (refusals.size() > 2)
        text += Format(" and %zu other devices", refusals.size() - 1);
    return text + ", try reducing the number\nor size of your presets.";
}

// Returns 1 only if the device acknowledged the finished load. `cancelled` takes the dialog's
// state at the moment the dialog closes.
int CDEVDeviceLoader::LoadDevice(CDEVDeviceInstance& device, const DeviceId& id, int& cancelled)
{
    cancelled = 0;
    sent_.clear();
    // Checked before polling is paused, so this early return has nothing to resume and leaves the
    // device's load mark as it was.
    if (online_ && !online_())
        return 0;
    if (pausePolling_)
        pausePolling_(&device);

    // The stores are numbered before their images are taken: a device recalls a state by its
    // store's number.
    network_.NumberedPresetStores();
    DeviceDataSources sources = sources_ ? sources_(device) : network_.CollectDataSources(device);
    dialog_->Create();
    bool dialogOpen = true;
    // Runs at most once per load: the normal path closes the dialog before the event filter, and
    // `finish` calls this again.
    auto closeDialog = [&] {
        if (!dialogOpen)
            return;
        cancelled = dialog_->Cancelled() ? 1 : 0;
        dialog_->Destroy();
        dialogOpen = false;
    };
    // Once polling is paused, every return has to go through here, or polling stays paused and the
    // device's data is kept. References into that data, such as `presets`, must not be used
    // afterwards.
    auto finish = [&](int result) {
        closeDialog();
        loadAckExpected_ = false;
        loading_ = nullptr;
        DiscardDeviceData(device);
        panelPages_.reset();
        // The steps' texts go with the load: the status bar shows its idle message again.
        platform::Ui().SetStatusText("");
        if (resumePolling_)
            resumePolling_();
        // Only an acknowledged load leaves the device loaded; any other end leaves it to load.
        if (result)
            device.SetNeedsLoad(false);
        else
            device.NeedsLoad = 1;
        return result;
    };

    dialog_->SetStatus("Generating device data...");
    GenerateDeviceData(network_, device, sources);
    const ByteBlock& presets = BuildPresetsSection(device, sources);
    if (presets.size() > kMaxPresets) {
        // When refusals are gathered, the caller can show one text for several devices through
        // PresetRefusalText instead of a box for each. A section of exactly kMaxPresets bytes
        // still passes.
        if (gatherPresetRefusals_)
            presetRefusals_.push_back({&device, presets.size()});
        else
            platform::Ui().MessageBox(
                "Preset data is too large for device, try reducing the number\nor size of your presets.");
        return finish(0);
    }
    // A configuration whose image could not be built (its box has been shown) would leave the
    // device with fewer configurations than designed.
    if (!DeviceDataOf(device).imagesBuilt)
        return finish(0);
    // Pages that do not fit the panel are refused before the device is touched.
    const std::uint16_t flags = TypeFlags(device);
    // The program flag wins when both are set, as in the sending branches below, so pages are
    // compiled only if they will be sent.
    if (!(flags & kProgramFlag) && (flags & kPanelFlag) && !CompilePanelPages(device))
        return finish(0);

    dialog_->SetStatus("Setting device handle...");
    // The handle comes before any file, because the sections are addressed to BaseHandle.
    if (!SetDeviceHandle(id, device.BaseHandle))
        return finish(0);

    // Added in 64 bits so that the sum cannot wrap round to a value under the limit.
    const std::int64_t total = std::int64_t{device.TotalLoadSize()} + static_cast<std::int64_t>(presets.size());
    if (total > kMaxLoadSize) {
        platform::Ui().MessageBox("The device has insufficient space to load these configurations\nPlease remove any "
                                  "non-essential processing objects, presets etc and try again.");
        return finish(0);
    }

    device.LoadProgress = 0;
    // Dispatch compares acknowledgements with this device, but takes none until loadAckExpected_
    // is set after the last section.
    loading_ = &device;
    loadAcked_ = false;
    if (flags & kProgramFlag) {
        dialog_->SetStatus("Sending program data...");
        if (!SendConfigurations(device))
            return finish(0);
    } else if (flags & kPanelFlag) {
        dialog_->SetStatus("Sending page data...");
        if (!SendPanelData(device))
            return finish(0);
    }
    if (flags & (kProgramFlag | kPanelFlag)) {
        dialog_->SetStatus("Sending presets...");
        // Sent without erasing, which would remove the program or pages just sent.
        if (!Send(device, *DeviceDataOf(device).presets, "*Presets*", false))
            return finish(0);
    }
    closeDialog();

    // A device that missed its filter would log by another design's ticks, or by none: the
    // load has failed like any other section's.
    if (const auto& filter = DeviceDataOf(device).eventFilter; filter && !Send(device, *filter, "*EventFilter*", false)) {
        platform::Ui().MessageBox(kNotLoaded);
        return finish(0);
    }

    // Both flags are set before kLoadEnd goes out: an answer that came while loadAckExpected_ was
    // false would be dropped and the wait would run to its limit.
    loadAcked_ = false;
    loadAckExpected_ = true;
    sink_.SendDeviceMessage(device.BaseHandle, kLoadEnd, {});
    // The wait finishes before `finish` clears loading_, which Dispatch needs to recognise the
    // answer.
    return finish(WaitForLoadAck());
}

// More than a getter: asking for the host marks the device as needing a load and, if it has a
// configuration class, a compile.
CDEVConfigurationHost& CDEVCompileRunDevice::CompileHost()
{
    // Marked by hand: the device's own marking takes the designer offline, and a compile
    // before a load must keep the link the load needs.
    if (device_.HasConfigurationClass())
        device_.NeedsCompile = 1;
    device_.NeedsLoad = 1;
    return device_;
}

std::vector<CDEVConfigurationInstance*> CDEVCompileRunDevice::GetCompileConfigurations()
{
    // The device keeps ownership; the pointers hold only while its configurations stay in place.
    std::vector<CDEVConfigurationInstance*> configurations;
    for (auto& configuration : device_.Configurations)
        configurations.push_back(configuration.get());
    return configurations;
}

void CDEVCompileRunDevice::SetNeedsLoad(bool needs)
{
    device_.SetNeedsLoad(needs);
}

void CDEVCompileRunDevice::ClearLastReported()
{
    device_.DataCheckWord = 0;
}

// Looks for the device's address in the network's list without reading the device itself, which
// may already be destroyed. Without a network it cannot tell and answers false.
bool CDEVCompileRunDevice::IsGone() const
{
    if (!network_)
        return false;
    const auto& devices = network_->GetDevices();
    return std::find(devices.begin(), devices.end(), &device_) == devices.end();
}

namespace {
/// The compile run without a window: its lines go nowhere.
class SilentCompileView : public CompileRunView {
public:
    void AddLine(const std::string&) override {}
};
}  // namespace

namespace {
CompileRunner& InstalledRunner()
{
    static CompileRunner runner;
    return runner;
}
}  // namespace

void SetCompileRunner(CompileRunner runner)
{
    InstalledRunner() = std::move(runner);
}

// One configuration without an image is enough; with no configurations at all, only the device's
// own mark decides.
bool IsOutOfDate(const CDEVDeviceInstance& device)
{
    if (!(TypeFlags(device) & kProgramFlag))
        return false;
    // A configuration without its image is out of date as much as a marked device.
    const bool missingImage = std::any_of(device.Configurations.begin(), device.Configurations.end(),
                                          [](const auto& c) { return c->CompiledImage.empty(); });
    return device.NeedsCompile || missingImage;
}

// True means that nothing needed compiling or that the run succeeded. `starting` is not called
// here when no device is out of date.
bool CompileOutOfDateDevices(CDEVInfo& network, CompileErrorRecord* error, std::function<void()> starting)
{
    // Keeps the wrappers alive while the run uses the plain pointers in `devices`; growing this
    // vector moves the owners, not the wrappers.
    std::vector<std::unique_ptr<CDEVCompileRunDevice>> owned;
    std::vector<CompileRunDevice*> devices;
    for (CDEVDeviceInstance* device : network.GetDevices()) {
        if (!IsOutOfDate(*device))
            continue;
        owned.push_back(std::make_unique<CDEVCompileRunDevice>(*device, &network));
        devices.push_back(owned.back().get());
    }
    if (devices.empty())
        return true;
    if (const CompileRunner& runner = InstalledRunner())
        return runner(devices, error, std::move(starting));
    SilentCompileView view;
    DeviceCompileRun run(devices, error, view);
    // Has to be set before Run, which is the call that does the compiling.
    run.Starting = std::move(starting);
    return run.Run() == DeviceCompileRun::kCompiled;
}

}  // namespace korvalin
