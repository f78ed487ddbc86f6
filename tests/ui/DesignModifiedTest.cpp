// The design's modified flag in the running designer's real windows (offscreen): every edit of
// a configuration or map window marks the design (the main window's caption shows "*", Close
// asks to save, and what was saved is what reopens), while opening a design and its windows
// changes nothing, whatever its controls are bound to.
#include "DesignerWindowsTest.h"
#include "MainMenus.h"
#include "ModalUser.h"

#include "app/DesignerCommands.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/CCFGFrame.h"
#include "document/KorvalinDoc.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace korvalin {
namespace {

using namespace korvalin::testing;

/// The designer over a copy of the example design, opened through File > Open; the copy goes
/// at the end.
class DesignModified : public DesignerWindowsTest {
protected:
    // The tag goes into the name of the base's profile file, while `copy_` builds its own name, so
    // the two temporary files never collide.
    DesignModified() : DesignerWindowsTest("modified", QSize(1100, 800)) {}
    void SetUp() override
    {
        const auto example = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "examples" / "StageRack.kdf";
        ASSERT_TRUE(std::filesystem::exists(example)) << "the build makes the example: " << example;
        // The copy is made before the base starts the designer, because Open() needs it on disk.
        // Overwriting lets a file left by an earlier run with the same process id be replaced
        // instead of making the copy throw.
        std::filesystem::copy_file(example, copy_, std::filesystem::copy_options::overwrite_existing);
        // A fatal assertion returns only from the function it stands in, so the macro is what
        // stops this SetUp when the base's one fails.
        ASSERT_NO_FATAL_FAILURE(DesignerWindowsTest::SetUp());
        main_->show();
        main_->activateWindow();
        ASSERT_NO_FATAL_FAILURE(Open());
    }
    void TearDown() override
    {
        // The base goes first: it clears the modified flag, closes the window and ends the
        // application, so the files are removed only after the designer is done with them.
        DesignerWindowsTest::TearDown();
        std::filesystem::remove(copy_);
        std::filesystem::path backup = copy_;
        // `replace_extension` changes `backup` in place and returns it, which leaves `copy_` as it
        // was. Removing a file that does not exist is no error, so a test that never saved passes
        // here too.
        std::filesystem::remove(backup.replace_extension(".bak"));
    }
    /// File > Open of the copy.
    void Open()
    {
        ModalUser user;
        // The answer is queued before the menu item is chosen, so that it is ready when the file
        // dialog comes up.
        user.Then(ChooseFile(copy_));
        ASSERT_TRUE(Choose(*main_, QStringLiteral("File"), QStringLiteral("Open...")));
        ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
        ASSERT_TRUE(App().HasDesign());
        // Events queued by the opening run here, so a change they make to the modified flag is
        // already visible to the caller's first check.
        QApplication::processEvents();
    }
    /// File > Close, answering the question to save with `answer` when one is asked; whether
    /// one was.
    bool Close(QMessageBox::StandardButton answer)
    {
        ModalUser user;
        user.Then(Box(QStringLiteral("Save changes to"), answer));
        // EXPECT rather than ASSERT, because a function that returns a value cannot hold a fatal
        // assertion.
        EXPECT_TRUE(Choose(*main_, QStringLiteral("File"), QStringLiteral("Close")));
        QApplication::processEvents();
        // The queued answer is used up only when the question comes. With no question it stays
        // pending and the result is false, so `EXPECT_FALSE(Close(...))` reads as "closed without
        // asking".
        return user.Done();
    }
    bool Modified() { return App().Document().IsModified(); }
    bool CaptionMarked() { return main_->windowTitle().endsWith(QLatin1Char('*')); }
    // Looked up anew on each call, so it also holds after the design was closed and reopened. The
    // design must have at least one device.
    CDEVDeviceInstance& Rack() { return *App().Document().Network()->GetDevices().front(); }

    /// Design > Configure... on the rack.
    cfgwin::ui::ConfigWindow* Configure()
    {
        // The menu command names no device, so the rack is made the selected one first.
        App().Document().Network()->SelectDevice(&Rack());
        if (!Choose(*main_, QStringLiteral("Design"), QStringLiteral("Configure...")))
            return nullptr;
        auto* window = ChildWindow<cfgwin::ui::ConfigWindow>(Client());
        // The new window handles its pending events before a caller takes positions from it for
        // the mouse.
        if (window != nullptr)
            QApplication::processEvents();
        return window;
    }
    mapwin::ui::MapWindow* Map() { return ChildWindow<mapwin::ui::MapWindow>(Client()); }

    static void Mouse(QWidget& on, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        // Qt's convention for mouse events: a move is caused by no button and only reports those
        // held, while a press or release names the button that changed. `held` is the state after
        // the event, so a release passes none.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), on.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        // `sendEvent` delivers at once, so the widget has handled the event on return and the
        // event can live on the stack.
        QApplication::sendEvent(&on, &event);
    }
    /// A press in the middle of `r` (document coordinates of a view scrolled to `scroll`), moved
    /// by `by` in steps, released.
    static void Drag(QWidget& canvas, const gfx::Rect& r, gfx::Point scroll, QPoint by)
    {
        // Item rectangles are in document coordinates and mouse events in the viewport's, so the
        // scroll position is taken off.
        const QPoint from((r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 - scroll.y);
        Mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Multiplying before dividing makes the last step land exactly on `by`. A drag by (30, 20)
        // moves by (8, 5), (15, 10), (23, 15) and (30, 20), the halves being rounded.
        for (int step = 1; step <= 4; ++step)
            Mouse(canvas, QEvent::MouseMove, from + by * step / 4, Qt::LeftButton);
        Mouse(canvas, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
        QApplication::processEvents();
    }
    static void Click(QWidget& canvas, const gfx::Rect& r, gfx::Point scroll)
    {
        // A rectangle without extent, such as {40, 420, 40, 420}, has its middle on that very
        // point, which is how callers click a bare position.
        const QPoint at((r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 - scroll.y);
        Mouse(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QApplication::processEvents();
    }

    // The process id keeps test programs running side by side off each other's copy. Tests of one
    // process share the name one after another, each removing the file at its end.
    std::filesystem::path copy_ =
        std::filesystem::temp_directory_path() / ("kv_modified_" + std::to_string(::getpid()) + ".kdf");
};

TEST_F(DesignModified, ABoxMovedInTheConfigurationWindowIsAChangeThatCloseAsksToSaveAndThatIsKept)
{
    EXPECT_FALSE(Modified()) << "a design opens unchanged";
    cfgwin::ui::ConfigWindow* config = Configure();
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(Modified()) << "opening the configuration window changes nothing";
    CCFGLayoutModel& layout = *config->Frame().LayoutView().Model();
    ASSERT_FALSE(layout.Boxes().empty());
    CCFGObjectBox& box = *layout.Boxes().front();
    // The path is kept as text because the design is closed below: the reopened design is searched
    // for a box of the same path, not for this object.
    const std::string path = box.Path.GetText();
    const gfx::Rect before = box.ItemRect();
    Drag(config->LayoutHost().Viewport(), before, config->Frame().LayoutView().ScrollPosition(), QPoint(60, 40));
    // Where the box came to rest is read back instead of computed from the drag, since that
    // position is what the saved file must give again.
    const gfx::Rect moved = box.ItemRect();
    ASSERT_NE(moved.left, before.left) << "the box moved";
    EXPECT_TRUE(UndoHistory::Instance().CanUndo());
    EXPECT_TRUE(Modified()) << "a box moved is a change of the design";
    EXPECT_TRUE(CaptionMarked()) << main_->windowTitle().toStdString();

    ASSERT_TRUE(Close(QMessageBox::Yes)) << "Close asks to save the moved box";
    // The design has to be gone before it is opened again, so that the positions compared below
    // come from the file.
    ASSERT_FALSE(App().HasDesign());
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(Modified());
    config = Configure();
    ASSERT_NE(config, nullptr);
    bool found = false;
    for (CCFGObjectBox* reopened : config->Frame().LayoutView().Model()->Boxes())
        if (reopened->Path.GetText() == path) {
            found = true;
            EXPECT_EQ(reopened->ItemRect().left, moved.left);
            EXPECT_EQ(reopened->ItemRect().top, moved.top);
        }
    // Without this check, a reopened layout that lost the box would pass, as the comparisons in
    // the loop would never run.
    EXPECT_TRUE(found) << path;
}

TEST_F(DesignModified, ADesignWithControlsBoundToNoValueOpensUnchanged)
{
    mapwin::ui::MapWindow* map = Map();
    ASSERT_NE(map, nullptr);
    uikit::ui::BringToFront(map);
    App().MainFrame()->RouteCommand(dcmd::kDesignMenu);
    mapwin::CCVSView& view = map->Frame().ViewAt(map->Frame().CurrentTab());
    mapwin::cCVSObjectList& objects = view.DataSet()->Container();
    QWidget& page = map->HostAt(map->Frame().CurrentTab()).Viewport();
    // Counted first, because the example's page may hold controls of its own.
    const std::size_t before = objects.ItemList().size();
    int n = 0;
    for (const char* control : {"Rotary", "Switch"}) {
        ASSERT_TRUE(Choose(*main_, QStringLiteral("Object"), QString::fromLatin1(control)));
        // The first control goes to (40, 400) and the second to (160, 400), far enough apart for
        // the second click to miss the first one's position. With no scroll given, these are
        // viewport coordinates.
        Click(page, {40 + n * 120, 400, 40 + n * 120, 400}, {});
        ++n;
    }
    ASSERT_EQ(objects.ItemList().size(), before + 2) << "both placed, bound to nothing";
    EXPECT_TRUE(Modified());
    ASSERT_TRUE(Choose(*main_, QStringLiteral("File"), QStringLiteral("Save")));
    // Saving has to clear the flag, and the Close below relies on it to ask nothing.
    EXPECT_FALSE(Modified());

    ASSERT_FALSE(Close(QMessageBox::No)) << "a saved design closes without a question";
    ASSERT_NO_FATAL_FAILURE(Open());
    // One more turn of the event loop after the one in Open(), so that a late change made by the
    // controls is caught as well.
    QApplication::processEvents();
    EXPECT_FALSE(Modified()) << "reopened with its unbound controls";
    // Fetched again, since the earlier pointer belongs to the window of the design that was
    // closed.
    map = Map();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Frame().ViewAt(map->Frame().CurrentTab()).DataSet()->Container().ItemList().size(), before + 2)
        << "the controls bound to nothing are kept";
    EXPECT_FALSE(CaptionMarked()) << main_->windowTitle().toStdString();
    EXPECT_FALSE(Close(QMessageBox::No)) << "Close asks nothing of a design just opened";
}

/// One edit of a design window as the user makes it.
struct Edit {
    // Shown in the trace of a failure, to tell which row of the table it came from.
    const char* name;
    // Takes the base fixture because the derived one is declared only below. The rows cast it
    // back, which holds as long as they are run from an EditsMarkTheDesign test.
    std::function<void(DesignModified&)> make;
    /// False for a deletion, which clears the history (a box takes its object out of the
    /// design, a control its binding).
    bool undoable = true;
};

class EditsMarkTheDesign : public DesignModified {
protected:
    /// The rack's configuration window in front, its first box selected; its canvas.
    cfgwin::ui::ConfigWindow& Config()
    {
        // An open window is used again, so rows can call this repeatedly and act on the same
        // layout.
        auto* config = ChildWindow<cfgwin::ui::ConfigWindow>(Client());
        if (config == nullptr)
            config = Configure();
        EXPECT_NE(config, nullptr);
        uikit::ui::BringToFront(config);
        QApplication::processEvents();
        return *config;
    }
    // Goes through Config(), so asking for the layout also brings its window to the front.
    CCFGLayoutModel& Layout() { return *Config().Frame().LayoutView().Model(); }
    void SelectBox(CCFGObjectBox& box)
    {
        cfgwin::ui::ConfigWindow& config = Config();
        Click(config.LayoutHost().Viewport(), box.ItemRect(), config.Frame().LayoutView().ScrollPosition());
    }
    /// The map window in front, in design mode.
    mapwin::ui::MapWindow& MapInDesign()
    {
        mapwin::ui::MapWindow* map = Map();
        EXPECT_NE(map, nullptr);
        uikit::ui::BringToFront(map);
        // Rows move, place and delete controls, so the mode is set on each call and does not
        // depend on the row before.
        App().MainFrame()->RouteCommand(dcmd::kDesignMenu);
        QApplication::processEvents();
        return *map;
    }
    mapwin::cCVSObjectList& Page(mapwin::ui::MapWindow& map)
    {
        return map.Frame().ViewAt(map.Frame().CurrentTab()).DataSet()->Container();
    }
    QWidget& Canvas(mapwin::ui::MapWindow& map) { return map.HostAt(map.Frame().CurrentTab()).Viewport(); }
    gfx::Point Scroll(mapwin::ui::MapWindow& map) { return map.Frame().ViewAt(map.Frame().CurrentTab()).ScrollPosition(); }
    // Needs a page with at least one control on it.
    diagram::CDiagramItem& FirstControl(mapwin::ui::MapWindow& map) { return *Page(map).ItemList().front(); }

public:
    // The rows run in this order on one design that is not reopened between them, so each finds
    // the boxes and controls as the former ones left them. A new row must not count on the
    // example's original state.
    static std::vector<Edit> Rows()
    {
        return {
            {"a box moved with the mouse",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 cfgwin::ui::ConfigWindow& config = self.Config();
                 Drag(config.LayoutHost().Viewport(), self.Layout().Boxes().front()->ItemRect(),
                      config.Frame().LayoutView().ScrollPosition(), QPoint(30, 20));
             }},
            {"a box moved with an arrow key",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 self.SelectBox(*self.Layout().Boxes().front());
                 // The key is sent straight to the canvas and acts on the selection, hence the
                 // click on the box before it.
                 QTest::keyClick(&self.Config().LayoutHost().Viewport(), Qt::Key_Right);
             }},
            {"a box sent to the back",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 self.SelectBox(*self.Layout().Boxes().back());
                 ASSERT_TRUE(Choose(*self.main_, QStringLiteral("Layout"), QStringLiteral("Send To Back")));
             }},
            {"a box deleted",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 const std::size_t boxes = self.Layout().Boxes().size();
                 self.SelectBox(*self.Layout().Boxes().back());
                 ModalUser user;
                 // Deleting a box asks first, so the answer is queued before the key is pressed.
                 user.Then(Box(QStringLiteral("Deleting a processing object cannot be undone"), QMessageBox::Yes));
                 QTest::keyClick(&self.Config().LayoutHost().Viewport(), Qt::Key_Delete);
                 // The count below is valid only once the question has been answered.
                 EXPECT_TRUE(WaitFor([&] { return user.Done(); }));
                 EXPECT_EQ(self.Layout().Boxes().size(), boxes - 1) << "the box went";
             },
             false},
            {"a control moved with the mouse",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 mapwin::ui::MapWindow& map = self.MapInDesign();
                 Drag(self.Canvas(map), self.FirstControl(map).ItemRect(), self.Scroll(map), QPoint(20, 10));
             }},
            {"a control sent to the back",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 mapwin::ui::MapWindow& map = self.MapInDesign();
                 Click(self.Canvas(map), self.Page(map).ItemList().back()->ItemRect(), self.Scroll(map));
                 // The map's own context menu's command, through the main window's route.
                 ASSERT_TRUE(self.App().MainFrame()->RouteCommand(mapwin::view_cmd::kSendToBack));
             }},
            {"a control placed from the Object menu",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 mapwin::ui::MapWindow& map = self.MapInDesign();
                 ASSERT_TRUE(Choose(*self.main_, QStringLiteral("Object"), QStringLiteral("Rotary")));
                 Click(self.Canvas(map), {40, 420, 40, 420}, {});
             }},
            {"a control deleted",
             [](DesignModified& t) {
                 auto& self = static_cast<EditsMarkTheDesign&>(t);
                 mapwin::ui::MapWindow& map = self.MapInDesign();
                 // A control of its own, placed (and undoable) first: the edit is its deletion.
                 ASSERT_TRUE(Choose(*self.main_, QStringLiteral("Object"), QStringLiteral("Rotary")));
                 Click(self.Canvas(map), {40, 420, 40, 420}, {});
                 // Placing the control has itself marked the design and entered the history. Both
                 // are reset here, or the row would pass even if the deletion marked nothing.
                 UndoHistory::Instance().Clear();
                 self.App().Document().SetModifiedFlag(false);
                 const std::size_t before = self.Page(map).ItemList().size();
                 // The control just placed is taken to be the last of the list, and this click
                 // selects it for the Delete key.
                 Click(self.Canvas(map), self.Page(map).ItemList().back()->ItemRect(), self.Scroll(map));
                 QTest::keyClick(&self.Canvas(map), Qt::Key_Delete);
                 EXPECT_EQ(self.Page(map).ItemList().size(), before - 1) << "the control went";
             },
             false},
        };
    }
};

TEST_F(EditsMarkTheDesign, EveryEditOfALayoutOrAPageAndItsUndoMarkTheDesign)
{
    ASSERT_NE(Configure(), nullptr);
    for (const Edit& edit : Rows()) {
        SCOPED_TRACE(edit.name);
        // Each row starts with the flag down and an empty history, so what is found afterwards
        // comes from this edit alone.
        App().Document().SetModifiedFlag(false);
        UndoHistory::Instance().Clear();
        // A fatal failure inside a row ends the whole test, as the rows after it build on the same
        // design.
        ASSERT_NO_FATAL_FAILURE(edit.make(*this));
        QApplication::processEvents();
        // A deletion leaves nothing to undo, so such a row is checked for its mark only.
        if (!edit.undoable) {
            EXPECT_TRUE(Modified());
            EXPECT_TRUE(CaptionMarked()) << main_->windowTitle().toStdString();
            continue;
        }
        ASSERT_GT(UndoHistory::Instance().GetCommittedCount(), 0) << "the edit is one the user can undo";
        EXPECT_TRUE(Modified());
        EXPECT_TRUE(CaptionMarked()) << main_->windowTitle().toStdString();
        // Undoing it changes the design again, back to what may not be what was saved.
        App().Document().SetModifiedFlag(false);
        // The flag was lowered after the edit, so a mark found now can come only from the undo.
        ASSERT_TRUE(Choose(*main_, QStringLiteral("Edit"), QStringLiteral("Undo")));
        EXPECT_TRUE(Modified()) << "after Undo";
    }
}

}  // namespace
}  // namespace korvalin
