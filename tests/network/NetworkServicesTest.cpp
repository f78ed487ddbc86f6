// The network's online side without a link: what it sends for each value kind and data type,
// how reports, errors, announcements, acknowledgements and preset recalls are taken, the
// subscriptions on a clock the test turns, and "DF" blocks read back from a device.
#include "NetworkFixture.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/MethodGroupRecord.h"
#include "model/WireEncoding.h"
#include "network/NetworkServices.h"
#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"
#include "values/Links.h"
#include "values/ValueKinds.h"

#include <cstring>
#include <functional>
#include <limits>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define KORVALIN_TEST_ASAN 1
#endif
#endif

namespace korvalin::test {
namespace {

constexpr std::uint32_t kKeyDeviceError = 0xFF01;

/// The application as the network's online side sees it: every message sent is kept.
class RecordingHost : public CDEVNetworkHost {
public:
    bool IsOnline() const override { return online; }
    bool Send(const DeviceMessage& message) override
    {
        sent.push_back(message);
        if (watched)
            searchingAtSend.push_back(watched->IsSearching());
        return online && !busy;
    }
    bool TakesWrites() const override { return online && !busy; }
    void StopComms() override
    {
        ++stops;
        online = false;
    }
    void RunGoingOnlineDialog() override
    {
        ++dialogs;
        online = true;
        if (searchStep)
            searchStep();
    }
    void SetModified() override { ++modified; }
    void UpdateAllViews() override { ++viewUpdates; }
    void SetNetworkAlert() override { ++alerts; }

    std::vector<DeviceMessage> OfType(std::uint32_t type) const
    {
        std::vector<DeviceMessage> out;
        for (const auto& m : sent)
            if (m.Type() == type)
                out.push_back(m);
        return out;
    }

    bool online = true;
    /// The link is up but takes nothing (a process that does not read).
    bool busy = false;
    std::vector<DeviceMessage> sent;
    /// When set, whether it was searching as each message went.
    const CDEVNetworkServices* watched = nullptr;
    std::vector<bool> searchingAtSend;
    /// What the dialog does while it runs (its search steps).
    std::function<void()> searchStep;
    int stops = 0;
    int dialogs = 0;
    int modified = 0;
    int viewUpdates = 0;
    int alerts = 0;
};

/// A holder that counts the notices of its value and may ask again when reminded.
class CountingHolder : public Possessor {
public:
    explicit CountingHolder(ObjectRegistry& registry) : Possessor(&registry) {}
    void Hold(Possession& possession) { GetRegistry()->Lookup(possession, this); }
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        if (notice.kind == kNoticeValueChanged)
            ++changes;
        if (notice.kind == kNoticeValueChanged && resubscribe && services && value)
            services->SubscribeValue(*value);
        return true;
    }
    int changes = 0;
    bool resubscribe = false;
    CDEVNetworkServices* services = nullptr;
    CCOMManagedAES24Link* value = nullptr;
};

/// A float-valued parameter (width code 3), as the device level value travels.
class FloatValue : public CCOMManagedContinuous {
public:
    std::uint8_t GetValueWidthCode() const override { return 3; }
};

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s)
{
    return {s.begin(), s.end()};
}

DeviceMessage Incoming(std::uint32_t destination, std::uint32_t source, std::uint32_t type,
                       const std::vector<std::uint8_t>& payload)
{
    return DeviceMessage(destination, source, type, payload.data(), payload.size());
}

std::vector<std::uint8_t> Report(std::uint32_t handle, std::uint32_t key, std::vector<std::uint8_t> data)
{
    std::vector<std::uint8_t> out(8);
    wire::PutBe32(out.data(), handle);
    wire::PutBe32(out.data() + 4, key);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

using DfItems = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

/// One group of a "DF" block: its handle, its item count, then each item's key and data.
std::vector<std::uint8_t> DfGroup(std::uint32_t handle, const DfItems& items)
{
    std::vector<std::uint8_t> out(6);
    wire::PutBe32(out.data(), handle);
    wire::PutBe16(out.data() + 4, static_cast<std::uint16_t>(items.size()));
    for (const auto& [key, data] : items) {
        std::uint8_t item[8] = {};
        wire::PutBe32(item, key);
        std::copy(data.begin(), data.end(), item + 4);
        out.insert(out.end(), item, item + 8);
    }
    return out;
}

/// A "DF" block of those groups as a device's parameters file holds it, end marker after.
std::vector<std::uint8_t> DfBlock(const std::vector<std::vector<std::uint8_t>>& groups)
{
    std::vector<std::uint8_t> block = {'D',  'F',  0,    0,    0, 0,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0, static_cast<std::uint8_t>(groups.size())};
    for (const auto& g : groups)
        block.insert(block.end(), g.begin(), g.end());
    wire::PutBe32(block.data() + 2, static_cast<std::uint32_t>(block.size() - 6));
    block.insert(block.end(), {'*', '*', 0, 0, 0, 0});
    return block;
}

class NetworkServicesTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        services = std::make_unique<CDEVNetworkServices>(*network, host);
        services->SetTickSource([this] { return now; });
        device = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        ASSERT_NE(device, nullptr);
        device->Live = 1;
        // As after a load: the device's values answer at its handle.
        network->RecomputeValueHandles();
    }
    void TearDown() override
    {
        services.reset();
        NetworkTest::TearDown();
    }

    /// The device's value of that method number.
    CCOMManagedAES24Link* DeviceValue(std::uint32_t method)
    {
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (v->GetDevice() == device && (v->methodCode & 0xFFFF) == method)
                return v;
        return nullptr;
    }

    RecordingHost host;
    std::unique_ptr<CDEVNetworkServices> services;
    CDEVDeviceInstance* device = nullptr;
    std::uint32_t now = 100000;
};

TEST_F(NetworkServicesTest, EachDataTypeAndWidthTravelsInItsWireForm)
{
    struct Case {
        int dataType;
        double real;
        std::vector<std::uint8_t> wire;
    };
    const Case cases[] = {
        {kWireDecibels, -6.0, {0xFA, 0x00}},
        {kWireSeconds, 0.5, {0x00, 0x07, 0xA1, 0x20}},
        {kWireHertz, 1000.0, {0x75, 0x30}},
        {kWireScalar, 1.5, {0x01, 0x80}},
        {kWireCoefficient, 1.0, {0x3F, 0x80, 0x00, 0x00}},
        {kWireInteger, 7.9, {0x00, 0x07}},
    };
    for (const Case& c : cases) {
        host.sent.clear();
        CCOMManagedContinuous value;
        value.SetDataType(c.dataType);
        value.law.SetValueRange(-1000.0, 100000.0);
        value.law.SetValue(c.real);
        value.methodCode = 5;
        value.parameterAddress = 0x1234;
        PossessionNotice set(kNoticeSetValue);
        services->SendValueChange(value, set);
        ASSERT_EQ(host.sent.size(), 1u) << c.dataType;
        EXPECT_EQ(host.sent[0].Destination(), 0x1234u);
        EXPECT_EQ(host.sent[0].Type(), value.GetValueKey());
        EXPECT_EQ(Bytes(host.sent[0].Payload()), c.wire) << c.dataType;
    }

    // A discrete value travels as its 16-bit state; a float as itself.
    host.sent.clear();
    CCOMManagedDiscrete discrete;
    discrete.methodCode = 2;
    discrete.parameterAddress = 9;
    discrete.intValue = 3;
    FloatValue level;
    level.SetDataType(kWireDecibels);
    level.law.SetValueRange(-30.0, 20.0);
    level.law.SetValue(1.0);
    level.methodCode = 0x870;
    level.parameterAddress = 9;
    PossessionNotice changed(kNoticeValueChanged);
    services->SendValueChange(discrete, changed);
    services->SendValueChange(level, changed);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(Bytes(host.sent[0].Payload()), (std::vector<std::uint8_t>{0x00, 0x03}));
    EXPECT_EQ(Bytes(host.sent[1].Payload()), (std::vector<std::uint8_t>{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(host.sent[1].Type() >> 24, 3u);

    // Other notices, output values and an offline network send nothing.
    host.sent.clear();
    PossessionNotice other(kNoticeAddValue);
    services->SendValueChange(discrete, other);
    discrete.outputOnly = 1;
    services->SendValueChange(discrete, changed);
    discrete.outputOnly = 0;
    host.online = false;
    services->SendValueChange(discrete, changed);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.modified, 6 + 2 + 3);
}

TEST_F(NetworkServicesTest, AReportSetsTheDesignValueAndItsHoldersHearOfIt)
{
    CCOMManagedAES24Link* level = DeviceValue(1);  // "Master Level", decibels
    CCOMManagedAES24Link* mute = DeviceValue(2);   // "Master Mute", discrete
    ASSERT_NE(level, nullptr);
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(level->parameterAddress, static_cast<std::int32_t>(device->BaseHandle));
    CountingHolder holder(registry);
    holder.Hold(*level);
    const auto handle = static_cast<std::uint32_t>(level->parameterAddress);

    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgValueReport,
                                             Report(handle, level->GetValueKey(), {0xFA, 0x00})));
    EXPECT_DOUBLE_EQ(static_cast<CCOMManagedContinuous*>(level)->law.GetValue(), -6.0);
    EXPECT_EQ(holder.changes, 1);
    // The report is not sent back to the device.
    EXPECT_TRUE(host.sent.empty());

    // Matched by the low 16 bits of the key only; a short report changes nothing.
    services->OnValueReport(static_cast<std::uint32_t>(mute->parameterAddress), 0x01000002, std::vector<std::uint8_t>{0, 1}.data(), 2);
    EXPECT_EQ(mute->intValue, 1);
    services->OnValueReport(static_cast<std::uint32_t>(mute->parameterAddress), 0x01000002, std::vector<std::uint8_t>{0}.data(), 1);
    EXPECT_EQ(mute->intValue, 1);
    // Key 0x7FF and unknown handles are dropped.
    services->OnValueReport(handle, 0x7FF, std::vector<std::uint8_t>{0, 0}.data(), 2);
    services->OnValueReport(0x0EEEEEEE, level->GetValueKey(), std::vector<std::uint8_t>{0, 0}.data(), 2);
    EXPECT_DOUBLE_EQ(static_cast<CCOMManagedContinuous*>(level)->law.GetValue(), -6.0);
    // The device level value (method 0x870) answers at the device's handle, as a float.
    ASSERT_NE(device->GetDeviceValue(), nullptr);
    EXPECT_EQ(device->GetDeviceValue()->GetValueKey(), 0x03000870u);
    services->OnValueReport(device->BaseHandle, 0x03000870, std::vector<std::uint8_t>{0x40, 0x00, 0, 0}.data(), 4);
    EXPECT_DOUBLE_EQ(device->GetDeviceValue()->law.GetValue(), 2.0);
    holder.ReleaseAll();
}

// A change the link does not take is owed to its device, the newest of each value: while any is
// owed, later changes join them without waiting on the link again, a run that sends the value
// makes its owed setting stale, and the device's older reports do not undo the design. The
// tick sends what is owed once the link takes writes; a link that goes first names the device.
TEST_F(NetworkServicesTest, AChangeTheLinkDidNotTakeIsOwedNewestFirstAndSentOrToldOnce)
{
    auto* level = static_cast<CCOMManagedContinuous*>(DeviceValue(1));
    CCOMManagedAES24Link* mute = DeviceValue(2);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(mute, nullptr);
    const auto handle = static_cast<std::uint32_t>(level->parameterAddress);
    PossessionNotice changed(kNoticeValueChanged);
    auto change = [&](double real) {
        level->law.SetValue(real);
        services->SendValueChange(*level, changed);
    };

    host.busy = true;
    change(-6.0);
    ASSERT_EQ(host.sent.size(), 1u) << "offered once";
    EXPECT_EQ(services->OwedValueCount(), 1u);
    change(-3.0);
    mute->intValue = 1;
    services->SendValueChange(*mute, changed);
    EXPECT_EQ(host.sent.size(), 1u) << "not offered again while the link takes nothing";
    EXPECT_EQ(services->OwedValueCount(), 2u) << "the level's newest setting and the mute's";
    // The device still reports what it holds: older than what the design owes it.
    services->OnValueReport(handle, level->GetValueKey(), std::vector<std::uint8_t>{0x00, 0x00}.data(), 2);
    EXPECT_DOUBLE_EQ(level->law.GetValue(), -3.0);
    // A run with the mute (a recall) sends its own setting: the owed one is stale.
    mute->intValue = 0;
    CCOMManagedAES24Link* run[] = {mute};
    EXPECT_FALSE(services->SendValues(run));
    EXPECT_EQ(services->OwedValueCount(), 1u);

    host.busy = false;
    host.sent.clear();
    services->OnTimerTick();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].Destination(), handle);
    EXPECT_EQ(Bytes(host.sent[0].Payload()), (std::vector<std::uint8_t>{0xFD, 0x00})) << "the newest, -3 dB";
    EXPECT_EQ(services->OwedValueCount(), 0u);
    services->OnTimerTick();
    EXPECT_EQ(host.sent.size(), 1u);

    // Owed when the link goes: the device is named once, and nothing is sent later.
    host.busy = true;
    change(-9.0);
    change(-12.0);
    ui.Clear();
    services->OnLinkGoing();
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "The last values set did not reach these devices:\n" + device->Path.GetText());
    EXPECT_EQ(services->OwedValueCount(), 0u);
    services->OnLinkGoing();
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

TEST_F(NetworkServicesTest, ADiscreteReportBeyondTheValuesStatesIsDroppedAsDamage)
{
    auto* mute = dynamic_cast<CCOMManagedDiscrete*>(DeviceValue(2));
    ASSERT_NE(mute, nullptr);
    ASSERT_EQ(mute->stateCount, 2);
    const auto handle = static_cast<std::uint32_t>(mute->parameterAddress);
    const auto report = [&](std::uint8_t high, std::uint8_t low) {
        services->OnValueReport(handle, mute->GetValueKey(), std::vector<std::uint8_t>{high, low}.data(), 2);
    };
    report(0, 1);
    ASSERT_EQ(mute->intValue, 1);
    for (const auto& [high, low] : {std::pair{0, 2}, std::pair{0x7F, 0xFF}, std::pair{0xFF, 0xFF}}) {
        report(static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low));
        EXPECT_EQ(mute->intValue, 1) << high << " " << low;
    }
    report(0, 0);  // the next sound report is taken
    EXPECT_EQ(mute->intValue, 0);
}

TEST_F(NetworkServicesTest, AFloatReportThatIsNoNumberIsDroppedAsDamage)
{
    // Taken, a NaN passed every clamp of the value's law and reached the texts and controls
    // that turn it into whole numbers.
    CCOMManagedContinuous* level = device->GetDeviceValue();
    ASSERT_NE(level, nullptr);
    CountingHolder holder(registry);
    holder.Hold(*level);
    const auto report = [&](std::vector<std::uint8_t> bytes) {
        services->DispatchDeviceMessage(
            Incoming(0, device->BaseHandle, kMsgValueReport, Report(device->BaseHandle, 0x03000870, std::move(bytes))));
    };
    report({0xC0, 0x40, 0, 0});  // -3.0
    ASSERT_DOUBLE_EQ(level->law.GetValue(), -3.0);
    ASSERT_EQ(holder.changes, 1);
    const std::vector<std::uint8_t> damaged[] = {
        {0x7F, 0xC0, 0x00, 0x00},  // NaN
        {0xFF, 0xC0, 0x00, 0x01},  // negative NaN with a payload
        {0x7F, 0x80, 0x00, 0x00},  // +infinity
        {0xFF, 0x80, 0x00, 0x00},  // -infinity
    };
    for (const auto& bytes : damaged) {
        report(bytes);
        EXPECT_DOUBLE_EQ(level->law.GetValue(), -3.0) << int(bytes[0]) << " " << int(bytes[1]);
    }
    EXPECT_EQ(holder.changes, 1) << "no holder hears of damage";
    report({0xC0, 0x00, 0, 0});  // -2.0: the next sound report is taken
    EXPECT_DOUBLE_EQ(level->law.GetValue(), -2.0);
    holder.ReleaseAll();
}

TEST_F(NetworkServicesTest, ADeviceThatStopsRespondingIsToldOfOnceAndOneThatNeedsLoadingBlinks)
{
    const std::string text = "Device " + device->Path.GetText() + " is not responding";
    const std::size_t boxes = ui.Boxes().size();
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgNotResponding, {}));
    EXPECT_EQ(device->Live, 0);
    ASSERT_EQ(ui.Boxes().size(), boxes + 1);
    EXPECT_EQ(ui.Boxes().back().text, text);
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgNotResponding, {}));
    EXPECT_EQ(ui.Boxes().size(), boxes + 1) << "the same news is not shown twice";
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgRespondingAgain, {}));
    EXPECT_EQ(device->Live, 1);
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgNotResponding, {}));
    EXPECT_EQ(ui.Boxes().size(), boxes + 2);
    // From a handle no device has: nothing.
    services->DispatchDeviceMessage(Incoming(0, 0x0EEEEEEE, kMsgNotResponding, {}));
    EXPECT_EQ(ui.Boxes().size(), boxes + 2);

    const int alerts = host.alerts;
    device->SetNeedsLoad(true);
    EXPECT_EQ(host.alerts, alerts + 1);
    device->SetNeedsLoad(false);
    EXPECT_EQ(host.alerts, alerts + 1);
}

TEST_F(NetworkServicesTest, DeviceErrorReportsAreDescribedFromTheTable)
{
    EXPECT_EQ(DeviceErrorCount(), 28u);
    struct Case {
        std::uint16_t code;
        const char* text;
    };
    const Case cases[] = {{129, "Invalid configuration version <%s>"}, {134, "Too many output ports <%s>"},
                          {138, "Too many output ports <%s>"},        {147, "Too much meter data <%s>"},
                          {1, "Unknown method <%s>"},                   {10, "File error <%s>"},
                          {5, "Unsupported error <%s>"},                {0, "Unsupported error <%s>"}};
    for (const Case& c : cases)
        EXPECT_STREQ(DeviceErrorText(c.code), c.text) << c.code;

    CCOMManagedAES24Link* mute = DeviceValue(2);
    const std::int32_t before = mute->intValue;
    services->DispatchDeviceMessage(Incoming(
        0, device->BaseHandle, kMsgValueReport,
        Report(device->BaseHandle, kKeyDeviceError, {0x00, 0x82, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0x2A})));
    EXPECT_EQ(services->LastDeviceError(), "Failed to allocate memory <Stage>\n12345678.0000002a\n");
    EXPECT_EQ(ui.StatusTexts().back(), "Failed to allocate memory <Stage>");
    // Cut short: what is missing reads as zeros.
    services->OnValueReport(device->BaseHandle, kKeyDeviceError, std::vector<std::uint8_t>{0x00, 0x09}.data(), 2);
    EXPECT_EQ(services->LastDeviceError(), "Out of range <Stage>\n00000000.00000000\n");
    EXPECT_EQ(mute->intValue, before);
    // From a handle no device has, it is an ordinary report (and finds nothing).
    EXPECT_FALSE(services->ReportDeviceError(0x7777, kKeyDeviceError, nullptr, 0));
    EXPECT_EQ(services->DeviceErrors().size(), 2u);
    // A device that keeps failing: only the newest reports are kept.
    for (std::uint8_t n = 0; n < 150; ++n)
        services->OnValueReport(device->BaseHandle, kKeyDeviceError,
                                std::vector<std::uint8_t>{0x00, 0x09, 0, 0, 0, n}.data(), 6);
    ASSERT_EQ(services->DeviceErrors().size(), CDEVNetworkServices::kKeptDeviceErrors);
    EXPECT_EQ(services->DeviceErrors().front(), "Out of range <Stage>\n00000032.00000000\n");
    EXPECT_EQ(services->DeviceErrors().back(), "Out of range <Stage>\n00000095.00000000\n");
}

TEST_F(NetworkServicesTest, AnnouncementsAcknowledgementsAndTheStopAddress)
{
    std::vector<std::uint8_t> announcement(72, 0);
    wire::PutBe16(announcement.data(), 112);
    wire::PutBe16(announcement.data() + 2, 4760);
    std::memcpy(announcement.data() + 4, "Stage", 5);
    announcement[33] = 1;
    wire::PutBe16(announcement.data() + 44, 115);
    wire::PutBe16(announcement.data() + 46, 3);
    // Broadcast or short: dropped.
    services->DispatchDeviceMessage(Incoming(kBroadcastHandle, 5, kMsgAnnouncement, announcement));
    services->DispatchDeviceMessage(Incoming(0, 5, kMsgAnnouncement, std::vector<std::uint8_t>(29, 0)));
    EXPECT_TRUE(services->FoundDevices().empty());
    services->DispatchDeviceMessage(Incoming(0, 5, kMsgAnnouncement, announcement));
    announcement[4] = 'X';  // the same id again: the first record stays
    services->DispatchDeviceMessage(Incoming(0, 5, kMsgAnnouncement, announcement));
    ASSERT_EQ(services->FoundDevices().size(), 1u);
    const FoundDeviceRecord& found = services->FoundDevices()[0];
    EXPECT_EQ(found.NameText(), "Stage");
    EXPECT_EQ(found.secondVersion, 115);       // gate A met at 112
    EXPECT_EQ(found.configurationIndex, 0);    // gate B not met
    EXPECT_EQ(found.loadCounter, 0u);          // gate C not met

    // Only the device asked completes a wait; its load acknowledgement stores its check word.
    services->ExpectAck(CDEVNetworkServices::AckKind::Handle, device->BaseHandle);
    services->DispatchDeviceMessage(Incoming(0, 0x200001, kMsgHandleAck, {}));
    EXPECT_FALSE(services->AckArrived(CDEVNetworkServices::AckKind::Handle));
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgHandleAck, {}));
    EXPECT_TRUE(services->AckArrived(CDEVNetworkServices::AckKind::Handle));
    services->ExpectAck(CDEVNetworkServices::AckKind::Load, device->BaseHandle);
    services->DispatchDeviceMessage(Incoming(0, 0x200001, kMsgLoadAck, {0x12, 0x34}));
    EXPECT_FALSE(services->WaitForAck(CDEVNetworkServices::AckKind::Load, std::chrono::milliseconds(30)));
    services->ExpectAck(CDEVNetworkServices::AckKind::Load, device->BaseHandle);
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgLoadAck, {0x12, 0x34}));
    EXPECT_TRUE(services->WaitForAck(CDEVNetworkServices::AckKind::Load, std::chrono::milliseconds(30)));
    EXPECT_EQ(device->DataCheckWord, 0x1234);
    // A load that another designer ran: nobody waits, the device's word is stored all the same.
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgLoadAck, {0x56, 0x78}));
    EXPECT_EQ(device->DataCheckWord, 0x5678);
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgLoadAck, {0x9A}));  // too short
    EXPECT_EQ(device->DataCheckWord, 0x5678);

    // Not responding and back.
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgNotResponding, {}));
    EXPECT_EQ(device->NetworkInformation.notResponding, 1);
    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgRespondingAgain, {}));
    EXPECT_EQ(device->NetworkInformation.notResponding, 0);

    // Another address is not ours; at the stop address only type 256 stops the link.
    EXPECT_TRUE(services->DispatchDeviceMessage(Incoming(0x55, 5, kMsgStopLink, {})));
    EXPECT_TRUE(services->DispatchDeviceMessage(Incoming(kStopAddress, 5, 1, {})));
    EXPECT_EQ(host.stops, 0);
    EXPECT_FALSE(services->DispatchDeviceMessage(Incoming(kStopAddress, 5, kMsgStopLink, {})));
    EXPECT_EQ(host.stops, 1);
}

TEST_F(NetworkServicesTest, PresetRecallsBothWays)
{
    std::vector<std::pair<int, int>> recalled;
    services->onPresetRecalled = [&](std::uint16_t group, std::uint16_t index) { recalled.emplace_back(group, index); };
    services->DispatchDeviceMessage(Incoming(0, 5, kMsgPresetRecall, {0x00, 0x02, 0x00, 0x05}));
    services->DispatchDeviceMessage(Incoming(kBroadcastHandle, 5, kMsgPresetRecall, {0x00, 0x00, 0x00, 0x03}));
    services->DispatchDeviceMessage(Incoming(0, 5, kMsgPresetRecall, {0x00, 0x01}));  // too short
    EXPECT_EQ(recalled, (std::vector<std::pair<int, int>>{{2, 5}, {0, 3}}));

    services->SendPresetRecall(3);
    services->BroadcastPresetRecall(1, 2);
    auto sent = host.OfType(kMsgPresetRecall);
    ASSERT_EQ(sent.size(), 2u);
    std::vector<std::uint8_t> first(16, 0), second(16, 0);
    first[3] = 3;
    second[1] = 1;
    second[3] = 2;
    EXPECT_EQ(Bytes(sent[0].Payload()), first);
    EXPECT_EQ(Bytes(sent[1].Payload()), second);
    EXPECT_EQ(sent[0].Destination(), kBroadcastHandle);
}

TEST_F(NetworkServicesTest, SubscriptionsAreRemindedRenewedAndEnded)
{
    CCOMManagedAES24Link* level = DeviceValue(1);
    CountingHolder holder(registry);
    holder.Hold(*level);
    services->SubscribeValue(*level);
    services->SubscribeValue(*level);  // renews only
    auto subscribes = host.OfType(kMsgSubscribe);
    ASSERT_EQ(subscribes.size(), 1u);
    EXPECT_EQ(subscribes[0].Destination(), device->BaseHandle);
    std::vector<std::uint8_t> expected(12);
    wire::PutBe32(expected.data(), 1);
    wire::PutBe32(expected.data() + 4, static_cast<std::uint32_t>(level->parameterAddress));
    wire::PutBe32(expected.data() + 8, level->GetValueKey());
    EXPECT_EQ(Bytes(subscribes[0].Payload()), expected);

    now += 900;  // more than 1000 ms left: nothing
    services->ExpireSubscriptions();
    EXPECT_EQ(holder.changes, 0);
    now += 200;  // reminded on every idle once less than 1000 ms remain
    services->ExpireSubscriptions();
    services->ExpireSubscriptions();
    EXPECT_EQ(holder.changes, 2);
    // A holder that asks again keeps it; one that does not loses it when the deadline passes.
    holder.resubscribe = true;
    holder.services = services.get();
    holder.value = level;
    services->ExpireSubscriptions();
    now += 1500;
    services->ExpireSubscriptions();
    EXPECT_EQ(services->ExplicitSubscriptions().size(), 1u);
    holder.resubscribe = false;
    now += 2100;
    services->ExpireSubscriptions();
    EXPECT_TRUE(services->ExplicitSubscriptions().empty());
    EXPECT_EQ(host.OfType(kMsgUnsubscribe).size(), 1u);
    // Nothing is sent for a device that is not live, nor while a search runs.
    device->Live = 0;
    host.sent.clear();
    services->SubscribeValue(*level);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(services->ExplicitSubscriptions().size(), 1u);
    holder.ReleaseAll();
}

TEST_F(NetworkServicesTest, AnUnaskedOutputReportIsKeptTwoSecondsFromItsFirstReport)
{
    CCOMManagedAES24Link* temperature = DeviceValue(10);  // an output method
    ASSERT_NE(temperature, nullptr);
    const auto handle = static_cast<std::uint32_t>(temperature->parameterAddress);
    for (int i = 0; i < 4; ++i) {
        services->OnValueReport(handle, temperature->GetValueKey(), std::vector<std::uint8_t>{0, 40}.data(), 2);
        now += 600;
        services->ExpireSubscriptions();
    }
    EXPECT_TRUE(services->ReportSubscriptions().empty());
    auto unsubscribes = host.OfType(kMsgUnsubscribe);
    ASSERT_EQ(unsubscribes.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<CCOMManagedContinuous*>(temperature)->law.GetValue(), 40.0);
    // A deleted value leaves the lists.
    services->SubscribeValue(*temperature);
    network->DeleteDevice(device);
    device = nullptr;
    EXPECT_TRUE(services->ExplicitSubscriptions().empty());
}

// A device's plain value becomes a switchable when an option brings in the group that makes
// it one: the plain value is deleted, and the subscriptions must not keep it.
TEST_F(NetworkServicesTest, APlainValueASwitchableReplacesLeavesTheSubscriptions)
{
    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    const OptionDescriptorRecord& rate = *type->Options[0];
    device->SetOptionValueFor(rate, 0);
    CCOMManagedAES24Link* level = DeviceValue(1);
    ASSERT_NE(level, nullptr);
    const auto levelCode = static_cast<std::int32_t>(level->methodCode);
    services->SubscribeValue(*level);
    ASSERT_EQ(services->ExplicitSubscriptions(), std::vector<CCOMManagedAES24Link*>{level});

    // Under the other setting: one plain value, then a switchable of the level's code over two.
    const std::size_t groups = type->MethodGroups.size();
    auto group = std::make_unique<MethodGroupRecord>();
    group->Condition = {rate.NameId, 1};
    group->TypeCode = 864 + 2;
    group->Pairs = {{0x00A00000, 0}, {levelCode, 0}, {0x00A10000, 0}, {0x00A20000, 0}};
    type->MethodGroups.push_back(std::move(group));
    device->SetOptionValueFor(rate, 1);
    type->MethodGroups.resize(groups);

    CCOMManagedAES24Link* wrapper = network->FindManagedValue(device, static_cast<std::uint32_t>(levelCode));
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(wrapper->IsKindOf(kClassIdSwitchableContinuous));
    for (CCOMManagedAES24Link* held : services->ExplicitSubscriptions())
        EXPECT_NE(std::find(network->GetValues().begin(), network->GetValues().end(), held), network->GetValues().end());
    // What the services do with their lists reads none of the deleted value.
    now += 5000;
    services->ExpireSubscriptions();
    services->ResubscribeAll();
}

/// The values a load sends a device, found as the whole design's list read in its order: those
/// in use that name the device, and those of its objects that name no device.
std::vector<CCOMManagedAES24Link*> WalkedDeviceValues(const CDEVInfo& network, const CDEVDeviceInstance& device)
{
    const std::vector<CDEVProcessingObjectInstance*> objects = device.GetProcessingObjects();
    std::vector<CCOMManagedAES24Link*> values;
    for (CCOMManagedAES24Link* value : network.GetValues()) {
        const ValueDevice* owner = value->GetDevice();
        const bool own = owner ? owner == &device
                               : std::find(objects.begin(), objects.end(), value->GetProcessingObject()) != objects.end();
        if (own && value->IsSentWhole())
            values.push_back(value);
    }
    return values;
}

TEST_F(NetworkServicesTest, ALoadedDeviceIsSentItsOwnValuesInTheDesignsOrderAsTheDesignChanges)
{
    // Three devices whose objects come and go between loads, so that a device's values lie
    // among the others' in the design's list; one of them holds two configurations.
    CDEVDeviceInstance* second = network->CreateDevice(kProcessor, CAES24Path("", "Foyer", ""));
    CDEVDeviceInstance* third = network->CreateDevice(kProcessor, CAES24Path("", "Booth", ""));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    second->AddConfiguration("Quiet");
    auto add = [&](CDEVDeviceInstance* d, std::uint32_t classId, std::size_t configuration = 0) {
        CDEVProcessingObjectInstance* object = network->AddProcessingObject(classId, d->Configurations[configuration].get(), d);
        EXPECT_NE(object, nullptr);
        return object;
    };
    CDEVProcessingObjectInstance* firstGain = add(device, kGain);
    add(second, kEq);
    add(second, kGain, 1);
    add(third, kGain);
    add(device, kEq);

    // What goes to each device, as messages and as the values they stand for.
    auto check = [&](CDEVInfo& design, CDEVNetworkServices& online, RecordingHost& sink, const char* when) {
        for (CDEVDeviceInstance* d : design.GetDevices()) {
            const std::vector<CCOMManagedAES24Link*> walked = WalkedDeviceValues(design, *d);
            std::vector<CCOMManagedAES24Link*> listed = design.GetDeviceValues(*d);
            std::erase_if(listed, [](const CCOMManagedAES24Link* v) { return !v->IsSentWhole(); });
            EXPECT_EQ(listed, walked) << when << ", " << d->Path.GetText();
            EXPECT_FALSE(walked.empty()) << when;

            sink.sent.clear();
            ASSERT_TRUE(online.SendValues(walked));
            const std::vector<DeviceMessage> expected = sink.sent;
            sink.sent.clear();
            ASSERT_TRUE(online.SendDeviceValues(*d));
            ASSERT_EQ(sink.sent.size(), expected.size()) << when << ", " << d->Path.GetText();
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(sink.sent[i].Destination(), expected[i].Destination()) << when << " #" << i;
                EXPECT_EQ(sink.sent[i].Type(), expected[i].Type()) << when << " #" << i;
                EXPECT_EQ(Bytes(sink.sent[i].Payload()), Bytes(expected[i].Payload())) << when << " #" << i;
            }
        }
    };
    network->RecomputeValueHandles();
    check(*network, *services, host, "as built");

    // Between loads: an object added to the first device (its values after the others'), one
    // taken from it, the other configuration of the second made current, an option that
    // brings in a switchable group in place of a plain value, and a device deleted.
    add(device, kGain);
    check(*network, *services, host, "an object added");
    network->RemoveProcessingObject(firstGain, device->Configurations[0].get(), device);
    check(*network, *services, host, "an object removed");
    second->SelectConfigurationAt(1);
    check(*network, *services, host, "another configuration");

    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    const OptionDescriptorRecord& rate = *type->Options[0];
    device->SetOptionValueFor(rate, 0);
    CCOMManagedAES24Link* level = DeviceValue(1);
    ASSERT_NE(level, nullptr);
    const std::size_t groups = type->MethodGroups.size();
    auto group = std::make_unique<MethodGroupRecord>();
    group->Condition = {rate.NameId, 1};
    group->TypeCode = 864 + 2;
    group->Pairs = {{0x00A00000, 0}, {static_cast<std::int32_t>(level->methodCode), 0}, {0x00A10000, 0}, {0x00A20000, 0}};
    type->MethodGroups.push_back(std::move(group));
    device->SetOptionValueFor(rate, 1);
    type->MethodGroups.resize(groups);
    network->RecomputeValueHandles();
    check(*network, *services, host, "an option changed");
    ASSERT_TRUE(network->DeleteDevice(third));
    check(*network, *services, host, "a device deleted");

    // The same design stored and read again.
    CDEVInfo* read = Load(Store(*network));
    ASSERT_EQ(read->GetDevices().size(), 2u);
    read->RecomputeValueHandles();
    RecordingHost readHost;
    CDEVNetworkServices readServices(*read, readHost);
    check(*read, readServices, readHost, "read from its file");
}

TEST_F(NetworkServicesTest, AnObjectMadeInARemovedObjectsMemoryIsSentNoneOfItsValues)
{
    // The lists a load takes a device's values from are keyed by owner. Values that leave with
    // their object must drop them: an object made later where the removed one lay would
    // otherwise be sent the removed object's deleted values. An object of a class without
    // methods brings no value of its own, so nothing else drops the lists; the allocator is
    // asked to hand out freed memory again (it holds it back under the address sanitizer).
    ClassDescriptor* gain = library.FindClass(kGain);
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(network->AddProcessingObject(kEq, device->Configurations[0].get(), device), nullptr);
    CDEVConfigurationInstance* configuration = device->Configurations[0].get();
    int reused = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        CDEVProcessingObjectInstance* leaving = network->AddProcessingObject(kGain, configuration, device);
        ASSERT_NE(leaving, nullptr);
        ASSERT_FALSE(network->GetDeviceValues(*device).empty());
        const void* place = leaving;
        network->RemoveProcessingObject(leaving, configuration, device);
#if KORVALIN_TEST_ASAN
        __sanitizer_purge_allocator();
#endif
        std::vector<std::unique_ptr<MethodDescriptorRecord>> methods;
        std::vector<std::unique_ptr<MethodGroupRecord>> groups;
        std::swap(gain->Methods, methods);
        std::swap(gain->MethodGroups, groups);
        CDEVProcessingObjectInstance* bare = network->AddProcessingObject(kGain, configuration, device);
        std::swap(gain->Methods, methods);
        std::swap(gain->MethodGroups, groups);
        ASSERT_NE(bare, nullptr);
        reused += static_cast<const void*>(bare) == place;
        std::vector<CCOMManagedAES24Link*> listed = network->GetDeviceValues(*device);
        const std::vector<CCOMManagedAES24Link*>& values = network->GetValues();
        for (const CCOMManagedAES24Link* v : listed)
            ASSERT_NE(std::find(values.begin(), values.end(), v), values.end()) << "deleted, attempt " << attempt;
        std::erase_if(listed, [](const CCOMManagedAES24Link* v) { return !v->IsSentWhole(); });
        EXPECT_EQ(listed, WalkedDeviceValues(*network, *device)) << "attempt " << attempt;
        network->RemoveProcessingObject(bare, configuration, device);
    }
    // Without one object in another's memory the test shows nothing.
    EXPECT_GT(reused, 0);
}

TEST_F(NetworkServicesTest, TheSearchBroadcastsWhileSearchingThenSendsTheClock)
{
    host.online = false;
    host.watched = services.get();
    host.searchStep = [this] { EXPECT_TRUE(services->BroadcastSearch()); };
    EXPECT_TRUE(services->SearchDevices());
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].Type(), kMsgSearch);
    EXPECT_EQ(host.sent[0].Destination(), 0xFFFFFFFFu);
    EXPECT_EQ(host.sent[1].Type(), kMsgClock);
    EXPECT_EQ(host.searchingAtSend, (std::vector<bool>{true, false}));
    EXPECT_FALSE(services->IsSearching());
    EXPECT_EQ(host.dialogs, 1);
}

TEST_F(NetworkServicesTest, TheNetworkChangedMessageStopsTheLinkAndAsks)
{
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    services->DispatchDeviceMessage(Incoming(0, 5, kMsgNetworkChanged, {}));
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.dialogs, 0);
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text,
              "Korvalin has detected a change on the network. \n\nClick 'Ok' to go back online.");

    CCOMManagedAES24Link* level = DeviceValue(1);
    host.online = true;
    services->SubscribeValue(*level);
    host.sent.clear();
    services->DispatchDeviceMessage(Incoming(0, 5, kMsgNetworkChanged, {}));
    EXPECT_EQ(host.dialogs, 1);
    EXPECT_EQ(host.viewUpdates, 1);
    // The clock, the whole-device subscription of the live device, then the values again.
    ASSERT_GE(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[0].Type(), kMsgClock);
    EXPECT_EQ(host.sent[0].Payload().size(), 8u);
    EXPECT_EQ(host.sent[1].Type(), kMsgSubscribe);
    EXPECT_EQ(wire::GetBe32(host.sent[1].Payload().data() + 4), 0xFFFFFFFFu);
    EXPECT_EQ(host.sent[2].Type(), kMsgSubscribe);
    EXPECT_EQ(wire::GetBe32(host.sent[2].Payload().data() + 8), level->GetValueKey());
}

TEST_F(NetworkServicesTest, ADfBlockAppliesWhatTheDesignHasAndStopsWhereItEnds)
{
    CCOMManagedAES24Link* level = DeviceValue(1);
    CCOMManagedAES24Link* mute = DeviceValue(2);
    auto block = DfBlock(
        {DfGroup(static_cast<std::uint32_t>(level->parameterAddress), {{level->GetValueKey(), {0xFD, 0x00}},
                                                                       {mute->GetValueKey(), {0x00, 0x01}},
                                                                       {0x01000063, {0, 9}}}),
         DfGroup(0x00ABCDEF, {{0x01000001, {0, 1}}})});

    EXPECT_EQ(services->ApplyDeviceValueBlock(block), 2);
    EXPECT_DOUBLE_EQ(static_cast<CCOMManagedContinuous*>(level)->law.GetValue(), -3.0);
    EXPECT_EQ(mute->intValue, 1);

    // Another tag, no groups, or a block cut anywhere: nothing read past it.
    auto other = block;
    other[0] = 'D', other[1] = 'X';
    EXPECT_EQ(services->ApplyDeviceValueBlock(other), 0);
    auto empty = std::vector<std::uint8_t>(block.begin(), block.begin() + 12);
    empty[11] = 0;
    EXPECT_EQ(services->ApplyDeviceValueBlock(empty), 0);
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
        std::vector<std::uint8_t> part(block.begin(), block.begin() + static_cast<long>(cut));
        EXPECT_LE(services->ApplyDeviceValueBlock(part), 2);
    }
    // A device read that no device answers fails and applies nothing.
    services->Transfer().Waits() = {std::chrono::milliseconds(20), 2};
    std::string why;
    EXPECT_FALSE(services->ReadDeviceValues(*device, why));
    EXPECT_EQ(why, "Ftp Failed:Timed out");
    EXPECT_EQ(ui.WaitCursorDepth(), 0);
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

TEST_F(NetworkServicesTest, AVirtualMethodFansOutOfflineAndSendsOnceOnline)
{
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    std::vector<CCOMManagedContinuous*> levels;
    CCOMManagedDiscrete* firstMute = nullptr;
    for (int i = 0; i < 5; ++i) {
        CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
        ASSERT_NE(gain, nullptr);
        for (const Identity& id : gain->ValueIds) {
            auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id));
            if (value->methodCode == 1)
                levels.push_back(static_cast<CCOMManagedContinuous*>(value));
            if (value->methodCode == 2 && !firstMute)
                firstMute = static_cast<CCOMManagedDiscrete*>(value);
        }
    }
    ASSERT_EQ(levels.size(), 5u);
    ASSERT_NE(firstMute, nullptr);
    const std::int32_t h = levels[0]->parameterAddress;
    EXPECT_EQ(levels[3]->parameterAddress, h + 3);

    // Fan-out 4 stepping the handle: the first four gains take -6 dB, the fifth does not.
    CCOMManagedContinuous fan;
    fan.methodCode = kMethodVirtual | (4u << 24) | 1u;
    fan.parameterAddress = h;
    fan.SetDataType(kWireDecibels);
    fan.law.SetValueRange(-60.0, 10.0);
    fan.law.SetValue(-6.0);
    host.online = false;
    PossessionNotice changed(kNoticeValueChanged);
    services->SendValueChange(fan, changed);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(levels[static_cast<std::size_t>(i)]->law.GetValue(), -6.0) << i;
    EXPECT_NE(levels[4]->law.GetValue(), -6.0);
    EXPECT_TRUE(host.sent.empty());

    // Stepping the method instead: the first gain's level and then its mute take the word.
    CCOMManagedContinuous step;
    step.methodCode = kMethodVirtual | kMethodStepInMethod | (2u << 24) | 1u;
    step.parameterAddress = h;
    step.SetDataType(kWireDecibels);
    step.law.SetValueRange(-60.0, 10.0);
    step.law.SetValue(-3.0);
    services->SendValueChange(step, changed);
    EXPECT_DOUBLE_EQ(levels[0]->law.GetValue(), -3.0);
    EXPECT_DOUBLE_EQ(levels[1]->law.GetValue(), -6.0);
    EXPECT_EQ(firstMute->intValue, 0xFD00);

    // Online only the one message goes, to the device.
    host.online = true;
    services->SendValueChange(fan, changed);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].Type(), fan.GetValueKey());
    EXPECT_EQ(host.sent[0].Type() & 0x00FF0000u, 4u << 16);
    EXPECT_EQ(Bytes(host.sent[0].Payload()), (std::vector<std::uint8_t>{0xFA, 0x00}));

    // A virtual level that resolves to a switch sends its whole part; one given no number (a
    // damaged design) is held by its law to the range's lowest, -60, never an undefined word.
    CCOMManagedContinuous toMute;
    toMute.methodCode = kMethodVirtual | (1u << 24) | 2u;
    toMute.parameterAddress = h;
    toMute.law.SetValueRange(-60.0, 10.0);
    for (const auto& [real, bytes] : {std::pair{1.9, std::vector<std::uint8_t>{0x00, 0x01}},
                                      std::pair{std::numeric_limits<double>::quiet_NaN(), std::vector<std::uint8_t>{0xFF, 0xC4}}}) {
        toMute.law.SetValue(real);
        host.sent.clear();
        services->SendValueChange(toMute, changed);
        ASSERT_EQ(host.sent.size(), 1u) << real;
        EXPECT_EQ(Bytes(host.sent[0].Payload()), bytes) << real;
    }
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

TEST_F(NetworkServicesTest, ALinkIsEnabledAndDisabledByItsReportAtItsAssociationNumber)
{
    auto* link = new CLNKAssociation();
    for (CCOMManagedAES24Link* member : {DeviceValue(2), DeviceValue(3)}) {
        member->SetLinkGroup(link);
        link->Add(member);
    }
    link->SetName("Mutes", true);
    link->associationNumber = 77;
    link->RegisterInDesign(false);
    ASSERT_EQ(link->EnableLink(), 1);
    ASSERT_EQ(link->GetRegistry(), &registry);
    EXPECT_EQ(registry.Find(*link), link);
    CountingHolder holder(registry);
    holder.Hold(*link);

    services->DispatchDeviceMessage(Incoming(0, device->BaseHandle, kMsgValueReport, Report(77, 0x01000800, {0, 0})));
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_EQ(holder.changes, 1);
    services->OnValueReport(77, 0x01000801, std::vector<std::uint8_t>{0, 1}.data(), 2);  // another key
    EXPECT_FALSE(link->IsEnabled());
    services->OnValueReport(77, 0x01000800, std::vector<std::uint8_t>{0, 1}.data(), 2);
    EXPECT_TRUE(link->IsEnabled());
    EXPECT_EQ(holder.changes, 2);

    // A device's parameters file carries the link's state too, at the same number.
    EXPECT_EQ(
        services->ApplyDeviceValueBlock(DfBlock({DfGroup(77, {{0x01000801, {0, 0}}, {0x01000800, {0, 0}}})})),
        1);
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_EQ(holder.changes, 3);
    holder.ReleaseAll();
}

TEST_F(NetworkServicesTest, AWaitOnALinkThatGoesEndsAtOnceWithTheFailure)
{
    // The link dies while a load waits for its device: the wait looks no more.
    int looks = 0;
    EXPECT_FALSE(services->PumpUntil(
        [&] {
            ++looks;
            host.online = false;
            return false;
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(looks, 1);
    // What has come still counts, link or not.
    EXPECT_TRUE(services->PumpUntil([] { return true; }, std::chrono::seconds(30)));
}

}  // namespace
}  // namespace korvalin::test
