// Guards the shipped default library: it must load without a message and every class of it
// must answer the class interface, or the designer starts with a broken library.
#include "ClassLibFixture.h"

#include "classlib/DefaultLibrary.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/MethodGroupRecord.h"
#include "classlib/OptionSettings.h"
#include "classlib/PortDescriptorRecord.h"
#include "classlib/detail/LibraryBuilder.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvalin {
namespace {

class DefaultLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        ASSERT_TRUE(LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}}));
        library.CompleteLoad();
    }
    void TearDown() override { platform::SetUi(nullptr); }

    platform::RecordingUiServices ui;
    PRSInfo library;
};

class Instance : public OptionSettings {
public:
    Instance(const ClassDescriptor& cls, const PRSDescriptor* box) { Settings = cls.MakeOptionSettings(box); }
};

TEST_F(DefaultLibraryTest, TheBuildGeneratedTheSameBytes)
{
    std::ifstream in(KORVALIN_BINARY_DIR "/bin/" + std::string(kDefaultLibraryFileName), std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, BuildDefaultLibrary());
}

TEST_F(DefaultLibraryTest, LoadsCleanlyWithTheFamilysDeviceTypes)
{
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_FALSE(library.LastReadError().has_value());
    EXPECT_TRUE(library.CurrentCondition.IsUnconditional());
    for (std::uint32_t id : {768u, 773u, 771u, 772u})
        EXPECT_NE(library.FindBox(id), nullptr) << id;
    EXPECT_EQ(library.FindBox(768)->GetName(), "4760");
    EXPECT_EQ(library.FindBox(773)->GetName(), "4760II");
    EXPECT_EQ(library.FindBox(772)->GetName(), "4730");
    EXPECT_EQ(library.GetBoxes().size(), 4u);
    EXPECT_EQ(library.FindBox(773)->GetNamedValue("DRAM"), 0x400000);
    ProcessorDescriptorRecord* dsp = library.FindProcessor(library.GetFirstProcessorId());
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->GetCapacity("Cycles"), 2048);
    EXPECT_TRUE(library.FileListRows().empty());  // the program's own library is not listed
    EXPECT_GE(library.GetGroups().size(), 6u);
}

// A device block shows the connectors of kinds 769 and 773 only; the DSP devices have control
// ports, so each shows that connector; the remote panel has none.
TEST_F(DefaultLibraryTest, TheDspDevicesShowTheirControlPortConnector)
{
    for (auto [id, connectors] : {std::pair{768u, 1u}, {773u, 1u}, {771u, 1u}, {772u, 0u}}) {
        SCOPED_TRACE(id);
        const BoxDescriptorRecord* type = library.FindBox(id);
        std::vector<const DevicePortDescriptorRecord*> shown;
        for (const DevicePortDescriptorRecord* port : type->GetDevicePorts())
            if (port->PortType == 769 || port->PortType == 773)
                shown.push_back(port);
        ASSERT_EQ(shown.size(), connectors);
        if (connectors == 0)
            continue;
        EXPECT_NE(type->DescriptorFlags & 0x08, 0) << "a type with control ports";
        const DevicePortDescriptorRecord& port = *shown[0];
        EXPECT_EQ(port.PortType, 773);
        EXPECT_EQ(type->Text(port.NameId), "Control Ports");
        ASSERT_EQ(port.InputNames.size(), 1u);
        ASSERT_EQ(port.OutputNames.size(), 1u);
        EXPECT_EQ(type->Text(port.InputNames[0]), "Control In");
        EXPECT_EQ(type->Text(port.OutputNames[0]), "Control Out");
    }
}

TEST_F(DefaultLibraryTest, EveryClassAnswersTheClassInterface)
{
    const PRSDescriptor* box = library.FindBox(768);
    std::uint16_t processor = library.GetFirstProcessorId();
    ConfigurationDescriptorRecord* all = library.FindConfiguration("Total Configuration");
    ASSERT_NE(all, nullptr);
    ASSERT_GE(library.GetClasses(false).size(), 15u);
    for (ClassDescriptor* cls : library.GetClasses(false)) {
        SCOPED_TRACE(cls->GetName());
        EXPECT_FALSE(cls->GetName().empty());
        EXPECT_NE(library.FindGroup(cls->GroupId), nullptr);
        ClassImplementation* impl = cls->FindImplementation(processor);
        ASSERT_NE(impl, nullptr);
        for (PrimitiveUseRecord* use : cls->GetPrimitiveEntries(processor))
            EXPECT_NE(library.FindPrimitive(use->PrimitiveId), nullptr) << use->PrimitiveId;
        Instance instance(*cls, box);
        EXPECT_EQ(instance.Settings.size(), cls->GetOptionCount());  // the 4760 offers every option name
        EXPECT_GE(cls->GetCoefficientCount(&instance, 0), 0);
        std::set<std::uint16_t> ports;
        for (const auto& port : cls->GetPorts()) {
            EXPECT_FALSE(library.GetString(port->NameId).empty());
            ports.insert(port->NameId);
        }
        for (const auto& c : cls->GetExpandedConnections(processor))
            if (!c->ToElement) {
                EXPECT_TRUE(ports.count(c->ClassPort)) << library.GetString(c->ClassPort);
            }
        for (MethodDescriptorRecord* m : cls->GetMethods()) {
            EXPECT_FALSE(library.GetString(m->NameId).empty());
            EXPECT_EQ(cls->FindMethod(m->MethodCode), m);
        }
        EXPECT_LE(cls->CollectValuePackets().size(), cls->GetMethods().size());
        EXPECT_EQ(all->IsUsable(cls->Id), (cls->DescriptorFlags & 1) == 0);
    }
}

TEST_F(DefaultLibraryTest, OptionsShapeTheMixer)
{
    ClassDescriptor* mixer = library.FindClass(302);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetPorts().size(), 5u);  // four inputs without an instance, one output
    Instance eight(*mixer, nullptr);
    eight.SetOptionValue(mixer->Options[0]->NameId, 1);
    std::vector<MethodDescriptorRecord*> methods = mixer->GetMethods(), applicable;
    eight.SelectApplicable(applicable, methods);
    EXPECT_EQ(applicable.size(), 10u);
    Instance four(*mixer, nullptr);
    methods = mixer->GetMethods();
    applicable.clear();
    four.SelectApplicable(applicable, methods);
    EXPECT_EQ(applicable.size(), 6u);
    // Mixer: 1 + channels value words; 4 or 8 channels by the option.
    EXPECT_EQ(mixer->GetCoefficientCount(&four, 0), 5);
    EXPECT_EQ(mixer->GetCoefficientCount(&eight, 0), 9);
}

TEST_F(DefaultLibraryTest, FixedObjectsConditionalNamesAndSharedData)
{
    InstanceDescriptorRecord* fixed = library.FindBox(768)->GetFirstInstanceDescriptor();
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(fixed->Instances.size(), 2u);  // the meter and the trim that feeds it
    EXPECT_EQ(fixed->Instances[0]->GetClass(library), library.FindClass(340));
    ClassDescriptor* stereo = library.FindClass(301);
    ASSERT_EQ(stereo->GetConditionalNames().size(), 1u);
    EXPECT_EQ(library.GetString(stereo->ConditionalNames[0]->NameId), "Dual Gain");
    Instance linked(*stereo, nullptr), independent(*stereo, nullptr);
    independent.SetOptionValue(stereo->Options[0]->NameId, 1);
    EXPECT_EQ(linked.GetDisplayClassName(*stereo), "Stereo Gain");
    EXPECT_EQ(independent.GetDisplayClassName(*stereo), "Dual Gain");
    for (int i = 0; i < 2; ++i)  // three applicable names
        stereo->ConditionalNames.push_back(std::make_unique<StringIdRecord>(*stereo->ConditionalNames[0]));
    EXPECT_EQ(independent.GetDisplayClassName(*stereo), "Script Error");
    PrimitiveRecord* delay = library.FindPrimitive(7);
    EXPECT_EQ(delay->EvaluateResource("Y-memory", nullptr, nullptr, 0, 0), 480);
    ResourceDescriptorRecord* tile = library.FindResource(library.FindString("Default Background"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Data.size(), 68u);
}

TEST_F(DefaultLibraryTest, TheEqualisersPanelUsesEveryElementKindAndARegion)
{
    DialogBoxDescriptorRecord* panel = library.GetClassDialog(310, 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(library), "EQ Controls");
    EXPECT_EQ(panel->BackgroundIsColour, 1);
    std::set<std::uint16_t> kinds;
    int placed = 0;
    for (const auto& element : panel->Elements) {
        kinds.insert(element->RecordKind());
        placed += element->Placed ? 1 : 0;
    }
    EXPECT_EQ(kinds, (std::set<std::uint16_t>{0, 1, 2, 3, 18, 20, 34, 38}));
    EXPECT_EQ(placed, 12) << "three bands of four elements";
    ASSERT_EQ(panel->Placements.size(), 3u);
    // The second band's fader is bound to "Gain 2" (method 6), moved by the placement.
    const DialogBoxElement* fader = nullptr;
    for (const auto& element : panel->Elements)
        if (element->Placed && element->ControlCode == 0x100 && library.GetString(element->NameId) == "Gain 2")
            fader = element.get();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->ValueKey, 6u);
    EXPECT_EQ(fader->Rect.left, 70);
    ASSERT_EQ(library.StyleList.size(), 1u);
    EXPECT_EQ(library.StyleList[0]->Name, "Panel Text");
    const auto* label = panel->Elements[1].get();
    EXPECT_EQ(label->Style.Bold, 1) << "the label took the named style";
    EXPECT_EQ(label->Style.FontSize, 8);
}

// The panel carries a parametric-EQ graph for each setting of the equaliser's "Bands" option,
// shown only under it, for the bands the equaliser processes then: four or six. Each takes, in
// order, a master value and then for each of its six aspects a value standing for the selected
// band and that aspect of each of its bands, every one of which must name a value the
// equaliser has, or the graph stays inert. Stored designs keep their codes: bands 1 to 5 as
// they were, the sixth in a block of its own that no other value of the class uses.
TEST_F(DefaultLibraryTest, TheEqualisersGraphsNameEveryValueTheirBandsTake)
{
    const ClassDescriptor* eq = library.FindClass(310);
    ASSERT_NE(eq, nullptr);
    const OptionDescriptorRecord& option = *eq->Options[0];
    EXPECT_EQ(library.GetString(option.NameId), "Bands");
    ASSERT_EQ(option.ValueNames.size(), 2u);
    EXPECT_EQ(library.GetString(option.ValueNames[0]), "4 Bands");
    EXPECT_EQ(library.GetString(option.ValueNames[1]), "6 Bands");

    // The class's group makes the values of the six-band graph in the same order, then the
    // selector.
    ASSERT_EQ(eq->MethodGroups.size(), 1u);
    const MethodGroupRecord& group = *eq->MethodGroups[0];
    EXPECT_EQ(group.TypeCode, 800 + 6);
    EXPECT_TRUE(group.Condition.IsUnconditional()) << "the group's values exist under either setting";
    ASSERT_EQ(group.Pairs.size(), 6u * 7u);

    struct Row {
        const char* aspect;
        int kind;
        std::uint16_t states;
        std::int32_t firstCode;  // band 1's; bands 1 to 5 are 4 apart
        std::int32_t sixthCode;
    };
    const Row rows[] = {{"Frequency", MethodDescriptorRecord::kContinuous, 0, 1, 61},
                        {"Gain", MethodDescriptorRecord::kContinuous, 0, 2, 62},
                        {"Bandwidth", MethodDescriptorRecord::kContinuous, 0, 22, 65},
                        {"Bypass", MethodDescriptorRecord::kDiscrete, 2, 4, 64},
                        {"Shape", MethodDescriptorRecord::kDiscrete, 3, 23, 66},
                        {"Slope", MethodDescriptorRecord::kDiscrete, 4, 42, 67}};
    std::vector<const DialogBoxGraphElement*> graphs;
    for (const auto& element : library.GetClassDialog(310, 0)->Elements)
        if (element->RecordKind() == kDialogGraphElementKind)
            graphs.push_back(static_cast<const DialogBoxGraphElement*>(element.get()));
    ASSERT_EQ(graphs.size(), 2u);
    for (int setting = 0; setting < 2; ++setting) {
        const int bands = setting == 0 ? 4 : 6;
        SCOPED_TRACE(bands);
        const DialogBoxGraphElement& graph = *graphs[static_cast<std::size_t>(setting)];
        EXPECT_EQ(graph.Condition.option, option.NameId);
        EXPECT_EQ(graph.Condition.value, setting) << "shown only under its setting";
        EXPECT_EQ(graph.ControlCode, 0x320u + static_cast<std::uint32_t>(bands)) << "a parametric-EQ graph";
        const std::size_t perAspect = 1 + static_cast<std::size_t>(bands);
        ASSERT_EQ(graph.Parameters.size(), 2u * (1 + 6 * perAspect));
        std::vector<std::uint32_t> keys;
        for (std::size_t i = 0; i < graph.Parameters.size(); i += 2)
            keys.push_back(graph.Parameters[i]);
        EXPECT_EQ(keys[0], 0x80FFFFFFu) << "the selector the group makes is the master";
        EXPECT_EQ(library.GetString(static_cast<std::uint16_t>(graph.Parameters[1])), "Selected Band");
        const std::set<std::uint32_t> distinct(keys.begin(), keys.end());
        EXPECT_EQ(distinct.size(), keys.size());

        for (std::size_t r = 0; r < std::size(rows); ++r) {
            SCOPED_TRACE(rows[r].aspect);
            const std::size_t first = 1 + r * perAspect;
            const std::uint32_t selected = keys[first];
            EXPECT_NE(selected & 0x80000000u, 0u) << "a virtual value, sent to no device";
            EXPECT_EQ(eq->FindMethod(static_cast<std::int32_t>(selected)), nullptr);
            EXPECT_EQ(eq->FindMethod(static_cast<std::int32_t>(selected & 0x00FFFFFFu)), nullptr)
                << "the selected band's value is bound to no method";
            // The group holds the aspect's row with every band; the graph its first bands.
            const std::size_t groupFirst = r * 7;
            EXPECT_EQ(static_cast<std::uint32_t>(group.Pairs[groupFirst].MethodCode), selected);
            for (int band = 1; band <= bands; ++band) {
                const std::int32_t code = band <= 5 ? rows[r].firstCode + (band - 1) * 4 : rows[r].sixthCode;
                const std::size_t at = first + static_cast<std::size_t>(band);
                EXPECT_EQ(keys[at], static_cast<std::uint32_t>(code)) << band;
                const MethodGroupRecord::Pair& pair =
                    group.Pairs[groupFirst + static_cast<std::size_t>(band)];
                EXPECT_EQ(pair.MethodCode, code) << band;
                EXPECT_EQ(pair.NameId, graph.Parameters[2 * at + 1]) << band;
                const MethodDescriptorRecord* method = eq->FindMethod(code);
                ASSERT_NE(method, nullptr) << band;
                EXPECT_EQ(library.GetString(method->NameId),
                          std::string(rows[r].aspect) + " " + std::to_string(band));
                EXPECT_EQ(method->MethodKind, rows[r].kind);
                if (rows[r].kind == MethodDescriptorRecord::kDiscrete) {
                    EXPECT_EQ(static_cast<const DiscreteMethodDescriptorRecord*>(method)->Count,
                              rows[r].states);
                }
                // The fewer bands are processed under either setting, the others only under the
                // more.
                EXPECT_EQ(method->Condition.value, band <= 4 ? -1 : 1) << band;
            }
        }
    }
    // No two methods of the class share a code, and none is a group's virtual value.
    std::set<std::int32_t> codes;
    for (const MethodDescriptorRecord* method : eq->GetMethods()) {
        EXPECT_TRUE(codes.insert(method->MethodCode).second) << method->MethodCode;
        EXPECT_EQ(method->MethodCode & 0x80000000, 0) << method->MethodCode;
    }
    for (const MethodGroupRecord::Pair& pair : group.Pairs)
        if ((static_cast<std::uint32_t>(pair.MethodCode) & 0x80000000u) != 0) {
            EXPECT_EQ(codes.count(pair.MethodCode & 0x00FFFFFF), 0u) << pair.MethodCode;
        }
    EXPECT_EQ(codes.size(), 6u * 7u);
    // What stored designs hold keeps its codes: the width as Q, and all five first bands.
    EXPECT_EQ(library.GetString(eq->FindMethod(3)->NameId), "Q 1");
    EXPECT_EQ(library.GetString(eq->FindMethod(20)->NameId), "Bypass 5");
    EXPECT_EQ(library.GetString(eq->FindMethod(63)->NameId), "Q 6");
    // "Flat" sets the gain of every band.
    ASSERT_FALSE(eq->ValueTableSets.empty());
    const ValueTableRecord& flat = *eq->ValueTableSets[0]->Tables[0];
    EXPECT_EQ(flat.Keys, (std::vector<std::uint32_t>{2, 6, 10, 14, 18, 62}));
}

// The equaliser panel's drop-down recalls states the equaliser itself has: a script naming a
// preset no design holds would do nothing when chosen.
TEST_F(DefaultLibraryTest, TheEqualiserPanelsDropDownRecallsTheEqualisersOwnStates)
{
    const ClassDescriptor* eq = library.FindClass(310);
    ASSERT_NE(eq, nullptr);
    ASSERT_FALSE(eq->ValueTableSets.empty());
    std::set<std::string> states;
    for (const auto& table : eq->ValueTableSets[0]->Tables)
        states.insert(library.GetString(table->NameId));
    const DialogBoxScriptElement* list = nullptr;
    for (const auto& element : library.GetClassDialog(310, 0)->Elements)
        if (element->RecordKind() == kDialogScriptElementKind)
            if (auto* script = static_cast<const DialogBoxScriptElement*>(element.get()); script->Mode == 1)
                list = script;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->EntryScripts.size(), list->EntryTexts.size());
    ASSERT_FALSE(list->EntryScripts.empty());
    for (std::size_t i = 0; i < list->EntryScripts.size(); ++i) {
        const std::string name = library.GetString(list->EntryTexts[i]);
        EXPECT_EQ(library.GetString(list->EntryScripts[i]), "PPRESET 0 " + name);
        EXPECT_EQ(states.count(name), 1u) << name;
    }
}

// The crossovers' and the band levels' panels carry the graph of their kind for as many bands
// as the class has, naming the values the class's method group makes, in the group's order
// (less the crossover's selector, which the group makes last); every value the graph draws
// from is a method of the class of the kind the graph reads, and stored designs keep the codes
// they had.
TEST_F(DefaultLibraryTest, TheCrossoversAndBandLevelsGraphsNameTheValuesTheirGroupsMake)
{
    struct Case {
        std::uint32_t classId;
        std::uint32_t graphCode;
        std::uint16_t groupType;
        bool master;
        std::size_t values;  // named by the graph
    };
    // A crossover: master, two plain values, then six rows of a switchable and one per output;
    // the band levels: the sharpness, the switchable and ten bands.
    const Case cases[] = {{320, 0x342, 832 + 2, true, 3 + 6 * 3},
                          {321, 0x343, 832 + 3, true, 3 + 6 * 4},
                          {391, 0x36A, 864 + 10, false, 2 + 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId);
        const ClassDescriptor* cls = library.FindClass(c.classId);
        ASSERT_NE(cls, nullptr);
        const DialogBoxGraphElement* graph = nullptr;
        for (const auto& element : library.GetClassDialog(c.classId, 0)->Elements)
            if (element->RecordKind() == kDialogGraphElementKind)
                graph = static_cast<const DialogBoxGraphElement*>(element.get());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->ControlCode, c.graphCode);
        ASSERT_EQ(graph->Parameters.size(), 2 * c.values);
        ASSERT_EQ(cls->MethodGroups.size(), 1u);
        const MethodGroupRecord& group = *cls->MethodGroups[0];
        EXPECT_EQ(group.TypeCode, c.groupType);
        const std::size_t first = c.master ? 1 : 0;
        if (c.master) {
            EXPECT_EQ(graph->Parameters[0], 0x80FFFFFFu) << "the selector the group makes is the master";
        }
        ASSERT_EQ(group.Pairs.size(), c.values - first);
        for (std::size_t i = 0; i < group.Pairs.size(); ++i) {
            EXPECT_EQ(static_cast<std::uint32_t>(group.Pairs[i].MethodCode), graph->Parameters[2 * (i + first)]) << i;
            EXPECT_EQ(group.Pairs[i].NameId, graph->Parameters[2 * (i + first) + 1]) << i;
            const std::int32_t code = group.Pairs[i].MethodCode;
            if (static_cast<std::uint32_t>(code) & 0x80000000u)
                continue;  // a value that stands for the selected band or handle
            const MethodDescriptorRecord* method = cls->FindMethod(code);
            ASSERT_NE(method, nullptr) << code;
            EXPECT_EQ(library.GetString(method->NameId), library.GetString(group.Pairs[i].NameId));
        }
    }
    // A crossover's outputs: frequencies and levels as reals, their filters switched on and off.
    const ClassDescriptor* threeWay = library.FindClass(321);
    for (std::int32_t code : {21, 22, 23, 1, 2, 3, 11, 12, 13, 51, 52, 53})
        EXPECT_EQ(threeWay->FindMethod(code)->MethodKind, MethodDescriptorRecord::kContinuous) << code;
    for (std::int32_t code : {31, 32, 33, 41, 42, 43})
        EXPECT_EQ(static_cast<const DiscreteMethodDescriptorRecord*>(threeWay->FindMethod(code))->Count, 2u) << code;
    // What stored designs hold keeps its codes: the splits, the levels, the first three bands
    // and the master.
    EXPECT_EQ(library.GetString(threeWay->FindMethod(2)->NameId), "Crossover Frequency 2");
    EXPECT_EQ(library.GetString(threeWay->FindMethod(13)->NameId), "Output Level 3");
    const ClassDescriptor* levels = library.FindClass(391);
    EXPECT_EQ(library.GetString(levels->FindMethod(3)->NameId), "Level 3");
    EXPECT_EQ(library.GetString(levels->FindMethod(4)->NameId), "Master Level");
    EXPECT_EQ(library.GetString(levels->FindMethod(5)->NameId), "Level 4");
}

// The gain's and the meter's panels are where a map page gets a fader and a meter from: each
// control must be of its kind and bound to the class's "Level", not to another method.
TEST_F(DefaultLibraryTest, TheGainAndTheMeterHavePanelsOnTheirLevels)
{
    struct Case {
        std::uint32_t classId;
        const char* panel;
        std::uint32_t controlCode;
    };
    for (const Case& c : {Case{300, "Gain Controls", 0x100}, Case{340, "Meter Display", 0x101}}) {
        DialogBoxDescriptorRecord* panel = library.GetClassDialog(c.classId, 0);
        ASSERT_NE(panel, nullptr) << c.panel;
        EXPECT_EQ(panel->GetName(library), c.panel);
        ASSERT_FALSE(panel->Elements.empty());
        const DialogBoxElement& control = *panel->Elements[0];
        EXPECT_EQ(control.ControlCode, c.controlCode) << c.panel;
        std::string bound;
        for (MethodDescriptorRecord* method : library.FindClass(c.classId)->GetMethods())
            if (static_cast<std::uint32_t>(method->MethodCode) == control.ValueKey)
                bound = library.GetString(method->NameId);
        EXPECT_EQ(bound, "Level") << c.panel;
    }
}

// The shipped panels are where a user gets every value control from: between them they hold
// each kind, every one names a value of its own class of the same kind (a control on another
// parameter is dropped when the panel is built), and a window link names a panel of its class.
TEST_F(DefaultLibraryTest, TheShippedPanelsHoldEveryValueControlOnTheirOwnValues)
{
    std::set<std::pair<std::int32_t, std::uint32_t>> kinds;  // element type and control code
    std::set<std::uint32_t> classesWithPanels;
    for (ClassDescriptor* cls : library.GetClasses(false)) {
        std::set<std::string> titles;
        for (const auto& dialog : cls->Dialogs)
            titles.insert(dialog->GetName(library));
        for (const auto& dialog : cls->Dialogs) {
            classesWithPanels.insert(cls->Id);
            SCOPED_TRACE(dialog->GetName(library));
            for (const auto& element : dialog->Elements) {
                if (element->ElementType == kWindowLinkElement) {
                    const auto& link = static_cast<const DialogBoxTextElement&>(*element);
                    EXPECT_TRUE(titles.count(library.GetString(link.TextId)))
                        << "the link names \"" << library.GetString(link.TextId) << "\"";
                }
                if (element->ElementType != kDiscreteElement && element->ElementType != kContinuousElement)
                    continue;
                kinds.insert({element->ElementType, element->ControlCode});
                const MethodDescriptorRecord* method = cls->FindMethod(static_cast<std::int32_t>(element->ValueKey));
                ASSERT_NE(method, nullptr) << library.GetString(element->NameId);
                EXPECT_EQ(library.GetString(method->NameId), library.GetString(element->NameId));
                EXPECT_EQ(method->MethodKind, element->ElementType == kDiscreteElement ? MethodDescriptorRecord::kDiscrete
                                                                                       : MethodDescriptorRecord::kContinuous)
                    << library.GetString(element->NameId);
            }
        }
    }
    const std::set<std::pair<std::int32_t, std::uint32_t>> every{
        {kDiscreteElement, 0},       {kDiscreteElement, 1},       {kDiscreteElement, 0x40},   // switch, LED, combo
        {kContinuousElement, 0x100}, {kContinuousElement, 0x101}, {kContinuousElement, 0x104}, // fader, meter, text meter
        {kContinuousElement, 0x105}, {kContinuousElement, 0x106}, {kContinuousElement, 0},      // rotary, spin, push
    };
    for (const auto& kind : every)
        EXPECT_TRUE(kinds.count(kind)) << "no panel holds element " << kind.first << " code " << kind.second;
    for (std::uint32_t id : {300u, 310u, 320u, 321u, 330u, 340u, 391u})
        EXPECT_TRUE(classesWithPanels.count(id)) << id;
}

TEST_F(DefaultLibraryTest, TheChannelStripMacroAnswersForItsObjects)
{
    auto* strip = static_cast<MacroDescriptor*>(library.FindClass(library.FindMacroIdByName("Channel Strip")));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->IsMacro());
    EXPECT_EQ(strip->GetObjectCount(), 2u);
    EXPECT_EQ(strip->GetMethods().size(), library.FindClass(300)->GetMethods().size() +
                                              library.FindClass(310)->GetMethods().size());
    double gain = 0;
    strip->GetMethodDefaultAsDouble(0x10002, gain, false);
    EXPECT_EQ(gain, 3.0);
    ASSERT_EQ(strip->Dialogs.size(), 1u);
    EXPECT_EQ(strip->Dialogs[0]->GetName(library), "Strip");
}

TEST_F(DefaultLibraryTest, FixedWiresRunFromAnOutputToAnotherItemsInput)
{
    int wires = 0;
    for (BoxDescriptorRecord* box : library.GetBoxes())
        for (const auto& descriptor : box->InstanceDescriptors)
            for (const auto& wire : descriptor->Connections) {
                ++wires;
                ASSERT_LT(wire->FromObject, descriptor->Instances.size());
                ASSERT_LT(wire->ToObject, descriptor->Instances.size());
                EXPECT_NE(wire->FromObject, wire->ToObject) << box->GetName();
                const auto* from = library.FindClass(descriptor->Instances[wire->FromObject]->ClassId);
                const auto* to = library.FindClass(descriptor->Instances[wire->ToObject]->ClassId);
                ASSERT_NE(from, nullptr);
                ASSERT_NE(to, nullptr);
                ASSERT_LT(wire->FromPort, from->Ports.size());
                ASSERT_LT(wire->ToPort, to->Ports.size());
                EXPECT_TRUE(from->Ports[wire->FromPort]->IsOutput) << box->GetName();
                EXPECT_FALSE(to->Ports[wire->ToPort]->IsOutput) << box->GetName();
            }
    EXPECT_GT(wires, 0);
}

TEST(DefaultLibraryBuilderTest, RefusesAWireIntoTheSameItem)
{
    for (auto [from, to] : {std::pair{0, 0}, {0, 2}}) {
        detail::LibraryBuilder builder;
        BoxDescriptorRecord& box = builder.AddBox(900, "Loop");
        auto descriptor = std::make_unique<InstanceDescriptorRecord>();
        for (int i = 0; i < 2; ++i) {
            auto item = std::make_unique<ContainedInstanceRecord>();
            item->ClassId = 340;
            descriptor->Instances.push_back(std::move(item));
        }
        auto wire = std::make_unique<InstanceConnectionRecord>();
        wire->FromObject = static_cast<std::uint16_t>(from);
        wire->ToObject = static_cast<std::uint16_t>(to);
        descriptor->Connections.push_back(std::move(wire));
        box.InstanceDescriptors.push_back(std::move(descriptor));
        EXPECT_THROW(builder.Write(GeneralInfoRecord{}), std::logic_error) << from << " to " << to;
    }
}

TEST_F(DefaultLibraryTest, ConfigurationsAdmitWhatTheirPrimitivesImplement)
{
    BoxDescriptorRecord* small = library.FindBox(771);
    ConfigurationDescriptorRecord* standard = small->GetConfiguration(0);
    ASSERT_NE(standard, nullptr);
    EXPECT_TRUE(standard->IsUsable(300));   // gain
    EXPECT_FALSE(standard->IsUsable(350));  // the router primitive is missing on the 4700
    EXPECT_TRUE(library.FindBox(768)->GetConfiguration(0)->IsUsable(350));
    EXPECT_TRUE(library.FindBox(772)->GetConfiguration(0)->IsUsable(314));  // silence needs nothing
}

}  // namespace
}  // namespace korvalin
