// A response graph's binding to many values: identities taken in the wrong order bind bands to
// the wrong parameters, and a set with a missing value must ignore every change rather than
// touch values that are not there.
#include "ControlFixture.h"

#include "mapwin/AspectClusterSet.h"
#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"
#include "platform/File.h"

namespace korvalin::test {
namespace {

// Aspect 0 is plain, one value shared by the whole set; aspect 1 has a value for each band.
constexpr mapwin::AspectSpec kGraphicEq[] = {{1, 0, 0}, {0, 0, 0}};

struct CountingHolder : Possessor {
    explicit CountingHolder(ObjectRegistry& r) : Possessor(&r) {}
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        changes += notice.kind == kNoticeValueChanged;
        return true;
    }
    int changes = 0;
};

class AspectClusterSetTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        for (int i = 0; i < 7; ++i)  // more values to bind than one device has
            network->CreateDevice(kProcessor, CAES24Path("", "Band" + std::to_string(i), ""));
    }
    // Returns fewer than n when the network runs short. The values follow the network's order, so
    // a larger n begins with the same ones.
    std::vector<CCOMManagedContinuous*> Continuous(std::size_t n)
    {
        std::vector<CCOMManagedContinuous*> out;
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (auto* c = dynamic_cast<CCOMManagedContinuous*>(v); c != nullptr && out.size() < n)
                out.push_back(c);
        return out;
    }
    static std::vector<Identity> Ids(const std::vector<CCOMManagedContinuous*>& values)
    {
        std::vector<Identity> ids;
        for (auto* v : values)
            ids.push_back(v->GetIdentity());
        return ids;
    }
};

TEST_F(AspectClusterSetTest, TenBandsTakeOnePlainOneRowAndTenBandIdentities)
{
    const std::vector<CCOMManagedContinuous*> values = Continuous(13);
    ASSERT_EQ(values.size(), 13u);
    const std::vector<Identity> ids = Ids(values);
    // The cursor takes 1 plain, 1 row and 10 band identities, 12 of the 13 given, so band 9 gets
    // index 2 + 9 = 11.
    mapwin::IdentityCursor cursor{&ids};
    mapwin::AspectClusterSet set(2, kGraphicEq, false);
    set.BuildClusters(cursor, 10);
    EXPECT_EQ(cursor.next, 12u);
    EXPECT_EQ(set.plainAspects[0]->identity.GetNumber(), values[0]->GetNumber());
    ASSERT_EQ(set.rowIdentities.size(), 1u);
    EXPECT_EQ(set.rowIdentities[0].GetNumber(), values[1]->GetNumber());
    EXPECT_EQ(set.clusters[9]->aspects[0]->identity.GetNumber(), values[11]->GetNumber());
    set.Validate();
    EXPECT_EQ(set.broken, 0);

    // Bands in use.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(set.AllocateCluster(), i);
    EXPECT_EQ(set.AllocateCluster(), -1);
    // A released band moves to the end, so the bands in use stay together at the front: after band
    // 3 goes, the unused one is last and the next allocation gives 9.
    set.ReleaseCluster(3, true);
    EXPECT_EQ(set.clusters.back()->inUse, 0);
    EXPECT_EQ(set.AllocateCluster(), 9);
    // The next band in use after one, round from the last to the first.
    EXPECT_EQ(set.NextUsedCluster(set.clusters[4].get()), set.clusters[5].get());
    EXPECT_EQ(set.NextUsedCluster(set.clusters[9].get()), set.clusters[0].get());
    EXPECT_EQ(set.NextUsedCluster(nullptr), set.clusters[0].get());

    // The macro form: plain, then the row identity and its ten bands, two sub-records each.
    struct Tables : mapwin::MapMacroBuilder {
        std::uint16_t MapValueNameId(CCOMManagedAES24Link&) override { return 1; }
        std::uint32_t MapValueReference(CCOMManagedAES24Link&) override { return 2; }
        void CountRecord() override {}
        void WriteElementStyle(ByteOrderArchive&, const mapwin::DialogBoxElement&) override {}
    } tables;
    platform::MemFile file;
    {
        // The inner scope ends the archive, which writes out its buffer before the bytes are read.
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);
        set.WriteMacroBindings(out, tables);
    }
    const std::vector<std::uint8_t> bytes = file.Data();
    // A 2-byte count, then 12 identities of two 8-byte sub-records each: 194 bytes and a count of
    // 24.
    EXPECT_EQ(bytes.size(), 2u + 12 * 2 * 8);
    EXPECT_EQ(bytes[1], 24);
    // The last four bytes are the reference 2 from MapValueReference, high byte first.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 2, bytes.begin() + 10)), (std::vector<std::uint8_t>{0, 4, 0, 4, 0, 0, 0, 2}));
}

TEST_F(AspectClusterSetTest, OneBandHasNoRowIdentitiesAndSetsSendOnlyChanges)
{
    const std::vector<CCOMManagedContinuous*> values = Continuous(2);
    const std::vector<Identity> ids = Ids(values);
    mapwin::IdentityCursor cursor{&ids};
    // The third number makes aspect 0 work with the law's position; aspect 1 keeps to its value.
    constexpr mapwin::AspectSpec byPosition[] = {{1, 0, 1}, {0, 0, 0}};
    mapwin::AspectClusterSet set(2, byPosition, false);
    set.BuildClusters(cursor, 1);
    set.Validate();
    // With one band there is no row identity: the two identities are the plain value and band 0's
    // own.
    EXPECT_TRUE(set.rowIdentities.empty());
    EXPECT_EQ(set.GetClusterAspectValue(1, 0), values[1]);
    EXPECT_EQ(set.NextUsedCluster(set.clusters[0].get()), nullptr) << "no band in use yet";

    CountingHolder holder(registry);
    registry.Lookup(*values[0], &holder);
    set.SetAspectReal(values[0]->law.GetPosition(), 0, true);  // already there
    EXPECT_EQ(holder.changes, 0);
    double lo = 0, hi = 0;
    set.GetAspectRange(lo, hi, 0);
    // Goes to the middle of the range, or to its low end when the value already stands in the
    // middle, so that the call is a change.
    set.SetAspectReal((lo + hi) / 2 == values[0]->law.GetPosition() ? lo : (lo + hi) / 2, 0, true);
    EXPECT_EQ(holder.changes, 1);

    set.SelectCluster(0);
    EXPECT_EQ(set.GetSelectedCluster(), 0);
    double real = -99;
    set.GetAspectReal(real, 1);
    EXPECT_EQ(real, values[1]->law.GetValue());
    EXPECT_EQ(set.GetAspectLawType(1), values[1]->law.GetLawType());

    // A notice to one aspect reaches that aspect's value alone.
    holder.changes = 0;
    // Aspect 1 is bound to values[1], which holder does not watch.
    set.NotifyAspect(kNoticeValueChanged, 1);
    EXPECT_EQ(holder.changes, 0);
    set.NotifyAspect(kNoticeValueChanged, 0);
    EXPECT_EQ(holder.changes, 1);

    // One aspect takes the other's law, value and all.
    values[1]->law.SetValueRange(-7.0, 7.0);
    values[1]->law.SetValue(2.0);
    set.CopyAspectLaw(0, 1);
    // The addresses are compared: both laws must share one shape object, not have two equal ones.
    EXPECT_EQ(&values[0]->law.Shape(), &values[1]->law.Shape());
    EXPECT_EQ(values[0]->law.GetValue(), 2.0);
}

TEST_F(AspectClusterSetTest, AMissingValueMakesTheSetInert)
{
    std::vector<Identity> ids = Ids(Continuous(3));
    // With one band there is no row identity, so index 1 is the band's own.
    ids[1].SetNumber(0x7FFFFFF0, true);  // the band's value is gone
    mapwin::IdentityCursor cursor{&ids};
    mapwin::AspectClusterSet set(2, kGraphicEq, false);
    set.BuildClusters(cursor, 1);
    set.Validate();
    EXPECT_EQ(set.broken, 1);
    // -2 tells a broken set from a full one, which gives -1.
    EXPECT_EQ(set.AllocateCluster(), -2);
    // A broken set must leave the caller's variable alone, so -99 has to survive the call.
    double real = -99;
    set.GetAspectReal(real, 0);
    EXPECT_EQ(real, -99);
    set.SetAspectReal(1.0, 0, true);
    set.SelectCluster(0);
    EXPECT_EQ(set.GetSelectedCluster(), -1);

    // A value deleted under a working set: it is forgotten and the set stops.
    const std::vector<Identity> good = Ids(Continuous(2));
    mapwin::IdentityCursor again{&good};
    mapwin::AspectClusterSet live(2, kGraphicEq, false);
    live.BuildClusters(again, 1);
    live.Validate();
    ASSERT_EQ(live.broken, 0);
    // Deleting the device must reach the live set by itself: no Validate follows, yet the set is
    // broken and its pointer to the value is gone. The write afterwards must do nothing.
    network->DeleteDevice(device);
    EXPECT_EQ(live.broken, 1);
    EXPECT_EQ(live.GetAspectValue(0), nullptr);
    live.SetAspectReal(1.0, 0, true);
}

TEST_F(AspectClusterSetTest, StoredSetsReadBackAndBadBandsAreRefused)
{
    // Two bands need 1 plain, 1 row and 2 band identities; aspect 1 of band 1 is therefore ids[3].
    const std::vector<Identity> ids = Ids(Continuous(4));
    mapwin::IdentityCursor cursor{&ids};
    mapwin::AspectClusterSet set(2, kGraphicEq, false);
    set.BuildClusters(cursor, 2);
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        set.Serialize(out);
    }
    const std::vector<std::uint8_t> bytes = file.Data();
    // Starts without aspects or specs, so all that is checked afterwards comes from the stored
    // bytes.
    mapwin::AspectClusterSet back(0, nullptr, false);
    {
        platform::MemFile in;
        in.Write(bytes.data(), bytes.size());
        // Writing leaves the position at the end, so the file is rewound before loading.
        in.SeekToBegin();
        platform::Archive ar(in, platform::Archive::Mode::Load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.clusters.size(), 2u);
    EXPECT_EQ(back.rowIdentities.size(), 1u);
    EXPECT_EQ(back.broken, 0);
    EXPECT_EQ(back.GetClusterAspectValue(1, 1)->GetNumber(), ids[3].GetNumber());

    std::vector<std::uint8_t> damaged = bytes;
    damaged[damaged.size() - 4] = 3;  // three bands claimed, two stored
    mapwin::AspectClusterSet bad(0, nullptr, false);
    platform::MemFile in;
    in.Write(damaged.data(), damaged.size());
    in.SeekToBegin();
    platform::Archive ar(in, platform::Archive::Mode::Load);
    // A count that disagrees with the stored bands must stop the load with an exception instead of
    // giving a set that is a band short.
    EXPECT_THROW(bad.Serialize(ar), platform::ArchiveException);
}

}  // namespace
}  // namespace korvalin::test
