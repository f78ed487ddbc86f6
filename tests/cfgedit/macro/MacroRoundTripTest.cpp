// A macro made from a wired group must come back from its file as a class that places,
// compiles and loads like any other: the fault guarded is a file the library reads but whose
// objects, wires or stored values are lost or misnumbered on the way, also when macros nest.
#include "tests/cfgedit/LayoutFixture.h"
#include "tests/mapwin/view/ui/StageOnline.h"

#include "cfgedit/macro/MacroCompile.h"
#include "cfgedit/macro/MacroEntry.h"
#include "controls/ControlClasses.h"
#include "classlib/ClassLibWriter.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSEditControl.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSMeter.h"
#include "controls/cCVSPushButton.h"
#include "controls/cCVSRotary.h"
#include "controls/cCVSSpinButton.h"
#include "controls/cCVSSwitch.h"
#include "controls/cCVSTextMeter.h"
#include "mapwin/descriptors/PageFromDescriptor.h"
#include "mapwin/view/CCVSDataSet.h"
#include "model/ByteOrderArchive.h"
#include "mapwin/cCVSObjectList.h"
#include "classlib/MacroDescriptor.h"
#include "config/CompileGraph.h"
#include "config/ConfigurationCompiler.h"
#include "network/NetworkInfo.h"
#include "values/ValueKinds.h"
#include "tests/support/RecordingWindowHost.h"

#include <filesystem>
#include <map>
#include <set>

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr std::uint32_t kHighPass = 311;  // "Frequency", "Slope" of four states

class MacroRoundTrip : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "korvalin-macros-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        LayoutTest::TearDown();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static CCFGPin* PinOf(diagram::CDiagramItem* item, int kind, const std::string& name)
    {
        return Pin(item, kind, name);
    }
    static CCFGPin* First(diagram::CDiagramItem* block) { return static_cast<CCFGPin*>(block->ports.front().get()); }
    static CCOMManagedContinuous* Level(CDEVInfo& net, const CDEVProcessingObjectInstance* object)
    {
        for (CCOMManagedAES24Link* v : net.GetValues())
            if (auto* c = dynamic_cast<CCOMManagedContinuous*>(v); c && v->GetProcessingObject() == object)
                return c;
        return nullptr;
    }

    /// In1 -> objects in a chain -> Out1 on `model`, wired as the user wires them.
    static void Chain(CCFGLayoutModel& model, const std::vector<CCFGObjectBox*>& boxes, const std::string& in,
                      const std::string& out)
    {
        CCFGInputBlock* inputs = model.AddInputBlock("Inputs", {"In1"}, {20, 40, 80, 80});
        CCFGOutputBlock* outputs = model.AddOutputBlock("Outputs", {"Out1"}, {500, 40, 560, 80});
        CCFGPin* from = First(inputs);
        for (CCFGObjectBox* box : boxes) {
            model.Connect(*from, *PinOf(box, CCFGPin::kInput, in));
            from = PinOf(box, CCFGPin::kOutput, out);
        }
        model.Connect(*from, *First(outputs));
    }

    /// The library again, with the macro files of the scratch folder.
    void LoadLibraryWithMacros()
    {
        ASSERT_TRUE(LoadClassLibrary(withMacros, {KORVALIN_BINARY_DIR "/bin", folder.string(), {}}));
        withMacros.CompleteLoad();
        loaded = std::make_unique<Design>(withMacros, loadedRegistry);
    }
    std::uint32_t MacroId(const std::string& name)
    {
        for (ClassDescriptor* cls : withMacros.GetClasses(true))
            if (cls->IsMacro() && withMacros.GetString(cls->NameId) == name)
                return cls->Id;
        return 0;
    }

    fs::path folder;
    PRSInfo withMacros;
};

TEST_F(MacroRoundTrip, AWiredGroupBecomesAClassThatPlacesCompilesAndLoadsIntoADevice)
{
    // The group: In1 -> gain -> Out1, its level moved away from the default.
    StartEmpty();
    Bind();
    config()->Name = "GainMacro";
    CCFGObjectBox* gain = Box(kGain, {200, 40, 260, 80});
    Chain(layout(), {gain}, "Input", "Output");
    CCOMManagedContinuous* level = Level(*network, gain->GetObject());
    ASSERT_NE(level, nullptr);
    const double moved = level->law.GetValue() == -9.0 ? -6.0 : -9.0;
    level->law.SetValue(moved);
    ASSERT_EQ(CompileMacroFile(*network, {{config(), nullptr}}, (folder / "GainMacro.KMC").string()), "");
    EXPECT_EQ(config()->MacroData->Revision, 2) << "the next compile writes the next revision";

    LoadLibraryWithMacros();
    const std::uint32_t id = MacroId("GainMacro");
    ASSERT_NE(id, 0u) << "the library did not take the macro";
    const auto* macro = static_cast<const MacroDescriptor*>(withMacros.FindClass(id));
    ASSERT_EQ(macro->ContainedInstances.size(), 1u);
    EXPECT_EQ(macro->ContainedInstances[0].ClassId, kGain);
    EXPECT_EQ(macro->Ports.size(), 2u);
    EXPECT_EQ(macro->Connections.size(), 2u);
    EXPECT_EQ(macro->HeaderValue, 1u) << "the first compile carries revision 1";

    // Placed in another design's processor, the object's level starts where the group's was.
    SimulatedNetworkFile description{kStageDescription};
    OnlineLinkHost linkHost{description.Folder()};
    CDEVDeviceInstance* stage = loaded->network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    ASSERT_NE(stage, nullptr);
    CDEVConfigurationInstance* target = stage->Configurations.front().get();
    CDEVProcessingObjectInstance* placed = loaded->network->AddProcessingObject(id, target, stage);
    ASSERT_NE(placed, nullptr);
    CCOMManagedContinuous* placedLevel = Level(*loaded->network, placed);
    ASSERT_NE(placedLevel, nullptr);
    EXPECT_EQ(placedLevel->methodCode & 0xFF0000u, 0u) << "the gain is the macro's object 0";
    EXPECT_DOUBLE_EQ(placedLevel->law.GetValue(), moved);

    // It compiles as the gain it holds would: the same primitives, wired the same way.
    ConfigurationCompiler compiler;
    ASSERT_TRUE(compiler.Compile(stage, target, nullptr, NoQuestions)) << compiler.FailureText;
    ASSERT_FALSE(compiler.CompiledImage().empty());
    {
        CDEVDeviceInstance* twin = loaded->network->CreateDevice(kProcessor, CAES24Path("", "Twin", ""));
        ASSERT_NE(twin, nullptr);
        CDEVConfigurationInstance* plain = twin->Configurations.front().get();
        CDEVProcessingObjectInstance* gainObject = loaded->network->AddProcessingObject(kGain, plain, twin);
        ASSERT_NE(gainObject, nullptr);
        Level(*loaded->network, gainObject)->law.SetValue(moved);
        ConfigurationCompiler direct;
        ASSERT_TRUE(direct.Compile(twin, plain, nullptr, NoQuestions)) << direct.FailureText;
        EXPECT_EQ(compiler.CompiledImage(), direct.CompiledImage());
        loaded->network->DeleteDevice(twin);
    }

    // Loaded into the simulated processor: the device reports the check word of the files
    // the design holds, the macro's configuration among them.
    {
        // Found as the design holds it, so the load is the only change.
        stage->NeedsLoad = 0;
        stage->DataCheckWord = 0x55;
        OnlineSide online(linkHost, *loaded->network);
        ASSERT_TRUE(online.session.StartComms());
        GoOnline(online, *stage);
        online.services.Loader().Waits().loadAckWait = 20s;
        std::string error;
        ASSERT_TRUE(online.services.LoadDevices({stage}, error)) << error;
        EXPECT_EQ(stage->NeedsLoad, 0);
        ASSERT_FALSE(target->CompiledImage.empty());
        EXPECT_EQ(stage->DataCheckWord, ExpectedDataCheckWord(*loaded->network, *stage));
    }
}

TEST_F(MacroRoundTrip, ThePanelsControlsComeBackWithTheirLooks)
{
    // The group's gain with a fader of its own look on the macro's panel.
    Bind();
    config()->Name = "StyledMacro";
    CCFGObjectBox* gain = Box(kGain, {200, 40, 260, 80});
    Chain(layout(), {gain}, "Input", "Output");
    CCOMManagedContinuous* level = Level(*network, gain->GetObject());
    ASSERT_NE(level, nullptr);
    RegisterControlClasses();
    mapwin::cCVSObjectList page;
    auto* fader = new controls::cCVSFader;
    fader->AssignIdentity(level->GetIdentity());
    fader->SetRect({10, 20, 50, 220});
    fader->edgeStyle = 9;
    fader->colour = 0x102030;
    fader->marks = 7;
    page.AddItem(fader, {});
    PagePanel panel(page);
    ASSERT_EQ(CompileMacroFile(*network, {{config(), &panel}}, (folder / "StyledMacro.KMC").string()), "");

    LoadLibraryWithMacros();
    const std::uint32_t id = MacroId("StyledMacro");
    ASSERT_NE(id, 0u);
    const DialogBoxDescriptorRecord* dialog = withMacros.GetClassDialog(id, 0);
    ASSERT_NE(dialog, nullptr) << "the macro lost its panel";
    ASSERT_EQ(dialog->Elements.size(), 1u);
    const ControlStyle& style = dialog->Elements[0]->Style;
    EXPECT_EQ(style.BorderStyle, 9);
    EXPECT_EQ(style.FillColour, 0x102030);
    EXPECT_EQ(style.NumberOfMarks, 7);
}

/// A panel's control with settings away from its defaults, on the value its kind binds.
struct StyledControl {
    const char* what;
    bool discrete;
    std::function<mapwin::cCVSControl*()> make;
};

template <class Control>
StyledControl Styled(const char* what, bool discrete, std::function<void(Control&)> change)
{
    return {what, discrete, [change] {
                auto* control = new Control;
                change(*control);
                return control;
            }};
}

/// Everything a control stores, with the identity of the value it binds set to `identity`, so
/// that controls bound in two designs compare by their settings alone.
std::vector<std::uint8_t> SettingsOf(mapwin::cCVSControl& control, const Identity& identity)
{
    std::unique_ptr<diagram::CDiagramItem> copy(control.Duplicate());
    if (auto* binding = dynamic_cast<mapwin::ManagedValueRef*>(copy.get()))
        binding->AssignIdentity(identity);
    return StoredBytes([&](platform::Archive& ar) { copy->Serialize(ar); });
}

/// The descriptor through the class library's own writer and reader, as a library's panel
/// travels.
DialogBoxDescriptorRecord ThroughLibraryFile(const DialogBoxDescriptorRecord& descriptor, PRSInfo& library)
{
    platform::MemFile file;
    {
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);
        ClassLibWriter writer(out);
        descriptor.Write(writer, &library.StyleList);
    }
    file.SeekToBegin();
    ByteOrderArchive in(file, platform::Archive::Mode::Load);
    in.SetSwap(true);
    StringTable strings;  // the numbers as written: the library's own
    OptionCondition condition;
    ClassLibReader reader(in, strings, condition);
    DialogBoxDescriptorRecord back;
    back.Read(reader, &library);
    return back;
}

TEST_F(MacroRoundTrip, EverySettingOfAPanelsControlsComesBackFromTheMacroAndTheLibrary)
{
    // A filter's frequency (continuous) and slope (four states) on the macro's panel, each
    // control of a kind with settings away from its defaults.
    Bind();
    config()->Name = "PanelMacro";
    CCFGObjectBox* filter = Box(kHighPass, {200, 40, 260, 80});
    Chain(layout(), {filter}, "Input", "Output");
    RegisterControlClasses();
    CCOMManagedAES24Link* frequency = nullptr;
    CCOMManagedDiscrete* slope = nullptr;
    for (CCOMManagedAES24Link* v : network->GetValues())
        if (v->GetProcessingObject() == filter->GetObject()) {
            if (auto* d = dynamic_cast<CCOMManagedDiscrete*>(v))
                slope = d;
            else
                frequency = v;
        }
    ASSERT_TRUE(frequency && slope);
    ASSERT_EQ(slope->stateCount, 4);
    slope->WritableStateFlags()[2] = 0;  // the combo box does not offer the third slope

    using namespace controls;
    const std::vector<StyledControl> table{
        Styled<cCVSFader>("fader slot, trolley, scales and shape", false,
                          [](cCVSFader& f) {
                              f.slot = 1, f.trolley = 0, f.scaleTopLeft = 0, f.scaleBottomRight = 0, f.shape = 4;
                          }),
        Styled<cCVSFader>("horizontal fader's marks and border", false,
                          [](cCVSFader& f) {
                              f.borderSetting = 0, f.SetRect({0, 0, 160, 30});
                              f.marks = 7, f.firstMajor = 1, f.minorsPerMajor = 3;
                              f.sides = 5, f.edgeStyle = 9, f.colour = 0x102030, f.transparent = 1;
                          }),
        Styled<cCVSRotary>("rotary", false,
                           [](cCVSRotary& r) { r.showScale = 0, r.deadAngle = 60, r.cCVSRotaryAttributes::transparent = 1; }),
        Styled<cCVSMeter>("meter", false, [](cCVSMeter& m) { m.reversed = 1, m.peakOnly = 1, m.meterTransparent = 1; }),
        Styled<cCVSTextMeter>("text meter", false,
                              [](cCVSTextMeter& t) {
                                  t.decimalPlaces = 1, t.sign = 0, t.engineering = 0, t.textColour = 0x00FF00;
                                  t.horizontalAlignment = mapwin::kAlignCentre;
                              }),
        Styled<cCVSEditControl>("edit control", false, [](cCVSEditControl& e) { e.decimalPlaces = 3, e.units = 3; }),
        Styled<cCVSSpinButton>("spin button", false,
                               [](cCVSSpinButton& b) { b.increment = -2.5, b.wholeIncrement = -2, b.stepInPositions = 0; }),
        // A push button on a panel only ever shows its off faces, which no page changes.
        Styled<cCVSPushButton>("push button", false, [](cCVSPushButton& b) { b.pressValue = 4.0, b.forcedOff = 1; }),
        Styled<cCVSSwitch>("switch", true,
                           [](cCVSSwitch& b) {
                               b.shape = 2, b.onColour = 0x00FF00, b.offColour = 0x000070, b.offState = 1, b.onState = 3;
                               b.momentary = 1, b.invert = 1, b.visibleWhenOff = 0;
                           }),
        Styled<cCVSLed>("LED", true, [](cCVSLed& l) { l.shape = 1, l.onColour = 0x00FFFF, l.onState = 2; }),
        Styled<cCVSComboBox>("combo box's states and texts", true,
                             [](cCVSComboBox& c) {
                                 c.stateNames = {"6 dB", "12 dB", "18 dB", "24 dB"};
                                 c.textColour = 0x0000FF, c.horizontalAlignment = mapwin::kAlignCentre;
                             }),
    };
    mapwin::cCVSObjectList page;
    int y = 10;
    for (const StyledControl& row : table) {
        mapwin::cCVSControl* control = row.make();
        const gfx::Rect r = control->ItemRect();
        control->SetRect({10, y, 10 + r.Width(), y + r.Height()});
        y += r.Height() + 10;
        dynamic_cast<mapwin::ManagedValueRef&>(*control).AssignIdentity(row.discrete ? slope->GetIdentity()
                                                                                     : frequency->GetIdentity());
        page.AddItem(control, {});
    }
    uikit::ScrollView mapView;
    page.BindView(&mapView);
    page.AttachView(&mapView);
    ASSERT_EQ(page.ItemList().size(), table.size());
    PagePanel panel(page);
    ASSERT_EQ(CompileMacroFile(*network, {{config(), &panel}}, (folder / "PanelMacro.KMC").string()), "");

    LoadLibraryWithMacros();
    const std::uint32_t id = MacroId("PanelMacro");
    ASSERT_NE(id, 0u);
    const DialogBoxDescriptorRecord* dialog = withMacros.GetClassDialog(id, 0);
    ASSERT_NE(dialog, nullptr);
    const DialogBoxDescriptorRecord library = ThroughLibraryFile(*dialog, withMacros);

    for (const auto& [route, descriptor] : {std::pair{"macro", dialog}, std::pair{"library", &library}}) {
        SCOPED_TRACE(route);
        // Each route's panel on an object of the macro of its own, whose values start as the
        // macro made them.
        CDEVDeviceInstance* stage =
            loaded->network->CreateDevice(kProcessor, CAES24Path("", std::string("Stage ") + route, ""));
        ASSERT_NE(stage, nullptr);
        CDEVProcessingObjectInstance* placed =
            loaded->network->AddProcessingObject(id, stage->Configurations.front().get(), stage);
        ASSERT_NE(placed, nullptr);
        mapwin::CCVSDataSet back;
        ASSERT_TRUE(mapwin::BuildFromDialogDescriptor(back, *descriptor, &withMacros,
                                                      mapwin::ValuesOf(*placed, loadedRegistry)));
        uikit::ScrollView backView;
        back.Container().BindView(&backView);
        back.Container().AttachView(&backView);
        const auto& rebuilt = back.Container().ItemList();
        ASSERT_EQ(rebuilt.size(), table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(table[i].what);
            auto* was = dynamic_cast<mapwin::cCVSControl*>(page.ItemList()[i]);
            auto* now = dynamic_cast<mapwin::cCVSControl*>(rebuilt[i]);
            ASSERT_NE(now, nullptr);
            ASSERT_EQ(now->GetKind(), was->GetKind());
            const Identity& identity = dynamic_cast<mapwin::ManagedValueRef&>(*was);
            const std::vector<std::uint8_t> back = SettingsOf(*now, identity), made = SettingsOf(*was, identity);
            const auto differ = std::mismatch(made.begin(), made.end(), back.begin(), back.end());
            EXPECT_TRUE(back == made) << "the stored forms differ from byte " << differ.first - made.begin() << " of "
                                      << made.size() << " (" << back.size() << " come back)";
        }
        auto* combo = dynamic_cast<cCVSComboBox*>(rebuilt.back());
        EXPECT_EQ(combo->ShownStates(), (std::vector<int>{0, 1, 3})) << "the states the combo box offers";
        back.Container().DetachView(&backView);
    }
    page.DetachView(&mapView);
}

TEST_F(MacroRoundTrip, EveryStoredValueNamesAMethodOfOneOfTheMacrosObjects)
{
    // Each shipped class that makes values in groups (equalisers' virtual band values among
    // them) in one macro, each object as it is placed.
    Bind();
    config()->Name = "GroupsMacro";
    std::vector<std::string> placed;
    std::vector<CDEVProcessingObjectInstance*> objects;
    int x = 20;
    for (ClassDescriptor* cls : library.GetClasses(true)) {
        if (cls->IsMacro() || cls->MethodGroups.empty())
            continue;
        CDEVProcessingObjectInstance* object = network->AddProcessingObject(cls->Id, config(), device);
        if (object == nullptr)
            continue;  // not placeable in this device
        layout().AddObjectBox(*object, {x, 40, x + 60, 80});
        diagram::CommitUndo();
        x += 80;
        placed.push_back(library.GetString(cls->NameId));
        objects.push_back(object);
    }
    ASSERT_FALSE(placed.empty()) << "no shipped class has a method group";
    SCOPED_TRACE(::testing::PrintToString(placed));
    ASSERT_EQ(CompileMacroFile(*network, {{config(), nullptr}}, (folder / "GroupsMacro.KMC").string()), "");

    LoadLibraryWithMacros();
    const std::uint32_t id = MacroId("GroupsMacro");
    ASSERT_NE(id, 0u);
    const auto* macro = static_cast<const MacroDescriptor*>(withMacros.FindClass(id));
    ASSERT_EQ(macro->ContainedInstances.size(), placed.size());
    // A setting's reference is an object's base plus a method code of that object's class
    // (both 32 bits, a band's method code may carry).
    auto namesAMethod = [&](std::uint32_t reference) {
        for (const ContainedInstanceRecord& object : macro->ContainedInstances)
            if (const ClassDescriptor* cls = withMacros.FindClass(object.ClassId);
                cls != nullptr && cls->FindMethod(static_cast<std::int32_t>(reference - object.Code)) != nullptr)
                return true;
        return false;
    };
    for (const StoredValueRecord& stored : macro->StoredValues)
        EXPECT_TRUE(namesAMethod(stored.Code)) << std::hex << "0x" << stored.Code << " names no method of the macro's objects";

    // Earlier compiles also wrote settings of the first object's (an equaliser's) virtual
    // values. Such a file still places, and every value the object makes starts where the
    // group's did.
    ASSERT_EQ(placed.front(), "Parametric EQ");
    auto* older = const_cast<MacroDescriptor*>(macro);
    for (std::uint32_t code : {0x80000062u, 0x8000006Au, 0x80000076u})
        older->StoredValues.push_back(StoredValueRecord::Make(code, 12.0f));
    auto valueOf = [](const CCOMManagedAES24Link& v) {
        if (auto* c = dynamic_cast<const CCOMManagedContinuous*>(&v))
            return c->law.GetValue();
        return static_cast<double>(v.intValue);
    };
    std::map<std::uint32_t, double> made;  // by the value's reference in the macro
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (v->GetProcessingObject() == objects[i])
                made[(static_cast<std::uint32_t>(i) << 16) + v->methodCode] = valueOf(*v);
    CDEVDeviceInstance* stage = loaded->network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    ASSERT_NE(stage, nullptr);
    CDEVProcessingObjectInstance* macroObject =
        loaded->network->AddProcessingObject(id, stage->Configurations.front().get(), stage);
    ASSERT_NE(macroObject, nullptr);
    std::set<std::uint32_t> compared;
    for (CCOMManagedAES24Link* v : loaded->network->GetValues())
        if (v->GetProcessingObject() == macroObject && made.contains(v->methodCode)) {
            EXPECT_EQ(valueOf(*v), made[v->methodCode]) << std::hex << "0x" << v->methodCode;
            compared.insert(v->methodCode);
        }
    EXPECT_TRUE(compared.contains(0x00000001u)) << "the equaliser's first method was not compared";
}

TEST_F(MacroRoundTrip, NestedMacrosAreFlattenedAndAMacroThatHoldsItselfIsRefused)
{
    Bind();
    config()->Name = "GainMacro";
    Chain(layout(), {Box(kGain, {200, 40, 260, 80})}, "Input", "Output");
    ASSERT_EQ(CompileMacroFile(*network, {{config(), nullptr}}, (folder / "GainMacro.KMC").string()), "");
    LoadLibraryWithMacros();
    const std::uint32_t inner = MacroId("GainMacro");
    ASSERT_NE(inner, 0u);

    // Two of them in a row in a configuration of the second design.
    CDEVDeviceInstance* unit = loaded->network->CreateDevice(kSmall, CAES24Path("Net", "U2", ""));
    ASSERT_NE(unit, nullptr);
    CDEVConfigurationInstance* outer = unit->Configurations.front().get();
    outer->Name = "Outer";
    auto& model = dynamic_cast<CCFGLayoutModel&>(*outer->Layout);
    LayoutView otherView;
    uikit::RecordingWindowHost otherHost{otherView, {600, 400}};
    model.BindView(&otherView);
    model.SetFeedbackContext(&feedback);
    std::vector<CCFGObjectBox*> boxes;
    for (int i = 0; i < 2; ++i) {
        CDEVProcessingObjectInstance* object = loaded->network->AddProcessingObject(inner, outer, unit);
        ASSERT_NE(object, nullptr);
        boxes.push_back(model.AddObjectBox(*object, {150 + 150 * i, 40, 210 + 150 * i, 80}));
    }
    diagram::CommitUndo();
    Chain(model, boxes, "In1", "Out1");
    ASSERT_EQ(CompileMacroFile(*loaded->network, {{outer, nullptr}}, (folder / "Outer.KMC").string()), "");

    PRSInfo reread;
    ASSERT_TRUE(LoadClassLibrary(reread, {KORVALIN_BINARY_DIR "/bin", folder.string(), {}}));
    reread.CompleteLoad();
    const MacroDescriptor* flat = nullptr;
    for (ClassDescriptor* cls : reread.GetClasses(true))
        if (cls->IsMacro() && reread.GetString(cls->NameId) == "Outer")
            flat = static_cast<const MacroDescriptor*>(cls);
    ASSERT_NE(flat, nullptr);
    // Each nested gain under a generated name, placed at its own outer base.
    ASSERT_EQ(flat->ContainedInstances.size(), 2u);
    std::vector<std::string> names;
    for (const ContainedInstanceRecord& object : flat->ContainedInstances) {
        EXPECT_EQ(object.ClassId, kGain);
        names.push_back(reread.GetString(object.NameId));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Band00", "Band01"}));
    EXPECT_EQ(flat->ContainedInstances[0].Code, 0u);
    EXPECT_EQ(flat->ContainedInstances[1].Code, 0x10000u);
    // The wires meet the gains themselves: In1 -> Band00 -> Band01 -> Out1.
    std::vector<std::string> wires;
    for (const auto& c : flat->Connections) {
        std::string w = reread.GetString(c->FromObject) + "." + reread.GetString(c->FromPort) + ">";
        w += c->ToObjectPort ? reread.GetString(c->ToObject) + "." + reread.GetString(c->ToPort)
                             : reread.GetString(c->ToMacroPort);
        wires.push_back(w);
    }
    std::sort(wires.begin(), wires.end());
    EXPECT_EQ(wires, (std::vector<std::string>{"Band00.Input>In1", "Band00.Output>Band01.Input", "Band01.Output>Out1"}));

    // A configuration named as the macro it holds would make a class that holds itself.
    outer->Name = "GainMacro";
    const fs::path refused = folder / "Again.KMC";
    EXPECT_EQ(CompileMacroFile(*loaded->network, {{outer, nullptr}}, refused.string()),
              "Macro 'GainMacro' contains itself, directly or through other macros, and cannot be compiled");
    EXPECT_FALSE(fs::exists(refused));
    model.BindView(nullptr);
}

}  // namespace
}  // namespace korvalin::test
