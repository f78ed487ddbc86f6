// The designer's event-log client against a scripted viewer: the class table, the device
// types' defined-event masks, events filed under the design, the retry on a viewer that went
// away, and a designer that goes on (saying so once) when no viewer can be had.
#include "FakeViewer.h"

#include "eventlog/LogViewerClient.h"
#include "network/EventFilterBits.h"

#include "classlib/BoxDescriptorRecord.h"
#include "platform/Profile.h"

#include <algorithm>

using namespace korvalin;
using namespace korvalin::testing;

namespace {

using LogViewerClientTest = ViewerFixture;

TEST_F(LogViewerClientTest, ReadsTheClassTableAndTheEnabledSetting)
{
    profile.WriteInt("Chronik", "Enabled", 1);
    ASSERT_TRUE(client.Create());
    EXPECT_TRUE(client.IsEnabled());
    ASSERT_TRUE(client.LoadClasses());
    ASSERT_EQ(client.Classes().size(), 2u);
    EXPECT_EQ(client.Classes()[0].name, "Faults");
    ASSERT_EQ(client.Classes()[0].subtypes.size(), 2u);
    EXPECT_EQ(client.Classes()[0].subtypes[1].name, "Power");
    EXPECT_EQ(client.Classes()[0].subtypes[1].id, 9);
    EXPECT_EQ(client.Classes()[1].subtypes.at(0).id, 17);
}

TEST_F(LogViewerClientTest, DefinedMasksHoldTheModelsSubtypesOnly)
{
    ASSERT_TRUE(client.Create());
    BoxDescriptorRecord dsp4760, panel4730, other;
    dsp4760.Id = 0x300;
    panel4730.Id = 0x304;
    other.Id = 0x400;
    ASSERT_TRUE(client.BuildDefinedMasks({&dsp4760, &panel4730, &other}));

    const DefinedEventMask* mask = DefinedEventMaskOf(0x300);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->count, 18u);  // largest id 17, plus one
    EXPECT_EQ(mask->bytes.size(), 3u);
    EXPECT_TRUE(mask->IsSet(3));
    EXPECT_TRUE(mask->IsSet(9));
    EXPECT_FALSE(mask->IsSet(17));
    EXPECT_TRUE(DefinedEventMaskOf(0x304)->IsSet(17));
    EXPECT_FALSE(DefinedEventMaskOf(0x304)->IsSet(3));
    EXPECT_FALSE(DefinedEventMaskOf(0x400)->IsSet(3));  // no model: nothing defined
    EXPECT_EQ(DefinedEventMaskOf(0x303), nullptr);
}

TEST_F(LogViewerClientTest, AnEventIsFiledUnderTheDesignRegisteredFirst)
{
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.AddEventForDesign("Show.kvd", 692478448, 3, 45000.5, 0, "Stage left", "Fan 2"));
    EXPECT_EQ(world.calls, (std::vector<std::string>{"AddKDF Show.kvd 692478448", "AddEvent 3 Stage left Fan 2 692478448"}));
}

TEST_F(LogViewerClientTest, AViewerThatWentAwayIsStartedAgainWithinFiveAttempts)
{
    profile.WriteInt("Chronik", "Enabled", 1);
    ASSERT_TRUE(client.Create());
    world.failNextCalls = 4;
    std::string format;
    EXPECT_TRUE(client.GetSubtypeFormatString(3, format));
    EXPECT_EQ(format, "Fan %C");
    EXPECT_EQ(world.created, 5);
    EXPECT_TRUE(client.IsEnabled());

    world.failNextCalls = 5;  // bounded: the fifth failure ends the call
    EXPECT_FALSE(client.GetString(1, format));
    EXPECT_TRUE(told.empty());
}

TEST_F(LogViewerClientTest, FormatStringsAreAskedOncePerSubtypeWhileOneViewerIsHeld)
{
    ASSERT_TRUE(client.Create());
    world.formats[9] = "Power %D";
    std::string format;
    for (int subtype : {3, 9, 3, 9})
        ASSERT_TRUE(client.GetSubtypeFormatString(subtype, format));
    EXPECT_EQ(format, "Power %D");
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "Format"), 2);

    // A viewer object made anew, by the designer or after the old one went away mid-call, may
    // read another vocabulary: it is asked again.
    world.formats[9] = "Mains %D";
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.GetSubtypeFormatString(9, format));
    EXPECT_EQ(format, "Mains %D");
    world.formats[9] = "Supply %D";
    world.failNextCalls = 1;
    ASSERT_TRUE(client.GetString(1, format));
    ASSERT_TRUE(client.GetSubtypeFormatString(9, format));
    EXPECT_EQ(format, "Supply %D");
}

TEST_F(LogViewerClientTest, WithoutAViewerTheDesignerGoesOnAndIsToldOnce)
{
    world.refuseCreations = 100;
    EXPECT_FALSE(client.Create());
    EXPECT_FALSE(client.LoadClasses());
    EXPECT_FALSE(client.AddEventForDesign("Show.kvd", 1, 3, 0, 0, "A", "B"));
    EXPECT_FALSE(client.SetVisible(true));  // tries to create again, quietly
    EXPECT_FALSE(client.BuildDefinedMasks({}));
    // Said after the work in hand, never in the middle of it.
    EXPECT_TRUE(told.empty());
    ui.RunPosted();
    // The words the user knows, then why (what the attempt to make a viewer answered) and what
    // to do about it.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Cannot start event log client\n\n", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("no viewer"), std::string::npos) << "why: " << told[0];
    EXPECT_NE(told[0].find("start Korvalin again"), std::string::npos) << "what to do: " << told[0];
    EXPECT_TRUE(world.calls.empty());

    // The bus goes away while a viewer is held: the re-creation fails, still said only once.
    world.refuseCreations = 0;
    ASSERT_TRUE(client.SetVisible(true));
    world.failNextCalls = 1;
    world.refuseCreations = 100;
    EXPECT_FALSE(client.AddEventForDesign("Show.kvd", 1, 3, 0, 0, "A", "B"));
    EXPECT_FALSE(client.IsCreated());
    EXPECT_FALSE(client.IsEnabled());
    ui.RunPosted();
    EXPECT_EQ(told.size(), 1u);
}

// A viewer that started but cannot serve has said why: the message gives its reason and no
// advice about installing the viewer or starting the bus, which would send the user astray.
TEST_F(LogViewerClientTest, AViewerThatRefusesIsToldByItsOwnReasonWithoutTheAdviceForAMissingOne)
{
    world.refuseCreations = 1;
    world.refuseAsViewer = true;
    EXPECT_FALSE(client.Create());
    ui.RunPosted();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::string(CLogViewerClient::kCannotStart) + "\n\nDefault database already in use\n\n" +
                           CLogViewerClient::kWithoutEventLog);
}

TEST_F(LogViewerClientTest, AnErrorOfTheViewersMethodIsShownAndTheHookGoesOn)
{
    struct Refusing : FakeViewer {
        using FakeViewer::FakeViewer;
        std::int32_t GetNumClasses() override
        {
            throw ChronikMethodError(ChronikMethodError::Kind::Database, "The event database cannot be read.");
        }
    };
    CLogViewerClient refusing([this] { return std::make_unique<Refusing>(world); }, profile,
                              [this](const std::string& text) { told.push_back(text); });
    ViewerEventLog hook(refusing);
    hook.Create();
    hook.LoadClasses();
    EXPECT_EQ(told, std::vector<std::string>{"The event database cannot be read."});
}

}  // namespace
