/*
 * Exercises a device network through its public calls and checks what each one leaves behind:
 * handles taken and freed, values listed in the registry, notices sent, selection, undo history
 * and compile flags. The fixture supplies the library, registry, network and store and load
 * helpers, so a test usually makes a device by path, adds processing objects to its first
 * configuration and then looks at the lists. Further down, stored records are compared byte by
 * byte and cut back to the length an older file version had, to show which fields then fall back
 * to defaults. Devices have to exist before objects, because an object needs both a device and one
 * of its configurations.
 */
#include "NetworkFixture.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "model/UndoHistory.h"
#include "values/Switchable.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin::test {
namespace {

// Gives a path without an object part. DevicePath("U1") reads as "//Net/U1", the text the lookups
// below use, and an object inside that device adds a third part, as in "//Net/U1/P1".
CAES24Path DevicePath(const std::string& name)
{
    return CAES24Path("Net", name, "");
}

// Resolves the instance's listed ids through the registry. An id that finds nothing, or finds
// something other than a managed value, is left out, so a result equal to ValueIds.size() means
// that no listed id dangles.
std::size_t RegisteredValuesOf(ObjectRegistry& registry, const CDEVInstanceBase& instance)
{
    std::size_t n = 0;
    for (const Identity& id : instance.ValueIds)
        if (dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id)))
            ++n;
    return n;
}

TEST_F(NetworkTest, EveryDeviceTypeOfTheLibraryMakesADeviceWithItsValues)
{
    EXPECT_EQ(network->GetPcHandle(), 0u);
    // The addresses 0, 255 and -1 are refused: the handle stays 0 after them, whereas the next
    // test shows the address 5 being taken.
    for (std::int32_t address : {0, 255, -1})
        network->ApplyPcAddress(address);
    EXPECT_EQ(network->GetPcHandle(), 0u);
    // Handles start at 1 and each device takes a whole range, whatever its type. The bases run 1,
    // 1 + kHandleRange, 1 + 2 * kHandleRange and so on, in the order of creation.
    std::uint32_t expectedBase = 1;
    for (BoxDescriptorRecord* type : library.GetBoxes()) {
        CDEVDeviceInstance* device = network->CreateDevice(type->Id, DevicePath("U" + std::to_string(type->Id)));
        ASSERT_NE(device, nullptr) << type->Id;
        EXPECT_EQ(network->GetLastStatus(), CDEVInfo::kDone);
        EXPECT_EQ(device->BaseHandle, expectedBase);
        expectedBase += CDEVDeviceInstance::kHandleRange;
        EXPECT_EQ(network->GetSelectedDevice(), device);
        // A device has one value for each method of its type, and each of them must also be found
        // through the registry, not merely be listed.
        EXPECT_EQ(device->ValueIds.size(), type->GetMethods().size());
        EXPECT_EQ(RegisteredValuesOf(registry, *device), device->ValueIds.size());
        EXPECT_NE(device->GetDeviceValue(), nullptr);
        // The device's own value is addressed by the base handle itself, which is why the
        // configuration's block can start no earlier than the handle after it.
        EXPECT_EQ(device->GetDeviceValue()->parameterAddress, static_cast<std::int32_t>(device->BaseHandle));
        // A type that describes a configuration gets one at once, named "Default". For the first
        // device, with base 1, its block covers the handles 2 to 1025. A type without one has
        // nothing to compile, so NeedsCompile stays 0, but it still has to be loaded.
        if (type->GetConfiguration(0)) {
            ASSERT_EQ(device->Configurations.size(), 1u);
            EXPECT_EQ(device->Configurations[0]->Name, "Default");
            EXPECT_EQ(device->Configurations[0]->HandleBase, static_cast<std::int32_t>(device->BaseHandle + 1));
            EXPECT_EQ(device->Configurations[0]->HandleCount, 1024);
            EXPECT_EQ(device->NeedsCompile, 1);
        } else {
            EXPECT_TRUE(device->Configurations.empty());
            EXPECT_EQ(device->NeedsCompile, 0);
        }
        EXPECT_EQ(device->NeedsLoad, 1);
        EXPECT_EQ(registry.Find(Identity(device->Path.GetText())), device);
    }
    EXPECT_EQ(network->GetDevices().size(), library.GetBoxes().size());
}

TEST_F(NetworkTest, UnknownTypeChangesNothingAndFreedDeviceHandlesAreReused)
{
    network->ApplyPcAddress(5);
    // The handle for address 5 is 0xFFFFFE00 plus the address, far above the handles that devices
    // take from 1 upwards.
    EXPECT_EQ(network->GetPcHandle(), 0xFFFFFE05u);
    // A refused creation must take no handles. The number of free blocks and the start of the
    // first one are compared, since a leaked range would move that start away from 1.
    auto before = network->GetFreeBlocks().size();
    EXPECT_EQ(network->CreateDevice(9999, DevicePath("U1")), nullptr);
    EXPECT_EQ(network->GetLastStatus(), CDEVInfo::kUnknownType);
    EXPECT_EQ(network->GetFreeBlocks().size(), before);
    EXPECT_EQ(network->GetFreeBlocks()[0].Start, 1u);

    CDEVDeviceInstance* first = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVDeviceInstance* second = network->CreateDevice(kPanel, DevicePath("U2"));
    ASSERT_TRUE(first && second);
    // Both counts are taken before the deletion, as first may not be used after it. The network
    // must then lose exactly the values the device listed, no more and no fewer.
    const std::size_t values = network->GetValues().size();
    const std::size_t firstValues = first->ValueIds.size();
    EXPECT_TRUE(network->DeleteDevice(first));
    EXPECT_EQ(network->GetValues().size(), values - firstValues);
    EXPECT_EQ(registry.Find(Identity("//Net/U1")), nullptr);
    CDEVDeviceInstance* third = network->CreateDevice(kProcessor, DevicePath("U3"));
    ASSERT_NE(third, nullptr);
    // The second device still holds the range behind the first one's, so a base of 1 shows that
    // the freed gap is filled before handles further up are used.
    EXPECT_EQ(third->BaseHandle, 1u);
    EXPECT_FALSE(network->DeleteDevice(nullptr));
    EXPECT_EQ(network->GetLastStatus(), CDEVInfo::kNotInList);

    // With every device gone, the network's handles are one block again: nothing leaked.
    EXPECT_TRUE(network->DeleteDevice(third));
    // The second device's range lies between the block just freed by the third and the free rest
    // above it. Freeing it has to join both neighbours, or more than one block would remain.
    EXPECT_TRUE(network->DeleteDevice(second));
    ASSERT_EQ(network->GetFreeBlocks().size(), 1u);
    EXPECT_EQ(network->GetFreeBlocks()[0].Start, 1u);
    // A block of 0xFFFFFFFE handles starting at 1 ends at 0xFFFFFFFE, so neither 0 nor 0xFFFFFFFF
    // is ever given to a device.
    EXPECT_EQ(network->GetFreeBlocks()[0].Count, 0xFFFFFFFEu);
    EXPECT_EQ(network->GetSelectedDevice(), nullptr);
}

/// A window of the design: records the notices the network sends.
class NoticeLog : public Possessor {
public:
    using Possessor::Possessor;
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        // Just the kind is kept, in order of arrival, so that a test can compare whole sequences
        // and not only whether a notice came.
        kinds.push_back(notice.kind);
        return true;
    }
    // Cleared by the test between steps, so that each expectation covers the notices of a single
    // call.
    std::vector<std::int32_t> kinds;
};

TEST_F(NetworkTest, HoldersHearOfCreationRenamingAndDeletion)
{
    NoticeLog window(&registry);
    NoticeLog* log = &window;
    // Passing the log to Lookup makes it a holder of the network, and it is as a holder that it
    // receives the notices checked below. This has to come before the first device is created.
    ASSERT_EQ(registry.Lookup(Identity(ValueNetwork::kRegisteredName), log), network);
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    CDEVProcessingObjectInstance* eq = network->AddProcessingObject(kEq, config, device);
    // The comparison is exact, so it also shows that adding the equaliser sent this holder
    // nothing. Creation is announced before the selection that follows from it.
    EXPECT_EQ(log->kinds, (std::vector<std::int32_t>{kNoticeDeviceCreated, kNoticeDeviceSelected}));
    log->kinds.clear();
    network->RenameDevice(device, DevicePath("Stage"));
    // The device holds one object, and one path change is announced ahead of the rename itself. A
    // holder that reacts to the rename has therefore already heard of the new path.
    EXPECT_EQ(log->kinds, (std::vector<std::int32_t>{kNoticeObjectPathChanged, kNoticeDeviceRenamed}));
    log->kinds.clear();
    // Read before the removal, because eq is not to be touched once the network has removed it.
    const auto values = static_cast<std::int64_t>(eq->ValueIds.size());
    network->RemoveProcessingObject(eq, config, device);
    ASSERT_FALSE(log->kinds.empty());
    // The object's notice precedes those of its values, and each value it listed is announced
    // once. A change that released the values first would break this order for holders.
    EXPECT_EQ(log->kinds.front(), kNoticeObjectRemoving);
    EXPECT_EQ(std::count(log->kinds.begin(), log->kinds.end(), kNoticeValueRemoving), values);
    log->kinds.clear();
    network->DeleteDevice(device);
    // The deleted device was the selected one, so the change of selection is announced before the
    // deletion. The device's own values go without a notice to this holder, unlike the values of a
    // removed object.
    EXPECT_EQ(log->kinds, (std::vector<std::int32_t>{kNoticeDeviceSelected, kNoticeDeviceDeleting}));
}

/// An edit the undo history remembers.
struct Edit : CDiagramUndoRecord {
    // The kind and the empty Undo carry no meaning: the tests ask only whether a record is present
    // and never run it.
    std::int32_t GetKind() const override { return 0; }
    void Undo() override {}
};

// The record is created here and handed to the history by pointer, so it is not deleted here.
// Commit follows AddRecord to close the step, after which CanUndo answers true until something
// clears the history.
void RememberAnEdit()
{
    UndoHistory::Instance().AddRecord(new Edit);
    UndoHistory::Instance().Commit();
}

TEST_F(NetworkTest, RemovingDevicesAndObjectsGoesOfflineAndForgetsEditsThatPointedIntoThem)
{
    RecordingLink link;
    SetDeviceLink(&link);
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    ASSERT_NE(gain, nullptr);

    // The edit is remembered after the object was added and right before the removal, so that a
    // CanUndo of false can come from the removal alone.
    RememberAnEdit();
    network->RemoveProcessingObject(gain, config, device);
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());

    RememberAnEdit();
    // The removal of the object may already have gone offline, so the count is read afresh and the
    // checks look at the difference: none for the refused deletion, exactly one for the real one.
    const int offline = link.offline;
    EXPECT_FALSE(network->DeleteDevice(nullptr));
    EXPECT_TRUE(UndoHistory::Instance().CanUndo()) << "nothing deleted, nothing forgotten";
    EXPECT_EQ(link.offline, offline);
    EXPECT_TRUE(network->DeleteDevice(device));
    EXPECT_EQ(link.offline, offline + 1);
    EXPECT_FALSE(UndoHistory::Instance().CanUndo());
    // The link is a local variable, so the pointer to it has to be withdrawn before this scope
    // ends.
    SetDeviceLink(nullptr);
}

TEST_F(NetworkTest, DeleteSelectedDeviceDeletesOnlyTheSelectedOne)
{
    CDEVDeviceInstance* first = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVDeviceInstance* second = network->CreateDevice(kPanel, DevicePath("U2"));
    // Creating a device selects it, so the panel, made last, is the one the next call deletes.
    ASSERT_EQ(network->GetSelectedDevice(), second);
    EXPECT_TRUE(network->DeleteSelectedDevice());
    EXPECT_EQ(network->GetDevices(), (std::vector<CDEVDeviceInstance*>{first}));
    // The selection becomes empty and does not pass to the remaining device. A second call
    // therefore finds nothing to delete, leaves the first device alone and reports the same status
    // as deleting a null pointer.
    EXPECT_EQ(network->GetSelectedDevice(), nullptr);
    EXPECT_FALSE(network->DeleteSelectedDevice());
    EXPECT_EQ(network->GetLastStatus(), CDEVInfo::kNotInList);
    EXPECT_EQ(network->GetDevices().size(), 1u);
}

// The network remembers where it last found an object's device: asked in turn about objects
// of different devices, and after a device before them goes, it must answer from the lists,
// not from that place.
TEST_F(NetworkTest, TheDeviceOfAnObjectIsFoundWhicheverDeviceWasAskedAboutLast)
{
    std::vector<CDEVDeviceInstance*> devices;
    std::vector<CDEVProcessingObjectInstance*> objects;
    for (const char* name : {"U1", "U2", "U3"}) {
        CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath(name));
        devices.push_back(device);
        objects.push_back(network->AddProcessingObject(kGain, device->Configurations[0].get(), device));
        ASSERT_NE(objects.back(), nullptr);
    }
    // The order moves back, forward, stays on the same device and moves on again, so that the
    // remembered place is sometimes right and often wrong. Objects and devices were pushed
    // together, hence the same index in both vectors names a matching pair.
    for (int i : {2, 0, 1, 1, 2, 0})
        EXPECT_EQ(network->FindDeviceOfObject(objects[i]), devices[i]) << i;
    // Asking about the third device last leaves the remembered place at the end of the list.
    // Deleting the first device then shifts the others down by one: a place kept as position 2
    // would lie beyond the two devices left.
    EXPECT_EQ(network->FindDeviceOfObject(objects[2]), devices[2]);
    ASSERT_TRUE(network->DeleteDevice(devices[0]));
    EXPECT_EQ(network->FindDeviceOfObject(objects[1]), devices[1]);
    EXPECT_EQ(network->FindDeviceOfObject(objects[2]), devices[2]);
}

TEST_F(NetworkTest, InvalidateAllImagesMakesEveryDeviceCompileAgain)
{
    std::vector<CDEVDeviceInstance*> devices{network->CreateDevice(kProcessor, DevicePath("U1")),
                                             network->CreateDevice(kProcessor, DevicePath("U2"))};
    for (CDEVDeviceInstance* device : devices) {
        // A new device already asks to be compiled and no image has been made for it, so both are
        // set to the opposite state first. Without that the checks below would pass even if the
        // call did nothing.
        device->Configurations[0]->CompiledImage = {1, 2, 3};
        device->NeedsCompile = 0;
    }
    network->InvalidateAllImages();
    for (CDEVDeviceInstance* device : devices) {
        EXPECT_TRUE(device->Configurations[0]->CompiledImage.empty());
        EXPECT_EQ(device->NeedsCompile, 1);
    }
}

TEST_F(NetworkTest, AnObjectSharingTheDeviceHandlesLeavesTheDeviceValuesWithTheDevice)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    // The flag is set on the library's class record, not on an object, and before the object is
    // made, so the object is created as one of a class that shares the device's handles.
    library.FindClass(kGain)->DescriptorFlags |= 2;
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    ASSERT_NE(gain, nullptr);
    ASSERT_FALSE(device->ValueIds.empty());
    // Such an object lists the device's values it reuses beside its own.
    const Identity shared = device->ValueIds.At(0);
    gain->ValueIds.Add(shared);
    // The shared id is now in the lists of both the object and the device. Releasing whatever the
    // object lists would destroy a value the device still uses, so the removal has to go by
    // ownership and not by the list alone.
    network->RemoveProcessingObject(gain, config, device);
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(shared));
    ASSERT_NE(value, nullptr) << "the device lost a value of its own";
    EXPECT_EQ(value->GetDevice(), device);
}

TEST_F(NetworkTest, TheUserMacroDeviceIsSearchedForObjectsOutsideTheDeviceList)
{
    // Built directly and not through CreateDevice, so it never enters the network's device list.
    // The registry takes it over under the design's document, and nothing here deletes it.
    auto* macro = new CDEVDeviceInstance(library.FindBox(kProcessor), CAES24Path("", "User Macro", ""), 0);
    registry.AddOwned(macro, &design->document);
    // The network asks this function for the macro device when it needs it, which is its one way
    // to a device missing from its own list.
    network->SetMacroDeviceSource([macro] { return macro; });
    CDEVConfigurationInstance* config = macro->Configurations[0].get();
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, macro);
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(network->GetDevices().empty());
    EXPECT_EQ(network->FindDeviceOfObject(gain), macro);
    // This call is given the object alone, so it has to find the device and the configuration
    // itself, the macro device included. Both lists are checked, because an object left in either
    // would be a dangling pointer.
    network->RemoveObjectFromDesign(gain);
    EXPECT_TRUE(config->GetProcessingObjects().empty());
    EXPECT_TRUE(macro->GetObjectList().empty());
}

TEST_F(NetworkTest, ProcessingObjectsTakeConsecutiveHandlesAndValuesForEveryMethod)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    CDEVProcessingObjectInstance* eq = network->AddProcessingObject(kEq, config, device);
    ASSERT_TRUE(gain && eq);
    EXPECT_EQ(gain->Path.GetText(), "//Net/U1/P1");
    EXPECT_EQ(eq->Path.GetText(), "//Net/U1/P2");
    // Handles come from the configuration's own block in order of creation. With a base of 2, the
    // gain takes 2 and the equaliser 3.
    EXPECT_EQ(gain->Handle, config->HandleBase);
    EXPECT_EQ(eq->Handle, config->HandleBase + 1);
    // One value per method, and the response graph's group adds six that stand for the
    // selected band and the selector they share.
    EXPECT_EQ(eq->ValueIds.size(), library.FindClass(kEq)->GetMethods().size() + 7);
    // All values of an object share its handle as their address, so the method code is what tells
    // them apart. Finding the same value again by object and code also shows that no code occurs
    // twice within the object.
    for (const Identity& id : eq->ValueIds) {
        auto* value = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(id));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetProcessingObject(), eq);
        EXPECT_EQ(value->parameterAddress, eq->Handle);
        EXPECT_EQ(network->FindManagedValue(eq, value->methodCode), value);
    }
    EXPECT_EQ(network->FindDeviceOfObject(eq), device);
    // The estimate is 6 for each object plus 8 for each applicable method. Two objects with 10 and
    // 30 applicable methods, say, would come to 12 + 320 = 332.
    EXPECT_EQ(config->GetSizeEstimate(), static_cast<std::int32_t>(6 * 2 + 8 * (gain->CountApplicableMethods() +
                                                                                   eq->CountApplicableMethods())));

    network->RemoveProcessingObject(gain, config, device);
    EXPECT_EQ(registry.Find(Identity("//Net/U1/P1")), nullptr);
    EXPECT_EQ(config->GetProcessingObjects(), (std::vector<CDEVProcessingObjectInstance*>{eq}));
}

TEST_F(NetworkTest, AConfigurationRefusesObjectsBeyondItsHandles)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    config->HandleCount = 3;  // a small block shows the check as 1024 would
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(network->AddProcessingObject(kGain, config, device), nullptr);
    // Counted once the block is full, so that the refused fourth object can be shown to leave no
    // values behind. The user is told through a message box, whose text is checked at the end.
    const std::size_t values = network->GetValues().size();
    EXPECT_EQ(network->AddProcessingObject(kGain, config, device), nullptr);
    EXPECT_EQ(config->GetProcessingObjects().size(), 3u);
    EXPECT_EQ(network->GetValues().size(), values);
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_NE(ui.Boxes().back().text.find("no network handles left"), std::string::npos);
}

TEST_F(NetworkTest, AnOptionThatRemovesMethodsReleasesTheirValues)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    CDEVProcessingObjectInstance* eq = network->AddProcessingObject(kEq, config, device);
    const OptionDescriptorRecord* bands = library.FindClass(kEq)->Options[0].get();
    // The option value 1 selects six bands and 0 selects four. Starting from six gives the test
    // something to lose.
    eq->SetOptionValueFor(*bands, 1);
    const std::size_t all = eq->ValueIds.size();
    const std::size_t values = network->GetValues().size();
    // In the first five bands the codes step by four and the gain stands at offset 2, with bands
    // counted from 0. The gains are thus 2, 6, 10, 14 and, for band 5, 4 * 4 + 2 = 18. The sixth
    // band does not follow this pattern: its gain is 62, as a later test uses.
    const std::uint32_t band5Gain = 4 * 4 + 2;
    CCOMManagedAES24Link* value = network->FindManagedValue(eq, band5Gain);
    ASSERT_NE(value, nullptr);
    // A copy of the identity, because the value itself is gone after the option changes and only
    // its identity can still be looked up.
    Identity id = value->GetIdentity();
    std::vector<std::int32_t> kinds;
    // Any bytes will do: the image only has to be non-empty for its clearing to show.
    config->CompiledImage = {1, 2, 3};

    eq->SetOptionValueFor(*bands, 0);  // six bands to four: the seven values of bands 5 and 6 go
    EXPECT_EQ(eq->ValueIds.size(), all - 14);
    EXPECT_EQ(network->GetValues().size(), values - 14);
    EXPECT_EQ(registry.Find(id), nullptr);
    EXPECT_EQ(network->FindManagedValue(eq, band5Gain), nullptr);
    EXPECT_TRUE(config->CompiledImage.empty());
    EXPECT_EQ(device->NeedsCompile, 1);

    // Switching back gives the returning methods new values and keeps the others.
    Identity kept = network->FindManagedValue(eq, 2)->GetIdentity();
    eq->SetOptionValueFor(*bands, 1);
    EXPECT_EQ(eq->ValueIds.size(), all);
    EXPECT_EQ(network->GetValues().size(), values);
    ASSERT_NE(network->FindManagedValue(eq, band5Gain), nullptr);
    EXPECT_TRUE(eq->OwnsValue(*network->FindManagedValue(eq, band5Gain)));
    EXPECT_TRUE(network->FindManagedValue(eq, 2)->IsEqual(kept));
}

// An equaliser stored before its sixth band (its class's older header, its graph group's values
// with four bands each) gains the sixth band's values when the design is read: the values it had
// keep their identities and settings, the new band is flat, and each value standing for the
// selected band takes the fifth and sixth bands after its four, so that the selector's numbers
// still meet their bands.
TEST_F(NetworkTest, AnEqualiserStoredWithFewerBandsGainsTheSixthWhenRead)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVProcessingObjectInstance* eq =
        network->AddProcessingObject(kEq, device->Configurations[0].get(), device);
    ASSERT_NE(eq, nullptr);
    // All six bands have to be switched on first, or the values standing for the selected band
    // would not have the six targets checked below.
    eq->SetOptionValueFor(*library.FindClass(kEq)->Options[0], 1);
    constexpr std::uint32_t kSelectedGain = 0x80000066u;
    auto* selected = dynamic_cast<CCOMSwitchableContinuous*>(network->FindManagedValue(eq, kSelectedGain));
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected->holder.targets.size(), 6u);

    // As stored then: no sixth band, and four targets for each selected-band value.
    for (std::uint32_t code = 61; code <= 67; ++code) {
        // The codes 61 to 67 are the seven values of the sixth band. The identity is copied and
        // taken out of the object's list before the release, so that the object never lists a
        // value that no longer exists.
        CCOMManagedAES24Link* value = network->FindManagedValue(eq, code);
        ASSERT_NE(value, nullptr) << code;
        const Identity id = value->GetIdentity();
        eq->ValueIds.Remove(id);
        network->ReleaseValue(id, true);
    }
    std::vector<Identity> firstGains;
    for (std::uint32_t code : {2u, 6u, 10u, 14u})
        firstGains.push_back(network->FindManagedValue(eq, code)->GetIdentity());
    for (const Identity& own : eq->ValueIds) {
        auto* found = dynamic_cast<CCOMManagedAES24Link*>(registry.Find(own));
        // Values standing for the selected band come in two types, continuous and discrete, and
        // each keeps its targets in a holder of the same kind. A single pointer lets both be
        // trimmed by the same code; a value of neither type is passed over.
        SwitchTargetHolder* holder = nullptr;
        if (auto* c = dynamic_cast<CCOMSwitchableContinuous*>(found))
            holder = &c->holder;
        else if (auto* d = dynamic_cast<CCOMSwitchableDiscrete*>(found))
            holder = &d->holder;
        if (holder == nullptr)
            continue;
        // Counts the targets as the predicate is called: the first four give 1 to 4 and stay, the
        // fifth gives 5 and goes, as does anything after it. This depends on RemoveIf visiting the
        // targets in order, once each.
        std::size_t kept = 0;
        holder->targets.RemoveIf([&kept](const Identity&) { return ++kept > 4; });
    }
    auto* band1 = dynamic_cast<CCOMManagedContinuous*>(network->FindManagedValue(eq, 2));
    // A setting other than flat, so that keeping the old value can be told from making a new one
    // at 0.
    band1->law.SetValue(-4.0);
    // The older header value marks the object as stored from an earlier class. Validation has to
    // bring it up to the library's value as well as add the band.
    eq->ClassHeaderValue = 1;

    // What reading a design runs once its objects are in.
    bool remove = false;
    CStringList report;
    network->Validate(remove, report);
    // Gaining a band is a normal part of reading an older design, so nothing about it goes into
    // the report.
    EXPECT_EQ(report.GetCount(), 0);
    EXPECT_EQ(eq->ClassHeaderValue, library.FindClass(kEq)->HeaderValue);
    for (std::size_t i = 0; i < firstGains.size(); ++i) {
        // The same codes as were collected above: i = 0 gives 2 and i = 3 gives 14.
        const auto code = 4 * static_cast<std::uint32_t>(i) + 2;
        EXPECT_TRUE(network->FindManagedValue(eq, code)->IsEqual(firstGains[i])) << i;
    }
    EXPECT_NEAR(band1->law.GetValue(), -4.0, 1e-6) << "kept as it was";
    auto* gain6 = dynamic_cast<CCOMManagedContinuous*>(network->FindManagedValue(eq, 62));
    ASSERT_NE(gain6, nullptr);
    EXPECT_TRUE(eq->OwnsValue(*gain6));
    EXPECT_NEAR(gain6->law.GetValue(), 0.0, 1e-6) << "the new band is flat";
    // Looked up afresh, so that the checks see the value the network now holds under this code and
    // not a pointer from before validation.
    selected = dynamic_cast<CCOMSwitchableContinuous*>(network->FindManagedValue(eq, kSelectedGain));
    ASSERT_NE(selected, nullptr);
    const IdentityList& targets = selected->holder.targets;
    ASSERT_EQ(targets.size(), 6u);
    for (std::size_t i = 0; i < firstGains.size(); ++i)
        EXPECT_TRUE(targets.At(i).IsEqual(firstGains[i])) << i;
    // Position decides which band a target stands for: index 4 has to be the fifth band's gain,
    // code 18, and index 5 the sixth's, code 62. The right targets in another order would make the
    // selector reach the wrong band.
    EXPECT_TRUE(targets.At(4).IsEqual(network->FindManagedValue(eq, 18)->GetIdentity()));
    EXPECT_TRUE(targets.At(5).IsEqual(gain6->GetIdentity()));
}

TEST_F(NetworkTest, RenamedDevicesAndTheirObjectsAreFoundAgainAfterLoading)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    CDEVProcessingObjectInstance* eq = network->AddProcessingObject(kEq, config, device);
    // Label and export flag are set away from their defaults, so that losing either in the stored
    // form would show.
    gain->Label = "Lobby";
    gain->ExportFlag = true;
    network->RenameDevice(device, DevicePath("Stage"));
    // Renaming a device changes the paths of its objects too, and the registry has to follow: the
    // new paths find the same objects and the old ones find nothing.
    EXPECT_EQ(registry.Find(Identity("//Net/Stage/P1")), gain);
    EXPECT_EQ(registry.Find(Identity("//Net/Stage/P2")), eq);
    EXPECT_EQ(registry.Find(Identity("//Net/U1/P1")), nullptr);
    const std::size_t values = network->GetValues().size();

    CDEVInfo* back = Load(Store(*network));
    ASSERT_EQ(back->GetDevices().size(), 1u);
    CDEVDeviceInstance* d = back->GetDevices()[0];
    EXPECT_EQ(d->Path.GetText(), "//Net/Stage");
    ASSERT_EQ(d->Configurations.size(), 1u);
    const auto& objects = d->Configurations[0]->GetProcessingObjects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->Path.GetText(), "//Net/Stage/P1");
    EXPECT_EQ(objects[0]->Label, "Lobby");
    EXPECT_TRUE(objects[0]->ExportFlag);
    EXPECT_EQ(objects[1]->Path.GetText(), "//Net/Stage/P2");
    EXPECT_EQ(objects[1]->GetClass(), library.FindClass(kEq));
    EXPECT_EQ(objects[1]->Handle, eq->Handle);
    EXPECT_EQ(back->GetValues().size(), values);
    EXPECT_EQ(loadReport.GetCount(), 0);
    // Values are read as records of their own and have to be joined to their objects and methods
    // again, so each one is checked, not just the count.
    for (CCOMManagedAES24Link* value : back->GetValues())
        EXPECT_TRUE(value->IsBound()) << value->methodCode;
    EXPECT_EQ(back->FindManagedValue(objects[1], 2)->GetProcessingObject(), objects[1]);
    // The selection is not part of the stored design: the device was selected when it was made,
    // yet the loaded network starts without a selected device.
    EXPECT_EQ(back->GetSelectedDevice(), nullptr);
    EXPECT_EQ(back->GetDesignFileId(), network->GetDesignFileId());
    EXPECT_EQ(d->Handles.GetFreeBlocks().size(), device->Handles.GetFreeBlocks().size());
    EXPECT_GE(ProcessingObjectNameCounter().LastNumber, 1);

    // The same design stores to the same bytes again.
    EXPECT_EQ(Store(*back), Store(*network));
}

TEST_F(NetworkTest, AStrayValueIsReportedAndRemovedByValidation)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, device->Configurations[0].get(), device);
    CCOMManagedAES24Link* value = network->FindManagedValue(gain, 1);
    ASSERT_NE(value, nullptr);
    // Taken while the value still belongs to its object, for comparison with the report after
    // loading.
    const std::string name = value->GetMethodName();
    // Neither the value names its object nor the object lists the value: nothing owns it.
    gain->ValueIds.Remove(*value);
    value->SetProcessingObject(nullptr);
    const std::size_t values = network->GetValues().size();

    CDEVInfo* back = Load(Store(*network));
    // Loading validates the design. Exactly one value is missing afterwards, so the stray went and
    // the gain's remaining values stayed.
    EXPECT_EQ(back->GetValues().size(), values - 1);
    EXPECT_TRUE(loadReport.Contains("Stray control " + name + " found and removed"));
}

TEST_F(NetworkTest, AfterLoadingTheValuesOfTheCurrentConfigurationAloneAreInUse)
{
    // Two devices, each with an object in each of two configurations and one in both; the
    // first device works in its first configuration, the second in its second.
    for (int current : {0, 1}) {
        CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U" + std::to_string(current + 1)));
        ASSERT_NE(device->AddConfiguration("Second"), nullptr);
        for (auto& configuration : device->Configurations)
            network->AddProcessingObject(kGain, configuration.get(), device);
        CDEVProcessingObjectInstance* shared =
            network->AddProcessingObject(kGain, device->Configurations[0].get(), device);
        // The object is put into the second configuration's list directly, without another
        // AddProcessingObject, so both configurations point to one object with one handle and one
        // set of values.
        device->Configurations[1]->Objects.push_back(shared);
        device->SelectConfigurationAt(static_cast<std::size_t>(current));
    }

    CDEVInfo* back = Load(Store(*network));
    ASSERT_EQ(back->GetDevices().size(), 2u);
    for (CDEVDeviceInstance* device : back->GetDevices()) {
        const CDEVConfigurationInstance* current = device->GetCurrentConfiguration();
        ASSERT_NE(current, nullptr);
        // Each device has three objects, and two of them are in use: the current configuration's
        // own object and the shared one. The third belongs to the other configuration alone, and
        // its values must come back with sending disabled.
        for (CDEVProcessingObjectInstance* object : device->GetObjectList()) {
            const int inUse = current->ContainsProcessingObject(object) ? 1 : 0;
            ASSERT_FALSE(object->ValueIds.empty());
            for (const Identity& id : object->ValueIds) {
                auto* value = dynamic_cast<CCOMManagedAES24Link*>(loadedRegistry.Find(id));
                ASSERT_NE(value, nullptr) << object->Path.GetText();
                EXPECT_EQ(value->sendEnabled, inUse) << object->Path.GetText() << " " << value->GetMethodName();
            }
        }
    }
}

TEST_F(NetworkTest, ADeviceOfATypeTheLibraryLacksIsDroppedOnReading)
{
    CDEVDeviceInstance* kept = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVDeviceInstance* odd = network->CreateDevice(kProcessor, DevicePath("U2"));
    network->AddProcessingObject(kGain, odd->Configurations[0].get(), odd);
    // Changed after the device is complete, so its objects, values and handles are all written as
    // usual and the reader has to get rid of them.
    odd->TypeId = 4242;  // as a file from a newer library would name it
    std::vector<std::uint8_t> bytes = Store(*network);

    CDEVInfo* back = Load(bytes);
    ASSERT_EQ(back->GetDevices().size(), 1u);
    EXPECT_EQ(back->GetDevices()[0]->Path.GetText(), kept->Path.GetText());
    // The kept device has no objects, so its own values are all that may remain. Anything more
    // would be left over from the dropped device or its gain.
    EXPECT_EQ(back->GetValues().size(), kept->ValueIds.size());
    EXPECT_EQ(loadedRegistry.Find(Identity("//Net/U2/P1")), nullptr);
    // Its handles are free again: the next device takes them.
    EXPECT_EQ(back->CreateDevice(kProcessor, DevicePath("U3"))->BaseHandle, odd->BaseHandle);
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_NE(ui.Boxes().back().text.find("4242"), std::string::npos);
}

TEST_F(NetworkTest, ConfigurationStoredFormAndItsVersionGates)
{
    // The configuration stands alone, with no device behind it, and its fields are set by hand to
    // values that can be recognised in the bytes.
    CDEVConfigurationInstance config("Show", nullptr);
    config.HandleBase = 2;
    config.HandleCount = 1024;
    config.HandlesAllocated = 1;
    config.AssociationBase = 7;
    config.CompiledImage = {0xAB};
    config.DynamicMetering = true;
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        config.Serialize(out);
        out.Close();
    }
    // The contact-closure map is a map page of its own (its bytes are checked with the page).
    std::vector<std::uint8_t> map;
    {
        platform::MemFile mapFile;
        platform::Archive out(mapFile, platform::Archive::Mode::Store);
        out.WriteObject(CDEVConfigurationInstance::MakeContactClosureMap().get());
        out.Close();
        map = mapFile.Data();
    }
    // Numbers are stored with the low byte first, so 0, 4, 0, 0 is 0x400, or 1024. The name's
    // length of 5 counts the closing NUL after the four letters.
    std::vector<std::uint8_t> golden = {
        5, 0, 0, 0, 'S', 'h', 'o', 'w', 0,  // name
        0, 0, 0, 0,                          // configuration index
        0, 0, 0, 0,                          // no descriptor name
        0, 4, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,  // handle count, base, allocated
        7, 0, 0, 0,                          // association base
        0, 0, 0, 0,                          // no objects
        0,                                   // no macro-export settings
        1, 0, 0, 0, 1, 0, 0, 0,              // layout: grid shown, snapping
        10, 0, 0, 0, 10, 0, 0, 0,            // grid step
        1, 0, 0, 0, 1, 0, 0, 0,              // dot step
        0, 0, 0, 0, 0, 0, 0, 0};             // no elements, no wires
    // The sum of the rows above: 9 + 4 + 4 + 12 + 4 + 4 + 1 + 8 + 8 + 8 + 8 = 70. A field added
    // before the map moves this offset.
    constexpr std::size_t kMapAt = 70;
    golden.insert(golden.end(), map.begin(), map.end());
    golden.insert(golden.end(), {0, 0, 0, 0,            // no control-port items
                                 1, 0, 0, 0, 0xAB,      // compiled image
                                 1, 1});                // dynamic metering, two-wire
    ASSERT_EQ(file.Data(), golden);

    // A row cuts the newest record down to what a file of that version holds and names the values
    // expected back. Dropping 2 bytes removes the two closing flags, and dropping 7 also removes
    // the compiled image with its count (4 + 1).
    struct Gate {
        int version;
        std::size_t dropTail;  // bytes an older file does not have
        bool image;
        bool metering;
        std::int32_t associationBase;
    };
    for (const Gate& gate : {Gate{46, 0, true, true, 7}, Gate{42, 2, true, false, 7}, Gate{19, 7, false, false, 7},
                             Gate{4, 7, false, false, 0}}) {
        std::vector<std::uint8_t> bytes(golden.begin(), golden.end() - static_cast<std::ptrdiff_t>(gate.dropTail));
        // The map and the four-byte count of port items behind it lie in the middle of the record,
        // so they are erased there and not cut from the end.
        if (gate.version <= 14)  // no contact-closure map or port items
            bytes.erase(bytes.begin() + kMapAt, bytes.begin() + static_cast<std::ptrdiff_t>(kMapAt + map.size() + 4));
        // The association base occupies the bytes 29 to 32, after 9 + 4 + 4 + 12 bytes. It goes
        // after the map has been erased, since removing it first would shift the map four bytes
        // down and make kMapAt wrong.
        if (gate.version <= 4)  // no association base either
            bytes.erase(bytes.begin() + 29, bytes.begin() + 33);
        CDEVConfigurationInstance back;
        ReadAtVersion(back, bytes, gate.version);
        EXPECT_EQ(back.Name, "Show") << gate.version;
        EXPECT_EQ(back.HandleCount, 1024) << gate.version;
        EXPECT_EQ(back.AssociationBase, gate.associationBase) << gate.version;
        EXPECT_EQ(back.CompiledImage.size(), gate.image ? 1u : 0u) << gate.version;
        // The two flags have different defaults when a file lacks them: dynamic metering comes
        // back off, two-wire on.
        EXPECT_EQ(back.DynamicMetering, gate.metering) << gate.version;
        EXPECT_TRUE(back.TwoWire) << gate.version;
    }
}

TEST_F(NetworkTest, ProcessingObjectRecordAtEachVersionGate)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, device->Configurations[0].get(), device);
    // The expected bytes below hold both n and i in a single byte, so the test relies on the class
    // having fewer than 256 coefficients.
    const auto n = static_cast<std::uint32_t>(gain->Coefficients.size());
    for (std::uint32_t i = 0; i < n; ++i)
        gain->Coefficients[i] = 0x01020300u + i;
    gain->Label = "Lobby";
    gain->ExportFlag = true;
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        gain->Serialize(out);
        out.Close();
    }
    const std::vector<std::uint8_t> stored = file.Data();
    // The record ends: handle, header value, preset stores and links (two counts), device
    // type id, coefficient count, export flag, label.
    std::vector<std::uint8_t> tail = {
        static_cast<std::uint8_t>(gain->Handle), static_cast<std::uint8_t>(gain->Handle >> 8),
        static_cast<std::uint8_t>(gain->Handle >> 16), static_cast<std::uint8_t>(gain->Handle >> 24),
        static_cast<std::uint8_t>(gain->ClassHeaderValue), static_cast<std::uint8_t>(gain->ClassHeaderValue >> 8),
        static_cast<std::uint8_t>(gain->ClassHeaderValue >> 16), static_cast<std::uint8_t>(gain->ClassHeaderValue >> 24),
        0, 0, 0, 0, 0, 0, 0, 0,
        kProcessor & 0xFF, kProcessor >> 8, 0, 0,
        static_cast<std::uint8_t>(n), 0, 0, 0};
    // The coefficient 0x01020300 + i is stored low byte first as i, 3, 2, 1. Four different bytes
    // reveal a wrong order as well as a wrong position.
    for (std::uint32_t i = 0; i < n; ++i)
        tail.insert(tail.end(), {static_cast<std::uint8_t>(i), 3, 2, 1});
    // The export flag, then the label with a one-byte length and no NUL, unlike the
    // configuration's name. These 7 bytes are the first to be dropped for older versions.
    tail.insert(tail.end(), {1, 5, 'L', 'o', 'b', 'b', 'y'});
    // Keeps the subtraction below within the record if less was stored than expected.
    ASSERT_GE(stored.size(), tail.size());
    EXPECT_EQ(std::vector<std::uint8_t>(stored.end() - static_cast<std::ptrdiff_t>(tail.size()), stored.end()), tail);

    struct Gate {
        int version;
        std::size_t drop;
        bool handle, header, deviceType, label;
    };
    // The drops add up from the end: 7 for flag and label, 4 + c more for the coefficients with
    // their count (11 + c), 4 for the device type (15 + c), 8 for the two empty counts (23 + c), 4
    // for the header value (27 + c) and 4 for the handle (31 + c).
    const std::size_t c = 4 * n;  // the coefficient words
    for (const Gate& gate : {Gate{46, 0, true, true, true, true}, Gate{42, 7, true, true, true, false},
                             Gate{40, 11 + c, true, true, true, false}, Gate{31, 15 + c, true, true, false, false},
                             Gate{26, 23 + c, true, true, false, false}, Gate{22, 27 + c, true, false, false, false},
                             Gate{5, 31 + c, false, false, false, false}}) {
        CDEVProcessingObjectInstance back;
        ReadAtVersion(back, std::vector<std::uint8_t>(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(gate.drop)),
                      gate.version);
        EXPECT_EQ(back.GetClass(), library.FindClass(kGain)) << gate.version;
        EXPECT_EQ(back.Path.GetText(), gain->Path.GetText()) << gate.version;
        EXPECT_EQ(back.ValueIds.size(), gain->ValueIds.size()) << gate.version;
        // Fields a file lacks come back as fixed defaults: a handle of -1, a header value of 1, no
        // device type, an empty label and no export.
        EXPECT_EQ(back.Handle, gate.handle ? gain->Handle : -1) << gate.version;
        EXPECT_EQ(back.ClassHeaderValue, gate.header ? gain->ClassHeaderValue : 1u) << gate.version;
        EXPECT_EQ(back.GetDeviceType() != nullptr, gate.deviceType) << gate.version;
        EXPECT_EQ(back.Label, gate.label ? "Lobby" : "") << gate.version;
        EXPECT_EQ(back.ExportFlag, gate.label) << gate.version;
        // Coefficients stored since version 41; the class sizes them in any case.
        ASSERT_EQ(back.Coefficients.size(), n) << gate.version;
        // A class may have no coefficients, and then there is no first one to look at. Where the
        // file lacks them, the class's size is still applied and they are 0.
        if (n) {
            EXPECT_EQ(back.Coefficients[0], gate.version > 40 ? 0x01020300u : 0u) << gate.version;
        }
    }
}

TEST_F(NetworkTest, DeviceRecordAtEachVersionGate)
{
    // A panel device without configurations, so the rows that end the record are its own.
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, DevicePath("Panel"));
    while (!panel->Configurations.empty())
        panel->DeleteConfiguration(0);
    // Its pages and control-system page have tests of their own.
    panel->Pages.clear();
    panel->AmxDataSet.reset();
    // Both flags are written as 0, so a NeedsCompile of 1 after reading can come only from the
    // file's version, not from the stored field.
    panel->NeedsCompile = 0;
    panel->NeedsLoad = 0;
    panel->DataCheckWord = 0x1234;
    panel->ParameterChecksum = 0xBEEF;
    panel->HardwareWord = 3;
    panel->LoadCounter = 9;
    panel->TypeDescriptorValue = 77;
    panel->Description = "Lobby wall";
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        panel->Serialize(out);
        out.Close();
    }
    const std::vector<std::uint8_t> stored = file.Data();
    // The rows give the drops used below, counted from the end: 5 for the event filter, 9 with the
    // type descriptor value, 13 with the page count and 17 with the load counter.
    const std::vector<std::uint8_t> tail = {
        0, 0, 0, 0,              // needs compile
        0x34, 0x12, 0, 0,        // data check word
        0xEF, 0xBE, 0, 0,        // parameter checksum
        3, 0,                    // hardware word
        0, 0, 0, 0,              // needs load
        9, 0, 0, 0,              // load counter
        0, 0, 0, 0,              // no pages
        77, 0, 0, 0,             // type descriptor value
        0, 0, 0, 0, 0};          // event filter: own mask, no bits
    ASSERT_EQ(std::vector<std::uint8_t>(stored.end() - static_cast<std::ptrdiff_t>(tail.size()), stored.end()), tail);

    struct Gate {
        int version;
        std::size_t drop;
        std::int32_t loadCounter, typeValue, needsLoad, needsCompile;
    };
    // Versions 46 and 41 read the same bytes and differ only in NeedsCompile. A missing type
    // descriptor value comes back as 1 and a missing load counter as 0.
    for (const Gate& gate : {Gate{46, 0, 9, 77, 0, 0}, Gate{41, 0, 9, 77, 0, 1}, Gate{38, 5, 9, 77, 0, 1},
                             Gate{32, 9, 9, 1, 0, 1}, Gate{27, 13, 9, 1, 0, 1}, Gate{22, 17, 0, 1, 0, 1},
                             Gate{20, 17, 0, 1, 0, 1}}) {
        CDEVDeviceInstance back;
        ReadAtVersion(back, std::vector<std::uint8_t>(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(gate.drop)),
                      gate.version);
        EXPECT_EQ(back.GetType(), library.FindBox(kPanel)) << gate.version;
        EXPECT_EQ(back.BaseHandle, panel->BaseHandle) << gate.version;
        EXPECT_EQ(back.Description, "Lobby wall") << gate.version;
        EXPECT_EQ(back.DataCheckWord, 0x1234) << gate.version;
        EXPECT_EQ(back.ParameterChecksum, 0xBEEF) << gate.version;
        EXPECT_EQ(back.HardwareWord, 3) << gate.version;
        EXPECT_EQ(back.LoadCounter, gate.loadCounter) << gate.version;
        EXPECT_EQ(back.TypeDescriptorValue, gate.typeValue) << gate.version;
        EXPECT_EQ(back.NeedsLoad, gate.needsLoad) << gate.version;
        // Files before version 42 held images of older compilers: the device compiles again.
        EXPECT_EQ(back.NeedsCompile, gate.needsCompile) << gate.version;
        EXPECT_EQ(back.Settings.size(), panel->Settings.size()) << gate.version;
    }
}

TEST_F(NetworkTest, SharedMacroDataIsReadAndDroppedAndNeverWritten)
{
    // The device is stripped of configurations, pages and control-system data as in the test
    // before, so that little besides plain numbers follows the description.
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, DevicePath("Panel"));
    while (!panel->Configurations.empty())
        panel->DeleteConfiguration(0);
    panel->Pages.clear();
    panel->AmxDataSet.reset();
    panel->Description = "Lobby wall";
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        panel->Serialize(out);
        out.Close();
    }
    std::vector<std::uint8_t> stored = file.Data();
    // The flag byte stands before the description (a 32-bit length, the text and its NUL);
    // after the description only plain numbers follow.
    const std::vector<std::uint8_t> description = {11, 0, 0, 0, 'L', 'o', 'b', 'b', 'y', ' ', 'w', 'a', 'l', 'l', 0};
    // The byte layout ahead of the description is not fixed here, so the flag is found by
    // searching for the description and stepping back one byte.
    const auto at = std::search(stored.begin(), stored.end(), description.begin(), description.end());
    ASSERT_NE(at, stored.end());
    ASSERT_EQ(*(at - 1), 0) << "no shared macro data is written";

    // An older design's shared data: the flag, the object (a new class, then an empty list).
    const std::string name = "CCFGSharedMacroData";
    // After the flag come 0xFFFF for a class not met before, then 1 and the name's length in two
    // bytes each. The name has 19 characters, so the length's high byte is 0, and no NUL follows
    // it.
    std::vector<std::uint8_t> shared = {1, 0xFF, 0xFF, 1, 0, static_cast<std::uint8_t>(name.size()), 0};
    shared.insert(shared.end(), name.begin(), name.end());
    shared.insert(shared.end(), {0, 0, 0, 0});
    // Kept as an offset and not as an iterator, because the erase and the insert that follow make
    // iterators into the vector invalid.
    const auto flag = at - 1 - stored.begin();
    stored.erase(stored.begin() + flag);
    stored.insert(stored.begin() + flag, shared.begin(), shared.end());
    // The description and the type descriptor value both stand after the inserted data. They come
    // back right only if the reader consumes exactly those bytes before dropping them.
    for (const int version : {44, 46}) {
        CDEVDeviceInstance back;
        ReadAtVersion(back, stored, version);
        EXPECT_EQ(back.Description, "Lobby wall") << version;
        EXPECT_EQ(back.TypeDescriptorValue, panel->TypeDescriptorValue) << version;
    }
}

TEST_F(NetworkTest, CountsInAFileNeverAllocateBeyondItsBytes)
{
    // The network is stored without any devices, so the count lies at a fixed distance from the
    // end of the bytes.
    std::vector<std::uint8_t> bytes = Store(*network);
    // The network's value count follows its four-byte free list count and one block.
    const std::size_t valueCount = bytes.size() - (4 + 4 + 4 + 1 + 4) ;
    // Together the four bytes make 0x7FFFFFFF, the largest signed 32-bit number, which a check for
    // negative counts would let pass. The reader has to notice that the file cannot hold so many
    // values and throw before making room for them.
    bytes[valueCount] = 0xFF;
    bytes[valueCount + 1] = 0xFF;
    bytes[valueCount + 2] = 0xFF;
    bytes[valueCount + 3] = 0x7F;
    EXPECT_THROW(Load(bytes), platform::ArchiveException);
}

}  // namespace
}  // namespace korvalin::test
