// Managed values made from the shipped library's classes: keys, binding, defaults, packets,
// stores and the notices they send, panel references and control-port ranges.
#include "ValueFixture.h"

#include "model/WireEncoding.h"
#include "platform/File.h"

#include <cstring>
#include <limits>
#include <sstream>

namespace korvalin::test {
namespace {

// The lookup goes from an object part to the whole object's possession, so each answer must depend
// on that object's real type and not on the type asked about before.
TEST(ValueOwners, EachObjectIsFoundAsItsOwnPossessionWhateverCameBefore)
{
    // Objects whose possession lies before or after their object part, or which have none,
    // asked for in turn: each answer is the object's own.
    struct Part : ValueObject {
        // These overrides return fixed, empty values only so that the struct can be instantiated;
        // the lookup under test is meant to rest on the type, not on what they return.
        const CAES24Path& GetPath() const override { return path; }
        std::string GetObjectName() const override { return {}; }
        std::uint32_t GetLibraryClassId() const override { return 0; }
        const PRSDescriptor* GetDeviceType() const override { return nullptr; }
        std::int32_t GetHandle() const override { return 0; }
        const OptionSettings& GetOptionSettings() const override { return settings; }
        bool HasApplicableMethod(std::int32_t) const override { return false; }
        CAES24Path path;
        OptionSettings settings;
    };
    // Swapping the two bases changes where the possession lies relative to the object part, so one
    // fixed offset cannot serve both structs.
    struct PossessionFirst : Possession, Part {};
    struct PartFirst : Part, Possession {};
    PossessionFirst a1, a2;
    PartFirst b1, b2;
    Part bare;
    // The order matters: a type is asked for twice, then another, then an object with no
    // possession, then an earlier type again. An offset or a null carried over from the previous
    // question would give a wrong pointer here. A null object yields null.
    const std::pair<ValueObject*, Possession*> asked[] = {
        {&a1, &a1}, {&a2, &a2}, {&b1, &b1}, {&bare, nullptr}, {&b2, &b2}, {&a1, &a1}, {&bare, nullptr}, {nullptr, nullptr},
    };
    for (const auto& [part, possession] : asked)
        EXPECT_EQ(AsPossession(part), possession);
}

TEST(ValueKey, TakesTheCodesBitsTheFanOutAndTheWidth)
{
    // The low 16 bits of the code stay in place, the fan-out moves from bits 24-29 to bits 16-21,
    // bits 30 and 31 stay, and the width goes in from bit 24. For 0x7F00ABCD with width 1, the
    // fan-out 0x3F lands in bits 16-21, and bit 30 joins the width to make 0x41, giving
    // 0x413FABCD.
    struct Case {
        std::uint32_t code;
        std::uint8_t width;
        std::uint32_t key;
    } cases[] = {
        {0x05000012, 1, 0x01050012}, {0x80000012, 2, 0x82000012}, {0x0000FFFF, 0, 0x0000FFFF},
        {0x7F00ABCD, 1, 0x413FABCD},  // step-in-method bit and a fan-out of 63
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeValueKey(c.code, c.width), c.key) << std::hex << c.code;
}

// A value holds an integer and a real side by side, and a notice changes just one of them: 4 + 3
// gives 7, then 2.0 - 0.5 gives 1.5 while the integer stays 7.
TEST(ManagedValue, NoticesSetAndAddIntegersOrReals)
{
    CCOMManagedValue value;
    value.intValue = 4;
    PossessionValueNotice add(kNoticeAddValue, 3);
    value.Notify(add, nullptr, true);
    EXPECT_EQ(value.intValue, 7);
    value.SetRealValue(2.0);
    // The constructor's amount is the integer one; setting isReal makes the value take realValue
    // instead, so the 0 passed here is not what gets added.
    PossessionValueNotice addReal(kNoticeAddValue, 0);
    addReal.isReal = 1;
    addReal.realValue = -0.5;
    value.Notify(addReal, nullptr, true);
    EXPECT_EQ(value.GetRealValue(), 1.5);
    EXPECT_EQ(value.intValue, 7);
    PossessionValueNotice set(kNoticeSetValue, -9);
    value.Notify(set, nullptr, true);
    EXPECT_EQ(value.intValue, -9);
    // A notice that is not about values must be reported as unhandled, which is why OnNotify is
    // called directly for its result.
    PossessionNotice other(kNoticeImageChanged);
    EXPECT_FALSE(value.OnNotify(other));
}

TEST_F(ValueTest, EachRegistryAnswersWithItsOwnNetworkUntilTheNetworkLeaves)
{
    // A second design open beside the first: asking one must never answer with the other's.
    ObjectRegistry other;
    auto* second = new FakeNetwork(other, library);
    other.AddOwned(second, nullptr);
    // The second round asks for the first registry straight after the other one, so an answer
    // remembered without its registry would show up.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ValueNetwork::Find(&registry), network);
        EXPECT_EQ(ValueNetwork::Find(&other), second);
    }
    // Unregistering ends the lookup but does not destroy the network, so the test deletes it
    // itself, after the lookups and while its registry still exists.
    other.Unregister(second);
    EXPECT_EQ(ValueNetwork::Find(&other), nullptr);
    EXPECT_EQ(ValueNetwork::Find(&registry), network);
    delete second;
}

// The fixture binds the value to method 1 of the object's class. The data type, law, default and
// step are then expected from that method, since the test sets none of them itself.
TEST_F(ValueTest, AContinuousValueTakesItsMethodFromTheClass)
{
    FakeObject* gain = AddObject(300, 2048);
    auto* level = MakeValue<CCOMManagedContinuous>(gain, 1);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetBound(), 1);
    EXPECT_EQ(level->GetDataType(), kWireDecibels);
    EXPECT_EQ(level->law.GetLawType(), kLawGain);
    EXPECT_EQ(level->law.GetValue(), 0.0);
    EXPECT_EQ(level->law.Shape().step, 0.1);
    EXPECT_EQ(level->GetValueWidthCode(), 1);
    // Width code 1 in the top byte and method code 1 in the low bits make 0x01000001; the fan-out
    // is zero.
    EXPECT_EQ(level->GetValueKey(), 0x01000001u);
    EXPECT_EQ(level->parameterAddress, 2048);
    EXPECT_EQ(level->GetMethodName(), "Level");
    EXPECT_EQ(level->GetPath().GetObjectName(), gain->GetPath().GetObjectName() + level->GetName());
    EXPECT_EQ(level->GetDescription(), gain->GetPath().GetText() + "/Level");
    // The description is built from the object's current name each time it is asked for, so
    // renaming the object after binding must show at once.
    gain->name = "Main";
    EXPECT_EQ(level->GetDescription(), "//Net/U1/Main/Level");
    EXPECT_EQ(level->GetOwningDevice(), device);
    EXPECT_EQ(level->GetOwningDeviceAddress(), 0x10000);
    EXPECT_EQ(level->LacksDeviceMethod(), 0);
    EXPECT_TRUE(level->IsBound());
    EXPECT_TRUE(level->BelongsToDevice(device));

    // A time is sent in 32 bits.
    auto* delay = MakeValue<CCOMManagedContinuous>(AddObject(330, 3072), 1);
    EXPECT_EQ(delay->GetValueWidthCode(), 2);
    // Shifting by 24 leaves the top byte, which is the width alone here because method code 1 sets
    // neither bit 30 nor bit 31.
    EXPECT_EQ(delay->GetValueKey() >> 24, 2u);
}

TEST_F(ValueTest, MethodsOfAnOptionThatIsNotSetAreNotFound)
{
    // With four inputs chosen, method 5 belongs to an option that is not set. The value object
    // still exists, but without a descriptor it can make neither a store nor a packet, and callers
    // must expect null.
    FakeObject* mixer = AddObject(302, 1024);  // "Inputs" starts at "4 Inputs"
    auto* fifth = MakeValue<CCOMManagedContinuous>(mixer, 5);
    EXPECT_EQ(fifth->FindMethodDescriptor(), nullptr);
    EXPECT_EQ(fifth->MakeStore(), nullptr);
    EXPECT_EQ(fifth->MakeValuePacket(), nullptr);
    auto* first = MakeValue<CCOMManagedContinuous>(mixer, 1);
    EXPECT_NE(first->FindMethodDescriptor(), nullptr);
    EXPECT_EQ(first->law.GetValue(), -10.0);
    // An unknown code has no method on the device.
    first->methodCode = 77;
    EXPECT_EQ(first->LacksDeviceMethod(), 1);
    // With the top bit set, the code is not reported as lacking a method. The low part is
    // hexadecimal, so it is 119 and not the 77 tried before.
    first->methodCode = 0x80000077;
    EXPECT_EQ(first->LacksDeviceMethod(), 0);
}

TEST_F(ValueTest, ADiscreteValueKeepsOrResetsItsStateByTheNewCount)
{
    auto* slope = MakeValue<CCOMManagedDiscrete>(AddObject(311, 1024), 2);
    EXPECT_EQ(slope->stateCount, 4);
    EXPECT_EQ(slope->intValue, 1);
    ASSERT_NE(slope->stateFlags, nullptr);
    EXPECT_TRUE(slope->IsStateOffered(3));

    DiscreteMethodDescriptorRecord four;
    four.MethodCode = 2;
    four.Count = 4;
    four.DefaultState = 2;
    // State 5 lies beyond the four states 0 to 3. Binding falls back to the descriptor's default,
    // 2, and not to the nearest state, 3.
    slope->intValue = 5;
    slope->BindToMethod(four);
    EXPECT_EQ(slope->intValue, 2);
    // This flag makes the count come from the device, so the 4 still in the record is ignored. The
    // default state is taken even though no states remain.
    four.CountFromMetric = 1;  // metric 4 of the device: no states
    slope->intValue = 5;
    slope->BindToMethod(four);
    EXPECT_EQ(slope->stateCount, 0);
    EXPECT_EQ(slope->intValue, 2);

    // An option change that leaves four states holds the state in range.
    slope->intValue = 5;
    // With a count of 6, state 5 is valid before the change. ApplyDescriptor brings back the
    // method's count of 4 and holds the state to the last one, 3, where binding would have taken
    // the default.
    slope->stateCount = 6;
    slope->ApplyDescriptor();
    EXPECT_EQ(slope->stateCount, 4);
    EXPECT_EQ(slope->intValue, 3);
}

TEST_F(ValueTest, AStoreRecalledTellsHoldersButNotTheDevice)
{
    auto* level = MakeValue<CCOMManagedContinuous>(AddObject(300, 1024), 1);
    auto* mute = MakeValue<CCOMManagedDiscrete>(AddObject(300, 2048), 2);
    // The holder records the kind of each notice it receives, and looking a value up on its behalf
    // is what subscribes it.
    RecordingHolder holder(&registry);
    registry.Lookup(*level, &holder);
    registry.Lookup(*mute, &holder);

    std::unique_ptr<CCOMStore> levelStore = level->MakeStore();
    std::unique_ptr<CCOMStore> muteStore = mute->MakeStore();
    ASSERT_NE(levelStore, nullptr);
    ASSERT_NE(muteStore, nullptr);
    EXPECT_EQ(levelStore->GetKind(), CCOMStore::kContinuous);
    // The same value again: nothing is said.
    EXPECT_EQ(level->ApplyStore(*levelStore, true), 1);
    EXPECT_TRUE(holder.kinds.empty());
    // A store of the other kind is refused.
    EXPECT_EQ(level->ApplyStore(*muteStore, true), 0);

    // Writing the store's field directly changes only the store; the value moves when the store is
    // applied. The cast relies on the kind checked above.
    static_cast<CCOMContinuousStore&>(*levelStore).real = -3.0;
    // The second argument keeps the recall from the device: with true nothing is sent, while the
    // call with false below sends the value's key. Holders get the same two notices, in the same
    // order, either way.
    EXPECT_EQ(level->ApplyStore(*levelStore, true), 1);
    EXPECT_EQ(level->law.GetValue(), -3.0);
    EXPECT_EQ(holder.kinds, (std::vector<std::int32_t>{kNoticeValueChanged, kNoticeStateFromPreset}));
    EXPECT_TRUE(network->sent.empty());

    holder.kinds.clear();
    static_cast<CCOMDiscreteStore&>(*muteStore).state = 1;
    EXPECT_EQ(mute->ApplyStore(*muteStore, false), 1);
    EXPECT_EQ(mute->intValue, 1);
    EXPECT_EQ(holder.kinds, (std::vector<std::int32_t>{kNoticeValueChanged, kNoticeStateFromPreset}));
    EXPECT_EQ(network->sent, (std::vector<std::uint32_t>{mute->GetValueKey()}));
    // The holder is a local and goes before the fixture does, so it gives up its references while
    // the values and the registry still exist.
    holder.ReleaseAll();
}

TEST_F(ValueTest, AStoredStateBeyondTheValuesStatesIsHeldToThemWhereverItIsUsed)
{
    // Read from a damaged file, 32767 of two states was recalled, saved and sent as 0x7FFF.
    auto* mute = MakeValue<CCOMManagedDiscrete>(AddObject(300, 2048), 2);
    ASSERT_EQ(mute->stateCount, 2);
    std::unique_ptr<CCOMStore> store = mute->MakeStore();
    ASSERT_NE(store, nullptr);
    auto& discrete = static_cast<CCOMDiscreteStore&>(*store);
    // Two states allow 0 and 1, and -1 is kept as well, so the held range is -1 to 1: 2 and 32767
    // become 1, and -40000 becomes -1.
    for (const auto& [stored, held] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{32767, 1}, std::pair{-1, -1},
                                       std::pair{-40000, -1}}) {
        SCOPED_TRACE(stored);
        discrete.state = stored;
        std::unique_ptr<CValuePacket> packet = discrete.MakeValuePacket();
        ASSERT_NE(packet, nullptr);
        // The packet's word is unsigned, so a held -1 is expected as 0xFFFF.
        EXPECT_EQ(static_cast<CWordValuePacket&>(*packet).Value, static_cast<std::uint16_t>(held));
        platform::MemFile file;
        {
            platform::Archive archive(file, platform::Archive::Mode::Store);
            discrete.Serialize(archive);
            archive.Close();
        }
        std::int32_t saved = 0;
        // Without at least four bytes, the subtraction below would point before the start of the
        // data.
        ASSERT_GE(file.Data().size(), sizeof saved);
        // The state is the last word of the stored form, so it can be read from the end whatever
        // the length of the identity before it.
        std::memcpy(&saved, file.Data().data() + file.Data().size() - sizeof saved, sizeof saved);
        EXPECT_EQ(saved, held);
        // Going back to 0, which is none of the expected results, makes sure that each round sees
        // what this recall set and not what the last one left.
        mute->intValue = 0;
        mute->ApplyStore(discrete, true);
        EXPECT_EQ(mute->intValue, held);
    }
}

TEST_F(ValueTest, PacketsCarryTheDeviceEncodingOfTheValueOrTheStore)
{
    auto* level = MakeValue<CCOMManagedContinuous>(AddObject(300, 1024), 1);
    level->law.SetValue(-2.5);
    std::unique_ptr<CValuePacket> packet = level->MakeValuePacket();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Group, 1024u);
    EXPECT_EQ(packet->Code, 1u);
    EXPECT_EQ(packet->ConditionValue(), -1);
    // The word counts 256 to the decibel: -2.5 becomes -640, which is 0xFD80 in 16 bits.
    EXPECT_EQ(static_cast<CWordValuePacket&>(*packet).Value, static_cast<std::uint16_t>(RealToQ8(-2.5)));

    // A store's real goes through the value's law (held to its range) without moving it.
    auto store = std::make_unique<CCOMContinuousStore>();
    // A store finds its value through this identity, so it needs a registered value with the same
    // identity before it can make a packet.
    store->ValueIdentity() = level->GetIdentity();
    store->real = 50.0;
    packet = store->MakeValuePacket();
    ASSERT_NE(packet, nullptr);
    // Making the packet also writes the held real back into the store: 50 becomes 10, the top of
    // the range, and goes out as 2560.
    EXPECT_EQ(store->real, 10.0);
    EXPECT_EQ(static_cast<CWordValuePacket&>(*packet).Value, static_cast<std::uint16_t>(RealToQ8(10.0)));
    EXPECT_EQ(level->law.GetValue(), -2.5);

    // A meter reports: it makes no packet and no store.
    auto* meter = MakeValue<CCOMManagedContinuous>(AddObject(340, 2048), 1);
    EXPECT_EQ(meter->MakeValuePacket(), nullptr);
    EXPECT_EQ(meter->MakeStore(), nullptr);

    // A store of a value that is gone makes nothing.
    auto orphan = std::make_unique<CCOMDiscreteStore>();
    orphan->ValueIdentity().SetNumber(424242, true);
    EXPECT_EQ(orphan->MakeValuePacket(), nullptr);
    EXPECT_EQ(orphan->GetParameterAddress(), -1);
    EXPECT_FALSE(orphan->BelongsToDevice(device));
}

TEST_F(ValueTest, StoresTakeFloatsTruncatedTowardZero)
{
    CCOMDiscreteStore discrete;
    discrete.SetFromFloat(-2.7f);
    EXPECT_EQ(discrete.state, -2);
    // 70000 fits in 32 bits, but its low 16 bits are 70000 - 65536 = 4464, which is the state
    // kept.
    discrete.SetFromFloat(70000.0f);  // held to 32 bits, then to 16 bits and sign-extended
    EXPECT_EQ(discrete.state, static_cast<std::int16_t>(70000));
    CCOMContinuousStore continuous;
    continuous.SetFromFloat(-2.7f);
    EXPECT_FLOAT_EQ(static_cast<float>(continuous.real), -2.7f);
    // The real keeps its fraction, while the integer copy beside it is cut to -2 and not rounded
    // to -3.
    EXPECT_EQ(continuous.intCopy, -2);
}

TEST_F(ValueTest, PanelReferencesFollowTheLaw)
{
    auto* level = MakeValue<CCOMManagedContinuous>(AddObject(300, 1024), 1);  // gain law -10..10
    CDEVParameterRef ref;
    level->FillParameterRef(ref);
    EXPECT_EQ(ref.words[0], 0x10000);
    EXPECT_EQ(ref.words[1], 1024);
    EXPECT_EQ(ref.words[2], 1);
    EXPECT_EQ(ref.words[3], 0);
    // The low end is the lowest 16-bit word and not -10 times 256, which would be -2560; the high
    // end is 10 times 256. The step of 128 is half a decibel on that scale, not the law's own step
    // of 0.1.
    EXPECT_EQ(ref.words[4], -32768);
    EXPECT_EQ(ref.words[5], 2560);
    EXPECT_EQ(ref.words[6], 128);
    EXPECT_EQ(ref.words[7], 1);

    auto* mode = MakeValue<CCOMManagedDiscrete>(AddObject(370, 2048), 3);
    CDEVParameterRef states;
    mode->FillParameterRef(states);
    EXPECT_EQ(states.words[3], 0);
    // For three states the high word is the last state, 2, not the count, and the step is one
    // state.
    EXPECT_EQ(states.words[5], 2);
    EXPECT_EQ(states.words[6], 1);
    EXPECT_EQ(states.words[7], 17);

    // A falling range negates the step.
    level->law.SetLawType(kLawLinear);
    level->law.SetValueRange(10.0, -10.0);
    CDEVParameterRef falling;
    level->FillParameterRef(falling);
    EXPECT_EQ(falling.words[6], -128);
}

TEST_F(ValueTest, AnIntegerReferenceOfALawThatIsNoNumberIsHeldToItsWords)
{
    // The law's range and value come from the design file as they stand.
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Not-a-number becomes 0, and infinities and numbers too large for 32 bits go to the nearest
    // limit. Others lose their fraction toward zero, so -3.7 gives -3 and 9.9 gives 9.
    const struct {
        double low, high, value;
        std::int32_t words[3];  // value, low, high
    } cases[] = {
        {kNan, kNan, 0, {0, 0, 0}},
        {0, 10, kNan, {0, 0, 10}},
        {-kInf, kInf, 0, {0, kMin, kMax}},
        {-kInf, kInf, kInf, {kMax, kMin, kMax}},
        {-1e12, 1e12, -1e12, {kMin, kMin, kMax}},
        {-3.7, 9.9, 2.5, {2, -3, 9}},
    };
    auto* count = MakeValue<CCOMManagedContinuous>(AddObject(300, 1024), 1);
    // The integer type makes the words plain numbers, without the factor of 256 that decibels
    // have.
    count->SetDataType(kWireInteger);
    count->law.SetLawType(kLawLinear);
    for (const auto& c : cases) {
        // The range goes in before the value, because a law can hold a value to its range and the
        // previous row's limits must not affect this one.
        count->law.SetValueRange(c.low, c.high);
        count->law.SetValue(c.value);
        CDEVParameterRef ref;
        count->FillParameterRef(ref);
        EXPECT_EQ(ref.words[3], c.words[0]) << c.low;
        EXPECT_EQ(ref.words[4], c.words[1]) << c.low;
        EXPECT_EQ(ref.words[5], c.words[2]) << c.low;
    }
}

TEST_F(ValueTest, ComboPortsNeedOneRunOfOfferedStates)
{
    auto* mode = MakeValue<CCOMManagedDiscrete>(AddObject(370, 1024), 3);
    ControlPortRange range;
    mode->WritableStateFlags()[0] = 0;
    // States 1 and 2 form one run, which becomes the low and high of the port. Passing -1 leaves
    // the offset to the value, whereas the 9 passed further down comes back unchanged.
    EXPECT_EQ(mode->GetControlPortRange(8, -1, range), 1);
    EXPECT_EQ(range.code, 7);
    EXPECT_EQ(range.low, 1);
    EXPECT_EQ(range.high, 2);
    EXPECT_EQ(range.offset, 2);
    EXPECT_TRUE(ui.Boxes().empty());
    mode->WritableStateFlags()[0] = 1;
    // Offering states 0 and 2 without 1 leaves a gap that a low and a high cannot express, so the
    // call returns 0 and tells the user.
    mode->WritableStateFlags()[1] = 0;
    EXPECT_EQ(mode->GetControlPortRange(8, -1, range), 0);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes().front().text,
              "A control port is bound to a combo box with incontiguous active states\nthis is not currently supported");
    // The same gap does not matter for this kind of control, which succeeds without a contiguous
    // run.
    EXPECT_EQ(mode->GetControlPortRange(6, 9, range), 1);
    EXPECT_EQ(range.code, 2);
    EXPECT_EQ(range.offset, 9);

    auto* level = MakeValue<CCOMManagedContinuous>(AddObject(300, 2048), 1);
    EXPECT_EQ(level->GetControlPortRange(2, 0, range), 1);
    EXPECT_EQ(range.code, 11);
    EXPECT_EQ(range.low, 1);
    EXPECT_EQ(range.high, 255);
    EXPECT_EQ(level->GetControlPortRange(3, 0, range), 1);
    EXPECT_EQ(range.code, 22);
    // The real low end is -100, well below the law's own -10.
    EXPECT_EQ(range.realLow, -100.0f);
    auto* count = MakeValue<CCOMManagedContinuous>(AddObject(380, 3072), 1);
    EXPECT_EQ(count->GetControlPortRange(2, 0, range), 0);  // integers are not driven by ports
}

TEST_F(ValueTest, MethodScriptsDeclareTheMethod)
{
    auto* level = MakeValue<CCOMManagedContinuous>(AddObject(300, 1024), 1);
    std::ostringstream out;
    level->WriteMethodScript(out);
    // With no script name or label set, the words "method" and "text" stand in for them.
    EXPECT_EQ(out.str(),
              "\tMETHOD(text,method,INPUT)\n\t{\n\t\tCONTINUOUS(aes24typeDecibels,-10.00,10.00,0.00,LAW_GAIN)\n\t}\n");
    auto* mode = MakeValue<CCOMManagedDiscrete>(AddObject(370, 2048), 3);
    // The label comes first in the METHOD line and the name second, the reverse of the order in
    // which they are set here.
    mode->SetScriptName("Wave");
    mode->SetScriptLabel("Shape");
    std::ostringstream discrete;
    mode->WriteMethodScript(discrete);
    EXPECT_EQ(discrete.str(), "\tMETHOD(Shape,Wave,INPUT)\n\t{\n\t\tDISCRETE(3,0)\n\t}\n");
    // No method has this code, so nothing at all is written, not even an opening line, and a
    // message box reports the value instead.
    mode->methodCode = 99;
    std::ostringstream none;
    mode->WriteMethodScript(none);
    EXPECT_TRUE(none.str().empty());
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes().front().text, "Unbound control");
}

TEST_F(ValueTest, MinusOneHundredTwentyEightDecibelsNeverTurnsIntoOffOnItsWayBack)
{
    auto* level = MakeValue<CCOMManagedContinuous>(AddObject(301, 1024), 1);  // -60..10 dB, gain-linear
    level->law.SetLawType(kLawLinear);
    level->law.SetValueRange(-128.0, 10.0);
    level->law.SetValue(-128.0);
    // What the device is sent for the value (and understands).
    const std::uint32_t code = EncodeWireValue(level->GetDataType(), level->law.GetValue());
    // -128 times 256 is -32768, whose low 16 bits are 0x8000. Only those bits are compared, so the
    // upper half of the code is left open.
    EXPECT_EQ(code & 0xFFFF, 0x8000u);
    EXPECT_EQ(level->DecodeFromDevice(code), -128.0);

    // A gain law's own off detent still reads back as off.
    auto* gain = MakeValue<CCOMManagedContinuous>(AddObject(300, 2048), 1);
    gain->law.SetValue(detent::kGainOff);
    EXPECT_EQ(gain->DecodeFromDevice(EncodeWireValue(gain->GetDataType(), gain->law.GetValue())), detent::kGainOff);
}

TEST_F(ValueTest, RebindFindsTheOwnerOrDropsAMissingOne)
{
    FakeObject* gain = AddObject(300, 1024);
    auto* level = MakeValue<CCOMManagedContinuous>(gain, 1);
    // This puts the value in the state it has after loading: the owner is known by identity only,
    // and the name has to be found again. Rebinding must restore both and then forget the pending
    // identity.
    level->SetPendingObject(gain->GetIdentity());
    level->SetProcessingObject(nullptr);
    level->methodNameId = 0;
    PossessionNotice rebind(kNoticeRebindValue);
    level->Notify(rebind, nullptr, true);
    EXPECT_EQ(level->GetProcessingObject(), gain);
    EXPECT_EQ(level->GetPendingObject(), nullptr);
    EXPECT_EQ(level->GetMethodName(), "Level");

    Identity gone;
    gone.SetNumber(999999, true);
    gone.SetKind(12);
    level->SetPendingObject(gone);
    // This identity does lead to a registered object, but one of the wrong sort, so the rebind
    // must drop it just like the owner that cannot be found. The value then ends up unbound.
    level->SetPendingDevice(gain->GetIdentity());  // not a device
    level->SetProcessingObject(nullptr);
    level->Rebind();
    EXPECT_EQ(level->GetProcessingObject(), nullptr);
    EXPECT_EQ(level->GetDevice(), nullptr);
    EXPECT_FALSE(level->IsBound());

    // Notices 769 and 768 switch sending off and on.
    PossessionNotice off(kNoticeValueNotInUse);
    level->Notify(off, nullptr, true);
    EXPECT_EQ(level->sendEnabled, 0);
    PossessionNotice on(kNoticeValueInUse);
    level->Notify(on, nullptr, true);
    EXPECT_EQ(level->sendEnabled, 1);
}

}  // namespace
}  // namespace korvalin::test
