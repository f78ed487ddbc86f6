// A macro made from a wired group must come back from its file as a class that places,
// compiles and loads like any other: the fault guarded is a file the library reads but whose
// objects, wires or stored values are lost or misnumbered on the way, also when macros nest.
#include "tests/cfgedit/LayoutFixture.h"
#include "tests/mapwin/view/ui/StageOnline.h"

#include "cfgedit/macro/MacroCompile.h"
#include "cfgedit/macro/MacroEntry.h"
#include "controls/ControlClasses.h"
#include "controls/cCVSFader.h"
#include "mapwin/cCVSObjectList.h"
#include "classlib/MacroDescriptor.h"
#include "config/CompileGraph.h"
#include "config/ConfigurationCompiler.h"
#include "network/NetworkInfo.h"
#include "values/ValueKinds.h"

#include <filesystem>

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
