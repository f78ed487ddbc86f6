/*
 * Runs the loader's session with the communications process from the user-interface thread.
 * Outgoing messages are routed to the link's endpoint; incoming ones wait in the device endpoint's
 * queue until posted work calls ProcessReplies, which sorts them by type into the found list, the
 * acknowledge flag or the host. Calls that wait do so in PumpUntil, which keeps running that
 * posted work, so replies change the very state the waiting call is testing. StartSession comes
 * first, and RequestIds must fill the found list before NameDevices or NumberDevices has anything
 * to assign.
 */
#include "loader/serial/cSerial.h"

#include "loader/serial/LoaderBoxes.h"
#include "loader/serial/LoaderMessage.h"
#include "online/CommsCommandLine.h"
#include "online/LinkFrame.h"
#include "platform/Profile.h"
#include "platform/ProgramPath.h"
#include "platform/UiServices.h"
#include "platform/WireBytes.h"

#include <algorithm>
#include <cctype>

namespace korvalin {

namespace {
using namespace std::chrono_literals;

// The BaudRate setting is an index into this table, not a rate: 0 gives 9600 and 2 gives 38400.
constexpr const char* kBaudRates[] = {"9600", "19200", "38400"};
constexpr int kDefaultBaudRate = 2;
/// How often a wait looks again when nothing wakes it.
constexpr auto kWaitSlice = 5ms;
}  // namespace

// A port index above 3 falls back to 0, so the port word on the command line stays between "1" and
// "4".
cSerial::cSerial(cSerialHost& host, platform::Profile* programProfile, std::uint16_t portIndex, std::string program)
    : host_(host), programProfile_(programProfile), portIndex_(portIndex > 3 ? 0 : portIndex), program_(std::move(program)),
      self_(std::make_shared<cSerial*>(this))
{
}

// Posted work may still be queued when the connection goes. Clearing the shared pointer makes that
// work find null and do nothing; since the test takes no lock, destruction has to happen on the
// user-interface thread too.
cSerial::~cSerial()
{
    *self_ = nullptr;
    // The link goes first: its reader stops before the endpoints it delivers to.
    link_.reset();
    deviceEndpoint_.reset();
    statusEndpoint_.reset();
    found_.clear();
}

std::uint32_t cSerial::HandleOf(std::uint16_t deviceNumber)
{
    // Numbers such as 15 and 31 have all four low bits set and address every device. Any other
    // number goes in from bit 20 up, counted from 0: device 3 gives (2 << 20) | 1, which is
    // 0x200001.
    if ((deviceNumber & 0xF) == 0xF)
        return kEveryDevice;
    return (static_cast<std::uint32_t>(deviceNumber - 1) << 20) | 1u;
}

std::size_t cSerial::MaxPayload()
{
    // What remains of the largest outgoing frame body after the frame's own words and the 12-byte
    // device header; both send methods check against it before building a message.
    return kMaxOutgoingFrameBody - kFrameWordsBytes - loader::DeviceMessage::kHeaderBytes;
}

void cSerial::PostToUi(std::function<void(cSerial&)> work)
{
    // The work captures a copy of the shared pointer rather than this, so the test inside stays
    // valid after the connection is destroyed.
    std::shared_ptr<cSerial*> self = self_;
    platform::Ui().PostToUiThread([self, work = std::move(work)] {
        if (*self)
            work(**self);
    });
    // Set after the post, so that a wait woken by it finds the work already queued.
    wake_->Set();
}

bool cSerial::PumpUntil(Clock::time_point deadline, const std::function<bool()>& done)
{
    // The events run here cannot take this connection or its session away: the loader's
    // windows that wait on it disable what would end it and keep a close asked meanwhile for
    // after the wait (cLoader, cTestRun), the main window is behind them, and the connection's
    // own end is posted work that runs once the dialog has returned.

    for (;;) {
        // Messages are pumped before the condition is tested, so a deadline already past still
        // gets one full pass. The condition is tested before the lost link, so a reply that
        // arrived just before the loss still counts.
        platform::Ui().PumpPendingMessages();
        if (done())
            return true;
        if (linkLost_)
            return false;
        auto now = Clock::now();
        if (now >= deadline)
            return false;
        // The cast to milliseconds cuts off the fraction, so 1 ms is added to keep the last wait
        // from becoming 0 and spinning. The 5 ms slice caps every wait, which also sets how often
        // a condition that retries a route is tried.
        wake_->Wait(std::min<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + 1ms, kWaitSlice));
    }
}

void cSerial::StartSession()
{
    // A second call changes nothing, even after a failed start, because link_ stays set then.
    if (link_)
        return;
    // Routes keep the link's usual wait for the endpoint registry: the reader thread routes
    // through it too, and a reply it could not hand over within a few milliseconds would be lost.
    deviceEndpoint_ = std::make_unique<loader::DeviceMessageEndpoint>(
        [this] { PostToUi([](cSerial& serial) { serial.ProcessReplies(); }); });
    statusEndpoint_ = std::make_unique<loader::StatusEndpoint>(
        ready_, [this] { PostToUi([](cSerial& serial) { serial.host_.OnCommsError(); }); }, reported_);

    int baud = programProfile_ ? programProfile_->GetInt("Preferences", "BaudRate", kDefaultBaudRate) : kDefaultBaudRate;
    if (baud < 0 || baud > 2)
        baud = kDefaultBaudRate;
    std::string program = program_.empty() ? FindCommsProgram("comms", platform::ExecutableDirectory()) : program_;
    std::vector<std::string> argv = {program, kBaudRates[baud], std::string(1, static_cast<char>('1' + portIndex_))};
    commandText_ = "comms  " + argv[1] + " " + argv[2];

    LinkOptions options;
    options.presignalReady = true;
    options.frameWait = 100ms;
    options.createRunningEvent = false;
    options.readerPriority = platform::ThreadPriority::Normal;
    options.workingDirectory.clear();
    // The endpoints exist before the link whose reader delivers to them. In the failure callback
    // the flag is set before the post, so the wait that the post wakes already sees the loss and
    // ends.
    link_ = std::make_unique<CommsClient>(program, argv, options, ready_, [this](LinkFailure) {
        linkLost_ = true;
        PostToUi([](cSerial& serial) { serial.host_.OnCommsError(); });
    });
    if (link_->Outcome() == CommsClient::StartOutcome::CouldNotStart) {
        // Said at once, rather than leaving the user with an empty device list.
        ReportStartFailure();
        return;
    }
    // The result is not used: a process that has not reported within 500 ms is not treated as a
    // failure, and later sends retry their routing anyway.
    PumpUntil(Clock::now() + waits_.readyWait, [this] { return reported_->IsSet(); });
}

void cSerial::ReportStartFailure()
{
    TitledMessageBox("Could not start comms.", platform::Ui().ProductTitle(), platform::kMbOk | platform::kMbIconWarning);
}

// The returned pointer refers to a record owned by found_, so it holds only until the next call
// clears the list. Replies added later do not move it, since each record is allocated on its own.
const BoxRecord* cSerial::RequestIds()
{
    if (!deviceEndpoint_)
        return nullptr;
    platform::WaitCursor cursor;
    found_.clear();
    loader::DeviceMessage request(kEveryDevice, kLoaderHandle, kTypeIdRequest, nullptr, 0);
    bool routed = CommsEndpoint::Route(CommsEndpoint::kLinkId, request);
    auto start = Clock::now();
    const auto last = waits_.idTick * waits_.idLastTick;
    const auto early = waits_.idTick * waits_.idEarlyTick;
    // There is no deadline here; the condition ends the wait itself, after 31 ticks of 100 ms (3.1
    // s), or after 11 ticks (1.1 s) once a device has answered. If the first route failed, it is
    // retried on each pass, and the time starts anew when one succeeds so that devices get the
    // full period.
    PumpUntil(Clock::time_point::max(), [&] {
        auto now = Clock::now();
        if (!routed && (routed = CommsEndpoint::Route(CommsEndpoint::kLinkId, request)))
            start = now;
        auto elapsed = now - start;
        return elapsed >= last || (elapsed >= early && !found_.empty());
    });
    if (!routed)
        TitledMessageBox("ID request failed", "Comms error");
    for (const auto& record : found_)
        if (record->Name() == kHarnessName)
            return record.get();
    return nullptr;
}

void cSerial::ProcessReplies()
{
    if (!link_ || !deviceEndpoint_)
        return;
    // Each message is taken out singly and the queue's lock is released before the host is called,
    // so the reader thread can go on adding meanwhile.
    while (auto message = deviceEndpoint_->Queue().TakeHead()) {
        if (message->Destination() != kLoaderHandle)
            continue;
        auto payload = message->Payload();
        const std::uint32_t type = message->Type();
        if (type == kTypeLoaderFrame) {
            host_.OnRawReply(std::vector<std::uint8_t>(payload.begin(), payload.end()));
        } else if (type == kTypeIdRequest) {
            if (auto record = BoxRecord::FromIdReply(payload)) {
                found_.push_back(std::make_unique<BoxRecord>(*record));
                host_.OnBoxRecord(*found_.back());
            }
        } else if (type == kTypeAcknowledge) {
            // An acknowledge counts only while AssignHandle is waiting; at other times it is
            // dropped.
            if (awaitingAck_)
                acknowledged_ = true;
        } else if ((type >= kTypeValueFirst && type <= kTypeValueLast) || type == kTypeValueReport) {
            auto value = std::make_unique<cData>();
            bool filled = false;
            // A value report starts with two big-endian words, handle and method, and the value
            // follows: a payload of 10 bytes leaves 2, and one of 8 or fewer has no value and is
            // dropped. Script replies have no such words, so their type serves as both handle and
            // method, which is what cData::IsReply looks for.
            if (type == kTypeValueReport) {
                if (payload.size() > 8)
                    filled = value->Set(payload.data() + 8, payload.size() - 8, wire::GetBe32(payload.data()),
                                        wire::GetBe32(payload.data() + 4)) != 0;
            } else {
                filled = value->Set(payload.data(), payload.size(), type, type) != 0;
            }
            if (filled && host_.HasMainWindow())
                host_.OnValue(std::move(value));
        }
    }
}

// Returns 0 when the name states no usable number. "U12" gives 12 and "u7b" gives 7, while "U"
// alone and "U70000" give 0.
std::uint16_t cSerial::NumberFromName(const BoxRecord& record)
{
    std::string name = record.Name();
    if (name == kHarnessName)
        return harness_;
    if (name.empty() || (name[0] != 'U' && name[0] != 'u'))
        return 0;
    unsigned long number = 0;
    for (std::size_t i = 1; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
        // Tested after each digit, so a long run of digits cannot overflow the sum.
        if (number > 0xFFFF)
            return 0;
    }
    return static_cast<std::uint16_t>(number);
}

std::vector<BoxRecord> cSerial::FoundNow() const
{
    // Each assignment waits for its acknowledge, taking the replies that come meanwhile: a late
    // ID reply then joins the found list, which a walk over the list itself would not survive.
    std::vector<BoxRecord> records;
    for (const auto& record : found_)
        records.push_back(*record);
    return records;
}

void cSerial::NameDevices()
{
    // Works on a snapshot, so a device that answers during the assignments gets no handle in this
    // pass.
    for (const BoxRecord& record : FoundNow()) {
        std::uint16_t number = NumberFromName(record);
        if (number == 0) {
            TitledMessageBox("Device is supposed to be named\nU* where * is the device handle\nAuto allocating a handle",
                             "Test error");
            // The counter is kept between calls, so the next unnamed device gets the next number
            // until SetHandles sets it again.
            number = firstAuto_++;
        }
        AssignHandle(record, number);
    }
}

void cSerial::NumberDevices()
{
    std::uint16_t number = 1;
    for (const BoxRecord& record : FoundNow())
        AssignHandle(record, number++);
}

bool cSerial::AssignHandle(const BoxRecord& record, std::uint16_t deviceNumber)
{
    lastSerial_ = record.serial;
    // Eight bytes of serial number, then the new handle as a big-endian word. The message is
    // addressed to every device, so the serial in the payload is what singles one out.
    std::uint8_t payload[12];
    std::copy(record.serial.begin(), record.serial.end(), payload);
    wire::PutBe32(payload + 8, HandleOf(deviceNumber));
    loader::DeviceMessage message(kEveryDevice, kLoaderHandle, kTypeHandleAssignment, payload, sizeof payload);

    acknowledged_ = false;
    // Set before the first route, because the acknowledge may be drained as soon as the wait
    // starts pumping.
    awaitingAck_ = true;
    bool routeFailed = false;
    for (int attempt = 0; attempt < waits_.assignTries && !acknowledged_; ++attempt) {
        if (!CommsEndpoint::Route(CommsEndpoint::kLinkId, message))
            routeFailed = true;
        // Each try waits up to 10 ticks of 50 ms, so six tries take about 3 s at most; an
        // acknowledge ends the wait and the loop.
        PumpUntil(Clock::now() + waits_.assignTick * waits_.assignTicks, [this] { return acknowledged_; });
    }
    awaitingAck_ = false;
    // One box for the whole assignment, however many of its tries failed.
    if (!acknowledged_ || routeFailed)
        TitledMessageBox("Device is not responding.", platform::Ui().ProductTitle(),
                         platform::kMbOk | platform::kMbIconWarning);
    // Can be true even though the box was shown, when one try failed to route and another was
    // acknowledged.
    return acknowledged_;
}

int cSerial::SendToDevice(std::uint16_t deviceNumber, std::uint32_t type, const std::uint8_t* payload, std::size_t length)
{
    if (length == 0 || length > MaxPayload())
        return 0;
    loader::DeviceMessage message(HandleOf(deviceNumber), kLoaderHandle, type, payload, length);
    return SendAndPump(message);
}

int cSerial::SendScriptMessage(const std::uint8_t* bytes, std::size_t count)
{
    // The test for fewer than 8 bytes must come before the subtraction, which would otherwise wrap
    // round. Exactly 8 bytes is accepted and sends an empty payload, unlike SendToDevice.
    if (!bytes || count < 8 || count - 8 > MaxPayload())
        return 0;
    loader::DeviceMessage message(wire::GetBe32(bytes), kLoaderHandle, wire::GetBe32(bytes + 4), bytes + 8, count - 8);
    return SendAndPump(message);
}

int cSerial::SendAndPump(const korvalin::CommsMessage& message)
{
    bool routed = false;
    // Routing is itself the condition, so it is tried at least once and then again for up to 21
    // ticks of 50 ms (1.05 s). The wait ends on the first success, so the message is handed over
    // only once.
    PumpUntil(Clock::now() + waits_.sendTick * waits_.sendTicks,
              [&] { return routed = CommsEndpoint::Route(CommsEndpoint::kLinkId, message); });
    if (!routed)
        TitledMessageBox("ID request failed", "Comms error");
    return routed ? 1 : 0;
}

int cSerial::StopComms()
{
    if (!link_)
        return 1;
    // Goes out as a raw message of kind 0, without a device header, through the same retrying send
    // as device messages.
    const std::uint8_t stop[4] = {0, 0, 0, 0};
    return SendAndPump(loader::CommsMessage(stop, sizeof stop));
}

void cSerial::SetHandles(std::uint16_t firstAuto, std::uint16_t harness)
{
    firstAuto_ = firstAuto;
    harness_ = harness;
}

}  // namespace korvalin
