// The network window's form without a window or a link: the buttons for the link state, the
// lists and the options report of an offline design, renaming a designed device, the search
// dialog's passes, and the software versions going online warns about.
#include "NetworkFixture.h"

#include "netwin/GoingOnline.h"
#include "netwin/NetworkView.h"
#include "platform/Profile.h"
#include "shell/KitList.h"
#include "uikit/DialogHost.h"

#include <filesystem>

namespace korvalin::test {
namespace {

/// The application's online side while offline, recording what is sent.
class OfflineHost : public NetworkWindowHost {
public:
    // The library is held by reference, so it has to outlive this host; the fixture passes the one
    // of its base, which is destroyed after its own members.
    explicit OfflineHost(const PRSInfo& library) : library_(library) {}
    CDEVNetworkServices* Services() override { return nullptr; }
    bool IsOnline() override { return false; }
    bool StartComms() override { return false; }
    void StopComms() override {}
    platform::Profile& Profile() override { return profile_; }
    const PRSInfo* Library() override { return &library_; }
    void SetModified() override { ++modifications; }
    int modifications = 0;

private:
    const PRSInfo& library_;
    platform::Profile profile_{(std::filesystem::temp_directory_path() / "kv_netwin_view.INI").string()};
};

class NetworkViewTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&dialogs);
    }
    void TearDown() override
    {
        // The form goes first, while the dialog host and the base fixture it was built on still
        // exist. The base is taken down last, in the reverse of SetUp.
        view.reset();
        uikit::SetDialogHost(nullptr);
        NetworkTest::TearDown();
    }
    // Builds the form and runs its start-up calls in order. The report view is attached before
    // Initialise and OnInitialUpdate, so what the form reports while starting is caught: an empty
    // design already shows its one line when Open returns.
    CNTWView& Open()
    {
        view = std::make_unique<CNTWView>(registry, host);
        view->SetReportView(&report);
        view->Initialise();
        view->OnInitialUpdate();
        return *view;
    }

    uikit::ScriptedDialogHost dialogs;
    OfflineHost host{library};
    cKITView report;
    std::unique_ptr<CNTWView> view;
};

TEST_F(NetworkViewTest, OfflineTheDesignsDevicesAreNotFoundAndOnlyGoingOnlineIsOffered)
{
    CNTWView& form = Open();
    EXPECT_EQ(report.Texts(), (std::vector<std::string>{"No problems."}));
    network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    network->CreateDevice(kPanel, CAES24Path("", "Lobby", ""));

    // The device notices refresh the lists.
    EXPECT_EQ(form.Items(CNTWView::kNotInNetwork), (std::vector<std::string>{"Stage", "Lobby"}));
    EXPECT_TRUE(form.Items(CNTWView::kEverythingOk).empty());
    EXPECT_TRUE(form.IsItemEnabled(CNTWView::kGoOnline));
    for (int id : {CNTWView::kGoOffline, CNTWView::kLoad, CNTWView::kLoadAll, CNTWView::kRename})
        EXPECT_FALSE(form.IsItemEnabled(id)) << id;
    EXPECT_FALSE(form.IsItemVisible(CNTWView::kClear));
    const std::vector<std::string> texts = report.Texts();
    // Two heading lines and one line for each of the two devices make four; the assertion also
    // keeps the indexes below in range.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "\r\nThe following devices were found in the design,");
    EXPECT_EQ(texts[1], "but not on the network:-");
    // rfind with start position 0 can match only at the very front, so this is a prefix test; what
    // follows the type is left open.
    EXPECT_EQ(texts[2].rfind("Name : Stage    Type : ", 0), 0u) << texts[2];
    EXPECT_NE(texts[2].find("*Unknown*"), 0u);

    // Selecting offline changes no button.
    form.UserSelects(CNTWView::kNotInNetwork, 0);
    EXPECT_FALSE(form.IsItemEnabled(CNTWView::kRename));
    EXPECT_FALSE(form.CanLoadSoftware());
}

TEST_F(NetworkViewTest, RenamingADesignedDeviceRefusesANameInUse)
{
    CDEVDeviceInstance* stage = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    network->CreateDevice(kProcessor, CAES24Path("", "Foyer", ""));
    CNTWView& form = Open();
    form.UserSelects(CNTWView::kNotInNetwork, 0);
    ASSERT_NE(form.Selected(), nullptr);
    // Each queued script answers one dialog, in the order queued. The first types the other
    // device's name and is refused; OnRename then asks again, and the second script gives a free
    // name.
    dialogs.Queue([](uikit::Dialog& d) {
        EXPECT_EQ(d.Caption(), "Enter new name for 'Stage'");
        d.UserTypes(1011, "Foyer");
        d.UserClicks(uikit::kIdOk);
    });
    dialogs.Queue([](uikit::Dialog& d) {
        d.UserTypes(1011, "Stage Left");
        d.UserClicks(uikit::kIdOk);
    });
    form.OnRename();
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Device name is not unique");
    EXPECT_EQ(stage->GetPath().GetText(), "Stage Left");
    EXPECT_EQ(form.Items(CNTWView::kNotInNetwork), (std::vector<std::string>{"Stage Left", "Foyer"}));
    EXPECT_EQ(host.modifications, 1) << "the design keeps the new name: a change to save";

    // Its present name changes nothing and asks nothing more.
    form.UserSelects(CNTWView::kNotInNetwork, 0);
    // OK with nothing typed takes the name the dialog opened with. That name is in the design too,
    // held by this very device, so a plain uniqueness check would refuse it.
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(uikit::kIdOk); });
    const std::size_t boxes = ui.Boxes().size();
    form.OnRename();
    EXPECT_EQ(ui.Boxes().size(), boxes);
    EXPECT_EQ(stage->GetPath().GetText(), "Stage Left");
    EXPECT_EQ(host.modifications, 1);
}

TEST(GoingOnlineDialog, SearchesOncePerPassAfterStartingTheLink)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    const auto path = std::filesystem::temp_directory_path() / "kv_netwin_search.INI";
    std::filesystem::remove(path);
    platform::Profile profile(path.string());
    profile.WriteInt("Preferences", "SendTimeout", 1);
    bool online = false;
    int starts = 0, searches = 0;
    std::size_t found = 0;
    // The four callables are, in order: is the link up, start it, search, and how many devices are
    // found. They capture the locals by reference, so those are declared before the dialog.
    GoingOnlineDialog::Link link{[&] { return online; }, [&] { ++starts; online = true; return true; },
                                 [&] { ++searches; found = 2; }, [&] { return found; }};
    GoingOnlineDialog dialog(std::move(link), profile);
    EXPECT_EQ(dialog.TicksPerPass(), 10);
    dialog.Initialise();
    EXPECT_EQ(dialog.ItemText(GoingOnlineDialog::kUpperLine), "Preparing to go online, please wait...");
    int ticks = 0;
    // The bound of 1000 ticks turns a dialog that does not end into a failed check instead of a
    // hang.
    while (!dialog.IsEnded() && ticks < 1000) {
        dialog.OnTimer();
        ++ticks;
    }
    EXPECT_EQ(dialog.Result(), uikit::kIdOk);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(searches, 6);
    // With SendTimeout 1 a pass takes 10 ticks. Six passes make 60, and one further tick brings
    // the total to 61, far below the loop's bound, so the dialog ended by itself.
    EXPECT_EQ(ticks, 1 + 6 * 10);
    EXPECT_EQ(dialog.ItemText(GoingOnlineDialog::kLowerLine), "Found 2 devices on network.");
    platform::SetUi(nullptr);
    std::filesystem::remove(path);
}

TEST(GoingOnlineDialog, ALinkThatDoesNotStartEndsTheSearch)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    const auto path = std::filesystem::temp_directory_path() / "kv_netwin_search_fail.INI";
    platform::Profile profile(path.string());
    int searches = 0;
    GoingOnlineDialog::Link link{[] { return false; }, [] { return false; }, [&] { ++searches; },
                                 [] { return std::size_t{0}; }};
    GoingOnlineDialog dialog(std::move(link), profile);
    dialog.Initialise();
    for (int i = 0; i < 200 && !dialog.IsEnded(); ++i)
        dialog.OnTimer();
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(searches, 0);
    // The test itself writes no timeout, and the fallback asked for here is 0, so the 5 must come
    // from an entry in the profile.
    EXPECT_EQ(profile.GetInt("Preferences", "SendTimeout", 0), 5) << "the value read is written back";
    platform::SetUi(nullptr);
    std::filesystem::remove(path);
}

TEST(GoingOnline, SoftwareVersionsAgainstTheMinimumOfTheirType)
{
    struct Case {
        std::uint16_t type, version;
        bool tooOld, needsNew;
    };
    // The two flags are never set together in these cases. For type 4760, version 115 is too old
    // for the loader, 140 is not but needs new software, and 146 needs nothing; for 4780 the step
    // lies between 103 and 104. Type 9999 raises neither flag even at version 1.
    for (const Case& c : {Case{4760, 115, true, false}, Case{4760, 140, false, true}, Case{4760, 146, false, false},
                          Case{4700, 105, true, false}, Case{4700, 120, false, true}, Case{4730, 100, false, true},
                          Case{4780, 103, false, true}, Case{4780, 104, false, false}, Case{9999, 1, false, false}}) {
        const SoftwareCheck check = CheckSoftwareVersion(c.type, c.version);
        EXPECT_EQ(check.tooOldForLoader, c.tooOld) << c.type << " " << c.version;
        EXPECT_EQ(check.needsNewSoftware, c.needsNew) << c.type << " " << c.version;
    }
}

}  // namespace
}  // namespace korvalin::test
