// Global presets without the network: what a snapshot takes and a recall puts back, what the
// device notices change, the blocks the devices are loaded with (golden bytes), the devices a
// preset leaves out, and the stored form.
#include "tests/presets/PresetFixture.h"

#include "network/DeviceData.h"
#include "network/NetworkServices.h"
#include "values/Stores.h"
#include "values/Switchable.h"
#include "values/ValueKinds.h"

#include <cstdio>
#include <filesystem>

namespace korvalin {
namespace {

using namespace testing_presets;
namespace fs = std::filesystem;

std::string Hex(const ByteBlock& bytes)
{
    std::string text;
    char b[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(b, sizeof b, "%02X", byte);
        text += b;
    }
    return text;
}

TEST_F(PresetTest, ARecallPutsTheSnapshotBackAndDropsWhatNoLongerApplies)
{
    auto doc = Design({"U1", "U2"});
    CDEVDeviceInstance& u1 = *doc->Network()->GetDevices()[0];
    CDEVDeviceInstance& u2 = *doc->Network()->GetDevices()[1];
    Level(u1).law.SetValue(-6.0);
    Level(u2).law.SetValue(-12.0);
    CCOMPreset& preset = AddPreset(*doc, "Show");
    ASSERT_EQ(preset.records.size(), 2u);
    preset.Store();
    const std::size_t stored = preset.stores.size();
    ASSERT_GT(stored, 0u);

    Level(u1).law.SetValue(0.0);
    Level(u2).law.SetValue(0.0);
    preset.Recall();
    EXPECT_DOUBLE_EQ(Level(u1).law.GetValue(), -6.0);
    EXPECT_DOUBLE_EQ(Level(u2).law.GetValue(), -12.0);
    EXPECT_TRUE(ui.Boxes().empty());

    // A store whose value went without the preset hearing of it is dropped at the recall, the
    // others still apply, and the user is told.
    auto stray = std::make_unique<CCOMContinuousStore>();
    stray->ValueIdentity() = Identity("gone");
    preset.stores.push_back(std::move(stray));
    Level(u1).law.SetValue(0.0);
    preset.Recall();
    EXPECT_DOUBLE_EQ(Level(u1).law.GetValue(), -6.0);
    EXPECT_EQ(preset.stores.size(), stored);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Errors were found in preset \"Show\". Suspect values have been removed, \nbut it "
                                  "is advisable to delete and restore this preset.");

    // A device that leaves the design takes its record and its values with it.
    const std::string u2Path = u2.Path.GetText();
    doc->Network()->DeleteDevice(&u2);
    ASSERT_EQ(preset.records.size(), 1u);
    EXPECT_EQ(preset.records[0]->device, &u1);
    for (const auto& store : preset.stores)
        EXPECT_NE(store->FindStoredObject(), nullptr) << u2Path;
}

TEST_F(PresetTest, ADissolvedLinkPurgesTheStoresOfEveryGlobalPreset)
{
    auto doc = Design({"U1"});
    CCOMPreset& show = AddPreset(*doc, "Show");
    CCOMPreset& quiet = AddPreset(*doc, "Quiet");
    show.Store();
    quiet.Store();
    const std::size_t stored = show.stores.size();
    for (CCOMPreset* preset : {&show, &quiet}) {
        auto gone = std::make_unique<CCOMDiscreteStore>();
        gone->ValueIdentity() = Identity("Ass0");  // the link that was dissolved
        preset->stores.push_back(std::move(gone));
    }
    // What a link whose last holder let go asks of the design.
    doc->Network()->GetLinkDesign()->PurgePresetStores();
    EXPECT_EQ(show.stores.size(), stored);
    EXPECT_EQ(quiet.stores.size(), stored);
}

TEST_F(PresetTest, ConfigurationNoticesMoveTheDevicesRecord)
{
    auto doc = Design({"U1"});
    CDEVDeviceInstance& u1 = *doc->Network()->GetDevices()[0];
    const std::string first = u1.Configurations[0]->Name;
    ASSERT_NE(u1.AddConfiguration("Matinee"), nullptr);
    CCOMPreset& preset = AddPreset(*doc, "Show");
    ASSERT_EQ(preset.GetRecordName(u1), first);

    struct Case {
        std::int32_t kind;
        std::string name;
        std::string expected;
    };
    for (const Case& c : {Case{kNoticeNameSelected, "Matinee", "Matinee"}, Case{kNoticeNameSelected, "Late", "Late"},
                          Case{kNoticeConfigurationDeleted, "", first}}) {
        PossessionTextNotice notice(c.kind, &u1, "", c.name);
        EXPECT_TRUE(preset.OnNotify(doc->Network(), notice));
        EXPECT_EQ(preset.GetRecordName(u1), c.expected) << c.kind << " " << c.name;
    }
    // A record that names no configuration of the device leaves the device out of its block.
    preset.Store();
    PossessionTextNotice unknown(kNoticeNameSelected, &u1, "", "Late");
    preset.OnNotify(doc->Network(), unknown);
    const DesignPresetImage block = preset.DeviceBlockFor(u1);
    EXPECT_EQ(block.number, 0xFFFF);
    EXPECT_FALSE(block.values.has_value());
}

TEST_F(PresetTest, ARecallLeavesValuesInUseUntoldAndSwitchesOnThoseLeftOutOfUse)
{
    auto doc = Design({"U1"});
    CDEVDeviceInstance& u1 = *doc->Network()->GetDevices()[0];
    ASSERT_NE(u1.AddConfiguration("Matinee"), nullptr);
    CDEVProcessingObjectInstance* evening =
        network->AddProcessingObject(300, u1.Configurations[0].get(), &u1);
    ASSERT_TRUE(evening && !evening->ValueIds.empty());
    CCOMPreset& preset = AddPreset(*doc, "Show");
    preset.Store();

    /// What a control showing the object's first value hears of its use.
    struct Shown : Possessor {
        using Possessor::Possessor;
        bool OnNotify(Possession*, PossessionNotice& notice) override
        {
            if (notice.kind == kNoticeValueInUse || notice.kind == kNoticeValueNotInUse)
                heard.push_back(notice.kind);
            return true;
        }
        std::vector<std::int32_t> heard;
    } control(&doc->Registry());
    auto* shown =
        dynamic_cast<CCOMManagedAES24Link*>(doc->Registry().Lookup(evening->ValueIds.At(0), &control));
    ASSERT_NE(shown, nullptr);
    auto inUse = [&] {
        int count = 0;
        for (const Identity& id : evening->ValueIds)
            if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(doc->Registry().Find(id)))
                count += value->sendEnabled;
        return count;
    };
    const int values = inUse();
    ASSERT_EQ(static_cast<std::size_t>(values), evening->ValueIds.size());

    // The device runs the preset's configuration with its values in use: they stay so, untold.
    preset.Recall(true);
    preset.Recall(false);
    EXPECT_EQ(inUse(), values);
    EXPECT_TRUE(control.heard.empty());

    // A value that a switchable value selects passes its switching on: a switchable value out
    // of use is switched on with it, as it always was.
    ASSERT_GE(evening->ValueIds.size(), 2u);
    Identity faderId;
    network->AssignUniqueIdentity(faderId);
    auto* fader = new CCOMSwitchableContinuous(faderId);
    doc->Registry().AddOwned(fader, network);
    auto* selected = dynamic_cast<CCOMManagedAES24Link*>(doc->Registry().Find(evening->ValueIds.At(1)));
    ASSERT_NE(selected, nullptr);
    fader->AddTarget(*selected);
    ASSERT_EQ(fader->holder.target, selected);
    PossessionNotice off(kNoticeValueNotInUse);
    fader->Notify(off, nullptr, true);
    ASSERT_EQ(fader->sendEnabled, 0);
    preset.Recall(true);
    EXPECT_EQ(fader->sendEnabled, 1);
    EXPECT_EQ(inUse(), values);
    EXPECT_TRUE(control.heard.empty());

    // Matinee chosen and then deleted: the first configuration is current again with its values
    // still out of use, and the recall switches them on.
    u1.SelectConfigurationByName("Matinee");
    EXPECT_EQ(inUse(), 0);
    ASSERT_TRUE(u1.DeleteConfiguration(1));
    ASSERT_EQ(u1.CurrentConfiguration, 0);
    EXPECT_EQ(inUse(), 0);
    control.heard.clear();
    preset.Recall(true);
    EXPECT_EQ(inUse(), values);
    EXPECT_EQ(control.heard, (std::vector<std::int32_t>{kNoticeValueNotInUse, kNoticeValueInUse}));
    control.ReleaseAll();
}

TEST_F(PresetTest, TheDevicesPresetBlocksJoinTheirLoadData)
{
    auto doc = Design({"U1", "U2"});
    CDEVDeviceInstance& u1 = *doc->Network()->GetDevices()[0];
    CDEVDeviceInstance& u2 = *doc->Network()->GetDevices()[1];
    Level(u1).law.SetValue(-6.0);
    Level(u2).law.SetValue(-12.0);
    CCOMPreset& show = AddPreset(*doc, "Show");
    show.excludedDevices.push_back(&u2);
    show.Store();
    AddPreset(*doc, "Dark").Store();

    auto lp = [&](CDEVDeviceInstance& device) {
        DeviceDataSources sources = doc->Network()->CollectDataSources(device);
        return Hex(BuildPresetsSection(device, sources));
    };
    // A device's three master-section values (level, mute, polarity) at its own address, as
    // one "DF" block: the level of U1 is -6 dB (0xFA00), of U2 -12 dB (0xF400).
    const std::string u1Values = "4446" "00000024" "FFFFFFFF" "0001" "00000001" "0003"
                                 "01000001FA000000" "0100000200000000" "0100000300000000";
    const std::string u2Values = "4446" "00000024" "FFFFFFFF" "0001" "00100001" "0003"
                                 "01000001F4000000" "0100000200000000" "0100000300000000";
    // "LP", the length, one store group (the design's presets; no parameter-preset stores),
    // its record of two presets, each preset's record: the configuration the device runs in
    // it (0) and its values, or 0xFFFF alone where "Show" leaves U2 out.
    EXPECT_EQ(lp(u1), "4C50" "00000062" "0001" "005E" "0002" "002C" "0000" + u1Values + "002C" "0000" + u1Values);
    EXPECT_EQ(lp(u2), "4C50" "00000038" "0001" "0034" "0002" "0002" "FFFF" "002C" "0000" + u2Values);
}

TEST_F(PresetTest, EachDevicesBlockHoldsItsOwnPacketsOfThePresetInTheStoresOrder)
{
    // A device's block is found by the packets' handles rather than by a walk of the whole
    // preset: it must hold what such a walk keeps, no more, in the same order.
    auto doc = Design({"U1", "U2", "U3"});
    for (CDEVDeviceInstance* device : doc->Network()->GetDevices())
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(network->AddProcessingObject(300, device->Configurations[0].get(), device), nullptr);
    network->RecomputeValueHandles();
    CCOMPreset& preset = AddPreset(*doc, "Show");
    preset.Store();
    using Keys = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const ValuePacketList all = preset.GetValuePackets();
    for (CDEVDeviceInstance* device : doc->Network()->GetDevices()) {
        Keys expected;
        for (const auto& packet : all)
            if (PacketBelongsToConfiguration(*packet, *device, 0))
                expected.emplace_back(packet->Group, packet->Code);
        const DesignPresetImage block = preset.DeviceBlockFor(*device);
        ASSERT_TRUE(block.values.has_value());
        Keys actual;
        for (const auto& packet : *block.values)
            actual.emplace_back(packet->Group, packet->Code);
        EXPECT_EQ(actual, expected) << device->Path.GetText();
        EXPECT_GT(actual.size(), 3u) << "the objects' values with the device's own";
    }
}

TEST_F(PresetTest, LeavingADeviceOutDropsItsValuesAndTakingItBackTakesThemAgain)
{
    auto doc = Design({"U1", "U2"});
    CDEVDeviceInstance& u1 = *doc->Network()->GetDevices()[0];
    CDEVDeviceInstance& u2 = *doc->Network()->GetDevices()[1];
    CCOMPreset& preset = AddPreset(*doc, "Show");
    preset.Store();
    auto storesOf = [&](CDEVDeviceInstance& device) {
        return std::count_if(preset.stores.begin(), preset.stores.end(),
                             [&](const auto& store) { return store->BelongsToDevice(&device); });
    };
    const auto u2Stores = storesOf(u2);
    ASSERT_GT(u2Stores, 0);

    for (CDEVDeviceInstance* device : {&u1, &u2})
        device->NeedsLoad = 0;
    preset.BeginDeviceSelection();
    preset.excludedDevices.push_back(&u2);
    preset.ApplyDeviceSelection();
    EXPECT_EQ(storesOf(u2), 0);
    EXPECT_GT(storesOf(u1), 0);
    ASSERT_EQ(preset.records.size(), 1u);
    EXPECT_EQ(u1.NeedsLoad, 1) << "every device loads again";
    EXPECT_EQ(u2.NeedsLoad, 1);

    Level(u2).law.SetValue(-20.0);
    preset.BeginDeviceSelection();
    preset.ApplyDeviceSelection();
    EXPECT_EQ(storesOf(u2), u2Stores);
    EXPECT_EQ(preset.records.size(), 2u);
    Level(u2).law.SetValue(0.0);
    preset.Recall();
    EXPECT_DOUBLE_EQ(Level(u2).law.GetValue(), -20.0) << "taken back with its values of now";
}

TEST_F(PresetTest, APresetComesBackWithTheDesign)
{
    auto doc = Design({"U1", "U2"});
    CDEVDeviceInstance& u2 = *doc->Network()->GetDevices()[1];
    Level(*doc->Network()->GetDevices()[0]).law.SetValue(-6.0);
    CCOMPreset& preset = AddPreset(*doc, "Show");
    preset.excludedDevices.push_back(&u2);
    preset.Store();
    preset.editLevel = 3;
    preset.recallLevel = 4;
    const fs::path path = dir / "presets.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const std::size_t stores = preset.stores.size();
    doc.reset();

    auto back = Open(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->presets.size(), 1u);
    auto* read = dynamic_cast<CCOMPreset*>(back->presets[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, "Show");
    EXPECT_EQ(read->editLevel, 3);
    EXPECT_EQ(read->recallLevel, 4);
    EXPECT_EQ(read->stores.size(), stores);
    CDEVDeviceInstance* u1 = back->Network()->GetDevices()[0];
    ASSERT_EQ(read->records.size(), 2u);
    EXPECT_EQ(read->records[0]->device, u1);
    ASSERT_EQ(read->excludedDevices.size(), 1u);
    EXPECT_EQ(read->excludedDevices[0], back->Network()->GetDevices()[1]);
    SetDesignRegistry(&back->Registry());
    network = back->Network();
    Level(*u1).law.SetValue(0.0);
    read->Recall();
    EXPECT_DOUBLE_EQ(Level(*u1).law.GetValue(), -6.0);
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

using namespace testing_presets;

/// The online link: it keeps what it sends and refuses the sends it is told to, as a link still
/// busy with a move refuses the next message.
struct RefusingLink : CDEVNetworkHost {
    bool IsOnline() const override { return true; }
    bool Send(const DeviceMessage& message) override
    {
        if (refuse > 0) {
            --refuse;
            return false;
        }
        sent.push_back(message);
        return true;
    }
    int refuse = 0;
    std::vector<DeviceMessage> sent;
};

TEST_F(PresetTest, AValueADeviceRefusesHoldsBackNothingElseAndNamesTheDevice)
{
    CCOMPreset* show = nullptr;
    auto doc = LiveDesignWithShow(show);
    CCOMPreset& preset = *show;
    RefusingLink link;
    CDEVNetworkServices services(*network, link);

    // Everything taken: the number of messages a recall sends.
    ASSERT_TRUE(preset.SendToDevices(services).empty());
    const std::size_t all = link.sent.size();
    ASSERT_GT(all, 2u);

    // The first value refused (a move of it in flight): the rest still goes out.
    link.sent.clear();
    link.refuse = 1;
    const std::vector<CDEVDeviceInstance*> missed = preset.SendToDevices(services);
    EXPECT_EQ(link.sent.size(), all - 1);
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0], network->GetDevices()[0]);

    // A device gone from the network is named and the others still take the preset.
    network->GetDevices()[0]->Live = 0;
    link.sent.clear();
    const std::vector<CDEVDeviceInstance*> gone = preset.SendToDevices(services);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], network->GetDevices()[0]);
    EXPECT_GT(link.sent.size(), 0u);
    EXPECT_LT(link.sent.size(), all);
}

TEST_F(PresetTest, TheSendAfterARecallSendsWhatItWouldAloneAndNothingReleasedBetween)
{
    CCOMPreset* show = nullptr;
    auto doc = LiveDesignWithShow(show);
    CCOMPreset& preset = *show;
    RefusingLink link;
    CDEVNetworkServices services(*network, link);
    auto wire = [&] {
        std::vector<std::vector<std::uint8_t>> messages;
        for (const DeviceMessage& message : link.sent)
            messages.emplace_back(message.Bytes().begin(), message.Bytes().end());
        link.sent.clear();
        return messages;
    };

    // Without a recall first, every value is looked up for the send.
    ASSERT_TRUE(preset.SendToDevices(services).empty());
    const auto alone = wire();
    ASSERT_GT(alone.size(), 2u);
    // After a recall, the values it found go out, the same messages in the same order.
    preset.Recall();
    ASSERT_TRUE(preset.SendToDevices(services).empty());
    EXPECT_EQ(wire(), alone);

    // A value released between the recall and the send (a message box was open), its store
    // still kept, is not sent, and what the recall found of it is not touched.
    preset.Recall();
    const std::size_t stores = preset.stores.size();
    network->ReleaseValue(Level(*network->GetDevices()[0]).GetIdentity(), false);
    ASSERT_EQ(preset.stores.size(), stores);
    ASSERT_TRUE(preset.SendToDevices(services).empty());
    EXPECT_EQ(wire().size(), alone.size() - 1);
}

}  // namespace
}  // namespace korvalin
