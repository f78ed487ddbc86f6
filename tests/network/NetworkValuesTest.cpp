// Values made from method groups, parameter presets and links of processing objects, preset
// snapshots, output values, and the repair of designs read from older files.
#include "NetworkFixture.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/MethodGroupRecord.h"
#include "network/DeviceData.h"
#include "network/PatchTables.h"
#include "network/RepeatedValues.h"
#include "values/Links.h"
#include "values/PresetStores.h"
#include "values/Switchable.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <filesystem>

namespace korvalin::test {
namespace {

// Builds small designs through the network fixture and checks what the network makes of them:
// values created from a class's methods and method groups, preset stores and links, snapshots,
// download packets and the upgrade of old files. A test usually shapes the class library first,
// then adds a processing object, because the object's values are made from its class when it is
// added. Values are then looked up by owner and method code. Tests of persistence write the
// network to an archive and read it into a second design with its own registry, so the original
// and the copy can be examined side by side. The patch tests also write upgrade tables to a
// temporary resource folder before asking the network to use them.
constexpr std::uint32_t kInputSelector = 390;
constexpr std::uint32_t kBandLevels = 391;

// Gives the tests one device and its first configuration, ready to take processing objects,
// together with helpers that extend the Gain class and carry a design through an archive. A helper
// that changes the class must run before the object under test is added.
class NetworkValuesTest : public NetworkTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the network that creates the device is used on the
        // next line.
        NetworkTest::SetUp();
        device = network->CreateDevice(kProcessor, CAES24Path("Net", "U1", ""));
        config = device->Configurations[0].get();
    }
    void TearDown() override
    {
        // The resource folder is set on the class, not on one network, so a folder chosen by one
        // test would still be in force for the next one if it were not cleared here.
        CDEVInfo::SetResourceFolder({});
        NetworkTest::TearDown();
    }
    CCOMManagedAES24Link* ValueOf(ObjectRegistry& r, const Identity& id)
    {
        return dynamic_cast<CCOMManagedAES24Link*>(r.Find(id));
    }
    /// A group record on the Gain class whose pairs number their codes from `firstCode`.
    void AddGroup(std::uint16_t typeCode, std::size_t pairs, std::int32_t firstCode)
    {
        auto group = std::make_unique<MethodGroupRecord>();
        group->TypeCode = typeCode;
        // Codes run on without gaps: 32 pairs from 100 give 100 to 131. The tests rely on this
        // when they reach a wrapper's members by adding to the wrapper's code.
        for (std::size_t i = 0; i < pairs; ++i)
            group->Pairs.push_back({firstCode + static_cast<std::int32_t>(i), 0});
        library.FindClass(kGain)->MethodGroups.push_back(std::move(group));
    }
    /// The network and the parameter-preset stores in one archive, read into the second design.
    CDEVInfo* StoreAndLoadWithPresets()
    {
        // An archive has no names for its parts here, so loading must read in the order of
        // storing: the network first, then the preset stores. Validation waits until both are in,
        // since objects refer to their stores by identity and can only take hold of them once the
        // stores are registered.
        platform::MemFile file;
        {
            platform::Archive out(file, platform::Archive::Mode::Store);
            network->Serialize(out);
            SerializeParameterPresetStores(out, registry);
            // Closed before the file is rewound, so that the reading archive finds the whole
            // content.
            out.Close();
        }
        loaded = std::make_unique<Design>(library, loadedRegistry);
        file.SeekToBegin();
        FileVersion doc(kCurrentDesignFileVersion);
        platform::Archive in(file, platform::Archive::Mode::Load);
        // The archive's document supplies the file version; the current one is given, so what is
        // read counts as a design of today's format.
        in.SetDocument(&doc);
        loaded->network->Serialize(in);
        SerializeParameterPresetStores(in, loadedRegistry);
        loadedRegistry.ValidateAfterLoad(loadReport);
        return loaded->network;
    }

    // Neither pointer owns anything: the configuration belongs to the device, and the device to
    // the network. A test that deletes this device must not use them afterwards.
    CDEVDeviceInstance* device = nullptr;
    CDEVConfigurationInstance* config = nullptr;
};

TEST_F(NetworkValuesTest, AGroupOf832MakesPlainValuesSwitchablesWithTargetsAndOneSelector)
{
    // The 32 pairs split into two plain values (100 and 101) and six runs of five, each a wrapper
    // followed by its four members: 2 + 6 * 5 = 32. Wrappers therefore stand at 102, 107, 112,
    // 117, 122 and 127, the first four continuous and the last two discrete.
    AddGroup(832 + 4, 32, 100);
    AddGroup(864 + 1, 2, 200);
    AddGroup(992 + 3, 9, 300);  // no such layout: nothing
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    ASSERT_NE(gain, nullptr);
    // Three methods, 32 group values, the selector, and the two of the 864 group.
    EXPECT_EQ(gain->ValueIds.size(), 3u + 32u + 1u + 2u);
    auto value = [&](std::uint32_t code) { return network->FindManagedValue(gain, code); };
    EXPECT_EQ(value(100)->GetClassId(), kClassIdManagedContinuous);
    EXPECT_EQ(value(101)->GetClassId(), kClassIdManagedDiscrete);
    // Each wrapper's pair comes before its members'.
    for (std::uint32_t wrapper : {102u, 107u, 112u, 117u}) {
        auto* s = dynamic_cast<CCOMSwitchableContinuous*>(value(wrapper));
        ASSERT_NE(s, nullptr) << wrapper;
        EXPECT_EQ(s->holder.targets.size(), 4u);
        // For wrapper 102 the members are 103 to 106, so the selected target is 106. The check
        // after loading looks for that same code.
        EXPECT_EQ(s->holder.target, value(wrapper + 4)) << "the last target added is selected";
        EXPECT_EQ(value(wrapper + 1)->GetClassId(), kClassIdManagedContinuous);
    }
    for (std::uint32_t wrapper : {122u, 127u}) {
        auto* s = dynamic_cast<CCOMSwitchableDiscrete*>(value(wrapper));
        ASSERT_NE(s, nullptr) << wrapper;
        EXPECT_EQ(s->holder.targets.size(), 4u);
        EXPECT_EQ(value(wrapper + 4)->GetClassId(), kClassIdManagedDiscrete);
    }
    CCOMManagedAES24Link* selector = value(kSelectorMethodCode);
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->IsSelector());
    // The selector gives no store, so code that copies values through MakeStore must be ready for
    // null.
    EXPECT_EQ(selector->MakeStore(), nullptr);
    // 864 + 1: a plain value and one member standing alone.
    EXPECT_EQ(value(200)->GetClassId(), kClassIdManagedContinuous);
    EXPECT_EQ(value(201)->GetClassId(), kClassIdManagedContinuous);
    EXPECT_EQ(value(300), nullptr);

    // Rebuilt, every value keeps its identity and nothing new is made.
    std::vector<Identity> before;
    // The identities are copied out because the rebuild works on the object's own list; comparing
    // with that list afterwards would prove nothing.
    for (const Identity& id : gain->ValueIds)
        before.push_back(id);
    const std::size_t count = network->GetValues().size();
    network->RebuildDeviceValues(*gain);
    EXPECT_EQ(network->GetValues().size(), count);
    ASSERT_EQ(gain->ValueIds.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(gain->ValueIds.At(i).IsEqual(before[i])) << i;
    // Still four targets, not eight: a rebuild must not add the members to a switchable that
    // already has them.
    EXPECT_EQ(dynamic_cast<CCOMSwitchableContinuous*>(value(102))->holder.targets.size(), 4u);

    // Stored and read back: the same values, the switchables find their targets again.
    CDEVInfo* back = Load(Store(*network));
    EXPECT_EQ(loadReport.GetCount(), 0);
    EXPECT_EQ(back->GetValues().size(), count);
    CDEVProcessingObjectInstance* object = back->GetDevices()[0]->GetObjectList()[0];
    auto* s = dynamic_cast<CCOMSwitchableContinuous*>(back->FindManagedValue(object, 102));
    ASSERT_NE(s, nullptr);
    // The target is compared with a lookup in the loaded network, so it must be the loaded member
    // and not merely a value with the right code. Pointers into the first design would fail here.
    EXPECT_EQ(s->holder.target, back->FindManagedValue(object, 106));
    EXPECT_TRUE(back->FindManagedValue(object, kSelectorMethodCode)->IsSelector());
}

TEST_F(NetworkValuesTest, AWrapperTakesThePlaceOfAPlainValueOfItsCode)
{
    // The Gain class's level (code 1) becomes a switchable over two new members.
    auto group = std::make_unique<MethodGroupRecord>();
    // With two members the layout takes four pairs: the plain value 200, the wrapper with code 1,
    // and the members 201 and 202. Only code 1 already exists in the class, so of the four just
    // three add to the object's list.
    group->TypeCode = 864 + 2;
    group->Pairs = {{200, 0}, {1, 0}, {201, 0}, {202, 0}};
    library.FindClass(kGain)->MethodGroups.push_back(std::move(group));
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    ASSERT_NE(gain, nullptr);
    CCOMManagedAES24Link* level = network->FindManagedValue(gain, 1);
    auto* wrapper = dynamic_cast<CCOMSwitchableContinuous*>(level);
    ASSERT_NE(wrapper, nullptr);
    // Keeping both the identity and the first place in the list means that whatever refers to the
    // level by identity now reaches the wrapper.
    EXPECT_EQ(registry.Find(gain->ValueIds.At(0)), level) << "the wrapper kept the plain value's identity";
    EXPECT_EQ(gain->ValueIds.size(), 3u + 3u);
    // One entry shows that the wrapper is listed once in the network, though it was put in for a
    // value already made.
    EXPECT_EQ(std::count(network->GetValues().begin(), network->GetValues().end(), level), 1);
    EXPECT_EQ(wrapper->holder.target, network->FindManagedValue(gain, 202));
}

/// Every value of the network is found by its owner and code as a walk of the network's list
/// finds it (the first of that owner and code), and an owner's code it has no value for finds
/// nothing.
void ExpectEveryValueFoundAsAWalkFindsIt(CDEVInfo& net)
{
    std::size_t checked = 0;
    for (CCOMManagedAES24Link* value : net.GetValues()) {
        // A value's owner is its processing object if it has one, and otherwise its device. The
        // inner walk applies the same precedence; matching on the device alone would mix up an
        // object's value with a device's value of the same code.
        const Possession* owner = value->GetProcessingObject() ? AsPossession(value->GetProcessingObject())
                                  : value->GetDevice()         ? AsPossession(value->GetDevice())
                                                               : nullptr;
        if (!owner)
            continue;
        // The slow walk over the list is the reference answer. Where two values share owner and
        // code, the lookup must give the earlier one in list order.
        CCOMManagedAES24Link* first = nullptr;
        for (CCOMManagedAES24Link* other : net.GetValues())
            if (other->methodCode == value->methodCode &&
                (other->GetProcessingObject() ? AsPossession(other->GetProcessingObject()) == owner
                                              : other->GetDevice() && AsPossession(other->GetDevice()) == owner)) {
                first = other;
                break;
            }
        EXPECT_EQ(net.FindManagedValue(owner, value->methodCode), first) << value->GetMethodName();
        // A code the owner does not use must give null, and not a neighbouring entry or another
        // owner's value.
        EXPECT_EQ(net.FindManagedValue(owner, 0x7EEEEEEE), nullptr);
        ++checked;
    }
    // Without this a network whose values had no owners would pass with nothing compared.
    EXPECT_GT(checked, 0u);
}

TEST_F(NetworkValuesTest, ValuesAreFoundByOwnerAndCodeThroughAddingReplacingRemovingAndReading)
{
    auto group = std::make_unique<MethodGroupRecord>();
    group->TypeCode = 864 + 2;  // the level becomes a switchable wrapper in the plain value's place
    group->Pairs = {{200, 0}, {1, 0}, {201, 0}, {202, 0}};
    library.FindClass(kGain)->MethodGroups.push_back(std::move(group));
    std::vector<CDEVProcessingObjectInstance*> objects;
    // Gain is added twice on purpose: both objects have values with the same codes, so a lookup
    // that ignored the owner would return the first object's value for the second.
    for (std::uint32_t cls : {kGain, kInputSelector, kBandLevels, kEq, kGain})
        objects.push_back(network->AddProcessingObject(cls, config, device));
    ASSERT_EQ(std::count(objects.begin(), objects.end(), nullptr), 0);
    ExpectEveryValueFoundAsAWalkFindsIt(*network);

    // From here on each change is followed by the full check, since a lookup left over from before
    // a removal, an addition or a load would answer with values that are gone or miss the new
    // ones.
    network->RemoveProcessingObject(objects[1], config, device);
    ExpectEveryValueFoundAsAWalkFindsIt(*network);
    // Another device after the removal, and a value found through its new owner.
    CDEVDeviceInstance* second = network->CreateDevice(kProcessor, CAES24Path("Net", "U2", ""));
    CDEVProcessingObjectInstance* eq = network->AddProcessingObject(kEq, second->Configurations[0].get(), second);
    ASSERT_NE(eq, nullptr);
    ExpectEveryValueFoundAsAWalkFindsIt(*network);

    ExpectEveryValueFoundAsAWalkFindsIt(*StoreAndLoadWithPresets());
}

TEST_F(NetworkValuesTest, TheShippedBandLevelsClassMakesASwitchableOverItsBands)
{
    CDEVProcessingObjectInstance* bands = network->AddProcessingObject(kBandLevels, config, device);
    ASSERT_NE(bands, nullptr);
    // Ten bands, the master, the sharpness and the switchable.
    EXPECT_EQ(bands->ValueIds.size(), 13u);
    // The switchable's code has its top bit set, so it lies far from the small codes of the bands
    // and must be handled as unsigned.
    auto* selected = dynamic_cast<CCOMSwitchableContinuous*>(network->FindManagedValue(bands, 0x80000010u));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->holder.targets.size(), 10u);
    // The last band added is the one selected; band 10's level follows the master's code.
    CCOMManagedAES24Link* band10 = network->FindManagedValue(bands, 11);
    EXPECT_EQ(selected->holder.target, band10);
    EXPECT_EQ(selected->GetMethodName(), "Selected Level");
    // A move of the switchable reaches the selected band.
    selected->law.SetValue(4.0);
    PossessionNotice changed(kNoticeValueChanged);
    selected->Notify(changed, nullptr, true);
    EXPECT_DOUBLE_EQ(dynamic_cast<CCOMManagedContinuous*>(band10)->law.GetValue(), 4.0);
}

TEST_F(NetworkValuesTest, PresetStoresAreNumberedInRegistryOrderAndGiveADeviceOnlyItsValues)
{
    CDEVDeviceInstance* other = network->CreateDevice(kProcessor, CAES24Path("Net", "U2", ""));
    CDEVProcessingObjectInstance* mine = network->AddProcessingObject(kInputSelector, config, device);
    CDEVProcessingObjectInstance* theirs =
        network->AddProcessingObject(kInputSelector, other->Configurations[0].get(), other);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    // A number from earlier use is put in to show that numbering overwrites it: the stores come
    // out as 1 and 2, with no trace of the 9.
    mine->GetPresetStore(0)->storeId = 9;

    const std::vector<cLocalPresetStore*> stores = NumberParameterPresetStores(registry);
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0]->storeId, 1);
    EXPECT_EQ(stores[1]->storeId, 2);

    // Each device gets an image for each store, so the positions agree between devices. For a
    // store of the other device the states are still there, in the same number, but empty.
    for (CDEVDeviceInstance* d : {device, other}) {
        const std::vector<LocalStoreImage> images = CollectLocalStoreImages(stores, *d);
        ASSERT_EQ(images.size(), 2u);
        for (std::size_t s = 0; s < stores.size(); ++s) {
            // Ownership is decided by comparing pointers, not by position, because the stores are
            // in the registry's order, which need not be the order in which the objects were
            // added.
            const bool own = stores[s] == (d == device ? mine : theirs)->GetPresetStore(0);
            ASSERT_EQ(images[s].states.size(), stores[s]->GetStates().size());
            for (const ValuePacketList& state : images[s].states) {
                EXPECT_EQ(state.empty(), !own) << d->GetPath().GetText() << " store " << s;
                for (const auto& packet : state) {
                    // A packet's group is a handle of its device, in the half-open range from
                    // BaseHandle up to but not including BaseHandle + kHandleRange. One outside it
                    // would address something on another device.
                    EXPECT_GE(packet->Group, d->BaseHandle);
                    EXPECT_LT(packet->Group, d->BaseHandle + CDEVDeviceInstance::kHandleRange);
                }
            }
        }
    }
}

TEST_F(NetworkValuesTest, TheStoresNumberedForLoadsAreNumberedAgainWhenStoresComeOrGo)
{
    // Each load asks for them; kept, they must stand for the registry as it is now.
    auto ids = [this] {
        std::vector<int> numbers;
        // The network is asked anew on each call, so a list it kept too long would show up as a
        // wrong count or a stale number.
        for (cLocalPresetStore* store : network->NumberedPresetStores())
            numbers.push_back(store->storeId);
        return numbers;
    };
    CDEVProcessingObjectInstance* first = network->AddProcessingObject(kInputSelector, config, device);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ids(), (std::vector<int>{1}));
    CDEVProcessingObjectInstance* second = network->AddProcessingObject(kInputSelector, config, device);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
    EXPECT_EQ(std::count(network->NumberedPresetStores().begin(), network->NumberedPresetStores().end(),
                         second->GetPresetStore(0)),
              1);
    // Numbers stay dense: with the first store gone, the second moves from 2 to 1. A store's
    // number therefore must not be kept across the removal of an object.
    network->RemoveProcessingObject(first, config, device);
    EXPECT_EQ(ids(), (std::vector<int>{1}));
    EXPECT_EQ(network->NumberedPresetStores()[0], second->GetPresetStore(0));
}

TEST_F(NetworkValuesTest, AnObjectMakesItsPresetStoresAndLinksAndRecallsAState)
{
    CDEVProcessingObjectInstance* selector = network->AddProcessingObject(kInputSelector, config, device);
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->PresetStores.size(), 1u);
    cLocalPresetStore* store = selector->GetPresetStore(0);
    ASSERT_NE(store, nullptr);
    // Numbered, its name "Local:" and its number.
    ASSERT_TRUE(store->HasNumber());
    EXPECT_EQ(store->GetName(), "Local:" + std::to_string(static_cast<std::int32_t>(store->GetNumber())));
    EXPECT_EQ(store->creator, selector->GetHolder());
    EXPECT_EQ(selector->GetPresetStore(1), nullptr);
    ASSERT_EQ(store->GetStates().size(), 2u);
    EXPECT_EQ(store->GetStates()[0]->name, "Input 1");
    EXPECT_EQ(store->GetStates()[0]->GetStores().size(), 6u);
    // A state key carries the store's number above the low 16 bits and the state's number, counted
    // from one, below them: 3 * 65536 = 196608, so "Quiet" gives 196609 and "Loud" 196610.
    store->storeId = 3;
    EXPECT_EQ(store->GetStateKey("Quiet"), 196609);
    EXPECT_EQ(store->GetStateKey("Loud"), 196610);
    ASSERT_EQ(selector->Links.size(), 2u);
    EXPECT_EQ(selector->GetLink(0)->GetLinkType(), kLinkRadioGroup);
    EXPECT_NE(selector->GetLink(1), nullptr);

    auto* left = dynamic_cast<CCOMManagedContinuous*>(network->FindManagedValue(selector, 5));
    auto* right = dynamic_cast<CCOMManagedContinuous*>(network->FindManagedValue(selector, 6));
    // The index counts from zero here, unlike the number in a state key: 1 is the second state,
    // the one that puts both values at -20.
    store->RecallState(1);
    EXPECT_DOUBLE_EQ(left->law.GetValue(), -20.0);
    EXPECT_DOUBLE_EQ(right->law.GetValue(), -20.0);
    EXPECT_EQ(store->current, -1) << "a recall reported by a device moves no cursor";

    // The stores come back with the design and the object holds them again.
    CDEVInfo* back = StoreAndLoadWithPresets();
    EXPECT_EQ(loadReport.GetCount(), 0);
    CDEVProcessingObjectInstance* object = back->GetDevices()[0]->GetObjectList()[0];
    cLocalPresetStore* loadedStore = object->GetPresetStore(0);
    ASSERT_NE(loadedStore, nullptr);
    EXPECT_TRUE(object->GetHolder()->Holds(loadedStore));
    EXPECT_EQ(loadedStore->storeId, 3);
    ASSERT_EQ(loadedStore->GetStates().size(), 2u);
    auto* loadedLeft = dynamic_cast<CCOMManagedContinuous*>(back->FindManagedValue(object, 5));
    // The loaded value may already stand at -20 from the recall before storing. Moving it to 0
    // first makes the next check depend on the recall in the loaded design.
    loadedLeft->law.SetValue(0.0);
    loadedStore->RecallState(1);
    EXPECT_DOUBLE_EQ(loadedLeft->law.GetValue(), -20.0);

    // A value that leaves the design leaves the states that stored it.
    network->ReleaseValue(left->GetIdentity(), true);
    EXPECT_EQ(store->GetStates()[1]->GetStores().size(), 1u);
    // The object's removal takes its store with it.
    const Identity storeName = *selector->PresetStores[0];
    network->RemoveProcessingObject(selector, config, device);
    EXPECT_EQ(registry.Find(storeName), nullptr);
}

TEST_F(NetworkValuesTest, TheValuesOfADeletedDeviceOrObjectLeaveEveryStoreThatStoredThem)
{
    // Objects enough that the network tells the stores apart from its other holders.
    std::vector<CDEVProcessingObjectInstance*> selectors;
    for (int i = 0; i < 20; ++i)
        selectors.push_back(network->AddProcessingObject(kInputSelector, config, device));
    ASSERT_NE(selectors.back(), nullptr);
    CDEVDeviceInstance* other = network->CreateDevice(kProcessor, CAES24Path("Net", "U2", ""));
    CDEVProcessingObjectInstance* going = network->AddProcessingObject(kGain, other->Configurations[0].get(), other);
    CDEVProcessingObjectInstance* staying = network->AddProcessingObject(kGain, config, device);
    ASSERT_TRUE(going && staying);
    CCOMManagedAES24Link* kept = network->FindManagedValue(staying, 1);
    // A bar's store with a state of a value of each device.
    Possessor bar(&registry);
    auto* store = static_cast<cLocalPresetStore*>(
        registry.Register(new cLocalPresetStore(cLocalPresetStore::MakeUniqueIdentity(registry)), &bar));
    auto* state = new cLocalPreset("Both");
    store->states.AddTail(state);
    // One value from the device about to be deleted and one from the device that stays, so that
    // clearing too much and clearing too little both show.
    state->StoreValues({network->FindManagedValue(going, 1), kept});
    ASSERT_EQ(state->GetStores().size(), 2u);
    const std::size_t selectorStores = selectors[0]->GetPresetStore(0)->GetStates()[0]->GetStores().size();

    ASSERT_TRUE(network->DeleteDevice(other));
    ASSERT_EQ(state->GetStores().size(), 1u);
    EXPECT_TRUE(state->GetStores()[0]->ValueIdentity().IsEqual(*kept));
    // The selectors sit on the remaining device, so their stores must keep the same number of
    // entries as before the deletion.
    EXPECT_EQ(selectors[0]->GetPresetStore(0)->GetStates()[0]->GetStores().size(), selectorStores);
    const std::vector<CCOMManagedAES24Link*>& values = network->GetValues();
    EXPECT_EQ(std::count(values.begin(), values.end(), kept), 1);
    // Each pointer left in the list must still be the one registered under its identity. A value
    // destroyed but left in the list, or replaced in the registry, would break this.
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [&](const auto* v) { return registry.Find(*v) == v; }));

    // So do the values of a processing object removed.
    network->RemoveProcessingObject(staying, config, device);
    EXPECT_TRUE(state->GetStores().empty());
    EXPECT_EQ(selectors[0]->GetPresetStore(0)->GetStates()[0]->GetStores().size(), selectorStores);
}

TEST_F(NetworkValuesTest, AStoreNothingHoldsIsRemovedOnValidation)
{
    CDEVProcessingObjectInstance* selector = network->AddProcessingObject(kInputSelector, config, device);
    ASSERT_NE(selector, nullptr);
    // The store itself is still registered and is written to the archive. In the second design no
    // object claims it, and validation after loading then takes it out, which is why the count is
    // taken from the loaded registry.
    selector->PresetStores.clear();  // the object no longer names its store
    CDEVInfo* back = StoreAndLoadWithPresets();
    ASSERT_NE(back, nullptr);
    TDirectLinkedList<Possession> stores;
    EXPECT_EQ(loadedRegistry.CollectByClassId(kClassIdLocalPresetStore, stores), 0);
}

TEST_F(NetworkValuesTest, SnapshotAndRecallOfEveryValueAndLink)
{
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    // The selector brings links, which give the snapshot its leading link states, and its values
    // outlive the removal of the gain further down.
    CDEVProcessingObjectInstance* selector = network->AddProcessingObject(kInputSelector, config, device);
    ASSERT_TRUE(gain && selector);
    auto* level = dynamic_cast<CCOMManagedContinuous*>(network->FindManagedValue(gain, 1));
    level->law.SetValue(3.0);
    std::vector<std::unique_ptr<CCOMStore>> snapshot;
    network->SnapshotValues(snapshot);
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(snapshot[0]->GetKind(), CCOMStore::kDiscrete) << "link states come first";
    const std::size_t stored = snapshot.size();

    level->law.SetValue(-7.0);
    // The return value counts failures, so 0 means that each copy found its target. A successful
    // recall leaves the list untouched, and the same snapshot can be used again.
    EXPECT_EQ(network->RecallStoredValues(snapshot), 0);
    EXPECT_DOUBLE_EQ(level->law.GetValue(), 3.0);
    EXPECT_EQ(snapshot.size(), stored);

    // Copies of values that are gone fail, count, and leave the list.
    network->RemoveProcessingObject(gain, config, device);
    EXPECT_EQ(network->RecallStoredValues(snapshot), 1);
    EXPECT_LT(snapshot.size(), stored);
    // The failed copies were dropped by the call before, so the same list now recalls without a
    // failure.
    EXPECT_EQ(network->RecallStoredValues(snapshot), 0);
}

TEST_F(NetworkValuesTest, OutputValuesAreResetAndTheirHoldersTold)
{
    // The device's temperature is reported by the device, never sent.
    auto* reduction = dynamic_cast<CCOMManagedContinuous*>(network->FindManagedValue(device, 10));
    ASSERT_NE(reduction, nullptr);
    ASSERT_TRUE(reduction->outputOnly);
    // Records the kinds of notices it receives, in order, so the test can tell exactly one notice
    // from none or several.
    struct Listener : Possessor {
        using Possessor::Possessor;
        bool OnNotify(Possession*, PossessionNotice& notice) override
        {
            kinds.push_back(notice.kind);
            return true;
        }
        std::vector<std::int32_t> kinds;
    } listener(&registry);
    // Looking the value up with a holder makes the listener one of those told of its changes. It
    // must be paired with the Release at the end, before the listener goes out of scope.
    registry.Lookup(reduction->GetIdentity(), &listener);
    reduction->law.SetValue(60.0);
    network->ResetOutputValues();
    EXPECT_DOUBLE_EQ(reduction->law.GetValue(), 25.0);
    // Exactly one notice: setting the law to 60 told nobody, and the reset back to 25 did.
    EXPECT_EQ(listener.kinds, std::vector<std::int32_t>{kNoticeValueChanged});
    registry.Release(reduction, &listener);
}

TEST_F(NetworkValuesTest, InitialValuesOfAnObjectComeFromItsValues)
{
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    ASSERT_NE(gain, nullptr);
    dynamic_cast<CCOMManagedContinuous*>(network->FindManagedValue(gain, 1))->law.SetValue(5.0);
    network->FindManagedValue(gain, 2)->intValue = 1;
    // The device's load takes the object's packets first, then the device's own.
    ValuePacketList packets = CollectDownloadValues(*network, *device, *config, {});
    ASSERT_GE(packets.size(), 3u);
    // Cut down to the gain's three packets, one for each method of the class, so that the loop
    // over groups does not meet those of the device itself.
    packets.resize(3);
    // The expected word is made by the method's own packet from 5.0, so the test follows the
    // method's scaling instead of repeating it as a fixed number.
    std::unique_ptr<CValuePacket> expected = library.FindClass(kGain)->FindMethod(1)->MakeValuePacket();
    expected->SetFromDouble(5.0);
    for (const auto& packet : packets)
        EXPECT_EQ(packet->Group, static_cast<std::uint32_t>(gain->Handle));
    EXPECT_EQ(dynamic_cast<CWordValuePacket&>(*packets[0]).Value, dynamic_cast<CWordValuePacket&>(*expected).Value);
    EXPECT_EQ(dynamic_cast<CWordValuePacket&>(*packets[1]).Value, 1);
    EXPECT_EQ(dynamic_cast<CWordValuePacket&>(*packets[2]).Value, 0) << "the default where nothing moved";
}

TEST_F(NetworkValuesTest, AnObjectAnswersWithItsClassesOptions)
{
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    ClassDescriptor& gainClass = *gain->GetClass();
    // A copy, not a reference: the class gains option names below, and the comparison needs the
    // list as it was before.
    const std::vector<OptionDescriptorRecord*> own = gainClass.GetOptions();
    EXPECT_EQ(gain->CollectOptionDescriptors(), own);
    // A class naming an option of the device type has the type's record after its own, and
    // only while the object knows its device type.
    auto keyed = std::make_unique<OptionDescriptorRecord>();
    keyed->NameId = 4242;
    // The raw pointer is taken before the record is moved into the device type, which owns it from
    // then on.
    OptionDescriptorRecord* record = keyed.get();
    gain->DeviceType->KeyedOptions.push_back(std::move(keyed));
    gainClass.OptionNames.push_back(4242);
    gainClass.OptionNames.push_back(4243);  // the device type has no such option
    std::vector<OptionDescriptorRecord*> expected = own;
    expected.push_back(record);
    EXPECT_EQ(gain->CollectOptionDescriptors(), expected);
    // The type is taken away only for one check and put back, since the object is still part of
    // the network when the fixture is torn down.
    PRSDescriptor* type = std::exchange(gain->DeviceType, nullptr);
    EXPECT_EQ(gain->CollectOptionDescriptors(), own);
    gain->DeviceType = type;
}

// Adds a resource folder of its own to the fixture, in which a test writes the upgrade tables it
// wants the network to find. A table not written is simply absent there, which one test uses.
class PatchTest : public NetworkValuesTest {
protected:
    void SetUp() override
    {
        NetworkValuesTest::SetUp();
        // The test's name is part of the folder's name, so two of these tests do not share tables.
        folder = std::filesystem::temp_directory_path() /
                 ("korvalin-patch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "PATCH");
        CDEVInfo::SetResourceFolder(folder.string());
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        NetworkValuesTest::TearDown();
    }
    void Write(std::uint32_t id, const std::vector<std::uint32_t>& words)
    {
        // The path is the folder PATCH and the table's number as file name. A failed assertion
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(WritePatchResource((folder / "PATCH" / std::to_string(id)).string(), words));
    }
    std::filesystem::path folder;
};

TEST_F(PatchTest, AFileBeforeVersion15RenumbersCodesAndMapsStoredValues)
{
    // The Gain class's mute (code 2) moved to 3 and its states were inverted.
    MethodCodeTables codes;
    // Each pair gives an old code and its new one. The pair 9 to 9 matches no method of Gain and
    // must do no harm. The device table sends code 2 to 40, but it applies to values of devices,
    // so the object's mute must become 3 and not 40.
    codes.objects.push_back({kGain, {{9, 9}, {2, 3}}});
    codes.devices.push_back({kProcessor, {{2, 40}}});
    Write(kPatchMethodCodes, EncodeMethodCodeTables(codes));
    // Each word joins two 16-bit states, and the two words together exchange 0 and 1. The class
    // entry names code 3, the mute's new code, so stored values can only be mapped after the codes
    // have been renumbered; in the other order nothing would match.
    Write(kPatchStoredValues, EncodeStoredValueTables({{{0x00010000u, 0x00000001u}, {{kGain, {3}}}}}));
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    CCOMManagedAES24Link* mute = network->FindManagedValue(gain, 2);
    CCOMManagedAES24Link* level = network->FindManagedValue(gain, 1);
    mute->intValue = 1;

    bool remove = false;
    CStringList report;
    network->Validate(remove, report);
    EXPECT_EQ(mute->methodCode, 2u) << "a current file is not upgraded";

    // 14 is the last version below the limit of 15. The same call that left the mute alone a
    // moment ago now takes it from code 2 to 3 and its state from 1 to 0.
    network->SetLoadedFileVersion(14);
    network->Validate(remove, report);
    EXPECT_EQ(mute->methodCode, 3u);
    EXPECT_EQ(mute->intValue, 0);
    // The level's code is in no pair and stays as it was.
    EXPECT_EQ(level->methodCode, 1u);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(PatchTest, AMissingOrDamagedTableIsToldAndChangesNothing)
{
    Write(kPatchMethodCodes, {5, 1, 300});  // five entries promised, none there
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    CCOMManagedAES24Link* mute = network->FindManagedValue(gain, 2);
    mute->intValue = 1;
    // Both steps are called directly, without Validate and its test of the file version. The first
    // finds a table that ends too early, the second no file, as only one table was written; each
    // shows one box, in that order.
    network->UpgradeMethodCodes();
    network->UpgradeStoredValues();
    EXPECT_EQ(mute->methodCode, 2u);
    EXPECT_EQ(mute->intValue, 1);
    ASSERT_EQ(ui.Boxes().size(), 2u);
    EXPECT_EQ(ui.Boxes()[0].text, "The upgrade table PATCH 300 is damaged.");
    EXPECT_EQ(ui.Boxes()[1].text, std::strerror(ENOENT));
}

TEST(PatchTables, TheShippedTablesLieInTheResourceFolder)
{
    std::string error;
    auto codes = LoadPatchResource(KORVALIN_BINARY_DIR "/bin/Resources", kPatchMethodCodes, error);
    ASSERT_TRUE(codes) << error;
    auto tables = ParseMethodCodeTables(*codes, error);
    ASSERT_TRUE(tables) << error;
    ASSERT_FALSE(tables->objects.empty());
    EXPECT_EQ(tables->objects[0].classKey, 304u);
    EXPECT_EQ(tables->objects[0].pairs[0], (std::pair<std::uint32_t, std::uint32_t>{2072, 4096}));
    EXPECT_TRUE(tables->devices.empty());
    auto stored = LoadPatchResource(KORVALIN_BINARY_DIR "/bin/Resources", kPatchStoredValues, error);
    ASSERT_TRUE(stored) << error;
    auto groups = ParseStoredValueTables(*stored, error);
    ASSERT_TRUE(groups && groups->size() == 1u);
    // The mapping of stored values names 4096, which is the new code in the first pair of the
    // other table: here too the codes are expected to be renumbered first.
    EXPECT_EQ((*groups)[0].classes[0].codes, std::vector<std::uint32_t>{4096});
    // Every truncation of a table is refused, never read past its end.
    for (std::size_t n = 0; n < stored->size(); ++n)
        EXPECT_FALSE(ParseStoredValueTables({stored->begin(), stored->begin() + static_cast<long>(n)}, error)) << n;
}

TEST_F(NetworkValuesTest, ObjectsOfAChangedClassAreRebuiltAfterLoading)
{
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    ASSERT_NE(gain, nullptr);
    std::vector<Identity> before;
    for (const Identity& id : gain->ValueIds)
        before.push_back(id);
    // An object keeps the header value of the class it was made from. A value that differs from
    // the class's own is what makes validation rebuild the object and then bring the number up to
    // date.
    gain->ClassHeaderValue = 99;  // written by an older class
    bool remove = false;
    CStringList report;
    network->Validate(remove, report);
    EXPECT_EQ(gain->ClassHeaderValue, library.FindClass(kGain)->HeaderValue);
    // The status text is searched for among those shown, because validation goes on to show others
    // and ends with "Ready".
    EXPECT_NE(std::find(ui.StatusTexts().begin(), ui.StatusTexts().end(), "Updating old processing objects"),
              ui.StatusTexts().end());
    EXPECT_EQ(ui.StatusTexts().back(), "Ready");
    ASSERT_EQ(gain->ValueIds.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(gain->ValueIds.At(i).IsEqual(before[i]));

    // The same scheme one level up: the device remembers its type's header value, and a mismatch
    // leads to an update of the device.
    device->TypeDescriptorValue = 42;
    network->Validate(remove, report);
    EXPECT_NE(std::find(ui.StatusTexts().begin(), ui.StatusTexts().end(), "Updating old devices"),
              ui.StatusTexts().end());
    EXPECT_EQ(device->TypeDescriptorValue, static_cast<std::int32_t>(device->Type->HeaderValue));
}

TEST(RepeatedValues, ALaterListingIsDroppedAndTheFirstKeepsItsPlace)
{
    // Only addresses are compared: slots stand for values, never read. The far ones lie
    // beyond what a map of bits covers, so the sorted check finds their repeats.
    struct alignas(8) Slot {
        char bytes[8];
    };
    // Counted in slots, so the address is eight times as large, 2 to the power of 43. The shift
    // needs a pointer-sized integer of 64 bits.
    constexpr std::uintptr_t kFar = std::uintptr_t{1} << 40;
    const struct {
        std::vector<std::uintptr_t> listed, kept;
    } cases[] = {
        {{}, {}},
        {{1}, {1}},
        {{3, 1, 2}, {3, 1, 2}},
        {{5, 5}, {5}},
        {{3, 1, 3, 2, 1, 3}, {3, 1, 2}},
        {{1, kFar, 2}, {1, kFar, 2}},
        {{kFar, 1, kFar, 1}, {kFar, 1}},
    };
    for (const auto& c : cases) {
        const auto slots = [](const std::vector<std::uintptr_t>& numbers) {
            std::vector<Slot*> list;
            // Multiplying by the slot's size gives distinct, properly aligned addresses: 1, 2 and
            // 3 become 8, 16 and 24.
            for (std::uintptr_t n : numbers)
                list.push_back(reinterpret_cast<Slot*>(n * sizeof(Slot)));
            return list;
        };
        std::vector<Slot*> list = slots(c.listed);
        EraseRepeatedValues(list);
        EXPECT_EQ(list, slots(c.kept)) << ::testing::PrintToString(c.listed);
    }
}

}  // namespace
}  // namespace korvalin::test
