// The design-file forms of values, stores, switchable values and links, at the versions
// that change them, with golden bytes for the current version.
#include "ValueFixture.h"

#include "model/CurrentDocument.h"
#include "model/IdentityList.h"
#include "model/WireEncoding.h"
#include "platform/File.h"

#include <bit>

namespace korvalin::test {
namespace {

class StoredFormTest : public ValueTest {
protected:
    std::vector<std::uint8_t> Store(platform::Object& object, int version = kCurrentDesignFileVersion)
    {
        DesignVersion document(version);
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::Mode::Store, 4096, &document);
        object.Serialize(archive);
        archive.Close();
        return file.Data();
    }
    void Load(platform::Object& object, std::vector<std::uint8_t> bytes, int version = kCurrentDesignFileVersion)
    {
        DesignVersion document(version);
        platform::MemFile file(std::move(bytes));
        platform::Archive archive(file, platform::Archive::Mode::Load, 4096, &document);
        object.Serialize(archive);
        EXPECT_EQ(archive.BytesRemaining(), 0u);
    }
    static void Append(std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> more)
    {
        bytes.insert(bytes.end(), more);
    }
    static void AppendInt(std::vector<std::uint8_t>& bytes, std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    /// The bytes of a numbered two-state value with every word as the program writes it.
    std::vector<std::uint8_t> StorePlainTwoStateValue()
    {
        CCOMManagedDiscrete value;
        value.SetNumber(9, true);
        value.stateCount = 2;
        value.AllocateData();
        return Store(value);
    }
};

TEST_F(StoredFormTest, AManagedValueKeepsItsReservedFieldsAndBothValues)
{
    CCOMManagedValue value;
    value.SetNameAndNumber(7, "7");
    value.intValue = -3;
    value.SetRealValue(0.5);
    const std::vector<std::uint8_t> bytes = Store(value);
    const std::vector<std::uint8_t> golden = {
        2,   0,    0,    0,    '7', 0,                    // counted name "7"
        3,   0,    0,    0,    0,   0, 0, 0, 7, 0, 0, 0,  // flags, kind, number
        100, 0,    0,    0,    0,   0, 0, 0,              // reserved1, reserved2
        0xFD, 0xFF, 0xFF, 0xFF,                           // -3
        0,   0,    0,    0,    0,   0, 0xE0, 0x3F};       // 0.5
    EXPECT_EQ(bytes, golden);
    CCOMManagedValue read;
    Load(read, bytes);
    EXPECT_EQ(read.GetReserved1(), 100);
    EXPECT_EQ(read.GetReserved2(), 0);
    EXPECT_EQ(read.intValue, -3);
    EXPECT_EQ(read.GetRealValue(), 0.5);
}

TEST_F(StoredFormTest, ADiscreteValueHasItsGoldenForm)
{
    CCOMManagedDiscrete value;
    value.SetNumber(0x01020304, true);
    value.intValue = 2;
    value.methodNameId = 0x0506;
    value.methodCode = 0x80000007;
    value.SetBound(1);
    value.parameterAddress = 0x400;
    value.SetPath(CAES24Path("", "U1", ""));
    value.stateCount = 3;
    value.AllocateData();
    value.WritableStateFlags()[0] = 0;
    const std::vector<std::uint8_t> golden = {
        0, 0, 0, 0,                                 // no name
        1, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1,         // number only, kind 0, the number
        100, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,       // reserved1, reserved2, the state
        0, 0, 0, 0, 0, 0, 0, 0,                     // the real
        6, 5, 7, 0, 0, 0x80,                        // method name, method code
        0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0,         // network value, bound, parameter address
        0, 0, 0, 0, 3, 0, 0, 0, 'U', '1', 0, 0, 0, 0, 0,  // path: network, device, object
        0, 0,                                       // no object, no device
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,         // reserved word, empty list
        0, 0, 0, 0, 0, 0, 0, 0,                     // script name and label
        3, 0, 1, 0, 1, 1};                          // three states, own flags
    EXPECT_EQ(Store(value), golden);
    CCOMManagedDiscrete read;
    Load(read, golden);
    EXPECT_EQ(read.methodCode, 0x80000007u);
    EXPECT_EQ(read.GetPath().GetText(), "U1");
    EXPECT_EQ(read.intValue, 2);
}

// Older designs may hold a network word, which the program never sets: the value keeps it aside,
// counts as bound and writes it back; reading the value again from a file without one drops it.
TEST_F(StoredFormTest, ANetworkWordReadFromAFileIsKeptAndWrittenBack)
{
    const std::vector<std::uint8_t> plain = StorePlainTwoStateValue();
    // After the name, the identity's words, reserved1, reserved2, the state, the real, the
    // method name and the method code.
    constexpr std::size_t kNetworkWord = 4 + 12 + 12 + 8 + 2 + 4;
    ASSERT_EQ(plain[kNetworkWord], 0);
    std::vector<std::uint8_t> bytes = plain;
    bytes[kNetworkWord] = 5;
    CCOMManagedDiscrete read;
    Load(read, bytes);
    EXPECT_EQ(read.GetNetworkValue(), 5);
    EXPECT_TRUE(read.IsBound());
    EXPECT_EQ(Store(read), bytes);
    Load(read, plain);
    EXPECT_EQ(read.GetNetworkValue(), 0);
    EXPECT_FALSE(read.IsBound());
    EXPECT_EQ(Store(read), plain);
}

// The reserved words and the bound word are kept aside from the value unless they hold what
// the program writes (100, 0, and 0 or 1): whatever a file held is read back and written again.
TEST_F(StoredFormTest, WordsTheProgramNeverChangesAreKeptAsReadAndWrittenBack)
{
    const std::vector<std::uint8_t> plain = StorePlainTwoStateValue();
    // After the name and the identity's words come reserved1 and reserved2; the bound word
    // follows the state, the real, the method name, the method code and the network word.
    constexpr std::size_t kReserved1 = 4 + 12;
    constexpr std::size_t kReserved2 = kReserved1 + 4;
    constexpr std::size_t kRealHigh = kReserved2 + 4 + 4 + 4;
    constexpr std::size_t kBound = kReserved2 + 4 + 4 + 8 + 2 + 4 + 4;
    ASSERT_EQ(plain[kReserved1], 100);
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t word;
        std::int32_t reserved1, reserved2, bound;
        double real;
    };
    const Case cases[] = {
        {"reserved1", kReserved1, 7, 7, 0, 0, 0.0},
        {"reserved2", kReserved2, -2, 100, -2, 0, 0.0},
        {"bound as the program sets it", kBound, 1, 100, 0, 1, 0.0},
        {"bound odd", kBound, 5, 100, 0, 5, 0.0},
        {"bound negative", kBound, -1, 100, 0, -1, 0.0},
        {"real", kRealHigh, 0x3FE00000, 100, 0, 0, 0.5},
        {"real minus zero, stored apart from zero", kRealHigh, std::int32_t(0x80000000u), 100, 0, 0, -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = plain;
        for (int i = 0; i < 4; ++i)
            bytes[c.at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.word) >> (8 * i));
        CCOMManagedDiscrete read;
        Load(read, bytes);
        EXPECT_EQ(read.GetReserved1(), c.reserved1);
        EXPECT_EQ(read.GetReserved2(), c.reserved2);
        EXPECT_EQ(read.GetBound(), c.bound);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.GetRealValue()), std::bit_cast<std::uint64_t>(c.real));
        EXPECT_EQ(Store(read), bytes);
        // Read again from the program's own form, the value holds the defaults once more.
        Load(read, plain);
        EXPECT_EQ(read.GetReserved1(), 100);
        EXPECT_EQ(read.GetReserved2(), 0);
        EXPECT_EQ(read.GetBound(), 0);
        EXPECT_EQ(read.GetRealValue(), 0.0);
        EXPECT_EQ(Store(read), plain);
        // Bound by the program, an odd word read before gives way to 1.
        Load(read, bytes);
        read.SetBound(1);
        EXPECT_EQ(read.GetBound(), 1);
        EXPECT_EQ(read.GetReserved1(), c.reserved1);
    }
}

TEST_F(StoredFormTest, AContinuousValueRoundTripsAtEveryVersionGate)
{
    FakeObject* gain = AddObject(300, 1024);
    auto* level = MakeValue<CCOMManagedContinuous>(gain, 1);
    level->law.SetValue(-4.0);
    level->SetReservedWord(42);
    level->SetReservedList({1, 2});
    level->SetScriptName("Vol");
    level->SetScriptLabel("Main");
    level->panelFormat = 3;
    level->panelVariant = 8;

    for (int version : {30, kCurrentDesignFileVersion}) {
        SCOPED_TRACE(version);
        std::vector<std::uint8_t> bytes = Store(*level);
        if (version <= 30)
            bytes.pop_back();  // no panel variant before version 31
        CCOMManagedContinuous read;
        Load(read, bytes, version);
        EXPECT_EQ(read.law.GetValue(), -4.0);
        EXPECT_EQ(read.GetDataType(), kWireDecibels);
        EXPECT_EQ(read.panelFormat, 3);
        EXPECT_EQ(read.panelVariant, version <= 30 ? 6 : 8);
        EXPECT_EQ(read.GetReservedWord(), 42);
        EXPECT_EQ(read.GetReservedList(), (std::vector<std::int32_t>{1, 2}));
        EXPECT_EQ(read.GetScriptName(), "Vol");
        EXPECT_EQ(read.GetScriptLabel(), "Main");
        EXPECT_EQ(read.methodCode, 1u);
        EXPECT_EQ(read.parameterAddress, 1024);
        EXPECT_EQ(read.GetBound(), 1);
        ASSERT_NE(read.GetPendingObject(), nullptr);
        EXPECT_TRUE(read.GetPendingObject()->IsEqual(*gain));
        EXPECT_EQ(read.GetPendingDevice(), nullptr);
        // Until Rebind the owner is only an identity, which a save keeps.
        EXPECT_EQ(read.GetProcessingObject(), nullptr);
        if (version == kCurrentDesignFileVersion) {
            EXPECT_EQ(Store(read), Store(*level));
        }
        read.Rebind();
        EXPECT_EQ(read.GetProcessingObject(), gain);
    }
}

TEST_F(StoredFormTest, AnyDataTypeWordIsKeptAndWrittenBack)
{
    // The value keeps a data type in 16 bits and any other word with its rare fields.
    FakeObject* gain = AddObject(300, 1024);
    auto* level = MakeValue<CCOMManagedContinuous>(gain, 1);
    const std::int32_t own = level->GetDataType();
    const std::vector<std::uint8_t> plain = Store(*level);
    for (const std::int32_t type : {std::int32_t{kWireHertz}, -1, INT16_MIN, INT16_MAX, 70000, INT32_MIN}) {
        SCOPED_TRACE(type);
        level->SetDataType(type);
        const std::vector<std::uint8_t> bytes = Store(*level);
        CCOMManagedContinuous read;
        Load(read, bytes);
        EXPECT_EQ(read.GetDataType(), type);
        EXPECT_EQ(Store(read), bytes);
        read.SetDataType(kWireDecibels);
        EXPECT_EQ(read.GetDataType(), kWireDecibels);
    }
    // The method's type again: the value's own form once more.
    level->SetDataType(own);
    EXPECT_EQ(Store(*level), plain);
}

TEST_F(StoredFormTest, AValueNamingBothOwnersKeepsBothAndWritesBothBack)
{
    // A value keeps one owner in its own word; a file may name both, and setting or clearing
    // one owner leaves the other.
    FakeObject* gain = AddObject(300, 1024);
    auto* level = MakeValue<CCOMManagedContinuous>(gain, 1);
    const std::vector<std::uint8_t> own = Store(*level);
    level->SetDevice(device);
    EXPECT_EQ(level->GetProcessingObject(), gain);
    EXPECT_EQ(level->GetDevice(), device);
    const std::vector<std::uint8_t> both = Store(*level);
    EXPECT_NE(both, own);

    CCOMManagedContinuous read;
    Load(read, both);
    read.Rebind();
    EXPECT_EQ(read.GetProcessingObject(), gain);
    EXPECT_EQ(read.GetDevice(), device);
    EXPECT_EQ(Store(read), both);

    level->SetProcessingObject(nullptr);
    EXPECT_EQ(level->GetProcessingObject(), nullptr);
    EXPECT_EQ(level->GetDevice(), device);
    level->SetProcessingObject(gain);
    EXPECT_EQ(level->GetDevice(), device);
    level->SetDevice(nullptr);
    EXPECT_EQ(level->GetProcessingObject(), gain);
    EXPECT_EQ(level->GetDevice(), nullptr);
    EXPECT_EQ(Store(*level), own);
}

TEST_F(StoredFormTest, AStoreWhereAnIdentityBelongsIsACorruptFile)
{
    // A store is its value's identity in the program, not in a file: a list of identities
    // holding one is refused as it always was.
    CCOMContinuousStore store;
    store.SetNameAndNumber(7, "7");
    DesignVersion document(kCurrentDesignFileVersion);
    platform::MemFile written;
    {
        platform::Archive archive(written, platform::Archive::Mode::Store, 4096, &document);
        archive << std::uint32_t{1};
        archive.WriteObject(&store);
        archive.Close();
    }
    platform::MemFile file(written.Data());
    platform::Archive archive(file, platform::Archive::Mode::Load, 4096, &document);
    IdentityList list;
    EXPECT_THROW(list.Serialize(archive), platform::ArchiveException);
}

TEST_F(StoredFormTest, ValuesReadWithTheSameOwnerKeepTheirOwnPendingOwners)
{
    // Values read one after another with the same owners share what they were read with;
    // what one of them then resolves or drops must not reach the others.
    FakeObject* gain = AddObject(300, 1024);
    auto* level = MakeValue<CCOMManagedContinuous>(gain, 1);
    level->SetPendingDevice(gain->GetIdentity());
    level->SetProcessingObject(gain);
    const std::vector<std::uint8_t> bytes = Store(*level);
    CCOMManagedContinuous first, second, third;
    Load(first, bytes);
    Load(second, bytes);
    Load(third, bytes);
    first.SetPendingObject(std::nullopt);
    EXPECT_EQ(first.GetPendingObject(), nullptr);
    EXPECT_NE(first.GetPendingDevice(), nullptr);
    second.Rebind();
    EXPECT_EQ(second.GetPendingDevice(), nullptr);
    EXPECT_EQ(second.GetProcessingObject(), gain);
    ASSERT_NE(third.GetPendingObject(), nullptr);
    ASSERT_NE(third.GetPendingDevice(), nullptr);
    EXPECT_TRUE(third.GetPendingObject()->IsEqual(*gain));
    EXPECT_EQ(Store(third), bytes);
}

TEST_F(StoredFormTest, OldDesignsLackTheReservedFieldsAndTheScriptTexts)
{
    // A version-8 value: identity, value part, link part up to the owner flags, then the law.
    CCOMManagedContinuous source;
    source.SetNumber(55, true);
    source.methodCode = 1;
    source.parameterAddress = 9;
    std::vector<std::uint8_t> current = Store(source);
    // Cut the current form apart: everything before the reserved word stays, the reserved
    // word, list (empty) and texts (empty) go.
    CCOMManagedAES24Link linkPart;
    linkPart.SetNumber(55, true);
    linkPart.methodCode = 1;
    linkPart.parameterAddress = 9;
    const std::size_t linkSize = Store(linkPart).size();
    const std::size_t headSize = linkSize - 16;
    std::vector<std::uint8_t> v8(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(headSize));
    v8.insert(v8.end(), current.begin() + static_cast<std::ptrdiff_t>(linkSize), current.end() - 1);
    CCOMManagedContinuous read;
    read.SetReservedList({5});
    Load(read, v8, 8);
    EXPECT_EQ(read.GetReservedWord(), -1);
    EXPECT_EQ(read.GetReservedList(), std::vector<std::int32_t>{5});
    EXPECT_TRUE(read.GetScriptName().empty());
    EXPECT_EQ(read.parameterAddress, 9);
    EXPECT_EQ(read.panelVariant, 6);

    // Version 12: the reserved fields but no texts.
    std::vector<std::uint8_t> v12(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(linkSize - 8));
    v12.insert(v12.end(), current.begin() + static_cast<std::ptrdiff_t>(linkSize), current.end() - 1);
    CCOMManagedContinuous read12;
    Load(read12, v12, 12);
    EXPECT_TRUE(read12.GetReservedList().empty());
    EXPECT_EQ(read12.GetReservedWord(), -1);
}

TEST_F(StoredFormTest, ACountLargerThanTheFileAllocatesNothing)
{
    CCOMManagedAES24Link value;
    std::vector<std::uint8_t> bytes = Store(value);
    // The reserved list's count sits 12 bytes before the end (count, two empty texts).
    const std::size_t at = bytes.size() - 12;
    bytes[at] = 0xFF, bytes[at + 1] = 0xFF, bytes[at + 2] = 0xFF, bytes[at + 3] = 0x7F;
    CCOMManagedAES24Link read;
    EXPECT_THROW(Load(read, bytes), platform::ArchiveException);

    CCOMManagedDiscrete discrete;
    discrete.stateCount = 3;
    discrete.AllocateData();
    std::vector<std::uint8_t> flags = Store(discrete);
    flags.resize(flags.size() - 3);  // the flag bytes are missing
    CCOMManagedDiscrete short_;
    EXPECT_THROW(Load(short_, flags), platform::ArchiveException);
}

TEST_F(StoredFormTest, DiscreteValuesStoreTheirOwnFlagsOnly)
{
    auto* mode = MakeValue<CCOMManagedDiscrete>(AddObject(370, 1024), 3);
    mode->WritableStateFlags()[1] = 0;
    std::vector<std::uint8_t> bytes = Store(*mode);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 6, bytes.end()), (std::vector<std::uint8_t>{3, 0, 1, 1, 0, 1}));
    CCOMManagedDiscrete read;
    Load(read, bytes);
    EXPECT_EQ(read.stateCount, 3);
    EXPECT_TRUE(read.ownsStateFlags);
    EXPECT_FALSE(read.IsStateOffered(1));
    EXPECT_TRUE(read.IsStateOffered(2));
}

TEST_F(StoredFormTest, StoresOfOldDesignsInvertTheStatesOfSomeClasses)
{
    // Class 304 to 309 states were stored inverted up to version 14.
    FakeObject* old = AddObject(300, 1024);
    auto* mute = MakeValue<CCOMManagedDiscrete>(old, 2);
    CCOMDiscreteStore store;
    store.ValueIdentity() = mute->GetIdentity();
    store.state = 1;
    const std::vector<std::uint8_t> bytes = Store(store);
    for (int version : {14, 15}) {
        CCOMDiscreteStore read;
        Load(read, bytes, version);
        EXPECT_EQ(read.state, 1) << "class 300 is never inverted, version " << version;
    }

    auto* inverted = new FakeObject(library, 305, 2048, 6000);
    registry.AddOwned(inverted, nullptr);
    auto* value = new CCOMManagedDiscrete(Identity(std::string("inv")));
    value->SetProcessingObject(inverted);
    registry.AddOwned(value, &network->owner);
    store.ValueIdentity() = value->GetIdentity();
    const std::vector<std::uint8_t> old305 = Store(store);
    CCOMDiscreteStore v14, v15;
    Load(v14, old305, 14);
    Load(v15, old305, 15);
    EXPECT_EQ(v14.state, 0);
    EXPECT_EQ(v15.state, 1);

    CCOMContinuousStore continuous;
    continuous.ValueIdentity() = mute->GetIdentity();
    continuous.real = -1.25;
    continuous.intCopy = 9;
    CCOMContinuousStore readBack;
    Load(readBack, Store(continuous));
    EXPECT_EQ(readBack.real, -1.25);
    EXPECT_EQ(readBack.intCopy, 0);  // not stored
}

TEST_F(StoredFormTest, ASwitchableValueSelectsItsLastTargetAgainAfterLoading)
{
    FakeObject* eq = AddObject(310, 1024);
    auto* a = MakeValue<CCOMManagedContinuous>(eq, 2);
    auto* b = MakeValue<CCOMManagedContinuous>(eq, 6);
    b->law.SetValue(3.0);
    CCOMSwitchableContinuous fader;
    fader.SetNumber(8000, true);
    fader.AddTarget(*a);
    fader.AddTarget(*b);
    std::vector<std::uint8_t> bytes;
    {
        DesignVersion document(kCurrentDesignFileVersion);
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::Mode::Store, 4096, &document);
        archive.WriteObject(&fader);
        archive.Close();
        bytes = file.Data();
    }
    fader.holder.ReleaseAll();
    DesignVersion document(kCurrentDesignFileVersion);
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::Mode::Load, 4096, &document);
    std::unique_ptr<platform::Object> object(archive.ReadObject(&CCOMSwitchableContinuous::Class()));
    auto* read = dynamic_cast<CCOMSwitchableContinuous*>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->holder.targets.size(), 2u);
    read->Rebind();
    EXPECT_EQ(read->holder.target, b);
    EXPECT_EQ(read->law.GetValue(), 3.0);
    read->holder.ReleaseAll();
}

TEST_F(StoredFormTest, LinksKeepTheirMembersEnabledStateAndNumber)
{
    LawTable laws;
    laws.BuildLawTable();
    std::vector<CCOMManagedAES24Link*> members;
    for (int i = 0; i < 3; ++i)
        members.push_back(MakeValue(AddObject(300, 1024 * (i + 1)), 2));
    Identity name;
    CLNKAssociation* link = laws.Laws()[2]->CreateLinkFromLaw(name, members, true, &registry);  // matched group
    link->associationNumber = 5;
    const std::vector<std::uint8_t> bytes = Store(*link);
    // The stored form ends with the enabled word and the association number.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 8, bytes.end()), (std::vector<std::uint8_t>{1, 0, 0, 0, 5, 0, 0, 0}));

    // Read into a design where the link is gone but its members are not.
    registry.RemoveOwned(link, link->GetOwner());
    for (auto* member : members)
        EXPECT_EQ(member->GetLinkGroup(), nullptr);
    auto* read = new CLNKMatchedGroup();
    Load(*read, bytes);
    EXPECT_EQ(read->complete, 1);
    EXPECT_FALSE(read->IsUnregistered());
    EXPECT_TRUE(read->IsEnabled());
    EXPECT_EQ(read->associationNumber, 5);
    EXPECT_EQ(members[1]->GetLinkGroup(), read);

    // A version-4 file has no association number; a member that is gone leaves the link
    // incomplete, unregistered and disabled.
    registry.RemoveOwned(read, read->GetOwner());
    registry.RemoveOwned(members[2], &network->owner);
    std::erase(network->values, members[2]);
    std::vector<std::uint8_t> v4(bytes.begin(), bytes.end() - 4);
    auto* incomplete = new CLNKMatchedGroup();
    Load(*incomplete, v4, 4);
    EXPECT_EQ(incomplete->associationNumber, 0);
    EXPECT_EQ(incomplete->complete, 0);
    EXPECT_TRUE(incomplete->IsUnregistered());
    EXPECT_FALSE(incomplete->IsEnabled());
    EXPECT_EQ(incomplete->EnableLink(), 0);
    EXPECT_EQ(incomplete->GetMemberCount(), 2);
    // Its last member leaving ends it without leaving it in the design's list.
    network->links.push_back(incomplete);
    incomplete->Remove(members[0]);
    incomplete->Remove(members[1]);
    EXPECT_TRUE(std::find(network->links.begin(), network->links.end(), incomplete) == network->links.end());
}

}  // namespace
}  // namespace korvalin::test
