// Control-port assignments: the image slot of an item, how binding decides whether it is
// active, and what the values it holds tell it.
#include "NetworkFixture.h"

#include "values/ManagedValue.h"
#include "values/PresetStores.h"

namespace korvalin::test {
namespace {

// Checks the slot arithmetic of a port item on its own, then the life of items inside a device's
// configuration. The fixture builds one device with one gain object, and its tests append items
// that name the gain's first value or other identities. Binding goes through the registry; notices
// sent to the value, or the removal of a processing object, then have to change the bound items.
// The configuration owns its items, so a departure shows either in the length of its list or in
// what an attached editor recorded.
TEST(PortItemSlotTest, SlotIsBankTimesEightPlusPortWithinTheBanksEightPorts)
{
    struct Case {
        std::int32_t bank, port, slot;
    };
    // Bank 1, port 7 gives 1 * 8 + 7 = 15. Unchecked, bank -1 with port 3 would give -5; each
    // refused pair must give -1 instead.
    const Case cases[] = {
        {0, 0, 0}, {0, 7, 7}, {1, 0, 8}, {1, 7, 15},
        {2, 0, 16},   // past the image's sixteen slots: kept, but reaches no image
        {1, -1, -1},  // no port yet: not the last port of bank 0
        {0, 8, -1},   // a ninth port would land on the next bank's first
        {-1, 3, -1},
    };
    for (const Case& c : cases) {
        cCCPPortItem item(cCCPPortItem::kInput);
        item.Bank = c.bank;
        item.Port = c.port;
        EXPECT_EQ(item.GetSlot(), c.slot) << "bank " << c.bank << " port " << c.port;
    }
}

// Only notes the calls and erases nothing, so an item reported as removed stays in its
// configuration and can still be examined.
struct RecordingEditor : PortItemEditor {
    void RemoveItem(cCCPPortItem& item) override { removed.push_back(&item); }
    void ItemChanged(cCCPPortItem& item) override { changed.push_back(&item); }
    std::vector<cCCPPortItem*> removed, changed;
};

class PortItemTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        device = network->CreateDevice(kProcessor, CAES24Path("Net", "U1", ""));
        config = device->Configurations[0].get();
        gain = network->AddProcessingObject(kGain, config, device);
        ASSERT_NE(gain, nullptr);
        // The cast gives null if the identity is unknown or names another type; the assertion
        // below then keeps the test body from running.
        value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(gain->ValueIds.At(0)));
        ASSERT_NE(value, nullptr);
    }
    // Appends without binding, so a test can choose when Bind runs. The list holds pointers, so
    // the returned reference survives later additions, but not the item's own removal.
    cCCPPortItem& Add(std::int32_t type, const Identity& bound)
    {
        auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
        item->Type = type;
        item->Value = bound;
        item->Configuration = config;
        config->PortItems.push_back(std::move(item));
        return *config->PortItems.back();
    }

    CDEVDeviceInstance* device = nullptr;
    CDEVConfigurationInstance* config = nullptr;
    CDEVProcessingObjectInstance* gain = nullptr;
    CCOMManagedAES24Link* value = nullptr;
};

TEST_F(PortItemTest, BindingMakesAnItemActiveWhenItsValueIsAvailableOrItBindsNothing)
{
    const Identity missing("No such value");
    struct Case {
        const char* what;
        std::int32_t type;
        bool bindValue, bindMissing, valueAvailable, active;
    };
    // The third and fifth rows differ only in type: an unresolved identity masks a direct item but
    // not a preset. The last row shows a command series staying active although its value is
    // unavailable.
    const Case cases[] = {
        {"available value", PortAnalog, true, false, true, true},
        {"value not available", PortAnalog, true, false, false, false},
        {"value not in the design", PortDirect, false, true, true, false},
        {"no identity", PortDirect, false, false, true, true},
        {"preset", PortPreset, false, true, true, true},
        {"parameter-preset state", PortParameterPreset, false, true, true, true},
        {"command series", PortCommandSeries, true, false, false, true},
    };
    for (const Case& c : cases) {
        // Written straight to the field, with no notice sent, so it has to be set before Bind.
        value->sendEnabled = c.valueAvailable ? 1 : 0;
        cCCPPortItem& item = Add(c.type, c.bindValue ? value->GetIdentity() : c.bindMissing ? missing : Identity());
        item.Bind(&registry);
        EXPECT_EQ(item.Active, c.active) << c.what;
        EXPECT_EQ(item.BoundObject(), c.bindValue ? value : nullptr) << c.what;
    }
}

TEST_F(PortItemTest, NoticesOfTheValueReachTheItemAndItsEditor)
{
    cCCPPortItem& item = Add(PortAnalog, value->GetIdentity());
    item.Bind(&registry);
    RecordingEditor editor;
    // Attached after Bind, so the two changes counted below come from the notices alone.
    item.Editor = &editor;
    PossessionNotice off(kNoticeValueNotInUse);
    value->Notify(off, nullptr, true);
    EXPECT_FALSE(item.Active);
    PossessionNotice on(kNoticeValueInUse);
    value->Notify(on, nullptr, true);
    EXPECT_TRUE(item.Active);
    EXPECT_EQ(editor.changed.size(), 2u);

    // An item shown in an editor is removed by it when the value goes.
    network->RemoveProcessingObject(gain, config, device);
    ASSERT_EQ(editor.removed.size(), 1u);
    EXPECT_EQ(editor.removed[0], &item);
    EXPECT_EQ(item.BoundObject(), nullptr);
}

TEST_F(PortItemTest, AnItemWithoutEditorLeavesItsConfigurationWithItsValueOrScriptTarget)
{
    // A second object lets each removal below take just the item that depends on it.
    CDEVProcessingObjectInstance* other = network->AddProcessingObject(kGain, config, device);
    ASSERT_NE(other, nullptr);
    Add(PortAnalog, value->GetIdentity()).Bind(&registry);
    cCCPPortItem& series = Add(PortCommandSeries, Identity());
    std::vector<std::unique_ptr<cCVSScriptInfo>> infos;
    infos.push_back(std::make_unique<cCVSScriptInfo>());
    infos.back()->kind = 2;
    // The series has an empty identity of its own, so this target is its one tie to the second
    // object.
    infos.back()->target = other->ValueIds.At(0);
    series.Bind(&registry);
    series.TakeScriptInfos(infos);
    EXPECT_TRUE(infos.empty());
    ASSERT_EQ(series.ScriptInfos.size(), 1u);
    Add(PortPreset, Identity()).Bind(&registry);
    ASSERT_EQ(config->PortItems.size(), 3u);

    // The count goes from 3 to 2 as the analog item leaves, then to 1 as the series follows its
    // script target; the preset, tied to neither object, remains.
    network->RemoveProcessingObject(gain, config, device);
    ASSERT_EQ(config->PortItems.size(), 2u);
    EXPECT_EQ(config->PortItems[0]->Type, PortCommandSeries);
    network->RemoveProcessingObject(other, config, device);
    ASSERT_EQ(config->PortItems.size(), 1u);
    EXPECT_EQ(config->PortItems[0]->Type, PortPreset);
}

TEST_F(PortItemTest, ReadItemsAreBoundToTheReadDesign)
{
    // Neither item is bound here, so the bindings checked below must come from loading.
    Add(PortAnalog, value->GetIdentity());
    Add(PortDirect, Identity("No such value"));
    CDEVInfo* back = Load(Store(*network));
    CDEVConfigurationInstance* read = back->GetDevices().front()->Configurations[0].get();
    ASSERT_EQ(read->PortItems.size(), 2u);
    EXPECT_NE(read->PortItems[0]->BoundObject(), nullptr);
    EXPECT_TRUE(read->PortItems[0]->Active);
    EXPECT_EQ(read->PortItems[0]->Configuration, read);
    EXPECT_FALSE(read->PortItems[1]->Active);  // kept, drawn masked
}

}  // namespace
}  // namespace korvalin::test
