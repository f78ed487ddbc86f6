// The document's pages, map windows, devices, presets, commands and its security dialogs.
#include "tests/document/DesignFixture.h"
#include "tests/document/FakeWindows.h"

#include "config/ConfigurationParts.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/OptionDescriptorRecord.h"
#include "widgets/RenameDialog.h"
#include "document/DocCommands.h"
#include "document/ErrorsFoundDialog.h"
#include "document/SecurityDialogs.h"
#include "network/NetworkServices.h"
#include "online/DeviceMessageTypes.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"
#include "values/Links.h"
#include "values/ValueKinds.h"


namespace korvalin {
namespace {

using namespace testing_doc;
using uikit::Dialog;
using uikit::kIdOk;

/// A preset whose data needs a fixed number of bytes on every device.
struct SizedPreset : DesignPreset {
    explicit SizedPreset(std::int64_t bytes, std::vector<std::string>* log = nullptr) : bytes(bytes), log(log) {}
    // The interface asks for a class, so that of cSECUser is returned; Serialize writes nothing,
    // so these presets are for designs that stay in memory.
    const platform::RuntimeClass& GetRuntimeClass() const override { return cSECUser::Class(); }
    void Serialize(platform::Archive&) override {}
    void DeviceAdded(CDEVDeviceInstance&) override { Log("device"); }
    void Store() override { Log("store " + name); }
    void Recall() override { Log("recall " + name); }
    void DiscardImage() override { Log("discard"); }
    // The same answer for every device, which lets a test push several devices over a limit with
    // one number.
    std::int64_t DataSizeFor(const CDEVDeviceInstance&) const override { return bytes; }
    void Log(const std::string& what)
    {
        if (log)
            log->push_back(what);
    }
    std::int64_t bytes;
    // Not owned, and may be null, in which case the calls leave no trace.
    std::vector<std::string>* log;
};

// Adds scripted dialogs to the design fixture. Dialog handlers are queued before the action that
// opens the dialogs and are used in order, while message-box answers wait in the separate queue of
// `ui`.
class DocumentTest : public DesignFileTest {
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the dialog hooks are in place only
        // while the rest of the fixture is.
        DesignFileTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        uikit::SetCommonDialogs(&common);
    }
    void TearDown() override
    {
        uikit::SetCommonDialogs(nullptr);
        uikit::SetDialogHost(nullptr);
        DesignFileTest::TearDown();
    }
    /// The next modal dialog answers with `text` in its one edit (a prompt or the rename dialog).
    void Answer(std::string text)
    {
        // The text is captured by value because the handler runs later, when Answer has already
        // returned.
        dialogs.Queue([text](Dialog& d) {
            // Both dialogs have one edit but under different ids, so the dialog's actual type
            // decides where the text goes.
            const int edit = dynamic_cast<TextPromptDialog*>(&d) ? TextPromptDialog::kEditId : RenameDialog::kEditId;
            d.UserTypes(edit, text);
            d.UserClicks(kIdOk);
        });
    }
    void Cancel() { dialogs.Queue([](Dialog& d) { d.UserCancels(); }); }
    // The texts of the boxes shown since the last Clear, oldest first, so a comparison checks
    // their number and order too.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : ui.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    uikit::ScriptedDialogHost dialogs;
    uikit::ScriptedCommonDialogs common;
};

/// The Security page of a design whose logged-in user has `level`, over these users.
struct SecurityPage {
    SecurityPage(std::int32_t level, std::vector<cSECUser> users, std::vector<std::string> maps = {})
    {
        // Level, users and map titles are all given before Initialise, which fills the controls
        // from them.
        page.SetLoggedInLevel(level);
        for (const cSECUser& user : users)
            page.AddUser(user);
        page.SetMapTitles(std::move(maps));
        page.Initialise();
    }
    // Goes through the page's own selection handling, as a click in the list does, so the other
    // controls are enabled or disabled for that user.
    void Select(int index) { page.UserSelects(cPRPPropPageSecurity::kNameList, index); }
    bool Enabled(int id) const { return page.IsItemEnabled(id); }
    cPRPPropPageSecurity page;
};

// A lower level number means more rights: 1 is the administrator, and Cy with 5 has the fewest.
// The tests refer to these users by position, so the order matters.
const std::vector<cSECUser> kStaff = {{"admin", "qelvo", 1}, {"Bo", "reef", 2}, {"Cy", "dune", 5}};

TEST_F(DocumentTest, AddUserAsksForAHiddenConfirmedPassword)
{
    SecurityPage security(1, kStaff);
    // "cy" is taken (case aside): asked again; then the password, a wrong confirmation, the
    // right one.
    Answer("cy");
    Answer("Dee");
    Answer("sand");
    Answer("sund");
    Answer("sand");
    // One Ok is for the box about the taken name, the other for the box about the wrong
    // confirmation; each lets the page ask again.
    ui.QueueAnswer(platform::MessageBoxResult::Ok);
    ui.QueueAnswer(platform::MessageBoxResult::Ok);
    security.page.UserClicks(cPRPPropPageSecurity::kAddUser);
    // Three users from kStaff and the new one. The wrong confirmation "sund" repeats only the
    // confirmation, so five answers are enough for the whole exchange.
    ASSERT_EQ(security.page.Users().size(), 4u);
    const cSECUser& added = *security.page.Users().back();
    EXPECT_EQ(added.Name, "Dee");
    EXPECT_EQ(added.Password, "sand") << "the typed password, never the user name";
    // The page asks for no level; a new user starts at 10, below everyone in kStaff.
    EXPECT_EQ(added.Level, 10);
    // The new user is appended and selected: index 3 after the three of kStaff.
    EXPECT_EQ(security.page.CurSel(cPRPPropPageSecurity::kNameList), 3);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"There is already a user with this name. Please try again.",
                                                    "Sorry, the passwords do not match. Please confirm password again."}));
    EXPECT_TRUE(TextPromptDialog::Layout().controls[0].style & uikit::kStylePassword);

    // Cancel at the password adds nobody; Cancel at a duplicate stops.
    Answer("Eve");
    Cancel();
    security.page.UserClicks(cPRPPropPageSecurity::kAddUser);
    // Matches "admin" without regard to case. Cancel on the box ends the attempt, so no second
    // name is queued.
    Answer("ADMIN");
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    security.page.UserClicks(cPRPPropPageSecurity::kAddUser);
    // Still the four from the first part: neither of the two attempts left a half-made user
    // behind.
    EXPECT_EQ(security.page.Users().size(), 4u);
}

TEST_F(DocumentTest, SecurityPageKeepsUsersAboveTheLoggedInLevelOutOfReach)
{
    SecurityPage security(3, kStaff, {"Stage", "Foyer"});
    using P = cPRPPropPageSecurity;
    struct Row {
        int user;
        // `change` is for the password button; `edit` covers the level list, the remove button and
        // the start map list, which the loop below checks together.
        bool change, edit;
    };
    // The administrator and Bo have more rights than level 3; Cy has fewer.
    for (const Row& row : {Row{0, false, false}, Row{1, false, false}, Row{2, true, true}}) {
        security.Select(row.user);
        EXPECT_EQ(security.Enabled(P::kChange), row.change) << row.user;
        for (int id : {P::kLevelList, P::kRemoveUser, P::kStartMapList})
            EXPECT_EQ(security.Enabled(id), row.edit) << row.user << " " << id;
        // The level list starts at level 1, so its index is the level less one: Cy's level 5 shows
        // as index 4. It shows the level even where the list is disabled.
        EXPECT_EQ(security.page.CurSel(P::kLevelList), kStaff[static_cast<std::size_t>(row.user)].Level - 1);
    }
    // Cy can be raised to level 3 at most.
    security.page.UserSelects(P::kLevelList, 0);
    EXPECT_EQ(security.page.Users()[2]->Level, 3);
    EXPECT_EQ(security.page.CurSel(P::kLevelList), 2);
    // The first entry of the list means no start map, so the titles are shifted by one: 1 is
    // "Stage" and 2 is "Foyer".
    security.page.UserSelects(P::kStartMapList, 2);
    EXPECT_EQ(security.page.Users()[2]->StartMap, "Foyer");
    security.page.UserSelects(P::kStartMapList, 0);
    EXPECT_EQ(security.page.Users()[2]->StartMap, "");

    // The administrator's own page: the first user keeps its level and stays.
    SecurityPage admin(1, kStaff);
    // Nothing has been selected by hand: Initialise leaves the first user selected, so these
    // checks are about "admin".
    EXPECT_TRUE(admin.Enabled(P::kChange));
    EXPECT_FALSE(admin.Enabled(P::kRemoveUser));
    admin.Select(1);
    admin.page.UserClicks(P::kRemoveUser);
    ASSERT_EQ(admin.page.Users().size(), 2u);
    EXPECT_EQ(admin.page.Users()[1]->Name, "Cy");
    EXPECT_EQ(admin.page.Items(P::kNameList), (std::vector<std::string>{"admin", "Cy"}));
    // After a removal the selection goes back to the first user rather than staying at the removed
    // position.
    EXPECT_EQ(admin.page.CurSel(P::kNameList), 0);
}

TEST_F(DocumentTest, ChangePasswordAndTheSecuritySwitch)
{
    // Level 5 is Cy's own level: a user of equal rights is within reach, not only one with fewer.
    SecurityPage security(5, kStaff);
    security.Select(2);
    // A wrong current password, tried again; the new one; its confirmation.
    Answer("dunes");
    Answer("dune");
    Answer("cliff");
    Answer("cliff");
    ui.QueueAnswer(platform::MessageBoxResult::Ok);
    security.page.UserClicks(cPRPPropPageSecurity::kChange);
    EXPECT_EQ(security.page.Users()[2]->Password, "cliff");
    // A single box, for "dunes"; the second try with "dune" is taken and the new password and its
    // confirmation agree.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Incorrect password. Please try again."}));
    // The current password is now the new one, so "cliff" passes the first prompt, and Cancel
    // meets the prompt for the new password.
    Answer("cliff");
    Cancel();
    security.page.UserClicks(cPRPPropPageSecurity::kChange);
    EXPECT_EQ(security.page.Users()[2]->Password, "cliff") << "Cancel keeps the password";

    // Below the administrator the switch needs the administrator's password.
    const int box = cPRPPropPageSecurity::kSecurityCheck;
    // The click has already ticked the box when the password is asked for. Giving up after the
    // wrong one must untick it, or the page would show security as on.
    Answer("wrong");
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    security.page.UserClicks(box);
    EXPECT_EQ(security.page.Check(box), 0) << "set back";
    Answer("qelvo");
    security.page.UserClicks(box);
    EXPECT_EQ(security.page.Check(box), 1);
    // Leaving the page is what carries the tick over to SecurityEnabled, so the value is read only
    // after OnKillActive.
    EXPECT_TRUE(security.page.OnKillActive());
    EXPECT_EQ(security.page.SecurityEnabled(), 1);

    // The administrator is not asked.
    SecurityPage admin(1, kStaff);
    // Counted before the click: a prompt would raise the number of dialogs run.
    const int runs = dialogs.Runs();
    admin.page.UserClicks(box);
    EXPECT_EQ(admin.page.Check(box), 1);
    EXPECT_EQ(dialogs.Runs(), runs);
}

TEST_F(DocumentTest, FilePropertiesTakesTheUsersBackOnlyOnOk)
{
    auto doc = NewDesign();
    // A sheet that is opened and cancelled must leave the design unmodified.
    dialogs.QueueSheet([](uikit::PropertySheet& sheet) { sheet.PressCancel(); });
    doc->OnFileProperties();
    EXPECT_FALSE(doc->IsModified());

    // Queued before the sheet but used inside it: name, password and confirmation are asked for
    // when the sheet's handler clicks the add button.
    Answer("Mia");
    Answer("tide");
    Answer("tide");
    dialogs.QueueSheet([](uikit::PropertySheet& sheet) {
        auto& page = dynamic_cast<cPRPPropPageSecurity&>(sheet.Page(0));
        page.UserClicks(cPRPPropPageSecurity::kAddUser);
        // No fourth answer is queued for this click: a new design is edited as the administrator,
        // who may turn security on without a password.
        page.UserClicks(cPRPPropPageSecurity::kSecurityCheck);
        sheet.PressOk();
    });
    EXPECT_TRUE(doc->RouteCommand(doc_cmd::kFileProperties));
    // A new design already has its administrator, and Mia is the second user.
    ASSERT_EQ(doc->users.size(), 2u);
    // CheckLogin answers with the level of the matching user, here the 10 given to a newly added
    // one.
    EXPECT_EQ(doc->CheckLogin("Mia", "tide"), 10);
    EXPECT_EQ(doc->securityEnabled, 1);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentTest, ProtectedDesignOpensThroughTheLoginDialog)
{
    auto doc = NewDesign();
    doc->securityEnabled = 1;
    doc->users.push_back(std::make_unique<cSECUser>("Mia", "tide", 4));
    const fs::path path = dir / "login.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));

    std::vector<std::string> listed;
    // The handler captures by reference and runs inside Open below, while `listed` is still alive.
    dialogs.Queue([&](Dialog& d) {
        EXPECT_EQ(d.Caption(), "User Login");
        listed = d.Items(cSECLoginDialog::kNameList);
        EXPECT_EQ(d.ItemText(cSECLoginDialog::kNameList), "admin") << "the first user is selected";
        // Index 1 is Mia, added after the design's own administrator.
        d.UserSelects(cSECLoginDialog::kNameList, 1);
        d.UserTypes(cSECLoginDialog::kPasswordEdit, "tide");
        d.UserClicks(kIdOk);
    });
    // No prompt is passed, so the document brings up its own login dialog, which takes the queued
    // handler.
    auto back = Open(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(listed, (std::vector<std::string>{"admin", "Mia"}));
    // The opened document remembers who logged in and at which level, since later commands are
    // allowed or refused by that level.
    EXPECT_EQ(back->currentUserName, "Mia");
    EXPECT_EQ(back->currentUserLevel, 4);
    // Cancel refuses the open without a message.
    ui.Clear();
    Cancel();
    // The design is intact; only the login was given up, so null here is not reported as a damaged
    // file would be.
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(DocumentTest, PickListOffersOkOnlyWithASelection)
{
    PickListDialog pick("Go to Map Window...", {"Stage", "Foyer"});
    dialogs.Queue([](Dialog& d) {
        EXPECT_EQ(d.Caption(), "Go to Map Window...");
        EXPECT_FALSE(d.IsItemEnabled(kIdOk));
        d.UserSelects(PickListDialog::kListId, 1);
        EXPECT_TRUE(d.IsItemEnabled(kIdOk));
        // A double click on an entry closes the dialog like OK, so no separate click is made.
        d.UserDoubleClicks(PickListDialog::kListId);
    });
    EXPECT_EQ(pick.DoModal(), kIdOk);
    EXPECT_EQ(pick.Selection(), 1);

    // The third argument preselects an entry, here "c", so OK is available from the start.
    PickListDialog preset("Pick", {"a", "b", "c"}, 2);
    dialogs.Queue([](Dialog& d) { EXPECT_TRUE(d.IsItemEnabled(kIdOk)); });
    // The handler clicks nothing, so the dialog does not end with OK; the preselected index is
    // still reported. A caller therefore has to look at the result of DoModal, not at the
    // selection alone.
    EXPECT_NE(preset.DoModal(), kIdOk);
    EXPECT_EQ(preset.Selection(), 2);
}

TEST_F(DocumentTest, PagesAreNumberedAboveEveryPageAndShownByLevel)
{
    auto doc = NewDesign();
    FakeWindows windows;
    doc->SetWindows(&windows);
    ASSERT_EQ(doc->pages.size(), 1u);
    // Numbers start at 1, and the page already belongs to the design's first window record.
    EXPECT_EQ(doc->pages[0]->number, 1);
    EXPECT_EQ(doc->pages[0]->typeName, "Map Window");
    EXPECT_TRUE(doc->records[0]->HasPage(doc->pages[0].get()));
    EXPECT_FALSE(doc->IsModified()) << "the first page";
    DesignPage* second = doc->NewMapPage();
    EXPECT_EQ(second->number, 2);
    EXPECT_TRUE(doc->IsModified()) << "a second page";
    // AddMapPage hands the page to the document, which keeps its pages in owning pointers; the
    // test must not delete it.
    auto* panel = new DesignPage("//Net/U1");
    panel->pageKind = DesignPage::kKindControlPanel;
    doc->AddMapPage(panel);
    // One above the highest number so far, 2, although this page is of another type. The next map
    // page therefore gets 4, not 3.
    EXPECT_EQ(panel->number, 3);
    EXPECT_EQ(doc->NewMapPage()->number, 4) << "above every page, whatever its type";
    std::vector<DesignPage*> maps;
    // The map pages are numbers 1, 2 and 4; the control panel with number 3 is left out.
    EXPECT_EQ(doc->CollectPages("Map Window", maps), 3);
    EXPECT_EQ(doc->FindPage("//Net/U1", 3), panel);
    // Type and number must both match: number 3 exists, but as a control panel.
    EXPECT_EQ(doc->FindPage("Map Window", 3), nullptr);
    second->title = "Stage";
    second->suffix = " - AMX";

    // A page seen from level 3 up is hidden from level 5 and shown to the administrator,
    // opened with its record first.
    doc->records[0]->AddPage(second);
    second->viewLevel = 3;
    second->windowOpen = false;
    // Level 5 has fewer rights than the view level 3 asks for, so ShowPage does nothing at all.
    doc->currentUserLevel = 5;
    doc->ShowPage(second);
    EXPECT_TRUE(windows.calls.empty());
    doc->currentUserLevel = 1;
    doc->ShowPage(second);
    // The open call lists the pages of the record, "Map Window 1" and "Stage", and the page asked
    // for is brought to the front afterwards.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open Map Window 1 Stage placed", "show Stage"}));
    windows.calls.clear();
    doc->ShowPage(second);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"show Stage"})) << "open already";
    // A page out of use opens as the next view's page.
    second->inUse = false;
    second->windowOpen = false;
    // Taken out of its record as well, so the page opens alone instead of together with the first
    // page.
    doc->records[0]->RemovePage(second);
    windows.calls.clear();
    doc->ShowPage(second);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open Stage placed", "show Stage"}));

    // A page that is no longer in use goes when its window closes; one in use stays.
    doc->RemoveDataSet(second);
    EXPECT_EQ(doc->FindPage("Map Window", 2), nullptr);
    doc->RemoveDataSet(panel);
    EXPECT_EQ(doc->FindPage("//Net/U1", 3), panel);
    // The panel is in use, so only its window flag is cleared and the page can be opened again
    // later.
    EXPECT_FALSE(panel->windowOpen);
}

TEST_F(DocumentTest, TheFirstNewWindowOfANewDesignShowsItsFirstPage)
{
    auto doc = NewDesign();
    FakeWindows windows;
    doc->SetWindows(&windows);
    doc->RouteCommand(doc_cmd::kNewWindow);
    // The first command only opens the page the design was made with; neither a page nor a record
    // is added.
    ASSERT_EQ(doc->pages.size(), 1u);
    EXPECT_EQ(doc->records.size(), 1u);
    ASSERT_FALSE(windows.calls.empty());
    EXPECT_EQ(windows.calls.back(), "open Map Window 1");
    doc->RouteCommand(doc_cmd::kNewWindow);
    // From the second command on, each new window brings a page and a record of its own.
    EXPECT_EQ(doc->pages.size(), 2u);
    EXPECT_EQ(doc->records.size(), 2u);
    EXPECT_EQ(windows.calls.back(), "open Map Window 2");
}

TEST_F(DocumentTest, DeletingMapWindowsAndGoTo)
{
    auto doc = NewDesign();
    FakeWindows windows;
    doc->SetWindows(&windows);
    doc->RouteCommand(doc_cmd::kNewWindow);  // the new design's first window, on its first page
    DesignPage* first = doc->pages[0].get();
    // The fake reports which page is active and how many views are open; the delete command works
    // on the active page and looks at the number of views.
    windows.active = first;
    windows.views = 1;
    // With one view the first message comes. With two views that check passes, but the design has
    // only one map page, so the second message refuses it.
    EXPECT_TRUE(doc->RouteCommand(doc_cmd::kDeleteMapWindow));
    windows.views = 2;
    doc->RouteCommand(doc_cmd::kDeleteMapWindow);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Cannot delete last visible map window. Please open another map \r\nwindow before "
                              "deleting this one.",
                              "You may not delete your last map window.\nIf you wish to delete this window create an "
                              "empty one first."}));
    // Both refusals leave the page as it was.
    EXPECT_TRUE(first->inUse);

    // A second window: deleting the first asks; Cancel keeps it, OK deletes it and its record.
    doc->RouteCommand(doc_cmd::kNewWindow);
    ASSERT_EQ(doc->records.size(), 2u);
    ui.Clear();
    // Only the first of the two deletions below has an answer queued; the second goes through on
    // the answer the recorder gives by default.
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    doc->RouteCommand(doc_cmd::kDeleteMapWindow);
    EXPECT_TRUE(first->inUse);
    doc->RouteCommand(doc_cmd::kDeleteMapWindow);
    // Deleting marks the page as out of use and drops its record, but the page object stays in the
    // design. That is why `first` can still be used below.
    EXPECT_FALSE(first->inUse);
    EXPECT_EQ(doc->records.size(), 1u);
    EXPECT_EQ(BoxTexts().size(), 2u);
    // The deletion also empties the undo list, as its last call to the windows.
    EXPECT_EQ(windows.calls.back(), "undo cleared");
    // A page not in use goes without a question.
    ui.Clear();
    doc->RouteCommand(doc_cmd::kDeleteMapWindow);
    EXPECT_TRUE(ui.Boxes().empty());

    // Deleting and renaming are open to users whose level the page's design level allows.
    uikit::CommandUi update(doc_cmd::kRenameMapWindow);
    // The page may be changed by levels 1 and 2: level 3 is refused and level 2 is allowed.
    first->designLevel = 2;
    doc->currentUserLevel = 3;
    doc->RouteUpdate(update);
    EXPECT_FALSE(update.Enabled());
    doc->currentUserLevel = 2;
    doc->RouteUpdate(update);
    EXPECT_TRUE(update.Enabled());
    // Checked while the level is still 2, which is enough for renaming this page but not for the
    // gallery.
    uikit::CommandUi gallery(doc_cmd::kImageGallery);
    doc->RouteUpdate(gallery);
    EXPECT_FALSE(gallery.Enabled()) << "the gallery is the administrator's";

    // Go To picks a map window by its title.
    doc->pages.back()->title = "Foyer";
    windows.calls.clear();
    dialogs.Queue([](Dialog& d) {
        // The deleted first page is still offered, since no closing window has removed it from the
        // design; "Foyer" is therefore index 1.
        EXPECT_EQ(d.Items(PickListDialog::kListId), (std::vector<std::string>{"Map Window 1", "Foyer"}));
        d.UserSelects(PickListDialog::kListId, 1);
        d.UserClicks(kIdOk);
    });
    doc->currentUserLevel = 1;
    doc->RouteCommand(doc_cmd::kGoTo);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"show Foyer"}));
}

TEST_F(DocumentTest, WindowStatesAreCapturedAndRestored)
{
    auto doc = NewDesign();
    FakeWindows windows;
    windows.doc = doc.get();
    doc->SetWindows(&windows);
    DesignPage* first = doc->pages[0].get();
    DesignPage* second = doc->NewMapPage();
    DesignPage* third = doc->NewMapPage();
    // Pages 1 and 2 are shown in frames; the third is neither viewed nor flagged as open.
    windows.viewed = {first, second};
    third->windowOpen = false;
    first->x = 10;
    first->width = 300;
    first->activate = 1;
    std::vector<std::unique_ptr<CCOMDataSetStatus>> states;
    doc->CaptureWindowStates(states);
    // One status for each viewed page, in the order of the frames; the third page gets none.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]->number, 1);
    EXPECT_EQ(states[0]->kind, DesignPage::kKindMapWindow);
    EXPECT_EQ(states[1]->number, 2);

    // Later the first page moved; a page open in the file but shown by no frame stays while in use.
    first->x = 99;
    third->windowOpen = true;
    second->inUse = false;
    // Drops the status of page 2, so the restore has only page 1 to reopen.
    states.erase(states.begin() + 1);
    windows.calls.clear();
    doc->RestoreWindowStates(states);
    // All windows are closed before any is opened. The tab call comes last because page 1 was
    // captured with `activate` set to 1.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"close Map Window 1", "close Map Window 2",
                                                       "open Map Window 1 placed", "tab Map Window 1"}));
    EXPECT_EQ(first->x, 10) << "the status put back";
    // Page 2 was marked as out of use, so closing its window removed it; `second` is no longer
    // valid from here on.
    EXPECT_EQ(doc->FindPage("Map Window", 2), nullptr) << "closed and not in use";
    EXPECT_EQ(doc->FindPage("Map Window", 3), third);
    // The third page was flagged as open without a frame to show it. The restore corrects the flag
    // and keeps the page, which is in use.
    EXPECT_FALSE(third->windowOpen);

    // Restoring nothing closes every window and opens none.
    windows.calls.clear();
    doc->RestoreWindowStates({});
    // Only page 1 was open after the previous restore, so there is one close and nothing else.
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"close Map Window 1"}));

    // Moving a frame tells the views of its pages, not while a frame is placed.
    CMapWindowRecord record;
    record.AddPage(first);
    record.AddPage(third);
    windows.calls.clear();
    // Writes into the same list of calls, so the order in which the pages are told can be checked.
    auto tell = [&](DesignPage& page) { windows.calls.push_back("moved " + page.GetTitle(false)); };
    // With true, a frame is being placed and nobody is told; both entries expected below come from
    // the second call.
    record.NotifyPagesMoved(true, tell);
    record.NotifyPagesMoved(false, tell);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"moved Map Window 1", "moved Map Window 3"}));
}

TEST_F(DocumentTest, AddDeviceWarnsAtTheRecommendedLimitAndNamesTheDevice)
{
    auto doc = NewDesign();
    FakeWindows windows;
    doc->SetWindows(&windows);
    // The type the fake's dialog chooses. It is also set as preselected below, and AddDevice uses
    // that setting up: it is null afterwards.
    windows.pick = DeviceTypes().front();
    doc->preselectedType = windows.pick;
    ASSERT_FALSE(doc->IsModified());
    CDEVDeviceInstance* named = doc->AddDevice();
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(doc->IsModified()) << "a device added is a change to save";
    EXPECT_EQ(named->GetPath().GetDeviceName(), "U1");
    EXPECT_EQ(doc->preselectedType, nullptr);
    // Peek gives the next automatic name, "U2", without using it up. Typing exactly that name must
    // still advance the counter, or the next device would be offered "U2" again.
    windows.typedName = DeviceNameCounter().Peek();
    ASSERT_NE(doc->AddDevice(), nullptr);
    EXPECT_EQ(DeviceNameCounter().Peek(), "U3") << "the typed automatic name moves the counter on";
    // A name of the user's own is taken as typed.
    windows.typedName = "Stage Left";
    EXPECT_EQ(doc->AddDevice()->GetPath().GetDeviceName(), "Stage Left");
    EXPECT_TRUE(ui.Boxes().empty());

    // With nothing typed the automatic names are used, which lets the loop add device after
    // device.
    windows.typedName.clear();
    while (doc->Network()->GetDevices().size() < 119)
        ASSERT_NE(doc->AddDevice(), nullptr);
    EXPECT_TRUE(ui.Boxes().empty()) << "119 devices ask nothing";
    // The question depends on the devices already there: 119 here, so the 120th is added silently,
    // and the first question comes with 120 present.
    ASSERT_NE(doc->AddDevice(), nullptr);
    EXPECT_TRUE(ui.Boxes().empty()) << "the 120th is not asked for either";
    ui.QueueAnswer(platform::MessageBoxResult::No);
    // Reset so that the check below shows that No stops the command before the device dialog
    // opens.
    windows.asked = false;
    EXPECT_EQ(doc->AddDevice(), nullptr);
    EXPECT_FALSE(windows.asked);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text,
              "You are about to exceed the recommended network limit of 120 devices.\n\nDo you wish to continue?");
    ui.QueueAnswer(platform::MessageBoxResult::Yes);
    // Yes goes past the recommended limit: it is a warning, not a bar.
    EXPECT_NE(doc->AddDevice(), nullptr);
}

TEST_F(DocumentTest, AddDeviceAddsADeviceOnlyWhenOneIsChosen)
{
    auto doc = NewDesign();
    FakeWindows windows;
    doc->SetWindows(&windows);
    // Starts from an unmodified design, so the flag tells whether AddDevice changed anything.
    doc->SetModifiedFlag(false);
    // The fake has no type to pick, which is the same as cancelling the dialog: the dialog was
    // asked but no device is made.
    EXPECT_EQ(doc->AddDevice(), nullptr);
    EXPECT_TRUE(windows.asked);
    EXPECT_TRUE(doc->Network()->GetDevices().empty()) << "the dialog was cancelled";
    EXPECT_FALSE(doc->IsModified());

    windows.pick = DeviceTypes().front();
    EXPECT_NE(doc->AddDevice(), nullptr);
    ASSERT_EQ(doc->Network()->GetDevices().size(), 1u);
    EXPECT_EQ(doc->Network()->GetDevices().front()->ClassId, windows.pick->Id);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentTest, PresetCommands)
{
    auto doc = NewDesign(2);
    FakeWindows windows;
    doc->SetWindows(&windows);
    std::vector<std::string> log;
    // The document makes new presets through this factory, so the command yields a preset that
    // logs its calls.
    doc->presetFactory = [&](const std::string& name) {
        auto preset = std::make_unique<SizedPreset>(0, &log);
        preset->name = name;
        return preset;
    };
    Answer("Evening");
    doc->RouteCommand(doc_cmd::kNewPreset);
    // The new preset is told of both devices of the design before it stores their values; a preset
    // that stored first would know no devices.
    EXPECT_EQ(log, (std::vector<std::string>{"device", "device", "store Evening"}));
    // Combo 1 holds the presets; the new one is listed and selected at once.
    EXPECT_EQ(windows.comboItems[1], (std::vector<std::string>{"Evening"}));
    EXPECT_EQ(windows.comboSelection[1], 0);
    log.clear();
    // Neither command asks for a name: both work on the preset selected in the combo.
    doc->RouteCommand(doc_cmd::kRecallPreset);
    doc->RouteCommand(doc_cmd::kStorePreset);
    EXPECT_EQ(log, (std::vector<std::string>{"recall Evening", "store Evening"}));
    EXPECT_EQ(doc->currentPresetName, "Evening");
    EXPECT_EQ(doc->FindPreset("Evening"), doc->presets[0].get());
    // Put straight into the list and without a log, so the position of a second preset can be
    // looked up.
    doc->presets.push_back(std::make_unique<SizedPreset>(0));
    doc->presets.back()->name = "Night";
    // Control ports and control-system items name presets; the network finds their place.
    EXPECT_EQ(doc->Network()->GetPresetIndex("Night"), 1);
    EXPECT_EQ(doc->Network()->GetPresetIndex("Evening"), 0);
    EXPECT_EQ(doc->Network()->GetPresetIndex("Matinee"), 0) << "a lost name recalls the first";
    // Takes "Night" out again, so that the delete command leaves the design without presets.
    doc->presets.pop_back();
    doc->RouteCommand(doc_cmd::kDeletePreset);
    EXPECT_TRUE(doc->presets.empty());
    EXPECT_TRUE(windows.comboItems[1].empty());
}

TEST_F(DocumentTest, ThePresetSpaceCheckCountsWhatEachDevicesPresetsFileHoldsAndWarnsOnce)
{
    // The check counted 20 bytes for a store the file holds in 32, so a design warned only
    // far beyond the limit the load refuses; and it warned once per device.
    auto doc = NewDesign(1);
    // An input selector brings a parameter-preset store whose states hold its values: its
    // device's file holds them, and every device's file holds the store's record.
    ASSERT_NE(AddInputSelector(*doc), nullptr);
    // A preset without data is in place before the sizes are taken. The cases below replace it
    // rather than add another, so the number of presets stays the same.
    doc->presets.push_back(std::make_unique<SizedPreset>(0));
    // AddInputSelector cleared the registry when it returned, so it is set again for the work
    // below.
    SetDesignRegistry(&doc->Registry());
    const std::vector<CDEVDeviceInstance*>& devices = doc->Network()->GetDevices();
    // One device from NewDesign and the processor that AddInputSelector made.
    ASSERT_EQ(devices.size(), 2u);
    const std::vector<std::int64_t> sizes = doc->PresetsFileSizes();
    ASSERT_EQ(sizes.size(), devices.size());
    for (std::size_t d = 0; d < devices.size(); ++d) {
        // Writes the presets section exactly as for the device's file and compares its length with
        // the computed size, so a change to the format that the computation misses shows up here.
        DeviceDataSources sources = doc->Network()->CollectDataSources(*devices[d]);
        const ByteBlock file = WriteBlock(
            [&](ByteOrderArchive& ar) { WritePresetsSection(ar, sources.designPresets, sources.localStores); });
        EXPECT_EQ(sizes[d], static_cast<std::int64_t>(file.size())) << d;
    }
    // The cases below need two different sizes to find a preset that is too large for one device
    // and still fits the other.
    ASSERT_NE(sizes[0], sizes[1]);
    const std::size_t larger = sizes[0] > sizes[1] ? 0 : 1;
    // A design preset of the device's values fills the larger file to the last byte: it fits.
    const std::int64_t preset = 64512 - sizes[larger] - 12;
    const std::string first = "Device \"" + devices[larger]->GetPath().GetText() + "\" is out of preset space";
    // Three steps: nobody over, only the larger file over, both over. With sizes of 1000 and 900
    // the presets are 63500, 63501 and 63601 bytes; the last gives 900 + 12 + 63601 = 64513, one
    // too many for the smaller file too. The box then names the first device in network order, not
    // the fullest.
    const struct {
        std::int64_t bytes;
        std::string told;
    } cases[] = {
        {preset, ""},
        {preset + 1, first},
        {preset + 1 + std::abs(sizes[0] - sizes[1]), "Device \"" + devices[0]->GetPath().GetText() +
                                                          "\" is out of preset space (and 1 other device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Each case counts its boxes from zero.
        ui.Clear();
        doc->presets.back() = std::make_unique<SizedPreset>(c.bytes);
        doc->CheckPresetSpace();
        if (c.told.empty()) {
            EXPECT_TRUE(ui.Boxes().empty());
        } else {
            ASSERT_EQ(ui.Boxes().size(), 1u) << "one box for every device over the limit";
            EXPECT_EQ(ui.Boxes()[0].text, c.told);
        }
    }
    SetDesignRegistry(nullptr);
}

TEST_F(DocumentTest, APresetRecalledInTheDesignerGoesToTheDevicesAndOneRecalledThereComesBack)
{
    // A network connection that is online and accepts every message, keeping a copy for the
    // checks.
    struct Host : CDEVNetworkHost {
        bool IsOnline() const override { return true; }
        bool Send(const DeviceMessage& message) override
        {
            sent.push_back(message);
            return true;
        }
        std::vector<DeviceMessage> sent;
    } host;
    auto doc = NewDesign(1);
    // Connects the design's network to the host; the recall command below reaches the host through
    // it.
    CDEVNetworkServices services(*doc->Network(), host);
    FakeWindows windows;
    doc->SetWindows(&windows);
    std::vector<std::string> log;
    for (const char* name : {"Evening", "Night"}) {
        doc->presets.push_back(std::make_unique<SizedPreset>(0, &log));
        doc->presets.back()->name = name;
    }
    // Position 1 in the combo is "Night", so the message should carry index 1.
    windows.comboSelection[1] = 1;
    doc->RouteCommand(doc_cmd::kRecallPreset);
    EXPECT_EQ(log, (std::vector<std::string>{"recall Night"}));
    ASSERT_EQ(host.sent.size(), 1u);
    const DeviceMessage& recall = host.sent[0];
    EXPECT_EQ(recall.Type(), kMsgPresetRecall);
    EXPECT_EQ(recall.Destination(), 0xFFFFFFFFu) << "a broadcast";
    const std::vector<std::uint8_t> payload(recall.Payload().begin(), recall.Payload().end());
    ASSERT_EQ(payload.size(), 16u);
    // Two 16-bit numbers with the high byte first: 0, 0 is the group and 0, 1 the index.
    EXPECT_EQ(std::vector<std::uint8_t>(payload.begin(), payload.begin() + 4),
              (std::vector<std::uint8_t>{0, 0, 0, 1}))
        << "group 0, the preset's position";

    // A recall a device reports reaches the design's preset and goes back to no device.
    log.clear();
    host.sent.clear();
    // The route back: what the services read from a device's message is handed to the document.
    services.onPresetRecalled = [&](std::uint16_t group, std::uint16_t index) {
        doc->OnPresetRecalledOnDevice(group, index);
    };
    // The upper 16 bits are the group, the lower 16 the index. So these are group 0 index 0, which
    // exists, group 0 index 7, and group 3 index 0; the last two must be ignored.
    for (std::uint32_t word : {0x00000000u, 0x00000007u, 0x00030000u}) {
        // Only the first four of the 16 bytes are given; the language sets the rest to zero.
        const std::uint8_t bytes[16] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                        static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
        services.DispatchDeviceMessage(DeviceMessage(kBroadcastHandle, 5, kMsgPresetRecall, bytes, sizeof bytes));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"recall Evening"})) << "no preset 7, no parameter-preset store 3";
    // Sending it on would broadcast a recall that the devices have already made.
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(DocumentTest, AParameterPresetStateBeyondItsStoreIsRefusedFromTheWireAndFromAFile)
{
    auto doc = NewDesign();
    CDEVProcessingObjectInstance* selector = AddInputSelector(*doc);
    ASSERT_NE(selector, nullptr);
    cLocalPresetStore* store = selector->GetPresetStore(0);
    ASSERT_NE(store, nullptr);
    // Two states, so 0 and 1 are the valid indexes that the limits below are built around.
    ASSERT_EQ(store->GetStates().size(), 2u);

    // A device names state 1 (taken) and then states 2 and 0xFFFF of a store of two (refused:
    // the store keeps pointing at the state it has).
    doc->OnPresetRecalledOnDevice(1, 1);
    EXPECT_EQ(store->current, 1);
    // 2 is the first index past the end. 0xFFFF has the bits of -1 in 16 bits, a value a file may
    // hold for no state, but a device may not set it.
    for (std::uint16_t index : {std::uint16_t{2}, std::uint16_t{0xFFFF}}) {
        doc->OnPresetRecalledOnDevice(1, index);
        EXPECT_EQ(store->current, 1) << index;
    }

    // A file whose store points past its states is refused as damaged, and the bound holds
    // both ways: the last state and none are read.
    for (const auto& [current, opens] : std::vector<std::pair<std::int32_t, bool>>{
             {1, true}, {-1, true}, {2, false}, {-2, false}}) {
        // Set directly, past the check that a recall goes through, so that the file really holds
        // the bad index.
        store->current = current;
        const fs::path path = dir / ("state" + std::to_string(current) + ".kdf");
        // Saving accepts any index; the refusal has to come from reading.
        ASSERT_TRUE(doc->OnSaveDocument(path.string()));
        EXPECT_EQ(Open(path) != nullptr, opens) << current;
    }
}

TEST_F(DocumentTest, SaveCommandsUseTheDesignDirectoryAndSaveAsRenewsTheIdentity)
{
    auto doc = NewDesign(1);
    // The folder does not exist yet, so the first save reports that and writes to the path as it
    // stands.
    doc->designFilesDirectory = (dir / "designs").string();
    doc->pathName = (dir / "first.kdf").string();
    doc->RouteCommand(uikit::cmd::kFileSave);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"\"System file directory not found, using working directory\""}));
    EXPECT_TRUE(fs::exists(dir / "first.kdf"));
    fs::create_directories(dir / "designs");
    ui.Clear();
    // A bare file name is placed in the design directory once that exists, and the full path is
    // kept in pathName for the next save.
    doc->pathName = "show.kdf";
    doc->RouteCommand(uikit::cmd::kFileSave);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(fs::exists(dir / "designs" / "show.kdf"));
    EXPECT_EQ(doc->pathName, (dir / "designs" / "show.kdf").string());
    EXPECT_FALSE(doc->IsModified());

    // Save As writes the design with a new identity; Save keeps it.
    struct Spy : DesignBlock {
        CAPPKorvalinDoc* doc;
        std::vector<bool> renewed;
        void Serialize(platform::Archive& archive) override
        {
            // Noted in the middle of writing, because the flag is back to false by the time the
            // command returns.
            renewed.push_back(doc->renewIdentity);
            DesignBlock::Serialize(archive);
        }
    };
    auto spy = std::make_unique<Spy>();
    spy->doc = doc.get();
    // The block is moved into the document next, so this reference is the only way left to read
    // its notes.
    Spy& seen = *spy;
    doc->GetBlocks().links = std::move(spy);
    // The file dialog returns a name without an extension; the document adds ".kdf".
    common.files.push_back((dir / "copy").string());
    doc->RouteCommand(uikit::cmd::kFileSaveAs);
    EXPECT_EQ(doc->pathName, (dir / "copy.kdf").string());
    doc->RouteCommand(uikit::cmd::kFileSave);
    // One entry for each save: the first from Save As, the second from the plain Save after it.
    EXPECT_EQ(seen.renewed, (std::vector<bool>{true, false}));
    EXPECT_FALSE(doc->renewIdentity);
}

TEST_F(DocumentTest, AssociationLimitWarnsAbove100LinksOfAConfiguration)
{
    auto doc = NewDesign(1);
    CDEVDeviceInstance* device = doc->Network()->GetDevices().at(0);
    ASSERT_FALSE(device->Configurations.empty());
    CDEVConfigurationInstance& configuration = *device->Configurations[0];
    // The configuration now owns the handles 5000 to 5009. The value's address 5003 lies among
    // them, so each link holding the value counts towards this configuration.
    configuration.HandleBase = 5000;
    configuration.HandleCount = 10;
    Identity identity;
    identity.SetNameAndNumber(77, "77");
    CCOMManagedContinuous value(identity);
    value.parameterAddress = 5003;
    std::vector<std::unique_ptr<CLNKAssociation>> links;
    // Adds links until there are n, all holding the same value. `links` owns them, while the
    // document only gets plain pointers.
    auto grow = [&](std::size_t n) {
        while (links.size() < n) {
            links.push_back(std::make_unique<CLNKAssociation>());
            links.back()->Add(&value);
            doc->links.push_back(links.back().get());
        }
    };
    grow(100);
    doc->CheckAssociationLimits();
    EXPECT_TRUE(ui.Boxes().empty()) << "100 links of a configuration are allowed";
    // Adds a single link to the 100, which is the first number over the limit.
    grow(101);
    doc->CheckAssociationLimits();
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Maximum associations exceeded in configuration \"" + configuration.Name +
                                      "\" of device \"" + device->GetPath().GetText() + "\"");
    // The last member leaving ends a link: it deletes itself.
    doc->links.clear();
    // The pointer is released before Remove: the link deletes itself there, and a unique_ptr still
    // holding it would delete it a second time.
    for (auto& link : links)
        link.release()->Remove(&value);
}

TEST_F(DocumentTest, TheNetworkFindsTheMacroDeviceAndTheDesignsLinksThroughTheDocument)
{
    auto doc = NewDesign(1);
    CDEVInfo* network = doc->Network();
    CDEVDeviceInstance* device = network->GetDevices().at(0);
    // The network has no macro device of its own to offer; it must give the very one the document
    // holds.
    EXPECT_EQ(network->GetMacroDevice(), doc->MacroDevice());
    CLNKAssociation link;
    doc->links.push_back(&link);
    EXPECT_EQ(network->CollectDataSources(*device).links, doc->links);
    // The link lives on the stack and ends before the document does, so the document must let go
    // of its pointer first.
    doc->links.clear();
}

TEST_F(DocumentTest, TheMacroExportsAreBroughtUpToDateAsTheDesignIsWritten)
{
    auto doc = NewDesign();
    // Objects are made in the design that is registered, so this comes before the first device and
    // is undone before saving.
    SetDesignRegistry(&doc->Registry());
    CDEVInfo* network = doc->Network();
    CDEVDeviceInstance* device = network->CreateDevice(773, CAES24Path("Net", "U1", ""));
    ASSERT_NE(device, nullptr);
    CDEVConfigurationInstance* configuration = device->Configurations.at(0).get();
    CDEVProcessingObjectInstance* object = nullptr;
    const OptionDescriptorRecord* option = nullptr;
    // Looks for the first class whose first option has at least two values and which the device
    // accepts. Once an object is made, the remaining classes are passed over; `option` is set only
    // together with the object.
    for (ClassDescriptor* cls : library.GetClasses(false))
        if (!object && !cls->GetOptions().empty() && cls->GetOptions().front()->ValueNames.size() > 1)
            if ((object = network->AddProcessingObject(cls->Id, configuration, device)) != nullptr)
                option = cls->GetOptions().front();
    ASSERT_NE(object, nullptr) << "no class with a choice of options fits the device";
    // Starts without any exports, so those found in the file must have been made during saving.
    configuration->MacroData = std::make_unique<CCFGMacroData>();
    // Picks the value that is not set now: 0 if the option is at 1, otherwise 1. Both exist
    // because the option has more than one value name.
    const std::uint16_t setting = object->GetOptionValue(option->NameId) == 1 ? 0 : 1;
    object->SetOptionValue(option->NameId, setting);
    SetDesignRegistry(nullptr);
    const fs::path path = dir / "macro.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));

    auto read = Open(path);
    ASSERT_NE(read, nullptr);
    CDEVConfigurationInstance& stored = *read->Network()->GetDevices().at(0)->Configurations.at(0);
    ASSERT_NE(stored.MacroData, nullptr);
    // Exports are matched by the option's id, so their order does not matter.
    const auto exported = std::find_if(stored.MacroData->Exports.begin(), stored.MacroData->Exports.end(),
                                       [&](const auto& e) { return e->OptionId == option->NameId; });
    ASSERT_NE(exported, stored.MacroData->Exports.end()) << "the object's options are exported";
    EXPECT_EQ((*exported)->DefaultIndex, setting) << "with the setting the object had when written";
}

TEST_F(DocumentTest, RepairsOfTheValidationAreReportedAndTheDesignOpens)
{
    auto doc = NewDesign();
    // Edits reach the design through the program's design registry, as the designer's do.
    SetDesignRegistry(&doc->Registry());
    CDEVInfo* network = doc->Network();
    CDEVDeviceInstance* device = network->CreateDevice(773, CAES24Path("Net", "U1", ""));
    ASSERT_NE(device, nullptr);
    CDEVConfigurationInstance* configuration = device->Configurations.at(0).get();
    // Two objects of the same class: `gain` loses one of its values, `loose` loses its
    // configuration.
    CDEVProcessingObjectInstance* gain = network->AddProcessingObject(300, configuration, device);
    CDEVProcessingObjectInstance* loose = network->AddProcessingObject(300, configuration, device);
    ASSERT_TRUE(gain && loose) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    CCOMManagedAES24Link* value = network->FindManagedValue(gain, 1);
    ASSERT_NE(value, nullptr);
    // Name and count are taken while the design is whole, to compare with the repaired one.
    const std::string name = value->GetMethodName();
    const std::size_t values = network->GetValues().size();
    // Neither the value names its object nor the object lists the value: nothing owns it.
    gain->ValueIds.Remove(*value);
    value->SetProcessingObject(nullptr);
    // An object that no configuration holds any more.
    configuration->RemoveProcessingObject(loose);
    // Removing the object from its configuration did not delete it, so its name can still be read.
    // It also gets into the file, where the opening has to deal with it.
    const std::string looseName = loose->GetName();
    SetDesignRegistry(nullptr);
    const fs::path path = dir / "repair.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));

    std::vector<std::string> shown;
    // The errors dialog opens inside Open, after the repair; OK closes it and the open goes on.
    dialogs.Queue([&](Dialog& d) {
        EXPECT_EQ(d.Caption(), "Errors Found");
        EXPECT_EQ(d.ItemText(0), kErrorsFoundText);
        shown = d.Items(ErrorsFoundDialog::kListId);
        d.UserClicks(kIdOk);
    });
    auto back = Open(path);
    ASSERT_NE(back, nullptr) << "a repaired design opens";
    // One line only, for the value; the loose object is removed without being mentioned.
    EXPECT_EQ(shown, (std::vector<std::string>{"Stray control " + name + " found and removed"}));
    EXPECT_EQ(back->errorsFound, shown);
    EXPECT_LT(back->Network()->GetValues().size(), values) << "the stray value is gone";
    const auto& objects = back->Network()->GetDevices().at(0)->GetObjectList();
    EXPECT_TRUE(std::none_of(objects.begin(), objects.end(),
                             [&](const CDEVProcessingObjectInstance* o) { return o->GetName() == looseName; }))
        << "the object no configuration holds is taken out, without a report line";

    // Saved after the repair, the design opens clean.
    ASSERT_TRUE(back->OnSaveDocument(path.string()));
    const int runs = dialogs.Runs();
    auto clean = Open(path);
    ASSERT_NE(clean, nullptr);
    EXPECT_TRUE(clean->errorsFound.empty());
    // No handler is queued for this open, and the unchanged count shows that no errors dialog came
    // up.
    EXPECT_EQ(dialogs.Runs(), runs);
}

TEST_F(DocumentTest, AUsersStartMapOpensAloneElseTheSavedWindowsReopen)
{
    auto doc = NewDesign();
    FakeWindows windows;
    doc->SetWindows(&windows);
    DesignPage* first = doc->pages[0].get();
    DesignPage* foyer = doc->NewMapPage();
    foyer->title = "Foyer";
    // Marks the first record as having been open when the design was saved. The first part must
    // ignore it, the second must follow it.
    doc->records[0]->open = 1;
    doc->users.push_back(std::make_unique<cSECUser>("Mia", "tide", 4));
    // The start map is stored as a title and looked up among the pages by it.
    doc->users.back()->StartMap = "Foyer";

    doc->currentUserName = "Mia";
    doc->currentUserLevel = 4;
    doc->OpenStartWindows();
    // The saved window stays closed although its record is marked open: a start map replaces the
    // saved windows.
    EXPECT_FALSE(first->windowOpen);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open Foyer placed", "show Foyer"}));

    // No start map: the windows open when the design was saved come back.
    windows.calls.clear();
    // The design's own administrator has no start map, so the records decide which windows open.
    doc->currentUserName = "admin";
    doc->OpenStartWindows();
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open Map Window 1"}));
}

TEST_F(DocumentTest, TheKitListsCablesComeFromTheMapWindowPagesOnly)
{
    // A page that holds wires between devices answers with its cables.
    struct CabledPage : DesignPage {
        // The parameter hides the member of the same name, so std::move takes from the parameter.
        CabledPage(std::string type, std::string from) : DesignPage(std::move(type)), from(std::move(from)) {}
        // Every page's cable ends at the same place; the `from` end tells which page it came from.
        void CollectCables(std::vector<DesignCable>& cables) override { cables.push_back({from, "Rack/In"}); }
        std::string from;
    };
    auto doc = NewDesign();
    doc->AddMapPage(new CabledPage("Map Window", "Amp/Out"));
    // Also has a cable to give, so its absence below is due to the page's type and not to an empty
    // answer.
    doc->AddMapPage(new CabledPage("Control Panel", "Panel/Out"));
    doc->AddMapPage(new CabledPage("Map Window", "Desk/Out"));
    std::vector<std::string> cables;
    for (const DesignCable& cable : doc->CollectCables())
        cables.push_back(cable.from + " to " + cable.to);
    // The cables follow the order of the pages. The design's first page, an ordinary map window,
    // adds none.
    EXPECT_EQ(cables, (std::vector<std::string>{"Amp/Out to Rack/In", "Desk/Out to Rack/In"}));
}

}  // namespace
}  // namespace korvalin
