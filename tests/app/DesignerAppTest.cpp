// Guards the designer's start-up path on the shipped library and the simulated network: the
// library loads from the program directory, and a search through the real comms finds every
// simulated device once, however often it answers.
#include "app/DesignerApp.h"
#include "classlib/CAES24Path.h"
#include "classlib/ValuePacket.h"
#include "config/ConfigurationInstance.h"
#include "config/ConfigurationParts.h"
#include "config/ProcessingObjectInstance.h"
#include "model/Identity.h"
#include "online/CommsEndpoint.h"
#include "online/DeviceMessage.h"
#include "online/DeviceMessageTypes.h"
#include "platform/RecordingUiServices.h"
#include "platform/RuntimeClass.h"
#include "network/DeviceInstance.h"
#include "network/NetworkDeviceEntry.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "network/SimulatedDesignNetwork.h"
#include "values/NetworkObject.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {

// Runs the designer application as a user would start it, against a scratch folder and simulated
// devices. Each test builds its own DesignerApp on an INI path in that folder. Tests that need a
// design set the program directory, load and complete the library, then start a new document, in
// that order. Tests that go online start the comms, broadcast a search, and then run posted work
// until the answers have reached the list of found devices. The recording UI services hold the
// message boxes and the posted work, so a test decides when that work runs and reads afterwards
// what the user would have been told.
class DesignerAppTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running side by side out of each
    // other's files. The network variable is cleared because the environment outlives a test: a
    // network named by an earlier test or by the shell would otherwise replace the one expected
    // here.
    void SetUp() override
    {
        platform::SetUi(&ui_);
        folder_ = std::filesystem::temp_directory_path() / ("kv_app_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
        ::unsetenv("KORVALIN_COMMS_NETWORK");
    }
    // The application is a local of the test body, so it is already destroyed here. The services
    // pointer is cleared while ui_ still exists, so nothing is left pointing at a dead fixture.
    void TearDown() override
    {
        platform::SetUi(nullptr);
        std::filesystem::remove_all(folder_);
    }

    /// The search going online broadcasts; false while offline.
    static bool Search(DesignerApp& app) { return app.Services() && app.Services()->BroadcastSearch(); }

    // Runs posted work until `done` or the time is up.
    template <class Done>
    bool PumpUntil(Done done, std::chrono::milliseconds limit = 10s)
    {
        // A steady clock keeps the limit right even if the system time is changed during the wait.
        auto end = std::chrono::steady_clock::now() + limit;
        // The condition is tested before any work is run, so one that already holds returns true
        // at once and leaves the posted work waiting. The limit is checked between rounds, so a
        // long posted task can overrun it.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ui_.RunPosted();
            // The pause gives the comms time to deliver more answers without this loop taking a
            // whole processor.
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    platform::RecordingUiServices ui_;
    std::filesystem::path folder_;
};

TEST_F(DesignerAppTest, LoadsTheShippedLibrary)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.LoadClassLibrary());
    app.CompleteClassLibrary();
    // The streamed text is evaluated only when the expectation fails, which is when a box exists,
    // so front() is not called on an empty list.
    EXPECT_TRUE(ui_.Boxes().empty()) << ui_.Boxes().front().text;
    EXPECT_GE(app.Library().GetBoxes().size(), 3u);
    EXPECT_FALSE(app.Library().GetClasses(false).empty());
}

TEST_F(DesignerAppTest, OpensASavedDesignAndKeepsTheOpenOneWhenAFileIsRefused)
{
    {
        // The inner block closes the stream, so the settings are on disk before the application is
        // given the file's path.
        std::ofstream ini(folder_ / "Korvalin.INI");
        ini << "[Security]\nAdminPassword=harbour\n";
    }
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.LoadClassLibrary());
    app.CompleteClassLibrary();
    app.NewDocument();
    // The password comes from the INI written above, so a result of 1 shows that the setting
    // reached the new document.
    EXPECT_EQ(app.Document().CheckLogin("admin", "harbour"), 1);
    ASSERT_NE(app.Network().CreateDevice(773, CAES24Path("Net", "U1", "")), nullptr);
    const std::string path = (folder_ / "show.kdf").string();
    ASSERT_TRUE(app.Document().OnSaveDocument(path));

    // Emptying the network first means that the one device counted after opening must have come
    // from the file.
    app.NewDocument();
    EXPECT_TRUE(app.Network().GetDevices().empty());
    ASSERT_TRUE(app.OpenDocumentFile(path));
    EXPECT_EQ(app.Network().GetDevices().size(), 1u);

    const std::string zip = (folder_ / "other.kdf").string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is complete
    // when it is opened below.
    std::ofstream(zip) << "PK\x03\x04 not a design";
    EXPECT_FALSE(app.OpenDocumentFile(zip));
    EXPECT_EQ(app.Network().GetDevices().size(), 1u);
    // The global design registry must still be the one belonging to this application. If the
    // refused file had left it pointing elsewhere, later lookups would miss the design that stayed
    // open.
    EXPECT_EQ(&app.DesignRegistry(), GetDesignRegistry());
}

TEST_F(DesignerAppTest, BuildsTheLinkLawsBeforeTheLibraryAndOnlyOnceOnAReload)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    // Constructing the application builds no laws; they appear with the first library load.
    EXPECT_TRUE(app.Laws().Laws().empty());
    ASSERT_TRUE(app.LoadClassLibrary());
    EXPECT_EQ(app.Laws().Laws().size(), LawTable::kBuiltInLawCount);
    // The library is emptied but the law table is not, so a second load that added the laws again
    // would show twice the built-in count.
    app.Library().RemoveAll();
    ASSERT_TRUE(app.LoadClassLibrary());
    EXPECT_EQ(app.Laws().Laws().size(), LawTable::kBuiltInLawCount);
}

TEST_F(DesignerAppTest, FindsTheSimulatedDevices)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    EXPECT_FALSE(Search(app)) << "offline: nothing to search";
    ASSERT_TRUE(app.StartComms()) << (ui_.Boxes().empty() ? "" : ui_.Boxes().front().text);
    ASSERT_TRUE(Search(app));
    ASSERT_TRUE(PumpUntil([&] { return app.FoundDevices().size() >= 4; }));
    // The second search makes devices that are already listed answer again, which is what puts the
    // duplicate check to work.
    ASSERT_TRUE(Search(app));
    ASSERT_TRUE(PumpUntil([&] { return app.FoundDevices().size() >= 4; }));
    // The wait above ends as soon as four devices are listed, so a repeated answer could still be
    // on its way. Pausing and then running the posted work once more lets a wrong fifth record
    // show up.
    std::this_thread::sleep_for(100ms);
    ui_.RunPosted();
    EXPECT_EQ(app.FoundDevices().size(), 4u) << "each device is kept once";
    app.StopComms();
    EXPECT_FALSE(app.IsOnline());
    // Stopping also empties the list, so devices found on one link are not shown as present after
    // it has closed.
    EXPECT_TRUE(app.FoundDevices().empty());
}

TEST_F(DesignerAppTest, WithNoNetworkNamedTheDesignsOwnDevicesAreFoundUnloaded)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.LoadClassLibrary());
    app.CompleteClassLibrary();
    app.NewDocument();
    // The devices are created before the comms start, because with no network named the simulation
    // takes its devices from the design.
    CDEVDeviceInstance* rack = app.Network().CreateDevice(768, CAES24Path("", "Stage Rack", ""));
    CDEVDeviceInstance* panel = app.Network().CreateDevice(772, CAES24Path("", "Stage Panel", ""));
    ASSERT_TRUE(rack && panel);
    EXPECT_EQ(SimulatedDesignNetwork::Describe(KORVALIN_PROGRAM_DIR, app.Network()),
              "Simulated network: the devices of this design");
    ASSERT_TRUE(app.StartComms()) << (ui_.Boxes().empty() ? "" : ui_.Boxes().front().text);
    ASSERT_TRUE(Search(app));
    ASSERT_TRUE(PumpUntil([&] { return app.FoundDevices().size() >= 2; }));
    // Two answers end the wait, but the exact count below also has to rule out strangers, so late
    // answers are given time to arrive.
    std::this_thread::sleep_for(200ms);
    ui_.RunPosted();
    ASSERT_EQ(app.FoundDevices().size(), 2u) << "the design's two devices, nothing else";
    for (const FoundDeviceRecord& found : app.FoundDevices()) {
        // Any name other than the rack's is paired with the panel; the path comparison below then
        // fails for a device that is neither.
        CDEVDeviceInstance* device = found.NameText() == "Stage Rack" ? rack : panel;
        NetworkDeviceEntry designed = NetworkDeviceEntry::FromDesign(*device);
        const NetworkDeviceEntry onNetwork = NetworkDeviceEntry::FromFound(found);
        EXPECT_EQ(onNetwork.path.GetText(), device->Path.GetText());
        // Same name, type and options: the device is the design's (loaded or to load).
        EXPECT_LT(Compare(designed, onNetwork), 2) << found.NameText();
        EXPECT_EQ(found.dataCheckWord, 0) << "not loaded yet";
    }
    app.StopComms();

    // A network the user names is the one simulated.
    const std::filesystem::path mine = folder_ / "mine.txt";
    std::ofstream(mine) << "[device]\ntype = 4730\nname = Lobby\nid = 4B56000000000021\nversion = 122\n";
    ::setenv("KORVALIN_COMMS_NETWORK", mine.c_str(), 1);
    // The description gives the file's name without its folder.
    EXPECT_EQ(SimulatedDesignNetwork::Describe(KORVALIN_PROGRAM_DIR, app.Network()), "Simulated network: mine.txt");
    // The same application goes online a second time, which shows that the network is chosen at
    // each start and not once for its lifetime.
    ASSERT_TRUE(app.StartComms());
    ASSERT_TRUE(Search(app));
    ASSERT_TRUE(PumpUntil([&] { return !app.FoundDevices().empty(); }));
    EXPECT_EQ(app.FoundDevices()[0].NameText(), "Lobby");
    app.StopComms();
    ::unsetenv("KORVALIN_COMMS_NETWORK");
}

TEST_F(DesignerAppTest, AFailedLinkLeavesTheDesignerOfflineAndTellsTheViews)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.StartComms());
    int changes = 0;
    bool onlineAtLastChange = true;
    // The listener is set after the comms have started, so going online is not counted as a
    // change.
    app.SetChangeListener([&] {
        ++changes;
        onlineAtLastChange = app.IsOnline();
    });
    ASSERT_NE(app.Comms().Client(), nullptr);
    // The process id is copied before the kill, since the client may be gone once the link is
    // lost.
    const pid_t child = app.Comms().Client()->ProcessId();
    ::kill(child, SIGKILL);
    // Both conditions are needed: the designer may be offline before the listener has been told,
    // and the checks below read what the listener saw.
    ASSERT_TRUE(PumpUntil([&] { return !app.IsOnline() && changes > 0; }));
    // The lost process is reaped with the link, not left behind as a zombie.
    EXPECT_NE(::kill(child, 0), 0);
    // Runs what is still queued, so that the last notification and the message box are in place
    // before they are checked.
    ui_.RunPosted();
    EXPECT_FALSE(onlineAtLastChange) << "the views must see the designer offline";
    ASSERT_FALSE(ui_.Boxes().empty());
    EXPECT_EQ(ui_.Boxes().back().text, "The link to the devices was lost. The designer is now offline.");
    EXPECT_FALSE(Search(app));
}

TEST_F(DesignerAppTest, AnswersTwiceWithinOneSearchKeepTheFirstRecord)
{
    // Two devices with one id answer the same search: the list keeps the first answer only.
    std::filesystem::path network = folder_ / "twice.txt";
    // First and Second share an id while Other has its own. A result of two records therefore
    // shows that the id decides, not the type or the name.
    std::ofstream(network) << "[device]\ntype = 4760\nname = First\nid = 4B56000000000010\nversion = 146\n"
                              "[device]\ntype = 4760\nname = Second\nid = 4B56000000000010\nversion = 146\n"
                              "[device]\ntype = 4730\nname = Other\nid = 4B56000000000011\nversion = 122\n";
    ::setenv("KORVALIN_COMMS_NETWORK", network.c_str(), 1);
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.StartComms()) << (ui_.Boxes().empty() ? "" : ui_.Boxes().front().text);
    ASSERT_TRUE(Search(app));
    ASSERT_TRUE(PumpUntil([&] { return app.FoundDevices().size() >= 2; }));
    std::this_thread::sleep_for(200ms);  // the second answer has time to arrive
    ui_.RunPosted();
    ASSERT_EQ(app.FoundDevices().size(), 2u);
    // The checks by index rely on the list keeping the order in which the answers arrived.
    EXPECT_EQ(app.FoundDevices()[0].NameText(), "First");
    EXPECT_EQ(app.FoundDevices()[1].NameText(), "Other");
    app.StopComms();
}

TEST_F(DesignerAppTest, TheStopLinkMessageTakesTheDesignerOffline)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.StartComms());
    // As the link's reader hands it over: the frame's two words, then the device message.
    DeviceMessage stop(kStopAddress, 0, kMsgStopLink, nullptr, 0);
    // Eight zero bytes stand for the two 32-bit words of the frame; the message's own bytes follow
    // them.
    std::vector<std::uint8_t> body(8, 0);
    auto wire = stop.Bytes();
    body.insert(body.end(), wire.begin(), wire.end());
    ASSERT_TRUE(CommsEndpoint::Route(0, CommsMessage(body.data(), body.size())));
    // Routing only hands the message over; the designer goes offline while the posted work is run.
    EXPECT_TRUE(PumpUntil([&] { return !app.IsOnline(); }));
    EXPECT_TRUE(ui_.Boxes().empty()) << "a requested stop is no failure";
}

TEST_F(DesignerAppTest, StartUpRegistersEverySubsystemsClasses)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    auto& registry = platform::ClassRegistry::Instance();
    for (const platform::RuntimeClass* c : {&CValuePacket::Class(), &CWordValuePacket::Class(),
                                            &CDwordValuePacket::Class(), &CAES24Path::Class()}) {
        // Comparing addresses is stricter than comparing names: another class registered under the
        // same name would fail here.
        EXPECT_EQ(registry.Find(c->name), c) << c->name;
    }
    EXPECT_EQ(registry.Find(Identity::Class().name), &Identity::Class()) << "the object model's classes";
}

TEST_F(DesignerAppTest, EveryStoredNameNamesOneClass)
{
    // A design file names a class by its stored name: two classes under one name would make
    // the reader that expects one refuse every file holding the other.
    DesignerApp app((folder_ / "Korvalin.INI").string());
    // The application has to be constructed first, since its start-up registers the classes whose
    // names are compared.
    const std::vector<std::string>& clashes = platform::ClassRegistry::Instance().Clashes();
    std::string names;
    for (const std::string& name : clashes)
        names += name + " ";
    EXPECT_TRUE(clashes.empty()) << "registered twice: " << names;
}

/// The stored fields of a control-port assignment and of its script commands, as text.
std::string Describe(const cCCPPortItem& item)
{
    // The owning configuration is left out, because it is a pointer and differs once the design
    // has been opened again. Text also makes a failed comparison readable.
    std::string text = std::to_string(item.PortKind) + " type " + std::to_string(item.Type) + " at " +
                       std::to_string(item.Bank) + "." + std::to_string(item.Port) + " arg " +
                       std::to_string(item.Argument) + " reserved " + std::to_string(item.Reserved) + " '" +
                       item.Name + "' value '" + item.Value.GetName() + "' " + std::to_string(item.Value.GetNumber());
    // Commands are added in their stored order, so a series that came back reordered gives a
    // different text.
    for (const auto& info : item.ScriptInfos)
        text += " [" + std::to_string(info->kind) + " " + std::to_string(info->argument) + " '" +
                info->target.GetName() + "' " + std::to_string(info->target.GetNumber()) + "]";
    return text;
}

TEST_F(DesignerAppTest, ADesignWithEveryControlPortAssignmentOpensAgainUnchanged)
{
    DesignerApp app((folder_ / "Korvalin.INI").string());
    app.SetProgramDirectory(KORVALIN_PROGRAM_DIR);
    ASSERT_TRUE(app.LoadClassLibrary());
    app.CompleteClassLibrary();
    app.NewDocument();
    CDEVDeviceInstance* device = app.Network().CreateDevice(773, CAES24Path("Net", "Ports", ""));
    ASSERT_NE(device, nullptr);
    CDEVConfigurationInstance* configuration = device->Configurations.front().get();
    CDEVProcessingObjectInstance* gain = app.Network().AddProcessingObject(300, configuration, device);
    ASSERT_NE(gain, nullptr);
    ASSERT_FALSE(gain->ValueIds.empty());
    const Identity value = gain->ValueIds.At(0);

    // Inputs and outputs are numbered separately, so an input and an output may have the same bank
    // and port.
    int inputs = 0, outputs = 0;
    auto add = [&](std::int32_t type, std::int32_t argument, const std::string& name) -> cCCPPortItem& {
        const bool output = type == PortLed || type == PortLedInverted;
        auto item = std::make_unique<cCCPPortItem>(output ? cCCPPortItem::kOutput : cCCPPortItem::kInput);
        int& slot = output ? outputs : inputs;
        item->Type = type;
        // Slots fill one bank after another: slot 0 is bank 0, port 0, and slot kPortsPerBank is
        // bank 1, port 0. No two assignments in one direction share a port.
        item->Bank = slot / cCCPPortItem::kPortsPerBank;
        item->Port = slot % cCCPPortItem::kPortsPerBank;
        ++slot;
        item->Argument = argument;
        item->Name = name;
        // Presets, parameter presets and command series keep an empty value identity, so the round
        // trip covers assignments both with and without a value.
        if (type != PortPreset && type != PortParameterPreset && type != PortCommandSeries)
            item->Value = value;
        item->Configuration = configuration;
        configuration->PortItems.push_back(std::move(item));
        // The local pointer is empty after the move, so the item is reached through the list. The
        // reference stays good as the list grows, because the list holds pointers and the items
        // themselves do not move.
        return *configuration->PortItems.back();
    };
    for (std::int32_t type : {PortDirect, PortToggle, PortAnalog, PortStepUp, PortStepDown, PortLed, PortOptionButton,
                              PortPreset, PortOptionAnalog, PortParameterPreset, PortLedInverted, PortInvertedDirect})
        add(type, type == PortLed || type == PortLedInverted ? 1 : -1, type == PortPreset ? "Scene 1" : "");
    // A command series of each kind of script command, and one of them all.
    struct Command {
        std::int32_t kind;
        std::int32_t argument;
        const char* target;
    };
    const Command commands[] = {{cCVSScriptInfo::kNone, 0, ""},
                                {cCVSScriptInfo::kParamPreset, 2, "Store 1"},
                                {cCVSScriptInfo::kPreset, 0, "Scene 1"},
                                {cCVSScriptInfo::kLink, 0, "Link 1"},
                                {cCVSScriptInfo::kSeveral, 0, ""}};
    std::vector<std::unique_ptr<cCVSScriptInfo>> all;
    for (const Command& command : commands) {
        auto info = std::make_unique<cCVSScriptInfo>();
        info->kind = command.kind;
        info->argument = command.argument;
        info->target = Identity(command.target);
        // The copy for the combined series is made before the original is moved into its own
        // series below.
        all.push_back(std::make_unique<cCVSScriptInfo>(*info));
        std::vector<std::unique_ptr<cCVSScriptInfo>> one;
        one.push_back(std::move(info));
        add(PortCommandSeries, -1, "").TakeScriptInfos(one);
    }
    add(PortCommandSeries, -1, "").TakeScriptInfos(all);
    // Eighteen assignments are described here: twelve plain types, five series of one command and
    // one series of all five.
    std::vector<std::string> before;
    for (const auto& item : configuration->PortItems)
        before.push_back(Describe(*item));

    const std::string path = (folder_ / "ports.kdf").string();
    ASSERT_TRUE(app.Document().OnSaveDocument(path));
    // This discards the first design, so device, configuration and gain must not be used from here
    // on; the reopened items are reached through the network instead.
    app.NewDocument();
    ASSERT_TRUE(app.OpenDocumentFile(path)) << (ui_.Boxes().empty() ? "" : ui_.Boxes().front().text);
    EXPECT_TRUE(ui_.Boxes().empty()) << ui_.Boxes().front().text;
    ASSERT_EQ(app.Network().GetDevices().size(), 1u);
    std::vector<std::string> after;
    for (const auto& item : app.Network().GetDevices().front()->Configurations.front()->PortItems)
        after.push_back(Describe(*item));
    // Comparing the whole lists checks the number of assignments and their order as well as their
    // fields.
    EXPECT_EQ(after, before);
}

}  // namespace
