/*
 * Compiles laid-out configurations with ConfigurationCompiler and checks the primitives produced,
 * the usage and the failure text, both directly and through BackgroundResourceCheck. Tests place
 * objects on a device, wire them with LayoutBuilder and then compile, either with NoQuestions or
 * with 0, which lets the compiler put up a message box. Background checks have a fixed order of
 * calls: Queue, then Wait for the worker, then RunPosted on the test's thread, which is when the
 * results arrive. Some tests alter the fixture's class library first to force a failure. The last
 * test goes through every device type in the library that has processors to compile for.
 */
#include "classlib/PrimitiveRecord.h"
#include "tests/config/LayoutBuilder.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "network/DeviceInstance.h"
#include "tests/network/NetworkFixture.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <map>

namespace korvalin::test {
namespace {

constexpr std::uint32_t kSmall = 771;  // 4700
constexpr std::uint32_t kDelay = 330;

class CompilerTest : public NetworkTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, as the next line already uses its network.
        NetworkTest::SetUp();
        device = network->CreateDevice(kSmall, CAES24Path("Net", "U1", ""));
    }
    // Looks the configuration up through the device on every call, so it must not be used once the
    // device has been deleted.
    CDEVConfigurationInstance* config() { return device->Configurations[0].get(); }
    // Places one object per class id, in the given order, and has LayoutBuilder wire them into a
    // chain. An id may be repeated, as the delay test does.
    void Chain(const std::vector<std::uint32_t>& classes)
    {
        std::vector<CDEVProcessingObjectInstance*> objects;
        for (std::uint32_t id : classes)
            objects.push_back(network->AddProcessingObject(id, config(), device));
        LayoutBuilder(config()).Chain(objects);
    }

    CDEVDeviceInstance* device = nullptr;
};

TEST_F(CompilerTest, ACompileMakesInputsOutputsAndTransfersExplicit)
{
    Chain({kEq, kGain});
    ConfigurationCompiler compiler;
    ASSERT_TRUE(compiler.Compile(device, config(), nullptr, NoQuestions)) << compiler.FailureText;
    // Counts primitives by id. Asking for an id that never occurred gives 0, so a missing
    // primitive fails its comparison.
    std::map<std::int32_t, int> counts;
    for (auto& p : compiler.Primitives) {
        ++counts[p->PrimitiveId];
        // After a successful compile every primitive has been given one of the two processors.
        EXPECT_TRUE(p->Processor == 0 || p->Processor == 1);
    }
    // One for each band of the equaliser, which has four bands unless its option is changed.
    EXPECT_EQ(counts[22], 4);
    EXPECT_EQ(counts[20], 1);
    EXPECT_EQ(counts[10], 1);
    EXPECT_EQ(counts[12], 1);
    // These two must occur equally often. The number is left open because it depends on how the
    // primitives are spread over the processors.
    EXPECT_EQ(counts[16], counts[17]);
    EXPECT_LE(compiler.UsagePercent, 100);
    EXPECT_TRUE(ui.Boxes().empty());
}

// The show's chain on each DSP device of the family: an input through the equaliser and a gain
// to an output, the gain also feeding a meter. Every band count of the equaliser compiles.
TEST_F(CompilerTest, TheEqualiserGainAndMeterChainCompilesOnEveryDspDevice)
{
    constexpr std::uint32_t kMeter = 340;
    // Each pair is a device type and the value of the equaliser's band option, where 0 means four
    // bands and 1 means six. Type 768 is compiled with both.
    for (auto [type, bands] : {std::pair{768u, 0}, {773u, 0}, {771u, 0}, {768u, 1}}) {
        SCOPED_TRACE(std::to_string(type) + (bands ? " six bands" : " four bands"));
        // Adding the option value keeps the names apart: the two passes for type 768 become
        // Rack768 and Rack769, and no other type in the list gives 769.
        CDEVDeviceInstance* dsp = network->CreateDevice(type, CAES24Path("Net", "Rack" + std::to_string(type + bands), ""));
        ASSERT_NE(dsp, nullptr);
        CDEVConfigurationInstance* configuration = dsp->Configurations[0].get();
        LayoutBuilder layout(configuration);
        CDEVProcessingObjectInstance* eq = network->AddProcessingObject(kEq, configuration, dsp);
        ASSERT_NE(eq, nullptr);
        // Has to be set before the compile, which decides the number of biquads from it.
        eq->SetOptionValueFor(*library.FindClass(kEq)->Options[0], static_cast<std::uint16_t>(bands));
        CCFGObjectBox* eqBox = layout.AddBox(eq);
        CCFGObjectBox* gainBox = layout.AddBox(network->AddProcessingObject(kGain, configuration, dsp));
        CCFGObjectBox* meterBox = layout.AddBox(network->AddProcessingObject(kMeter, configuration, dsp));
        layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), eqBox, "Input");
        layout.Wire(eqBox, "Output", gainBox, "Input");
        layout.Wire(gainBox, "Output", meterBox, "Input");
        // The second wire from the same gain output: it feeds the meter and the output pin at
        // once.
        layout.Wire(gainBox, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
        ConfigurationCompiler compiler;
        ASSERT_TRUE(compiler.Compile(dsp, configuration, nullptr, NoQuestions)) << compiler.FailureText;
        std::map<std::int32_t, int> counts;
        for (auto& p : compiler.Primitives)
            ++counts[p->PrimitiveId];
        EXPECT_EQ(counts[22], bands ? 6 : 4) << "one biquad per band";
        EXPECT_EQ(counts[20], 1) << "the gain";
        EXPECT_GE(counts[9], 1) << "the meter's detector";
        EXPECT_LE(compiler.UsagePercent, 100);
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(CompilerTest, AConnectionTheGraphRefusesWhileExpandingFailsTheCompile)
{
    // A gain class whose implementation feeds its primitive's input twice from the object's
    // input: the second connection is refused.
    FeedTwice(*library.FindClass(kGain));
    Chain({kGain});

    ConfigurationCompiler compiler;
    // The last argument is 0, so questions are allowed and a refused connection ends the compile.
    // With NoQuestions the same design goes through, as checked below.
    EXPECT_FALSE(compiler.Compile(device, config(), nullptr, 0));
    EXPECT_NE(compiler.FailureText.find("U1"), std::string::npos) << compiler.FailureText;
    // Without questions the later connection replaces the earlier one, as on any wire.
    ConfigurationCompiler quiet;
    EXPECT_TRUE(quiet.Compile(device, config(), nullptr, NoQuestions)) << quiet.FailureText;
}

TEST_F(CompilerTest, AFailedAllocationAsksToDropDelayCompensationUnlessNoQuestions)
{
    // Enough delays to overrun the device whether or not delay compensation is kept.
    Chain(std::vector<std::uint32_t>(36, kDelay));
    {
        ConfigurationCompiler compiler;
        EXPECT_FALSE(compiler.Compile(device, config(), nullptr, NoQuestions));
        EXPECT_TRUE(ui.Boxes().empty());
        // Usage is reported even when the allocation fails, and a value above 100 says that the
        // design does not fit.
        EXPECT_GE(compiler.UsagePercent, 101);
    }
    ConfigurationCompiler compiler;
    // Queued in advance because the box is shown and answered inside Compile. Yes makes the
    // compiler try again without compensation.
    ui.QueueAnswer(platform::MessageBoxResult::Yes);
    EXPECT_FALSE(compiler.Compile(device, config(), nullptr, 0)) << "it does not fit without compensation either";
    // A single box: after the second attempt fails the user is not asked again.
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_FALSE(CompileLimits().Valid) << "the tables are released on every way out";
}

TEST_F(CompilerTest, TheBackgroundCheckReportsWhileTheDesignIsEditedAndDeleted)
{
    Chain({kEq, kGain});
    std::vector<ResourceCheckResult> results;
    // The callback writes to a local vector without a lock, which works because it is called from
    // RunPosted on this thread and not from the worker.
    BackgroundResourceCheck checker([&results](const ResourceCheckResult& r) { results.push_back(r); });
    // QueueResourceCheck reaches the checker through this global setting. It is cleared again
    // before the local checker goes out of scope.
    SetResourceChecker(&checker);
    // Taken now, since the device will be gone by the time the result is compared.
    const std::string path = device->GetPath().GetText();
    // The first check must report on the equaliser and gain as they stand here, although both the
    // layout and the device change before its result is read.
    config()->QueueResourceCheck();
    // The user goes on editing and deletes the device while the worker allocates.
    CDEVConfigurationInstance* configuration = config();
    // The front object is the equaliser, the first one given to Chain.
    CDEVProcessingObjectInstance* first = configuration->Objects.front();
    // The box leaves the layout before its object is removed from the network, so the layout never
    // refers to an object that is gone.
    LayoutBuilder(configuration).RemoveObject(first);
    network->RemoveProcessingObject(first, configuration, device);
    config()->QueueResourceCheck();
    // From here on device and config() must not be used; only the saved path is left to compare.
    ASSERT_TRUE(network->DeleteDevice(device));
    // Waits for the work to finish but delivers nothing. The results stay posted until RunPosted.
    checker.Wait();
    SetResourceChecker(nullptr);
    EXPECT_TRUE(results.empty()) << "results arrive on the user-interface thread";
    ui.RunPosted();
    ASSERT_EQ(results.size(), 2u);
    // The workers may finish in either order.
    std::sort(results.begin(), results.end(),
              [](const auto& a, const auto& b) { return a.UsagePercent > b.UsagePercent; });
    EXPECT_TRUE(results[0].Built);
    EXPECT_EQ(results[0].DevicePath, path);
    EXPECT_GT(results[0].UsagePercent, 0);
    EXPECT_LE(results[0].UsagePercent, 100);
    // Without the equaliser the gain has no wired input: a background check drops it silently.
    EXPECT_TRUE(results[1].Built);
    EXPECT_EQ(results[1].UsagePercent, 0);
}

TEST_F(CompilerTest, APrimitiveTheLibraryCannotEvaluateIsACompileErrorNotAnEnd)
{
    Chain({kEq, kGain});
    // The analogue input the compiler inserts costs what a sub-expression naming itself costs.
    PrimitiveRecord* input = library.FindPrimitive(10);
    ASSERT_NE(input, nullptr);
    ASSERT_FALSE(input->Resources.empty());
    // Variable 900 is defined as variable 900, so following the definition never reaches a number.
    // The compile has to notice this and fail instead of recursing without end.
    Expression looping;
    looping.Tokens = {{Expression::kVariable, 900}};
    input->SubExpressions.push_back({900, looping});
    // Every resource of the primitive is given the looping amount, so whichever is evaluated first
    // runs into it.
    for (auto& resource : input->Resources)
        resource->Amount = looping;
    // The input was inserted by the compiler and comes from no class in the design, so the message
    // shows "(compiler)" in place of a class name.
    const std::string expected = "The class library cannot evaluate a primitive of class \"(compiler)\"";

    ConfigurationCompiler compiler;
    EXPECT_FALSE(compiler.Compile(device, config(), nullptr, NoQuestions));
    EXPECT_EQ(compiler.FailureText, expected);

    std::vector<ResourceCheckResult> results;
    BackgroundResourceCheck checker([&results](const ResourceCheckResult& r) { results.push_back(r); });
    // Queued directly on the checker, so the global setting is not needed here.
    checker.Queue(device, config());
    checker.Wait();
    ui.RunPosted();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Built);
    EXPECT_FALSE(results[0].UsagePercent.has_value()) << "nothing was allocated: no usage, not 0 %";
}

// The threads the process runs now.
long ThreadCount()
{
    // Linux lists the count as "Threads:", a tab and the number. Skipping the eight characters of
    // the label leaves the tab, which stol ignores. If the file cannot be read the function
    // returns 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stol(line.substr(8));
    return 0;
}

TEST_F(CompilerTest, ManyBackgroundChecksShareOneWorkerAndReportInTheirOrder)
{
    Chain({kEq, kGain});
    CDEVDeviceInstance* other = network->CreateDevice(kSmall, CAES24Path("Net", "U2", ""));
    ASSERT_NE(other, nullptr);
    std::vector<std::string> reported;
    BackgroundResourceCheck checker([&reported](const ResourceCheckResult& r) { reported.push_back(r.DevicePath); });
    constexpr int kChecks = 40;
    std::vector<std::string> queued;
    // Counted after the checker is built, so the allowance of one below covers a worker that is
    // started only when the first check is queued.
    const long before = ThreadCount();
    for (int i = 0; i < kChecks; ++i) {
        // Every third check, starting with the first, goes to the other device: 14 of the 40, with
        // 26 for the first device. The uneven pattern makes a change of order visible in the
        // paths.
        CDEVDeviceInstance* target = i % 3 == 0 ? other : device;
        checker.Queue(target, target->Configurations[0].get());
        queued.push_back(target->GetPath().GetText());
    }
    // A thread per check would hold a stack each until the end. Threads are counted, not the
    // address space: the allocator of a build without sanitizers reserves tens of megabytes
    // for the one worker's own heap.
    EXPECT_LE(ThreadCount() - before, 1);
    checker.Wait();
    ui.RunPosted();
    EXPECT_EQ(reported, queued);
}

}  // namespace
}  // namespace korvalin::test

namespace korvalin::test {
namespace {

// Uses the base fixture directly, so the network holds only the devices created in the loop.
TEST_F(NetworkTest, EveryConfigurationOfEveryShippedDeviceTypeCompiles)
{
    int compiled = 0;
    for (const BoxDescriptorRecord* type : library.GetBoxes()) {
        if (type->Configurations.empty() || type->ImplementationEntries.empty())
            continue;  // a panel runs no configurations on processors of its own
        CDEVDeviceInstance* device =
            network->CreateDevice(type->Id, CAES24Path("Net", "U" + std::to_string(type->Id), ""));
        // Stops the test at once, because the loop below reads the device's configurations.
        ASSERT_NE(device, nullptr);
        for (auto& configuration : device->Configurations) {
            CDEVProcessingObjectInstance* gain = network->AddProcessingObject(kGain, configuration.get(), device);
            if (!gain)
                continue;  // a configuration without the gain's primitives
            LayoutBuilder layout(configuration.get());
            CCFGObjectBox* box = layout.AddBox(gain);
            layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), box, "Input");
            layout.Wire(box, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
            // A new compiler for every configuration, so usage and failure text cannot carry over
            // from the one before.
            ConfigurationCompiler compiler;
            EXPECT_TRUE(compiler.Compile(device, configuration.get(), nullptr, NoQuestions))
                << type->Id << " " << configuration->Name << ": " << compiler.FailureText;
            EXPECT_GE(compiler.UsagePercent, 0);
            EXPECT_LE(compiler.UsagePercent, 100);
            // Counts attempts, including any that failed the expectation above, which does not
            // stop the loop.
            ++compiled;
        }
    }
    // Guards against passing with nothing tested, as the two skips above could leave no
    // configuration to compile.
    EXPECT_GE(compiled, 3);  // the 4760, the 4760II and the 4700
}

}  // namespace
}  // namespace korvalin::test
