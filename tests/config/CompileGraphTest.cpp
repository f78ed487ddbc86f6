/*
 * Compiles small hand-built layouts with the front end of CompileGraph and inspects the resulting
 * pins, primitives and connections, along with the questions the run raised. A test calls
 * Configure first, because the other helpers reach the layout through the device it creates. It
 * then places and wires boxes and pins, and Run hands the configuration, the scripted answers and
 * the error record to the graph. Graph and questions live as long as the test, so a second compile
 * is preceded by ResetContext, and asked keeps growing unless the test clears it.
 */
#include "tests/config/LayoutBuilder.h"
#include "config/CompileGraph.h"
#include "config/ConfigurationInstance.h"
#include "network/DeviceInstance.h"
#include "tests/network/NetworkFixture.h"


#include <bit>
#include <cstdio>
#include <limits>

namespace korvalin::test {
namespace {

constexpr std::uint32_t kSmall = 771;  // 4700: no banks, no input conditioning
constexpr std::uint32_t kMain = 768;   // 4760: input conditioning
constexpr std::uint32_t kMixer = 302;  // "In1".."In4", "Output"

CAES24Path DevicePath(const std::string& name) { return CAES24Path("Net", name, ""); }

/// Answers every question with one answer and keeps what it was asked.
struct ScriptedQuestions : CompileQuestions {
    // A match with cancelOn takes precedence over answer, so a test can accept the questions that
    // come earlier and cancel at one chosen text. The title plays no part in the choice, and
    // lastDetails keeps only the details of the latest question.
    int Ask(std::int32_t title, std::int32_t text, const std::vector<std::string>& details) override
    {
        asked.push_back({title, text});
        lastDetails = details;
        return text == cancelOn ? kAnswerCancel : answer;
    }
    int answer = kAnswerOk;
    std::int32_t cancelOn = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    std::vector<std::string> lastDetails;
};

class CompileGraphTest : public NetworkTest {
protected:
    // Sets device before touching the layout, since layout() and config() dereference it. Starting
    // from an empty layout lets tests rely on positions: the first pin they place is
    // graph.Pins[0].
    CDEVConfigurationInstance* Configure(std::uint32_t type)
    {
        device = network->CreateDevice(type, DevicePath("U1"));
        layout().StartEmpty();
        return device->Configurations[0].get();
    }
    CCFGObjectBox* Add(std::uint32_t classId)
    {
        CDEVProcessingObjectInstance* object = network->AddProcessingObject(classId, config(), device);
        EXPECT_NE(object, nullptr);
        // Coefficients are stored as the bit patterns of floats. Giving each word 0.5 keeps it
        // finite, which the compile demands, and makes the converted parameter words predictable.
        for (auto& word : object->Coefficients)
            word = std::bit_cast<std::uint32_t>(0.5F);
        return layout().AddBox(object);
    }
    CDEVConfigurationInstance* config() { return device->Configurations[0].get(); }
    // Returns a fresh builder on each call. Pins and boxes placed through one builder are wired
    // through another, so the layout's state has to live in the configuration.
    LayoutBuilder layout() { return LayoutBuilder(config()); }
    CCFGPin* In(const std::string& name) { return layout().AddPin(LayoutBuilder::kInputBlock, name); }
    CCFGPin* Out(const std::string& name) { return layout().AddPin(LayoutBuilder::kOutputBlock, name); }
    // Binds all four pointers on each call, so a run after ResetContext does not depend on what
    // the reset leaves in them. With flags 0 the scripted questions can be asked; NoQuestions
    // compiles without them.
    bool Run(std::uint32_t flags)
    {
        graph.Device = device;
        graph.Configuration = config();
        graph.Questions = &questions;
        graph.ErrorRecord = &error;
        return graph.RunFrontEnd(flags);
    }
    /// Every connection is listed at both of its ends and nowhere else.
    void ExpectConsistent()
    {
        for (auto& c : graph.Connections) {
            EXPECT_EQ(c->Destination->Incoming, c.get());
            EXPECT_EQ(std::count(c->Source->Outgoing.begin(), c->Source->Outgoing.end(), c.get()), 1);
        }
        // The loop above finds each connection once at its own source, so equal totals rule out
        // stale entries elsewhere: two connections with three outgoing entries would fail. A
        // source outside the pins and primitive outputs would make the total fall short.
        std::size_t outgoing = 0;
        auto count = [&](const std::vector<std::unique_ptr<GraphTerminal>>& list) {
            for (auto& t : list)
                outgoing += t->Outgoing.size();
        };
        count(graph.Pins);
        for (auto& p : graph.Primitives)
            count(p->Outputs);
        EXPECT_EQ(outgoing, graph.Connections.size());
    }

    // Null until Configure has run.
    CDEVDeviceInstance* device = nullptr;
    CompileGraph graph;
    ScriptedQuestions questions;
    CompileErrorRecord error;
};

TEST_F(CompileGraphTest, AChainCompilesIntoPrimitivesBetweenPins)
{
    Configure(kSmall);
    CCFGPin* in = In("In1");
    CCFGPin* out = Out("Out2");
    CCFGObjectBox* gain = Add(kGain);
    CCFGWire* first = layout().Wire(in, gain, "Input");
    CCFGWire* second = layout().Wire(gain, "Output", out);
    ASSERT_TRUE(Run(0)) << graph.FailureText;
    EXPECT_TRUE(questions.asked.empty());
    ASSERT_EQ(graph.Primitives.size(), 1u);
    const PrimitiveInstance& p = *graph.Primitives[0];
    EXPECT_EQ(p.PrimitiveId, 20);
    EXPECT_EQ(p.ParameterWords, std::vector<std::int32_t>{0x3FFFFF});  // 0.5 x 0x7FFFFF, truncated
    EXPECT_EQ(p.Amounts.Entries[ResourceVector::kCycles], 3);
    EXPECT_EQ(p.Amounts.Entries[ResourceVector::kCoeffs], 1);
    ASSERT_EQ(graph.Connections.size(), 2u);
    ASSERT_NE(p.Inputs[0]->Incoming, nullptr);
    ASSERT_EQ(p.Outputs[0]->Outgoing.size(), 1u);
    const GraphConnection& a = *p.Inputs[0]->Incoming;
    const GraphConnection& b = *p.Outputs[0]->Outgoing[0];
    EXPECT_EQ(a.Source->Kind, kTerminalAnalogInPin);
    EXPECT_EQ(a.Destination, p.Inputs[0].get());
    EXPECT_EQ(b.Source, p.Outputs[0].get());
    EXPECT_EQ(b.Destination->Kind, kTerminalAnalogOutPin);
    // Pin numbers count from 0, so "Out2" is number 1.
    EXPECT_EQ(b.Destination->Number, 1);
    // The wires follow the signal they carry to the terminal that now produces it.
    EXPECT_EQ(a.Source->LayoutWires, std::vector<CCFGSignalTag*>{first});
    EXPECT_EQ(p.Outputs[0]->LayoutWires, std::vector<CCFGSignalTag*>{second});
    EXPECT_EQ(graph.DeviceLabel, "Device: " + device->GetPath().GetText());
    ExpectConsistent();
}

TEST_F(CompileGraphTest, ACoefficientThatIsNotFiniteStopsTheCompileNamingItsObject)
{
    // Coefficient bits come from the design file as they stand: a NaN used to reach the
    // fixed-point conversion, which is undefined for it.
    const std::uint32_t bits[] = {
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()),
        0xFFC00001u,  // a negative NaN with a payload
        std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity()),
        std::bit_cast<std::uint32_t>(-std::numeric_limits<float>::infinity()),
    };
    Configure(kSmall);
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(In("In1"), gain, "Input");
    layout().Wire(gain, "Output", Out("Out1"));
    for (const std::uint32_t word : bits) {
        // Both modes must fail alike: NoQuestions drops an object that has no wired inputs, but it
        // must not drop or repair one with a bad coefficient.
        for (const std::uint32_t flags : {0u, std::uint32_t{NoQuestions}}) {
            gain->GetObject()->Coefficients[0] = word;
            graph.ResetContext();
            EXPECT_FALSE(Run(flags)) << std::hex << word;
            EXPECT_EQ(graph.FailureText, "The processing object " + gain->GetObject()->GetPath().GetText() +
                                             " holds a coefficient that is not a finite number")
                << std::hex << word;
            // The list is never cleared in this test, so a question raised in any of the eight
            // runs would show here.
            EXPECT_TRUE(questions.asked.empty());
        }
    }
    // A finite coefficient at the end of the range still converts.
    gain->GetObject()->Coefficients[0] = std::bit_cast<std::uint32_t>(-1.0F);
    graph.ResetContext();
    ASSERT_TRUE(Run(0)) << graph.FailureText;
    ASSERT_EQ(graph.Primitives.size(), 1u);
    // The scale is the same on both sides of zero: -1.0 x 0x7FFFFF gives -0x7FFFFF, not -0x800000.
    EXPECT_EQ(graph.Primitives[0]->ParameterWords, std::vector<std::int32_t>{-0x7FFFFF});
}

TEST_F(CompileGraphTest, UnwiredInputsAreFedFromSilenceAfterAWarning)
{
    Configure(kSmall);
    CCFGObjectBox* mixer = Add(kMixer);
    layout().Wire(In("In1"), mixer, "In1");
    layout().Wire(mixer, "Output", Out("Out1"));
    ASSERT_TRUE(Run(0)) << graph.FailureText;
    // One warning covers the whole object although three of its inputs are open, and the default
    // answer, kAnswerOk, lets the compile go on.
    EXPECT_EQ(questions.asked, (std::vector<std::pair<int, int>>{{kMsgCompilationWarning, kMsgSomeInputsUnwired}}));
    ASSERT_EQ(questions.lastDetails.size(), 3u);
    EXPECT_EQ(questions.lastDetails[2], "Processing object: " + mixer->GetObject()->GetPath().GetText());
    ASSERT_EQ(graph.Primitives.size(), 1u);
    int fromSilence = 0;
    for (auto& in : graph.Primitives[0]->Inputs) {
        ASSERT_NE(in->Incoming, nullptr);
        // Adds 1 for each input fed by silence source 0. The mixer has four inputs and only "In1"
        // is wired, so the sum must be 3.
        fromSilence += in->Incoming->Source->Kind == kTerminalSilence && in->Incoming->Source->Number == 0;
    }
    EXPECT_EQ(fromSilence, 3);
    ExpectConsistent();
}

TEST_F(CompileGraphTest, ErrorsAndTheFaultWizard)
{
    Configure(kSmall);
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(gain, "Output", Out("Out1"));

    // An object with no wired input at all is an error, not a warning. Choosing the fault wizard
    // ends the run and leaves the place of the fault in the error record.
    questions.answer = kAnswerFaultWizard;
    EXPECT_FALSE(Run(0));
    EXPECT_EQ(questions.asked, (std::vector<std::pair<int, int>>{{kMsgCompilationError, kMsgNoInputsWired}}));
    EXPECT_EQ(error.HasError, 1);
    EXPECT_EQ(error.MessageId, kMsgNoInputsWired);
    EXPECT_EQ(error.ProcessingObject, gain->GetObject()->GetPath().GetText());
    EXPECT_EQ(error.Configuration, config()->Name);

    // Without questions the object is dropped with its wires, and nothing is left to compile.
    graph.ResetContext();
    questions.asked.clear();
    ASSERT_TRUE(Run(NoQuestions));
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_TRUE(graph.Objects.empty());
    EXPECT_TRUE(graph.Primitives.empty());
    EXPECT_TRUE(graph.Connections.empty());
}

TEST_F(CompileGraphTest, ASecondFeedOfAnInputIsRefusedOrReplacesTheFirstCleanly)
{
    Configure(kSmall);
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(In("In1"), gain, "Input");
    layout().Wire(In("In2"), gain, "Input");
    layout().Wire(gain, "Output", Out("Out1"));
    // The scripted answer is kAnswerOk here, yet the run fails: accepting an error does not let
    // the compile continue as accepting a warning does.
    EXPECT_FALSE(Run(0));
    EXPECT_EQ(questions.asked, (std::vector<std::pair<int, int>>{{kMsgCompilationError, kMsgTooManyInputs}}));

    graph.ResetContext();
    ASSERT_TRUE(Run(NoQuestions));
    ASSERT_EQ(graph.Primitives.size(), 1u);
    // Without questions the later wire wins. "In1" was placed first and is Pins[0], so its
    // outgoing list must be empty once "In2" has taken over the input.
    EXPECT_EQ(graph.Primitives[0]->Inputs[0]->Incoming->Source->Name, "In2");
    EXPECT_TRUE(graph.Pins[0]->Outgoing.empty()) << "the replaced connection leaves its source";
    ExpectConsistent();
}

TEST_F(CompileGraphTest, AFeedbackLoopMarksTheConnectionThatClosesIt)
{
    Configure(kSmall);
    CCFGObjectBox* mixer = Add(kMixer);
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(In("In1"), mixer, "In1");
    layout().Wire(mixer, "Output", gain, "Input");
    layout().Wire(gain, "Output", mixer, "In2");
    layout().Wire(gain, "Output", Out("Out1"));
    ASSERT_TRUE(Run(NoQuestions)) << graph.FailureText;
    // The loop runs mixer, gain, mixer. Marking either of its two connections would break it, so
    // the test asks only for exactly one mark, on a connection between two primitives and not on
    // one that touches a pin.
    int feedback = 0;
    for (auto& c : graph.Connections)
        if (c->Feedback) {
            ++feedback;
            EXPECT_EQ(c->Source->Kind, kTerminalOutput);
            EXPECT_EQ(c->Destination->Kind, kTerminalInput);
        }
    EXPECT_EQ(feedback, 1);

    graph.ResetContext();
    // The mixer's open "In3" and "In4" can raise a warning of their own, which is still accepted;
    // only the feedback question is cancelled, so it must be the last one asked.
    questions.cancelOn = kMsgFeedbackPath;
    EXPECT_FALSE(Run(0));
    ASSERT_FALSE(questions.asked.empty());
    EXPECT_EQ(questions.asked.back().second, kMsgFeedbackPath);
}

TEST_F(CompileGraphTest, AnalogInputsAreConditionedWhereTheDeviceAsksForIt)
{
    Configure(kMain);
    device->HardwareWord = 0;
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(In("In1"), gain, "Input");
    layout().Wire(gain, "Output", Out("Out1"));
    ASSERT_TRUE(Run(NoQuestions)) << graph.FailureText;
    // Primitive 1 is expected between the pin and the gain, so the signal runs from the analog pin
    // through primitive 1 to primitive 20.
    const PrimitiveInstance* conditioning = nullptr;
    for (auto& p : graph.Primitives)
        if (p->PrimitiveId == 1)
            conditioning = p.get();
    ASSERT_NE(conditioning, nullptr);
    EXPECT_EQ(conditioning->ParameterWords,
              (std::vector<std::int32_t>{0x00F00001, 0, 0x000FFFFF, 0, 0x00F0008A}));
    EXPECT_EQ(conditioning->Inputs[0]->Incoming->Source->Kind, kTerminalAnalogInPin);
    ASSERT_EQ(conditioning->Outputs[0]->Outgoing.size(), 1u);
    EXPECT_EQ(conditioning->Outputs[0]->Outgoing[0]->Destination->Owner->PrimitiveId, 20);
    ExpectConsistent();
}

TEST_F(CompileGraphTest, BankedRoutesAreExtractedAndDuplicatesRecorded)
{
    Configure(kProcessor);
    CCFGPin* in1 = In("In1");
    CCFGWire* route = layout().Wire(in1, Out("Out1"));
    layout().Wire(in1, Out("Out2"));
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(In("In3"), gain, "Input");
    layout().Wire(gain, "Output", Out("Out3"));
    layout().Wire(gain, "Output", Out("Out4"));
    ASSERT_TRUE(Run(NoQuestions | BankedChannels)) << graph.FailureText;
    // PassThrough is indexed by output and holds the number of the input routed straight to it.
    // "Out1" and "Out2" both take "In1" and hold 0; "Out3" is driven by the gain and holds 63.
    EXPECT_EQ(graph.PassThrough[0], 0);
    EXPECT_EQ(graph.PassThrough[1], 0);
    EXPECT_EQ(graph.PassThrough[2], 63);
    EXPECT_EQ(graph.Duplicate[3], 2) << "Out4 copies Out3";
    EXPECT_EQ(route->SignalLocation, 2u << 24);
    // "Out4" is number 3. Its connection must also have left the gain's outgoing list, which the
    // consistency check below confirms.
    for (auto& c : graph.Connections)
        EXPECT_NE(c->Destination->Number, 3) << "the duplicate's connection is gone";
    ExpectConsistent();
}

TEST_F(CompileGraphTest, MoreBanksThanTheRoutingTablesHoldIsAnError)
{
    Configure(kProcessor);
    // Seven banks of eight make 56 outputs, with the names repeated in each bank. The run fails
    // even without questions and keeps the pins of the first six banks, 6 x 8 = 48.
    for (int bank = 0; bank < 7; ++bank)
        for (int i = 1; i <= 8; ++i)
            Out("Out" + std::to_string(i));
    EXPECT_FALSE(Run(NoQuestions | BankedChannels));
    EXPECT_FALSE(graph.FailureText.empty());
    EXPECT_EQ(graph.Pins.size(), 48u);
}

TEST_F(CompileGraphTest, PinNamesAndKinds)
{
    Configure(kSmall);
    CCFGPin* odd = In("Aux");
    CCFGPin* channel = Out("Channel3 Out");
    layout().Wire(odd, channel);
    ASSERT_TRUE(Run(NoQuestions));
    EXPECT_EQ(graph.Pins[0]->Kind, kTerminalAnalogInPin);
    // "Aux" carries no channel number, yet it still becomes an analog input pin, with number 7.
    // "Channel3 Out" gets its own kind and the number in its name less one.
    EXPECT_EQ(graph.Pins[0]->Number, 7);
    EXPECT_EQ(graph.Pins[1]->Kind, kTerminalChannelOutPin);
    EXPECT_EQ(graph.Pins[1]->Number, 2);
    // An end that is not there stops the walk without a question: a box pin whose port
    // the object no longer has.
    CCFGObjectBox* gain = Add(kGain);
    layout().Wire(odd, gain, "Input");
    // The rename has to follow the wiring, since Wire and FindPin are both given the name "Input".
    // The wire stays attached to a pin that no longer matches a port of the gain.
    FindPin(*gain, CCFGPin::kInput, "Input")->Name = "Gone";
    graph.ResetContext();
    EXPECT_FALSE(Run(NoQuestions));
}

TEST_F(CompileGraphTest, AWarningsProfileKeyIsItsTextWithUnderscores)
{
    // The key is built from the message's wording, so rewording the message also changes its key.
    EXPECT_EQ(CompileWarningKey(kMsgSomeOutputsUnwired), "A_processing_object_has_some_outputs_unwired");
}

}  // namespace
}  // namespace korvalin::test
