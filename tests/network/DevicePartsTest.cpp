// The stored forms a configuration and a device keep for the editors still to come (layout
// record, contact-closure map, port items, macro data, the control-system page, panel pages),
// and the device's option changes, resources and what it tells the device network.
#include "NetworkFixture.h"

#include "classlib/BoxDescriptorRecord.h"
#include "network/DeviceLink.h"
#include "values/ValueKinds.h"

namespace korvalin::test {
namespace {

CAES24Path DevicePath(const std::string& name)
{
    return CAES24Path("Net", name, "");
}

// Calls Serialize directly, so the bytes hold the object's fields without whatever WriteObject
// puts in front of an object. The archive is closed before the bytes are taken, so that all that
// was written has reached the memory file.
std::vector<std::uint8_t> StoreObject(platform::Object& object)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    object.Serialize(out);
    out.Close();
    return file.Data();
}

// Writes the low byte first, as the archive does: 0x00112233 becomes 33 22 11 00.
void AppendWord(std::vector<std::uint8_t>& bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The count includes the closing zero, so "Wall" is stored as the word 5, four letters and a zero.
// An empty text is the word 0 alone, with no closing zero after it.
void AppendCounted(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    if (text.empty()) {
        AppendWord(bytes, 0);
        return;
    }
    AppendWord(bytes, static_cast<std::uint32_t>(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

TEST_F(NetworkTest, MapPageRecordHasItsBytesAndVersionGates)
{
    // The third argument is a suffix for the title. It appears in GetTitle below but has no place
    // in the expected bytes, so it is not part of the stored form.
    CCVSDataSet page(CCVSDataSet::kMapWindow, "Wall", " - AMX");
    page.Number = 3;
    page.Shown = 1;
    page.BackgroundColour = 0x00112233;
    page.Mode = 2;
    page.Editable = 0;
    page.SavedShowGrid = 0;
    // Built by hand rather than by storing a second page, so that a change in the order or width
    // of a field fails here even if reading and writing still agree with each other.
    std::vector<std::uint8_t> golden;
    AppendCounted(golden, "Map Window");
    AppendCounted(golden, "Wall");
    for (std::uint32_t v : {3u, 0u, 0u, 0u, 0u, 0u, 0u, 1000u, 1000u, 0u, 0u, 1u, 10u, 10u, 10u})
        AppendWord(golden, v);  // number, open, no-window, place, size, extent, max/min, levels
    // These eight words are the same drawing block that a configuration's layout record holds. The
    // third is a grid step, the seventh the number of objects and the eighth the number of wires,
    // at byte offsets 8, 24 and 28.
    for (std::uint32_t v : {1u, 1u, 10u, 10u, 1u, 1u, 0u, 0u})
        AppendWord(golden, v);  // the object list's drawing: grid, no objects, no wires
    for (std::uint32_t v : {2u, 0u, 0u, 0u})
        AppendWord(golden, v);  // mode, editable, saved grid choice, empty reserved text
    golden.push_back(0);        // no background image
    for (std::uint32_t v : {0u, 0x00112233u, 0u, 1u, 0u, 1u, 1u})
        AppendWord(golden, v);  // image flag, colour, solid, reserved 1 and 2, title block, shown
    const std::vector<std::uint8_t> stored = StoreObject(page);
    ASSERT_EQ(stored, golden);
    EXPECT_EQ(page.GetTitle(true), "Wall - AMX");
    EXPECT_EQ(CCVSDataSet(CCVSDataSet::kMapWindow, "").GetTitle(true), "Map Window -1");

    CCVSDataSet back;
    ReadAtVersion(back, stored, 46);
    EXPECT_EQ(StoreObject(back), stored);
    // Before version 36 there is no shown flag; before 14 no saved grid choice.
    std::vector<std::uint8_t> v35(stored.begin(), stored.end() - 4);
    // The page was stored with Shown at 1, so the 0 read here shows that the flag was not taken
    // from the file. The colour still being right shows that the rows before it were read at their
    // proper places.
    CCVSDataSet older;
    ReadAtVersion(older, v35, 35);
    EXPECT_EQ(older.Shown, 0);
    EXPECT_EQ(older.BackgroundColour, 0x00112233u);
    std::vector<std::uint8_t> v13 = v35;
    // The saved grid choice is followed by the reserved text, the image byte and six numbers.
    const std::size_t savedGrid = v35.size() - 29 - 4;
    // Takes out the four bytes of the saved grid choice. The 29 bytes behind it are the empty
    // reserved text (4), the image byte (1) and six words (24), the shown flag having been cut
    // already.
    v13.erase(v13.begin() + static_cast<std::ptrdiff_t>(savedGrid), v13.begin() + static_cast<std::ptrdiff_t>(savedGrid + 4));
    CCVSDataSet oldest;
    ReadAtVersion(oldest, v13, 13);
    EXPECT_EQ(oldest.Mode, 2);
    EXPECT_EQ(oldest.Editable, 0);
    // The source page had 0 here, so a 1 can only be the value a new page starts with.
    EXPECT_EQ(oldest.SavedShowGrid, 1);  // the new page's choice
    EXPECT_EQ(oldest.ShowTitleBlock, 1);
    EXPECT_EQ(oldest.BackgroundColour, 0x00112233u);

    // Map objects are the map windows' to read: a page that holds one is refused, not misread.
    std::vector<std::uint8_t> withObject = stored;
    withObject[19 + 8 + 60 + 24] = 1;
    CCVSDataSet refused;
    EXPECT_THROW(ReadAtVersion(refused, withObject, 46), platform::ArchiveException);
}

TEST_F(NetworkTest, ConfigurationKeepsMacroDataPortItemsAndLayoutGrid)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    CDEVConfigurationInstance* config = device->Configurations[0].get();
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, config, device);
    // The layout is held through a base type, so it has to be cast before its record can be
    // reached. The grid step is set to 20 so that a stored value can be told from the usual 10.
    static_cast<CCFGRecordOnlyLayout&>(*config->Layout).Record.GridX = 20;
    config->MacroData = std::make_unique<CCFGMacroData>();
    config->MacroData->Revision = 4;
    config->MacroData->Group = "Mixers";
    auto exported = std::make_unique<CMCROptionExport>();
    exported->ExportedName = "P1:Bands";
    exported->InnerOptionId = 7;
    exported->AvailableMask = 0x0F;
    exported->DefaultIndex = 2;
    exported->ObjectName = gain->GetName();
    exported->OptionText = "Bands";
    config->MacroData->Exports.push_back(std::move(exported));
    auto input = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
    // Ties the input to a value that is in the design. After loading, the item is active because
    // this value is found again, whereas the output below is active because it has nothing bound.
    input->Value = gain->ValueIds.At(0);
    input->Type = 12;
    input->Bank = 1;
    input->Port = 3;
    // Set to true on purpose, so that the false found after loading, and again in the copied
    // items, shows that the state was left behind.
    input->DeadState = true;
    auto info = std::make_unique<cCVSScriptInfo>();
    info->kind = 2;
    info->target = Identity("Scene 1");
    input->ScriptInfos.push_back(std::move(info));
    // The item belongs to the configuration from here on and the local pointer is empty, so later
    // checks go through PortItems.
    config->PortItems.push_back(std::move(input));
    auto output = std::make_unique<cCCPPortItem>(cCCPPortItem::kOutput);
    output->Type = 5;
    output->Argument = 1;
    output->Name = "Lamp";
    config->PortItems.push_back(std::move(output));

    CDEVInfo* back = Load(Store(*network));
    CDEVConfigurationInstance* read = back->GetDevices().front()->Configurations[0].get();
    EXPECT_EQ(static_cast<CCFGRecordOnlyLayout&>(*read->Layout).Record.GridX, 20);
    ASSERT_NE(read->MacroData, nullptr);
    EXPECT_EQ(read->MacroData->Revision, 4);
    EXPECT_EQ(read->MacroData->Group, "Mixers");
    ASSERT_EQ(read->MacroData->Exports.size(), 1u);
    EXPECT_EQ(read->MacroData->Exports[0]->ExportedName, "P1:Bands");
    EXPECT_EQ(read->MacroData->Exports[0]->DefaultIndex, 2);
    EXPECT_EQ(read->MacroData->Exports[0]->ObjectName, gain->GetName());
    ASSERT_EQ(read->PortItems.size(), 2u);
    const cCCPPortItem& in = *read->PortItems[0];
    EXPECT_EQ(in.PortKind, cCCPPortItem::kInput);
    EXPECT_EQ(in.Type, 12);
    // The slot is the bank times 8 plus the port: bank 1 and port 3 give 1 * 8 + 3 = 11.
    EXPECT_EQ(in.GetSlot(), 11);
    EXPECT_FALSE(in.DeadState);  // the dead state is never stored
    EXPECT_TRUE(in.Active);      // its value is in the design
    ASSERT_EQ(in.ScriptInfos.size(), 1u);
    EXPECT_EQ(in.ScriptInfos[0]->kind, 2);
    EXPECT_EQ(in.ScriptInfos[0]->target.GetName(), "Scene 1");
    const cCCPPortItem& out = *read->PortItems[1];
    EXPECT_EQ(out.PortKind, cCCPPortItem::kOutput);
    EXPECT_EQ(out.Name, "Lamp");
    EXPECT_EQ(out.Argument, 1);
    EXPECT_TRUE(out.Active);  // nothing bound
    EXPECT_EQ(read->ContactClosureMap->UserTitle, " - Contact Closure Ports");
    // Storing the loaded design again has to give the same bytes. This covers stored fields that
    // the checks above do not compare one by one.
    EXPECT_EQ(Store(*back), Store(*network));

    // Copying a configuration's items copies all but the dead state.
    CDEVConfigurationInstance other("Other", nullptr);
    // The source item still has its dead state set, so the false below comes from the copying. The
    // receiving configuration belongs to no device, which the copying has to allow for.
    other.CopyControlPortItems(*config);
    ASSERT_EQ(other.PortItems.size(), 2u);
    EXPECT_EQ(other.PortItems[0]->ScriptInfos.size(), 1u);
    EXPECT_FALSE(other.PortItems[0]->DeadState);
    EXPECT_EQ(other.PortItems[1]->Name, "Lamp");
}

TEST_F(NetworkTest, UnreadableConfigurationPartsAreRefused)
{
    // A configuration with no device and a single blank input keeps the record short and its
    // length fixed, which the offsets below depend on.
    CDEVConfigurationInstance config("Show", nullptr);
    config.PortItems.push_back(std::make_unique<cCCPPortItem>(cCCPPortItem::kInput));
    std::vector<std::uint8_t> bytes = StoreObject(config);
    // The layout record follows the name, index, descriptor, handles, objects and macro byte.
    constexpr std::size_t kLayout = 38;
    struct Case {
        std::size_t at;
        std::uint8_t value;
    };
    // The item ends the list: kind, identity (16 bytes), five numbers, name, script count.
    const std::size_t portKind = bytes.size() - 2 - 4 - (16 + 20 + 4 + 4) - 4;
    // The offsets 24, 28 and 8 fall on the object count, the wire count and a grid step in the
    // layout's drawing block. The port item is found from the end: 6 bytes follow the list, 44
    // bytes of the item follow its kind, and the kind takes 4, so it starts 54 bytes before the
    // end.
    for (const Case& c : {Case{kLayout + 24, 1},   // a layout element
                          Case{kLayout + 28, 1},   // a layout wire
                          Case{kLayout + 8, 0},    // a grid step of 0
                          Case{portKind, 3}}) {    // a port item of no kind
        // Each case starts from a fresh copy with one byte changed, so a refusal can be traced to
        // that byte and not to damage left by the case before.
        std::vector<std::uint8_t> bad = bytes;
        bad[c.at] = c.value;
        CDEVConfigurationInstance back;
        EXPECT_THROW(ReadAtVersion(back, bad, 46), platform::ArchiveException) << c.at;
    }
}

TEST_F(NetworkTest, PanelPagesAndTheControlSystemPageSurviveStoring)
{
    CDEVDeviceInstance* panel = network->CreateDevice(kPanel, DevicePath("Panel"));
    // A panel comes with its main menu page already made, so the page added below is the second
    // one. The processor further down gets no pages.
    ASSERT_EQ(panel->Pages.size(), 1u);
    EXPECT_EQ(panel->Pages[0]->Name, "Main Menu");
    EXPECT_EQ(panel->Pages[0]->Title, "Main Menu");
    ASSERT_NE(panel->AmxDataSet, nullptr);
    EXPECT_EQ(panel->AmxDataSet->GetTitle(true), "Map Window" + panel->Path.GetText() + " - AMX");
    CDEVDeviceInstance* processor = network->CreateDevice(kProcessor, DevicePath("U1"));
    EXPECT_TRUE(processor->Pages.empty());

    CDEVPage* page = panel->AddPage("Levels", "Zone levels");
    CDEVPageKey& key = page->Keys[4];
    key.Kind = 6;
    key.Label = "Mute";
    key.TargetLink = Identity("Net.U1.Master Mute");
    key.OptionList = {1, 2, 3};
    key.ParameterRef[7] = 0x55;
    key.StateIndex = 2;
    key.Single = 0;
    page->HasBitmap = 1;
    page->BitmapLink = Identity("Logo");
    // Any kind other than the usual 16 will do here, since the check after loading expects 16
    // whatever was set.
    page->PageKind = 3;
    panel->AmxDataSet->Number = 9;
    panel->NeedsLoad = 0;
    page->SetTitle("Zones");
    EXPECT_EQ(panel->NeedsLoad, 1);  // a changed page must be loaded again

    CDEVInfo* back = Load(Store(*network));
    CDEVDeviceInstance* read = back->FindDeviceByPath(panel->Path.GetText());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Pages.size(), 2u);
    const CDEVPage& levels = *read->Pages[1];
    // The page's pointer to its device must lead to the device that was read, not to the one in
    // the design that was stored.
    EXPECT_EQ(levels.Device, read);
    EXPECT_EQ(levels.Title, "Zones");
    EXPECT_EQ(levels.PageKind, CDEVPage::kPageKind);  // every page reads back as kind 16
    EXPECT_EQ(levels.BitmapLink.GetName(), "Logo");
    EXPECT_EQ(levels.Keys[4].Label, "Mute");
    EXPECT_EQ(levels.Keys[4].OptionList, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(levels.Keys[4].ParameterRef[7], 0x55);
    EXPECT_EQ(levels.Keys[4].StateIndex, 2);
    EXPECT_EQ(levels.Keys[4].Single, 0);
    // Nothing here sets a rectangle or a glyph, so these are the places and signs a page gives its
    // keys when it is made, kept through storing.
    EXPECT_EQ(levels.Keys[4].Rect[0], 85);
    EXPECT_EQ(levels.Keys[0].OnGlyph, 0x81);
    EXPECT_EQ(read->AmxDataSet->Number, 9);
    // The loaded page has kind 16 while this one still has 3. Without this line the two stored
    // designs would differ in that word.
    page->PageKind = CDEVPage::kPageKind;
    EXPECT_EQ(Store(*back), Store(*network));
}

TEST_F(NetworkTest, AnOptionChangeRebindsOrReleasesDeviceValuesAndRebuildsResources)
{
    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    const OptionDescriptorRecord& rate = *type->Options[0];
    // A method that only a 44.1 kHz device has.
    auto only441 = std::make_unique<MethodDescriptorRecord>(*type->Methods[0]);
    // A copy of the first method under its own code, tied to setting 0 of the rate option. It is
    // added to the type before the device is created, so that the device is built with it.
    only441->MethodCode = 40;
    only441->Condition.option = rate.NameId;
    only441->Condition.value = 0;
    type->Methods.push_back(std::move(only441));
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    // The setting is chosen outright, so the method applies whatever setting a new device starts
    // with.
    device->SetOptionValueFor(rate, 0);
    CCOMManagedAES24Link* value = network->FindManagedValue(device, 40);
    ASSERT_NE(value, nullptr);
    // The identity and the address are copied out, because the value itself is gone after the
    // switch and its pointer must not be used then.
    const Identity id = value->GetIdentity();
    const std::int32_t address = value->parameterAddress;
    const std::size_t values = device->ValueIds.size();
    EXPECT_GT(device->ProcessorCount, 0);
    const std::uint16_t processors = device->ProcessorCount;
    // Cleared so that the old count can come back only if the option change works the resources
    // out again.
    device->ProcessorCount = 0;

    device->SetOptionValueFor(rate, 1);
    // The released value has to leave all three places: the registry, the network's lookup by
    // method code and the device's own list, which gets one entry shorter.
    EXPECT_EQ(registry.Find(id), nullptr);
    EXPECT_EQ(network->FindManagedValue(device, 40), nullptr);
    EXPECT_EQ(device->ValueIds.size(), values - 1);
    EXPECT_EQ(device->ProcessorCount, processors);
    // The methods every setting has keep their values.
    EXPECT_NE(network->FindManagedValue(device, 1), nullptr);

    // Switching back gives the method a value again, at the same address.
    device->SetOptionValueFor(rate, 0);
    CCOMManagedAES24Link* back = network->FindManagedValue(device, 40);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(device->ValueIds.size(), values);
    // The address must be the one from before the switch, so that a parameter keeps its place on
    // the device when a setting is changed and changed back.
    EXPECT_EQ(back->parameterAddress, address);
}

TEST_F(NetworkTest, ARenamedOrNamedConfigurationBecomesCurrentAndRemovalDropsTheControlData)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    device->AddConfiguration("Evening");
    // Adding a configuration does not select it, so the 1 seen after the rename comes from the
    // rename.
    ASSERT_EQ(device->CurrentConfiguration, 0);
    ASSERT_TRUE(device->RenameConfiguration(1, "Matinee"));
    EXPECT_EQ(device->CurrentConfiguration, 1);
    EXPECT_EQ(device->GetCurrentConfiguration()->Name, "Matinee");

    // Parameter synchronisation names the configuration through the device itself.
    PossessionTextNotice named(kNoticeNameSelected, device, "", device->Configurations[0]->Name);
    // The notice goes through the device's own holders and carries a name instead of an index. The
    // device looks the name up among its configurations and selects the match, here index 0.
    device->NotifyHolders(named, nullptr, true, true);
    EXPECT_EQ(device->CurrentConfiguration, 0);
    PossessionTextNotice unknown(kNoticeNameSelected, device, "", "No such configuration");
    // A name that matches no configuration leaves the selection as it was.
    device->NotifyHolders(unknown, nullptr, true, true);
    EXPECT_EQ(device->CurrentConfiguration, 0);

    ASSERT_NE(device->AmxDataSet, nullptr);
    PossessionNotice removed(kNoticeRemoved);
    device->NotifyHolders(removed, nullptr, true, true);
    EXPECT_EQ(device->AmxDataSet, nullptr);
}

TEST_F(NetworkTest, StaleDevicesGoOfflineAndTheConfigurationIsSentAsTypeEight)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    EXPECT_FALSE(device->SelectConfigurationOnDevice());  // offline: nothing to send with
    // Counts the requests to go offline and keeps the messages sent, so both can be compared step
    // by step.
    RecordingLink link;
    SetDeviceLink(&link);
    device->SetNeedsCompile(true);
    EXPECT_EQ(link.offline, 1);
    device->AddConfiguration("Evening");
    EXPECT_EQ(link.offline, 2);
    // Only raising the flag takes the device offline. Lowering it leaves the count at 2.
    device->SetNeedsCompile(false);
    EXPECT_EQ(link.offline, 2);

    device->CurrentConfiguration = 1;
    EXPECT_TRUE(device->SelectConfigurationOnDevice());
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].type, 8);
    EXPECT_EQ(link.sent[0].from, network->GetPcHandle());
    EXPECT_EQ(link.sent[0].to, device->BaseHandle);
    // The payload is the configuration index in two bytes with the high byte first, so index 1 is
    // sent as 0, 1. The stored files use the opposite order.
    EXPECT_EQ(link.sent[0].payload, (std::vector<std::uint8_t>{0, 1}));

    // Incoming type 8: the device does not respond.
    device->Live = 1;
    device->SetNotResponding(true);
    EXPECT_EQ(device->Live, 0);
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Device " + device->Path.GetText() + " is not responding");
    // The device answering again puts Live back to 1, which undoes the 0 set when it stopped.
    device->SetNotResponding(false);
    EXPECT_EQ(device->Live, 1);
    // The link is a local object, so it has to be taken out before it goes out of scope.
    SetDeviceLink(nullptr);
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

TEST_F(NetworkTest, ADesignBeforeVersion15GivesEveryConfigurationTheDevicesPortItems)
{
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    // A second configuration is needed to see that each one gets the items, as the old block holds
    // a single list for the whole device.
    device->AddConfiguration("Evening");
    // The old block: the map page, the option settings, then the items with their kinds.
    CCVSDataSet map(CCVSDataSet::kMapWindow, "Ports");
    std::vector<std::uint8_t> bytes;
    {
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        out.WriteObject(&map);
        device->SerializeOptionSettings(out);
        // One output item of type 5 on port 4, without the script list of later files.
        out << std::int32_t{1} << std::int32_t{cCCPPortItem::kOutput};
        // An empty identity, so the item is bound to no value.
        Identity().Serialize(out);
        // The five numbers start with type 5, bank 0 and port 4, which gives slot 0 * 8 + 4 = 4
        // below.
        out << std::int32_t{5} << std::int32_t{0} << std::int32_t{4} << std::int32_t{-1} << std::int32_t{0};
        out << std::int32_t{0};  // no name
        out.Close();
        bytes = file.Data();
    }
    // A page of version 14 has no shown flag; the page is the first object written.
    std::size_t end = 0;
    {
        // The same page is written alone to learn its length in the block. As the first object in
        // both archives it takes the same number of bytes in each.
        platform::MemFile alone;
        platform::Archive out(alone, platform::Archive::Mode::Store);
        out.WriteObject(&map);
        out.Close();
        end = alone.Data().size();
    }
    // Cuts the page's last four bytes, its shown flag. The saved grid choice stays, because
    // version 14 already has it.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(end - 4), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    platform::MemFile file(bytes);
    FileVersion doc(14);
    platform::Archive in(file, platform::Archive::Mode::Load);
    in.SetDocument(&doc);
    device->ReadOldOptionBlock(in);
    ASSERT_EQ(device->Configurations.size(), 2u);
    EXPECT_EQ(device->Configurations[0]->ContactClosureMap->UserTitle, "Ports");
    for (const auto& configuration : device->Configurations) {
        ASSERT_EQ(configuration->PortItems.size(), 1u) << configuration->Name;
        EXPECT_EQ(configuration->PortItems[0]->PortKind, cCCPPortItem::kOutput);
        EXPECT_EQ(configuration->PortItems[0]->GetSlot(), 4);
        EXPECT_TRUE(configuration->PortItems[0]->ScriptInfos.empty());  // none before version 26
    }
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

/// The device record's rows from the start to the control-system page, with no objects and
/// no configurations; before version 15 the old option block follows with a map page of that
/// version (no shown flag before 36, no saved grid choice before 14), no settings and no items.
std::vector<std::uint8_t> DeviceRecordHead(CDEVDeviceInstance& source, int version)
{
    // The page has to be the last thing in this archive, since its later fields are cut from the
    // end of the bytes. The counts that follow it are therefore appended after the archive is
    // closed.
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    source.SerializePathAndValues(out);
    out << std::uint32_t{0};
    source.Handles.SerializeFreeList(out);
    out << source.BaseHandle << source.TypeId << std::int32_t{0} << std::int32_t{0} << std::uint32_t{0};
    out.WriteObject(nullptr);
    CCVSDataSet page(CCVSDataSet::kMapWindow, "Ports");
    if (version < 15)
        out.WriteObject(&page);
    out.Close();
    std::vector<std::uint8_t> bytes = file.Data();
    if (version < 15) {
        // Takes off the shown flag. What is left ends with the 29 bytes behind the saved grid
        // choice, so the same sum as in the map page test finds that word.
        bytes.resize(bytes.size() - 4);
        if (version < 14) {
            const auto savedGrid = static_cast<std::ptrdiff_t>(bytes.size() - 29 - 4);
            bytes.erase(bytes.begin() + savedGrid, bytes.begin() + savedGrid + 4);
        }
    }
    // Written at each version. Before version 15 it follows the map page, and from 15 on it comes
    // straight after the null object.
    AppendWord(bytes, 0);  // no option settings
    if (version < 15)
        AppendWord(bytes, 0);  // no control-port items
    return bytes;
}

TEST_F(NetworkTest, DeviceRecordOfVersions11To23ReadsEachWordAtItsGate)
{
    CDEVDeviceInstance* source = network->CreateDevice(kProcessor, DevicePath("Stage"));
    // Words that a version lacks have to keep what a new device holds, so the expected values are
    // taken from one and not written out as numbers.
    const CDEVDeviceInstance fresh;
    struct Case {
        int version;
        bool oldWords, needsLoad, loadCounter;
    };
    // The cases stand on both sides of each gate. The two old words are there from 12 to 19, the
    // needs-load word from 19 and the load counter from 23, so 19 is the one version here with
    // both old words and needs-load.
    for (const Case c : {Case{11, false, false, false}, Case{12, true, false, false}, Case{14, true, false, false},
                         Case{15, true, false, false}, Case{18, true, false, false}, Case{19, true, true, false},
                         Case{20, false, true, false}, Case{22, false, true, false}, Case{23, false, true, true}}) {
        std::vector<std::uint8_t> bytes = DeviceRecordHead(*source, c.version);
        bytes.push_back(0);  // no shared macro data
        AppendCounted(bytes, "Rack 2");
        for (std::uint32_t word : {0u, 0x1111u, 0x2222u})
            AppendWord(bytes, word);  // needs-compile, data check word, parameter checksum
        bytes.push_back(3);
        bytes.push_back(0);  // hardware word
        if (c.oldWords) {
            // Striking values, so that an old word mistaken for the needs-load flag or the load
            // counter would show in the checks.
            AppendWord(bytes, 0xDEADBEEF);
            AppendWord(bytes, 0xFEEDFACE);
        }
        if (c.needsLoad)
            AppendWord(bytes, 0);
        if (c.loadCounter)
            AppendWord(bytes, 7);

        platform::MemFile file(bytes);
        FileVersion doc(c.version);
        platform::Archive in(file, platform::Archive::Mode::Load);
        in.SetDocument(&doc);
        CDEVDeviceInstance read;
        read.Serialize(in);
        // Nothing may be left over. A gate set one version off would leave four bytes or more
        // unread, or ask for bytes that are not there.
        EXPECT_EQ(in.BytesRemaining(), 0u) << c.version;
        EXPECT_EQ(read.Description, "Rack 2") << c.version;
        EXPECT_EQ(read.DataCheckWord, 0x1111) << c.version;
        EXPECT_EQ(read.ParameterChecksum, 0x2222) << c.version;
        EXPECT_EQ(read.HardwareWord, 3) << c.version;
        EXPECT_EQ(read.NeedsLoad, c.needsLoad ? 0 : fresh.NeedsLoad) << c.version;
        EXPECT_EQ(read.LoadCounter, c.loadCounter ? 7 : fresh.LoadCounter) << c.version;
        EXPECT_EQ(read.NeedsCompile, 1) << c.version;  // every design before 42 is compiled again
    }
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

TEST_F(NetworkTest, AnOptionChangeRebuildsTheMapWindowsOnlyWhenTheMethodsChange)
{
    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    const OptionDescriptorRecord& rate = *type->Options[0];
    auto only441 = std::make_unique<MethodDescriptorRecord>(*type->Methods[0]);
    only441->MethodCode = 40;
    only441->Condition = {rate.NameId, 0};
    type->Methods.push_back(std::move(only441));
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    // Done before the refresher is set, so this first change is not among those counted.
    device->SetOptionValueFor(rate, 0);
    std::vector<const CDEVInstanceBase*> refreshed;
    SetMapWindowRefresher([&](CDEVInstanceBase& instance) { refreshed.push_back(&instance); });
    struct Case {
        std::uint16_t to;
        std::size_t refreshes;
    };
    // The same setting again keeps every method; leaving 0 loses one, coming back gains it.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{1, 0}, Case{0, 1}}) {
        // The list is emptied for each case but the device is not reset, so the cases build on one
        // another: 0 to 0, 0 to 1, 1 to 1 and 1 to 0.
        refreshed.clear();
        device->SetOptionValueFor(rate, c.to);
        EXPECT_EQ(refreshed.size(), c.refreshes) << c.to;
        for (const CDEVInstanceBase* instance : refreshed)
            EXPECT_EQ(instance, device);
    }
    // The refresher refers to the local list, so it must not outlive this test.
    SetMapWindowRefresher(nullptr);
}

TEST_F(NetworkTest, AnOptionChangeReleasesTheValuesOfTheGroupsTheNewSettingLacks)
{
    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    const OptionDescriptorRecord& rate = *type->Options[0];
    // Values in three groups (a group is the code with its low 16 bits cleared).
    for (std::int32_t code : {0x00500003, 0x00700001, 0x00800001}) {
        auto method = std::make_unique<MethodDescriptorRecord>(*type->Methods[0]);
        method->MethodCode = code;
        type->Methods.push_back(std::move(method));
    }
    // Makes an entry that says which groups of values one setting of the rate option has.
    auto entry = [&](std::int16_t setting, std::vector<std::int32_t> codes) {
        auto group = std::make_unique<MethodGroupRecord>();
        group->Condition = {rate.NameId, setting};
        for (std::int32_t code : codes)
            group->Pairs.push_back({code, 0});
        return group;
    };
    struct Case {
        const char* name;
        std::uint16_t from, to;
        bool withEntryOfOne;
        std::vector<std::uint32_t> kept;
    };
    // The number of entries the type came with. Cutting back to it after each change removes the
    // entries of that case, so the next one starts from the same type.
    const std::size_t groups = type->MethodGroups.size();
    int number = 0;
    for (const Case& c : {Case{"the shared group stays", 0, 1, true, {0x00700001, 0x00800001}},
                          Case{"no entry of the new setting", 0, 1, false, {0x00800001}},
                          Case{"no entry of the old setting", 1, 0, false, {0x00500003, 0x00700001, 0x00800001}}}) {
        // A new device under a new name for each case, so values released in one case cannot be
        // missing in the next.
        CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U" + std::to_string(++number)));
        // The starting setting is chosen before the entries are added, so the later change is the
        // first one they can affect.
        device->SetOptionValueFor(rate, c.from);
        type->MethodGroups.push_back(entry(0, {0x00500000, 0x00700000}));
        if (c.withEntryOfOne)
            type->MethodGroups.push_back(entry(1, {0x00700000}));
        // Values go when their group is listed for the old setting but not for the new one. In the
        // first case 0x00500000 goes and 0x00700000 stays, as both settings list it. 0x00800000 is
        // in no entry and stays each time. With no entry for the old setting nothing is released.
        device->SetOptionValueFor(rate, c.to);
        type->MethodGroups.resize(groups);
        std::vector<std::uint32_t> kept;
        for (std::uint32_t code : {0x00500003u, 0x00700001u, 0x00800001u})
            if (network->FindManagedValue(device, code))
                kept.push_back(code);
        EXPECT_EQ(kept, c.kept) << c.name;
        for (const Identity& own : device->ValueIds)
            EXPECT_NE(registry.Find(own), nullptr) << c.name;  // what went is off the list too
    }
}

TEST_F(NetworkTest, AnOptionSwitchedBackMakesItsGroupsValuesAgain)
{
    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    const OptionDescriptorRecord& rate = *type->Options[0];
    const std::size_t groups = type->MethodGroups.size();
    auto group = std::make_unique<MethodGroupRecord>();
    group->Condition = {rate.NameId, 0};
    group->TypeCode = 864;  // one plain continuous value
    group->Pairs.push_back({0x00500000, 0});
    type->MethodGroups.push_back(std::move(group));
    CDEVDeviceInstance* device = network->CreateDevice(kProcessor, DevicePath("U1"));
    // Counts the values instead of looking one up, because a lookup that returns a single value
    // would not reveal a second one with the same code.
    const auto count = [&] {
        return std::count_if(network->GetValues().begin(), network->GetValues().end(), [&](CCOMManagedAES24Link* v) {
            return v->GetDevice() == device && v->methodCode == 0x00500000u;
        });
    };
    device->SetOptionValueFor(rate, 0);
    ASSERT_EQ(count(), 1);
    device->SetOptionValueFor(rate, 1);
    EXPECT_EQ(count(), 0);
    device->SetOptionValueFor(rate, 0);
    ASSERT_EQ(count(), 1) << "made again";
    // The value that was made again must also be on the device's own list, not just among the
    // network's values.
    EXPECT_TRUE(device->OwnsValue(network->FindManagedValue(device, 0x00500000)->GetIdentity()));
    // Choosing the same setting once more and applying the settings directly are both repeats.
    // Each has to find the value already there and make no other.
    device->SetOptionValueFor(rate, 0);
    device->ApplyOptionSettings();
    EXPECT_EQ(count(), 1) << "never twice";
    type->MethodGroups.resize(groups);
}

}  // namespace
}  // namespace korvalin::test
