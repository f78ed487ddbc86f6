// Guards command routing: a command reaches the first of active view, forwarded pane, document,
// child frame, main frame and application that handles it; update handlers decide enable,
// check and text, commands without a handler come back disabled; pane and accelerator keys.
#include "uikit/Document.h"
#include "uikit/Frame.h"
#include "uikit/MenuTable.h"
#include "uikit/View.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

using namespace korvalin::uikit;

namespace {
// One complete command route with two panes on the same document. Declaration order matters: main
// is given the address of app, so app has to be constructed before it and destroyed after it.
struct Chain {
    CommandTarget app;
    MdiMainFrame main{&app};
    Document doc;
    View view;
    View side;
    Frame child;
    std::vector<std::string> log;

    Chain()
    {
        view.SetDocument(&doc);
        side.SetDocument(&doc);
        // The pane added first is the active one at the start; the tests count on view being
        // active until kNextPane moves on to side.
        child.AddPane(view);
        child.AddPane(side);
        main.AddChild(child);
    }
    void Handle(CommandTarget& t, CommandId id, const std::string& who)
    {
        // The name is copied into the handler, but the log is reached through this, so a Chain
        // must stay in place while its handlers can run.
        t.OnCommand(id, [this, who] { log.push_back(who); });
    }
};
}  // namespace

// Each of the ids 1 to 4 is handled by two neighbours on the route, and the log shows that the one
// nearer the active view wins: for 3 the document, not the child frame.
TEST(CommandRouting, FirstTargetOnTheRouteTakesTheCommand)
{
    Chain c;
    c.Handle(c.app, 1, "app");
    c.Handle(c.main, 1, "main");
    c.Handle(c.main, 2, "main");
    c.Handle(c.child, 2, "child");
    c.Handle(c.child, 3, "child");
    c.Handle(c.doc, 3, "doc");
    c.Handle(c.doc, 4, "doc");
    c.Handle(c.view, 4, "view");
    c.Handle(c.side, 5, "side");
    // A range handler is told which id was sent, so 105 is logged as "range 105".
    c.app.OnCommandRange(100, 110, [&c](CommandId id) { c.log.push_back("range " + std::to_string(id)); });

    for (CommandId id : {1u, 2u, 3u, 4u, 105u})
        EXPECT_TRUE(c.main.RouteCommand(id));
    // The side pane is not active, so its command is not reached.
    EXPECT_FALSE(c.main.RouteCommand(5));
    EXPECT_EQ(c.log, (std::vector<std::string>{"main", "child", "doc", "view", "range 105"}));

    // Once the side pane is active (F6), its own command is reached and the view's is not.
    ASSERT_TRUE(c.main.RouteCommand(cmd::kNextPane));
    EXPECT_EQ(c.child.ActiveView(), &c.side);
    c.log.clear();
    EXPECT_TRUE(c.main.RouteCommand(5));
    // Command 4 has handlers in view and in the document. With side active, view is off the route,
    // so the document takes it.
    EXPECT_TRUE(c.main.RouteCommand(4));
    EXPECT_EQ(c.log, (std::vector<std::string>{"side", "doc"}));
    ASSERT_TRUE(c.main.RouteCommand(cmd::kPrevPane));
    EXPECT_EQ(c.child.ActiveView(), &c.view);
}

// Command 7 is handled by the inactive view, whose rule disables it, and by the document, which
// has no rule and so leaves it enabled. Forwarding puts the view ahead of the document, and the
// answer changes from enabled to disabled.
TEST(CommandRouting, ForwardedPaneTakesCommandsWithTheirUpdateRules)
{
    Chain c;
    ASSERT_TRUE(c.main.RouteCommand(cmd::kNextPane));  // side pane active
    c.Handle(c.view, 7, "layout");
    c.view.OnCommandUpdate(7, [](CommandUi& ui) { ui.Enable(false); });
    c.Handle(c.doc, 7, "doc");

    CommandUi before(7);
    c.main.RouteUpdate(before);
    EXPECT_TRUE(before.Enabled());  // the document's handler answers
    c.side.ForwardCommandsTo(&c.view);
    CommandUi after(7);
    c.main.RouteUpdate(after);
    EXPECT_FALSE(after.Enabled());  // the layout view's rule now decides

    // Two panes forwarding to each other do not loop.
    c.view.ForwardCommandsTo(&c.side);
    // No target handles 99, so the search cannot stop early and has to pass through both
    // forwarding panes before it gives up.
    EXPECT_FALSE(c.main.RouteCommand(99));
}

TEST(CommandRouting, UpdatePassEnablesChecksAndRenames)
{
    Chain c;
    bool online = false;
    c.app.OnCommand(10, [] {});
    // The flag is captured by reference, so changing it later changes the rule's answer without
    // registering the rule again.
    c.app.OnCommandUpdate(11, [&online](CommandUi& ui) {
        ui.Enable(online);
        ui.SetCheck(online ? 1 : 0);
        ui.SetText(online ? "Go O&ffline" : "Go &Online");
    });

    struct Case {
        CommandId id;
        bool handled;
        bool enabled;
        int check;
    };
    // Command 10 has a handler but no rule and stays enabled. Command 11 has a rule alone, which
    // is enough to count as handled. Command 12 has neither, so it is unhandled and comes back
    // disabled.
    for (Case k : {Case{10, true, true, 0}, Case{11, true, false, 0}, Case{12, false, false, 0}}) {
        CommandUi ui(k.id);
        EXPECT_EQ(c.main.RouteUpdate(ui), k.handled) << k.id;
        EXPECT_EQ(ui.Enabled(), k.enabled) << k.id;
        EXPECT_EQ(ui.Check(), k.check) << k.id;
    }
    online = true;
    CommandUi ui(11);
    c.main.RouteUpdate(ui);
    EXPECT_TRUE(ui.Enabled());
    EXPECT_EQ(ui.Check(), 1);
    EXPECT_EQ(ui.Text(), "Go O&ffline");
}

TEST(CommandRouting, AcceleratorsRouteOnlyEnabledCommands)
{
    Chain c;
    int saves = 0;
    bool canSave = false;
    c.doc.OnCommand(cmd::kFileSave, [&saves] { ++saves; });
    c.doc.OnCommandUpdate(cmd::kFileSave, [&canSave](CommandUi& ui) { ui.Enable(canSave); });
    c.main.SetAccelerators(AcceleratorTable({{'S', kModCtrl, cmd::kFileSave}, {key::kF1 + 5, kModNone, cmd::kNextPane}}));

    // The key counts as taken although its command is disabled, so a true result does not mean
    // that the command ran; the count of saves shows that it did not.
    EXPECT_TRUE(c.main.TranslateAccelerator('S', kModCtrl));
    EXPECT_EQ(saves, 0);
    canSave = true;
    EXPECT_TRUE(c.main.TranslateAccelerator('S', kModCtrl));
    EXPECT_EQ(saves, 1);
    // The modifier is part of the match: the table has S with Ctrl, so S with Alt is left for
    // others to handle.
    EXPECT_FALSE(c.main.TranslateAccelerator('S', kModAlt));
    EXPECT_TRUE(c.main.TranslateAccelerator(key::kF1 + 5, kModNone));
    EXPECT_EQ(c.child.ActiveView(), &c.side);
}

TEST(CommandRouting, DocumentUpdatesEveryOtherView)
{
    struct Counting : View {
        std::vector<std::intptr_t> hints;
        void OnUpdate(View*, std::intptr_t hint, void*) override { hints.push_back(hint); }
    };
    Document doc;
    Counting a;
    Counting b;
    a.SetDocument(&doc);
    b.SetDocument(&doc);
    // The view passed as sender is left out, so 64 reaches b alone; a null sender leaves nobody
    // out, and 65 reaches both.
    doc.UpdateAllViews(&a, 64);
    doc.UpdateAllViews(nullptr, 65);
    EXPECT_EQ(a.hints, (std::vector<std::intptr_t>{65}));
    EXPECT_EQ(b.hints, (std::vector<std::intptr_t>{64, 65}));
    // Setting a null document takes the view off its old document's list, leaving a as the one
    // view.
    b.SetDocument(nullptr);
    EXPECT_EQ(doc.Views().size(), 1u);
}

TEST(MenuTable, RemovesItemsAndShowsKeys)
{
    MenuBar bar{MenuItem::Popup("&File", {MenuItem::Command(cmd::kFileNew, "&New\tCtrl+N"), MenuItem::Separator(),
                                          MenuItem::Command(32957, "Export Handle File...")})};
    EXPECT_TRUE(RemoveMenuItem(bar, 32957));
    EXPECT_FALSE(RemoveMenuItem(bar, 32957));
    // The popup held three items, so New and the separator remain; the separator is not tidied
    // away with the item it preceded.
    EXPECT_EQ(bar[0].items.size(), 2u);
    ASSERT_NE(FindMenuItem(bar, cmd::kFileNew), nullptr);
    // The plain text loses the mnemonic mark and the key text after the tab, while a doubled "&&"
    // stands for one real ampersand.
    EXPECT_EQ(PlainMenuText(FindMenuItem(bar, cmd::kFileNew)->text), "New");
    EXPECT_EQ(PlainMenuText("Save && &Close"), "Save & Close");

    EXPECT_EQ(AcceleratorTable::KeyText('N', kModCtrl), "Ctrl+N");
    EXPECT_EQ(AcceleratorTable::KeyText(key::kInsert, kModShift), "Shift+Ins");
    EXPECT_EQ(AcceleratorTable::KeyText(key::kBack, kModAlt), "Alt+Backspace");
    EXPECT_EQ(AcceleratorTable::KeyText(key::kF1 + 5, kModShift), "Shift+F6");
}

TEST(CommandRouting, ContextMenusShowTheRoutesStatesAndRunTheChoice)
{
    Chain c;
    RecordingWindowHost host(c.view, {100, 100}, {300, 200});
    bool pasted = false;
    c.doc.OnCommand(cmd::kEditPaste, [&pasted] { pasted = true; });
    c.view.OnCommand(cmd::kEditCopy, [] {});
    c.view.OnCommandUpdate(cmd::kEditCopy, [](CommandUi& ui) {
        ui.Enable(false);
        ui.SetCheck(1);
    });
    // The items carry no states of their own; they are filled in from the route when the menu is
    // shown. Copy takes its rule from the view, Paste is enabled by the document's handler, and
    // Cut has no handler.
    MenuItem menu = MenuItem::Popup("", {MenuItem::Command(cmd::kEditCopy, "&Copy"), MenuItem::Separator(),
                                         MenuItem::Command(cmd::kEditPaste, "&Paste"),
                                         MenuItem::Command(cmd::kEditCut, "Cu&t")});
    host.AnswerMenu(cmd::kEditPaste);
    EXPECT_EQ(c.view.TrackContextMenu(menu, {10, 20}), cmd::kEditPaste);
    EXPECT_TRUE(pasted);
    ASSERT_EQ(host.MenusShown().size(), 1u);
    // The separator takes index 1, so Copy, Paste and Cut are at 0, 2 and 3.
    const auto& shown = host.MenusShown()[0].items;
    EXPECT_FALSE(shown[0].enabled);
    EXPECT_EQ(shown[0].check, 1);
    EXPECT_TRUE(shown[2].enabled);
    // The answer queued above was used up by the first menu, so this one returns 0 as if the user
    // had dismissed it.
    EXPECT_FALSE(shown[3].enabled);  // nobody cuts
    // Dismissed: nothing runs.
    EXPECT_EQ(c.view.TrackContextMenu(menu, {10, 20}), 0u);
}
