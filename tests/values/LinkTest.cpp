// Links built from the law table move their members as their rules say, end cleanly, and are
// rebuilt from the link records of the shipped library's classes.
#include "ValueFixture.h"

#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/CPRSException.h"
#include "platform/File.h"

namespace korvalin::test {
namespace {

// Tests fetch a law by name from those offered for their members, create the link through it, then
// change one member and tell it so. What the other members hold afterwards shows the rule of the
// link.
class LinkTest : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        laws.BuildLawTable();
    }

    // The panel format decides which laws are offered: with format 3, two faders get both Soft
    // Link and Exact Copy. The objects sit at 1024, 2048 and so on.
    std::vector<CCOMManagedAES24Link*> Faders(int n, std::int32_t panelFormat)
    {
        std::vector<CCOMManagedAES24Link*> values;
        for (int i = 0; i < n; ++i) {
            // The balance of a stereo gain: a linear law over -1..1.
            auto* level = MakeValue<CCOMManagedContinuous>(AddObject(301, 1024 * (i + 1)), 2);
            level->panelFormat = panelFormat;
            values.push_back(level);
        }
        return values;
    }
    // The code picks which value of the object is made. Several tests pass code 3 for a second
    // group so that it does not share the value code of the first.
    std::vector<CCOMManagedAES24Link*> Switches(int n, std::uint32_t classId = 300, std::int32_t code = 2)
    {
        std::vector<CCOMManagedAES24Link*> values;
        for (int i = 0; i < n; ++i)
            values.push_back(MakeValue(AddObject(classId, 1024 * (i + 1)), code));
        return values;
    }
    // Searches the laws offered for these values, not the whole table, so a law that exists but
    // does not suit them gives null. That also settles which of the many laws named "Exact Copy"
    // is meant.
    LawDefinition* Law(const std::string& name, const std::vector<CCOMManagedAES24Link*>& values)
    {
        for (LawDefinition* law : laws.FindApplicable(values, false))
            if (law->name == name)
                return law;
        return nullptr;
    }
    CLNKAssociation* Link(const std::string& name, const std::vector<CCOMManagedAES24Link*>& values)
    {
        LawDefinition* law = Law(name, values);
        // A missing law is reported here without ending the test, and null is returned, so callers
        // that go on to use the link assert on it first.
        EXPECT_NE(law, nullptr) << name;
        Identity linkName;
        return law ? law->CreateLinkFromLaw(linkName, values, true, &registry) : nullptr;
    }
    // The notice carries 0 whatever the member now holds. The members still end up with the new
    // value, so these links take it from the member and not from the notice.
    static void Change(CCOMManagedAES24Link* value)
    {
        PossessionValueNotice changed(kNoticeValueChanged, 0);
        value->Notify(changed, nullptr, true);
    }
    static void Press(CCOMManagedAES24Link* value, std::int32_t state)
    {
        // The state must be written before the notice goes out, because the notice does not carry
        // it.
        value->intValue = state;
        Change(value);
    }
    // The cast is unchecked, so this may be used on faders but not on switches.
    static double Position(CCOMManagedAES24Link* value) { return static_cast<CCOMManagedContinuous*>(value)->law.GetPosition(); }

    LawTable laws;
};

TEST_F(LinkTest, TheBuiltInTableHasItsFiftyEightLaws)
{
    // Asserted rather than expected, because front() and back() on an empty table would be
    // undefined.
    ASSERT_EQ(laws.Laws().size(), LawTable::kBuiltInLawCount);
    EXPECT_EQ(laws.Laws().front()->name, "Soft Link");
    EXPECT_EQ(laws.Laws().back()->name, "Radio group (all off allowed)");
    int discreteCopies = 0;
    for (const auto& law : laws.Laws()) {
        EXPECT_EQ(law->autoRoles, 1);
        ASSERT_EQ(law->roles.size(), 1u);
        EXPECT_EQ(law->roles[0].name, "Role 1");
        EXPECT_EQ(law->roles[0].minCount, 2);
        EXPECT_EQ(law->roles[0].maxCount, 512);
        // Many laws share this name and differ in their state count, so the name alone does not
        // identify a law.
        if (law->name == "Exact Copy" && law->roles[0].roleKind == LawRole::kDiscrete) {
            ++discreteCopies;
            // No discrete copy is made for 36 states, which is why members with that count are
            // offered nothing in the next test.
            EXPECT_NE(law->roles[0].stateCount, 36);
        }
    }
    EXPECT_EQ(discreteCopies, 46);
    laws.BuildLawTable();  // a reload never doubles the table
    EXPECT_EQ(laws.Laws().size(), LawTable::kBuiltInLawCount);
}

TEST_F(LinkTest, LawsAreOfferedByKindFormatCountAndDevice)
{
    // Keeps the order in which the laws are found, so the comparisons below check the order of the
    // offer as well as its content.
    auto names = [this](const std::vector<CCOMManagedAES24Link*>& values, bool across) {
        std::vector<std::string> out;
        for (LawDefinition* law : laws.FindApplicable(values, across))
            out.push_back(law->name);
        return out;
    };
    std::vector<CCOMManagedAES24Link*> faders = Faders(2, 3);
    EXPECT_EQ(names(faders, false), (std::vector<std::string>{"Soft Link", "Exact Copy"}));
    // With the second argument true, Soft Link drops out and Exact Copy stays for the same two
    // faders.
    EXPECT_EQ(names(faders, true), std::vector<std::string>{"Exact Copy"});
    EXPECT_EQ(names(Switches(3), false),
              (std::vector<std::string>{"Radio group", "Matched group", "Radio group (all off allowed)"}));
    // One member is below the minimum of 2 that the built-in roles ask for.
    EXPECT_EQ(names({faders[0]}, false), std::vector<std::string>{});
    // A built-in law has a single role of one kind, so a fader and a switch together fit none.
    std::vector<CCOMManagedAES24Link*> mixed = {faders[0], Switches(1)[0]};
    EXPECT_TRUE(names(mixed, false).empty());

    auto* selector = static_cast<CCOMManagedDiscrete*>(Switches(1)[0]);
    // One more than the maximum of 512. Repeating one pointer is enough, since the lookup does not
    // refuse repeats: three copies of this same selector are offered a law below when it has 37
    // states.
    std::vector<CCOMManagedAES24Link*> many(513, selector);
    EXPECT_TRUE(names(many, false).empty());
    for (std::uint16_t count : {36, 37}) {
        // The lookup reads the state count afresh, so changing it on the one selector changes it
        // for the three entries: 36 finds no law, 37 finds exactly one.
        selector->stateCount = count;
        std::vector<CCOMManagedAES24Link*> three(3, selector);
        EXPECT_EQ(names(three, false).size(), count == 36 ? 0u : 1u) << count;
    }
}

TEST_F(LinkTest, NewLinksAreNamedPastEveryNameInUse)
{
    CLNKAssociation* first = Link("Matched group", Switches(2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "Ass0");
    // The results are dropped because these two links are made just to use up names after Ass0.
    Link("Matched group", Switches(2, 300, 3));
    Link("Exact Copy", Faders(2, 0));
    // These are plain possessions and not links, so the next name has to avoid names found in the
    // registry and cannot simply follow the number of links.
    for (const char* taken : {"Ass3", "Ass4"})
        registry.AddOwned(new Possession(std::string(taken)), nullptr);
    Identity name;
    LawDefinition* law = Law("Radio group", Switches(2));
    std::vector<CCOMManagedAES24Link*> members = Switches(2);
    // The identity passed in comes back holding the chosen name. The law was looked up with other
    // switches of the same kind and count, and works for these members too.
    law->CreateLinkFromLaw(name, members, true, &registry);
    EXPECT_EQ(name.GetName(), "Ass5");
    // Three links from before and this one; the two possessions with similar names do not count.
    EXPECT_EQ(network->links.size(), 4u);
}

TEST_F(LinkTest, ASoftLinkKeepsOffsetsThroughTheEndsOfTravel)
{
    std::vector<CCOMManagedAES24Link*> f = Faders(3, 3);
    // The positions are set before the link is made because it takes its spacing from them: the
    // second fader is 10 above the first and the third 20 below.
    static_cast<CCOMManagedContinuous*>(f[0])->law.SetPosition(0);
    static_cast<CCOMManagedContinuous*>(f[1])->law.SetPosition(10);
    static_cast<CCOMManagedContinuous*>(f[2])->law.SetPosition(-20);
    CLNKAssociation* link = Link("Soft Link", f);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsEnabled());

    // Moving the first fader from 0 to 5 carries the others by the same amount: 10 becomes 15 and
    // -20 becomes -15.
    static_cast<CCOMManagedContinuous*>(f[0])->law.SetPosition(5);
    Change(f[0]);
    EXPECT_EQ(Position(f[1]), 15);
    EXPECT_EQ(Position(f[2]), -15);
    // The second fader stops at the end of its travel; moving back restores the spacing.
    static_cast<CCOMManagedContinuous*>(f[0])->law.SetPosition(95);
    Change(f[0]);
    EXPECT_EQ(Position(f[1]), 100);
    // At 95 the second fader would belong at 105 and was held at 100. Back at 0 it must return to
    // 10; a link that moved it by the difference from its held position would leave it at 100 - 95
    // = 5.
    static_cast<CCOMManagedContinuous*>(f[0])->law.SetPosition(0);
    Change(f[0]);
    EXPECT_EQ(Position(f[1]), 10);
    EXPECT_EQ(Position(f[2]), -20);
}

TEST_F(LinkTest, RadioGroupsWithAndWithoutAllOff)
{
    std::vector<CCOMManagedAES24Link*> radio = Switches(3);
    // The second member is on beforehand to show that making the link overrides the states its
    // members had.
    radio[1]->intValue = 1;
    ASSERT_NE(Link("Radio group", radio), nullptr);
    // A new radio group starts with its first member on.
    EXPECT_EQ(radio[0]->intValue, 1);
    EXPECT_EQ(radio[1]->intValue, 0);
    Press(radio[1], 1);
    EXPECT_EQ(radio[0]->intValue, 0);
    EXPECT_EQ(radio[1]->intValue, 1);
    EXPECT_EQ(radio[2]->intValue, 0);
    // The member that is on cannot be switched off, and is told it is on again.
    RecordingHolder control(&registry);
    // The control has to hold the value before the press, or it would not hear the notice that
    // follows.
    registry.Lookup(*radio[1], &control);
    Press(radio[1], 0);
    EXPECT_EQ(radio[1]->intValue, 1);
    EXPECT_EQ(radio[0]->intValue, 0);
    EXPECT_FALSE(control.kinds.empty());
    // The control is a local object, so it lets go of the value before it goes out of scope.
    control.ReleaseAll();

    std::vector<CCOMManagedAES24Link*> free = Switches(3, 300, 3);
    ASSERT_NE(Link("Radio group (all off allowed)", free), nullptr);
    Press(free[2], 1);
    EXPECT_EQ(free[0]->intValue, 0);
    EXPECT_EQ(free[2]->intValue, 1);
    // The same press that the plain radio group undid above is accepted here, leaving no member
    // on.
    Press(free[2], 0);
    for (auto* member : free)
        EXPECT_EQ(member->intValue, 0);
}

TEST_F(LinkTest, MatchedGroupsAndExactCopiesCopyTheSource)
{
    std::vector<CCOMManagedAES24Link*> matched = Switches(3);
    // Switched on before the link exists, so the 0 checked below must come from making the link.
    matched[2]->intValue = 1;
    ASSERT_NE(Link("Matched group", matched), nullptr);
    EXPECT_EQ(matched[2]->intValue, 0);  // a new matched group is all off
    Press(matched[1], 1);
    for (auto* member : matched)
        EXPECT_EQ(member->intValue, 1);

    std::vector<CCOMManagedAES24Link*> copies = Faders(3, 5);
    // Unlike a matched group, which starts off, an exact copy starts from its first member, so
    // -0.5 set here reaches the third fader as soon as the link is made.
    static_cast<CCOMManagedContinuous*>(copies[0])->law.SetValue(-0.5);
    ASSERT_NE(Link("Exact Copy", copies), nullptr);
    EXPECT_EQ(static_cast<CCOMManagedContinuous*>(copies[2])->law.GetValue(), -0.5);
    // Copies are held to each member's own range.
    static_cast<CCOMManagedContinuous*>(copies[2])->law.SetValueRange(-0.25, 0.0);
    // The middle member is the source this time, so a change need not start at the first. The
    // first fader takes -0.75 as it is, while the third, limited to -0.25..0, stops at -0.25.
    static_cast<CCOMManagedContinuous*>(copies[1])->law.SetValue(-0.75);
    Change(copies[1]);
    EXPECT_EQ(static_cast<CCOMManagedContinuous*>(copies[0])->law.GetValue(), -0.75);
    EXPECT_EQ(static_cast<CCOMManagedContinuous*>(copies[2])->law.GetValue(), -0.25);
}

TEST_F(LinkTest, RulesRefuseWhileOnlineButThePlainAssociationForwards)
{
    std::vector<CCOMManagedAES24Link*> matched = Switches(2);
    ASSERT_NE(Link("Matched group", matched), nullptr);
    // Set after the link is made, so it is the passing on of a change that is refused here and not
    // the making of the link.
    network->online = true;
    Press(matched[0], 1);
    EXPECT_EQ(matched[1]->intValue, 0);

    std::vector<CCOMManagedAES24Link*> plain = Switches(2, 300, 3);
    // Put together by hand, without a law. Both directions are needed: the value has to know its
    // group, and the association has to list the value. It is named, registered and enabled after
    // its members are in.
    auto* association = new CLNKAssociation();
    for (auto* value : plain) {
        value->SetLinkGroup(association);
        association->Add(value);
    }
    association->SetName("Plain", true);
    association->RegisterInDesign(true);
    association->EnableLink();
    // This notice carries the new value itself. Nothing writes to the first member directly, so
    // the 1 found in the second has come through the association, with the network still online.
    PossessionValueNotice set(kNoticeSetValue, 1);
    plain[0]->Notify(set, nullptr, true);
    EXPECT_EQ(plain[1]->intValue, 1);
}

TEST_F(LinkTest, AChangeNeverComesBackThroughItsLink)
{
    // Two members that answer every change with a new notice of their own.
    class Echo : public CCOMManagedDiscrete {
    public:
        using CCOMManagedDiscrete::CCOMManagedDiscrete;
        bool OnNotify(PossessionNotice& notice) override
        {
            const bool result = CCOMManagedDiscrete::OnNotify(notice);
            // Counted before answering, because Notify comes back into this method for the echo's
            // own notice.
            ++heard;
            // Told through the link, it answers with a change of its own.
            if (notice.kind == kNoticeValueChanged && notice.propagated && heard < 100) {
                PossessionValueNotice again(kNoticeValueChanged, intValue);
                Notify(again, nullptr, true);
            }
            return result;
        }
        int heard = 0;
    };
    std::vector<CCOMManagedAES24Link*> members;
    for (std::uint32_t n : {7001u, 7002u}) {
        Identity identity;
        identity.SetNumber(n, true);
        auto* echo = new Echo(identity);
        // Matched groups are offered for two-state values, so the count must be set before the law
        // is looked up.
        echo->stateCount = 2;
        registry.AddOwned(echo, &network->owner);
        members.push_back(echo);
    }
    ASSERT_NE(Link("Matched group", members), nullptr);
    // Counted from here so that notices sent while the link was being made do not enter the
    // result.
    const int before0 = static_cast<Echo*>(members[0])->heard;
    const int before1 = static_cast<Echo*>(members[1])->heard;
    Press(members[0], 1);
    // The source hears its own change once; the other hears it and its own answer, which
    // does not go back through the link.
    EXPECT_EQ(static_cast<Echo*>(members[0])->heard - before0, 1);
    EXPECT_EQ(static_cast<Echo*>(members[1])->heard - before1, 2);
    EXPECT_EQ(members[1]->intValue, 1);
}

TEST_F(LinkTest, AMemberDeletedWhileTheLinkPassesAChangeOnIsNotTouched)
{
    // A member that, told of a change, deletes other members or ends the link itself.
    class Remover : public CCOMManagedDiscrete {
    public:
        using CCOMManagedDiscrete::CCOMManagedDiscrete;
        bool OnNotify(PossessionNotice& notice) override
        {
            // Acting on propagated notices alone puts the removal in the middle of the link's pass
            // over its members.
            if (notice.kind == kNoticeValueChanged && notice.propagated) {
                for (Possession* victim : victims)
                    GetRegistry()->RemoveOwned(victim, victim->GetOwner());
                // The victims are gone by now, so the list is emptied to keep a later notice from
                // removing them a second time.
                victims.clear();
                if (dissolve)
                    if (auto* link = dynamic_cast<CLNKAssociation*>(GetLinkGroup()))
                        link->Dissolve();
            }
            return CCOMManagedDiscrete::OnNotify(notice);
        }
        std::vector<Possession*> victims;
        bool dissolve = false;
    };
    // The remover is the second of four members, so the link still has two to visit when the
    // remover acts.
    auto group = [this](std::uint32_t number, std::int32_t code) {
        std::vector<CCOMManagedAES24Link*> members = Switches(1, 300, code);
        Identity identity;
        identity.SetNumber(number, true);
        auto* remover = new Remover(identity);
        remover->stateCount = 2;
        registry.AddOwned(remover, &network->owner);
        members.push_back(remover);
        for (auto* value : Switches(2, 300, code))
            members.push_back(value);
        return members;
    };
    std::vector<CCOMManagedAES24Link*> members = group(7100, 2);
    auto* remover = static_cast<Remover*>(members[1]);
    CLNKAssociation* link = Link("Matched group", members);
    ASSERT_NE(link, nullptr);
    // Set after the link is made, so that notices from its making cannot set off the deletion
    // early.
    remover->victims = {members[2], members[3]};
    // The network's own list must drop these pointers too, since the values are deleted during the
    // press below.
    std::erase(network->values, members[2]);
    std::erase(network->values, members[3]);
    Press(members[0], 1);
    EXPECT_EQ(remover->intValue, 1);
    // Four members less the two deleted: a deleted value leaves its link, and the link goes on
    // with the rest.
    EXPECT_EQ(link->GetMemberCount(), 2);

    // The link itself ends while it passes a change on.
    std::vector<CCOMManagedAES24Link*> others = group(7200, 3);
    auto* dissolver = static_cast<Remover*>(others[1]);
    ASSERT_NE(Link("Matched group", others), nullptr);
    // Also set after the link exists, so it is the press that ends it.
    dissolver->dissolve = true;
    Press(others[0], 1);
    for (auto* member : others)
        EXPECT_EQ(member->GetLinkGroup(), nullptr);
    // The link of the first group is still there; dissolving the second took out just that one.
    EXPECT_EQ(network->links.size(), 1u);
}

TEST_F(LinkTest, RemovingTheLastMemberOrTheLastHolderEndsTheLink)
{
    std::vector<CCOMManagedAES24Link*> members = Switches(2);
    CLNKAssociation* link = Link("Matched group", members);
    ASSERT_NE(link, nullptr);
    // With one of its two members gone the link lives on, but it is incomplete and disabled, and
    // EnableLink refuses with 0. Removing the same member again reports false.
    EXPECT_EQ(link->Remove(members[0]), true);
    EXPECT_EQ(link->complete, 0);
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_EQ(link->EnableLink(), 0);
    EXPECT_EQ(link->Remove(members[0]), false);
    // The pointer must not be used after this call, so the checks go through the network and the
    // member instead.
    link->Remove(members[1]);  // deletes the link
    EXPECT_TRUE(network->links.empty());
    EXPECT_EQ(members[1]->GetLinkGroup(), nullptr);

    std::vector<CCOMManagedAES24Link*> held = Switches(2, 300, 3);
    CLNKAssociation* button = Link("Matched group", held);
    RecordingHolder control(&registry);
    // The control becomes a holder of the link itself, so releasing it below gives up the last
    // hold and ends the link although both members are still in it.
    registry.Lookup(*button, &control);
    registry.Release(button, &control);
    EXPECT_TRUE(network->links.empty());
    // Counted over the whole test: the two endings together cause one purge.
    EXPECT_EQ(network->purges, 1);
    EXPECT_EQ(held[0]->GetLinkGroup(), nullptr);
}

TEST_F(LinkTest, EnabledStatesTravelAsStoresAndPackets)
{
    std::vector<CCOMManagedAES24Link*> members = Switches(2);
    CLNKAssociation* link = Link("Radio group", members);
    // The number is set before the store is made; it comes back as the group of the packet and as
    // the parameter address of the store.
    link->associationNumber = 12;
    std::unique_ptr<CCOMDiscreteStore> store = link->MakeEnabledStore();
    EXPECT_EQ(store->state, 1);
    EXPECT_TRUE(store->ValueIdentity().IsEqual(*link));
    std::unique_ptr<CValuePacket> packet = store->MakeValuePacket();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Group, 12u);
    EXPECT_EQ(packet->Code, kLinkEnabledMethod);
    EXPECT_EQ(packet->DataType, CValuePacket::kNoDataType);
    EXPECT_EQ(store->GetParameterAddress(), 12);
    EXPECT_TRUE(store->BelongsToDevice(device));

    // Emptied so that what was sent earlier does not count in the checks below.
    network->sent.clear();
    store->state = 0;
    // With true the link takes the state and sends nothing; with false, below, it takes the state
    // and also sends one message.
    link->ApplyEnabledStore(*store, true);
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_TRUE(network->sent.empty());
    store->state = 1;
    link->ApplyEnabledStore(*store, false);
    EXPECT_TRUE(link->IsEnabled());
    EXPECT_EQ(network->sent, std::vector<std::uint32_t>{0x01000000u | kLinkEnabledMethod});
}

TEST_F(LinkTest, DownloadRecordsNameEveryMember)
{
    std::vector<CCOMManagedAES24Link*> f = Faders(2, 3);
    static_cast<CCOMManagedContinuous*>(f[1])->law.SetLawType(kLawGain);
    // Wider than the record allows: -200 and 300 are written as -127 and 127.
    static_cast<CCOMManagedContinuous*>(f[0])->law.SetValueRange(-200.0, 300.0);
    CLNKAssociation* soft = Link("Soft Link", f);
    soft->associationNumber = 7;
    platform::MemFile file;
    {
        ByteOrderArchive archive(file, platform::Archive::Mode::Store);
        // Swapping puts the most significant byte first, which is the order the expected bytes and
        // the word reader below rely on.
        archive.SetSwap(true);
        soft->WriteDownloadRecord(archive);
        archive.Close();
    }
    const std::vector<std::uint8_t>& b = file.Data();
    // A header of 10 bytes and then 20 for each of the two members, 50 in all.
    ASSERT_EQ(b.size(), 10u + 2 * 20u);
    // The association number 7 set above appears in the second group of four bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 10),
              (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0, 0, 7, 0, 4}));
    auto word = [&b](std::size_t at) {
        // The bytes are widened before shifting; as plain ints, a first byte such as 0xC2 shifted
        // by 24 would not fit the signed type.
        return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
    };
    EXPECT_EQ(word(10), 0x10000u);
    // The address of the first fader's object.
    EXPECT_EQ(word(14), 1024u);
    EXPECT_EQ(word(18), 0x01000002u);
    EXPECT_EQ(word(22), 0xC2FE0000u);  // -127.0
    EXPECT_EQ(word(26), 0x42FE0000u);  // 127.0
    // The second member starts at 10 + 20 = 30 and its lower limit lies 12 bytes in, at 42, just
    // as the first member's lies at 22.
    EXPECT_EQ(word(42), 0xC2A00000u);  // a gain law always gives -80.0

    std::vector<CCOMManagedAES24Link*> s = Switches(3);
    CLNKAssociation* radio = Link("Radio group", s);
    platform::MemFile plain;
    {
        ByteOrderArchive archive(plain, platform::Archive::Mode::Store);
        archive.SetSwap(true);
        radio->WriteDownloadRecord(archive);
        archive.Close();
    }
    // Switches have no range to write, so a member takes 12 bytes, 8 fewer than a fader with its
    // two floats: 10 + 36 = 46.
    EXPECT_EQ(plain.Data().size(), 10u + 3 * 12u);
    EXPECT_EQ(plain.Data()[1], 2);
    EXPECT_TRUE(radio->IsInAddressRange(1024, 1024, 0x10000));
    // This call and the next differ just in the last argument, and that alone turns the answer
    // from false to true.
    EXPECT_FALSE(radio->IsInAddressRange(4096, 1024, 0x20000));
    EXPECT_TRUE(radio->IsInAddressRange(4096, 1024, 1024));
}

TEST_F(LinkTest, TheLibrarysLinkRecordsAreBuiltWhenTheObjectIsPlaced)
{
    const ClassDescriptor* cls = library.FindClass(390);
    ASSERT_NE(cls, nullptr);
    // The sizes are asserted because the entries are indexed below.
    ASSERT_EQ(cls->LinkDescriptors.size(), 2u);
    ASSERT_EQ(cls->ValueTableSets.size(), 1u);
    ASSERT_EQ(cls->ValueTableSets[0]->Tables.size(), 2u);
    EXPECT_EQ(library.GetString(cls->ValueTableSets[0]->Tables[1]->NameId), "Quiet");
    EXPECT_EQ(cls->ValueTableSets[0]->Tables[1]->Values, (std::vector<float>{-20.0f, -20.0f}));

    FakeObject* selector = AddObject(390, 1024);
    std::vector<CCOMManagedAES24Link*> values;
    // The seven values sit on one object and must exist before the records are built, since a
    // record finds its members among the values of the object it is given.
    for (std::int32_t code = 1; code <= 7; ++code)
        values.push_back(MakeValue(selector, code));
    Identity name;
    CLNKAssociation* radio = InstantiateLinkDescriptor(*cls->LinkDescriptors[0], name, selector, laws, *network, &registry);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetLinkType(), kLinkRadioGroup);
    EXPECT_TRUE(radio->IsEnabled());
    EXPECT_EQ(radio->GetMemberCount(), 4);
    // Default panel formats (4) meet the continuous copy of format 4; the record says disabled.
    CLNKAssociation* copy = InstantiateLinkDescriptor(*cls->LinkDescriptors[1], name, selector, laws, *network, &registry);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLinkType(), kLinkExactReal);
    EXPECT_FALSE(copy->IsEnabled());
    // A record of type 3 over two-state values is a matched group; a member missing: nothing.
    LinkDescriptorRecord matched;
    matched.LinkType = kLinkMatchedGroup;
    // Value 7 was made above but there is no 99, so the result is null and not a link with a
    // single member.
    matched.MemberKeys = {7, 99};
    EXPECT_EQ(InstantiateLinkDescriptor(matched, name, selector, laws, *network, &registry), nullptr);
}

TEST_F(LinkTest, AMacroKeepsALinkWhoseMembersAreAllOnItsPanel)
{
    // Stands in for the macro's panel: a value is on it unless it is the hidden one, and maps to
    // its own number unless it is the unmapped one, which gives 0.
    struct Mapper : MacroValueMapper {
        bool IsOnControlPanel(const Possession& value) override { return &value != hidden; }
        std::uint32_t MapValueReference(const Identity& value) override { return value.GetNumber() == unmapped ? 0 : value.GetNumber(); }
        const Possession* hidden = nullptr;
        std::uint32_t unmapped = 0;
    } mapper;
    std::vector<CCOMManagedAES24Link*> members = Switches(3);
    CLNKAssociation* link = Link("Radio group (all off allowed)", members);
    std::unique_ptr<LinkDescriptorRecord> record = link->BuildMacroRecord(mapper);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->LinkType, kLinkRadioGroupAllOff);
    EXPECT_EQ(record->Enabled, 1);
    // The keys are what the mapper returned, in the order of the members.
    EXPECT_EQ(record->MemberKeys,
              (std::vector<std::uint32_t>{members[0]->GetNumber(), members[1]->GetNumber(), members[2]->GetNumber()}));
    // A member that maps to 0 makes the whole record fail, and the user is not told.
    mapper.unmapped = members[1]->GetNumber();
    EXPECT_EQ(link->BuildMacroRecord(mapper), nullptr);
    EXPECT_TRUE(ui.Boxes().empty());
    // Cleared so that the next failure comes from the hidden member alone, which does show a
    // message.
    mapper.unmapped = 0;
    mapper.hidden = members[2];
    EXPECT_EQ(link->BuildMacroRecord(mapper), nullptr);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes().front().text,
              "For a link to work, it is currently necessary that all\ncontrols are on the macro control panel.");
}

TEST(LinkRecord, WritesAndReadsTheLibraryForm)
{
    LinkDescriptorRecord record;
    record.LinkType = 3;
    record.Enabled = 0;
    record.MemberKeys = {0x01000001, 0x00020003};
    platform::MemFile file;
    {
        ByteOrderArchive archive(file, platform::Archive::Mode::Store);
        ClassLibWriter out(archive);
        record.Write(out);
        archive.Close();
    }
    // Tag 33 and length 22, then type 3, enabled 0 and a count of 2, then the two keys, each with
    // its own tag 4 and length 4. The length leaves out its own header: 6 + 2 * 8 = 22, so the
    // file has 26 bytes.
    const std::vector<std::uint8_t> expected = {0, 33, 0, 22, 0, 3, 0, 0, 0, 2, 0, 4, 0, 4, 1, 0,
                                                0, 1,  0, 4, 0, 4, 0, 2, 0, 3};
    EXPECT_EQ(file.Data(), expected);

    platform::MemFile in(expected);
    ByteOrderArchive archive(in, platform::Archive::Mode::Load);
    archive.SetSwap(true);
    StringTable strings;
    OptionCondition condition;
    ClassLibReader reader(archive, strings, condition);
    // The frame is opened before reading because it takes the tag and length of the record; Read
    // starts with the link type behind them.
    SubRecord frame(reader);
    LinkDescriptorRecord read;
    read.Read(reader);
    EXPECT_EQ(read.LinkType, 3);
    EXPECT_EQ(read.Enabled, 0);
    EXPECT_EQ(read.MemberKeys, record.MemberKeys);

    // A member of another kind stops the file.
    std::vector<std::uint8_t> bad = expected;
    // Byte 11 is the low byte of the first key's tag, turned from 4 into 5.
    bad[11] = 5;
    platform::MemFile badFile(bad);
    ByteOrderArchive badArchive(badFile, platform::Archive::Mode::Load);
    badArchive.SetSwap(true);
    ClassLibReader badReader(badArchive, strings, condition);
    SubRecord badFrame(badReader);
    LinkDescriptorRecord failed;
    // Caught by hand instead of with a throw macro, because the code, module and line inside the
    // exception are checked as well.
    try {
        failed.Read(badReader);
        FAIL() << "no exception";
    } catch (const CPRSException& e) {
        EXPECT_EQ(e.Code, kPrsUnrecognisedBlock);
        EXPECT_EQ(e.SourceModule, "Links");
        EXPECT_EQ(e.Line, 63);
    }
}

TEST(ValueTables, StoreTheirFloatsLeastSignificantByteFirst)
{
    ValueTableSet set;
    auto table = std::make_unique<ValueTableRecord>();
    table->NameId = 9;
    table->Keys = {5};
    table->Values = {1.0f};
    set.Tables.push_back(std::move(table));
    // A table with no pairs and no name must still be written, as a record of its own.
    set.Tables.push_back(std::make_unique<ValueTableRecord>());
    platform::MemFile file;
    {
        ByteOrderArchive archive(file, platform::Archive::Mode::Store);
        ClassLibWriter out(archive);
        set.Write(out);
        archive.Close();
    }
    // The lengths nest: a pair holds 4 + 4 = 8 bytes, the first table 2 + 2 + 12 = 16, the set 2 +
    // 20 + 8 = 30. The key 5 has its most significant byte first, while 1.0, which is 0x3F800000,
    // is stored the other way round.
    const std::vector<std::uint8_t> expected = {0, 35, 0, 30, 0, 2,                       // set, two tables
                                                0, 36, 0, 16, 0, 9, 0, 1,                 // "9", one pair
                                                0, 37, 0, 8,  0, 0, 0, 5, 0, 0, 0x80, 0x3F,  // 5 -> 1.0
                                                0, 36, 0, 4,  0, 0, 0, 0};                // an empty table
    EXPECT_EQ(file.Data(), expected);

    // A pair count larger than the record holds fails on reading, without allocating for it.
    std::vector<std::uint8_t> lying = expected;
    // Byte 13 is the low byte of the first table's pair count, so it now claims 127 pairs in a
    // record with room for one.
    lying[13] = 0x7F;
    platform::MemFile in(lying);
    ByteOrderArchive archive(in, platform::Archive::Mode::Load);
    archive.SetSwap(true);
    StringTable strings;
    OptionCondition condition;
    ClassLibReader reader(archive, strings, condition);
    SubRecord frame(reader);
    ValueTableSet read;
    EXPECT_ANY_THROW(read.Read(reader));
    // The table that failed is not left half read in the set.
    EXPECT_TRUE(read.Tables.empty());
}

}  // namespace
}  // namespace korvalin::test
