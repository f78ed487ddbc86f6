// A modal window waits in a loop that runs the program's timers, bus calls and link reports, and
// what they do may take away the design, a window or a device the window is about. Each dialog
// a command opens is tried so: the design (or the map window) goes while it waits, then the
// user presses OK as if nothing had happened. The dialog must have closed as by Cancel, and the
// designer must go on without touching what went (the sanitizers watch that).
#include "../uikit/ui/ModalDialogs.h"
#include "ContextMenus.h"
#include "DesignerOnScreen.h"
#include "ModalUser.h"

#include "app/DesignerCommands.h"
#include "cfgedit/macrowin/MacroForm.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/MacroWindow.h"
#include "classlib/CAES24Path.h"
#include "document/KorvalinDoc.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "presets/GlobalPreset.h"
#include "presets/PresetView.h"
#include "presets/ui/PresetWindow.h"
#include "values/ManagedValue.h"
#include "uikit/CommandIds.h"
#include "uikit/MenuTable.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include "platform/ModalWatch.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};
using namespace korvalin::testing;
using uikit::CommandId;

constexpr int kStage = 773;  // a processing device type of the shipped library

/// What happened inside the modal window a command opened.
struct Inside {
    std::string title;
    bool seen = false;
    bool closedByItself = false;
    /// A window the command opened after what it was about had gone.
    std::string openedAfter;
    /// The question's text when the window is a message box.
    std::string text;
    /// What the user was told after the going of windows it closed with their entries in them.
    std::string toldNotApplied;
    /// The window chooses a file (it is always told of: the save or open was not done).
    bool choosesAFile = false;
};

/// Presses what a user presses to accept: OK, Yes, or the button of id 1.
void PressOk(QDialog& dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!ok)
            ok = box->button(QMessageBox::Yes);
        if (ok)
            ok->click();
        return;
    }
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) {
            ok->click();
            return;
        }
    if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1")))
        ok->click();
}

/// Delivers what was posted meanwhile, as a slow machine does before the user's next click: a
/// focus change as a window closes, a repaint, a queued signal.
void LetEventsRun()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

/// Once the next modal window that `wanted` accepts shows: `takeAway` runs there, as a timer of
/// the program's would, the events it leaves are let run, then OK is pressed. A window still
/// open after that is closed, and so is any the command opens afterwards; one opened by that OK
/// (which this poll, still running, cannot see) is left to the guard. So the test fails rather
/// than hangs. Returns the poll, for the caller to stop once the command has returned.
QPointer<QTimer> InsideNextModal(Inside& inside, std::function<bool(QDialog&)> wanted, std::function<void()> takeAway)
{
    test::ModalGuard::Ensure();
    auto* poll = new QTimer(QApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [&inside, wanted, takeAway] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && inside.seen) {
            inside.openedAfter = dialog->windowTitle().toStdString();
            dialog->reject();
            return;
        }
        if (!dialog || !wanted(*dialog))
            return;
        QPointer<QDialog> shown(dialog);
        inside.seen = true;
        inside.title = dialog->windowTitle().toStdString();
        inside.choosesAFile = qobject_cast<QFileDialog*>(dialog) != nullptr;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            inside.text = box->text().toStdString();
        // What a slow machine has queued by now and delivers only after the take-away: the
        // window's activation, which gives its first control the focus.
        if (QWidget* first = dialog->focusWidget() ? dialog->focusWidget() : dialog->nextInFocusChain())
            QCoreApplication::postEvent(first, new QFocusEvent(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
        takeAway();
        LetEventsRun();
        inside.closedByItself = !shown || !shown->isVisible();
        if (shown && shown->isVisible())
            PressOk(*shown);
        if (shown && shown->isVisible())
            shown->reject();
    });
    poll->start(20);
    return poll;
}

bool AnyModal(QDialog&)
{
    return true;
}

std::function<bool(QDialog&)> Titled(const std::string& title)
{
    return [title](QDialog& dialog) { return dialog.windowTitle().toStdString() == title; };
}

class DialogsOverAGoingDesign : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&services_);
        designer_.emplace(services_);
        ASSERT_TRUE(designer_->Start(profile_.Path()));
    }
    void TearDown() override
    {
        if (designer_ && App().HasDesign())
            App().Document().SetModifiedFlag(false);
        designer_.reset();
        platform::SetUi(nullptr);
    }
    DesignerApp& App() { return designer_->App(); }

    /// A new design with two map windows, the second active, and a device "Stage" selected.
    void OpenDesign()
    {
        if (App().HasDesign()) {
            App().Document().SetModifiedFlag(false);
            ASSERT_TRUE(App().OnFileClose());
        }
        mapwin::ui::MapWindow* first = designer_->NewDesignWithMapWindow();
        ASSERT_NE(first, nullptr);
        if (!splashClosed_) {
            // The first key of a session only closes the splash.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(first, &key);
            splashClosed_ = true;
        }
        ASSERT_TRUE(App().MainFrame()->RouteCommand(dcmd::kNewWindow));
        map_ = mapwin::ui::FindMapWindowOf(*App().Document().nextViewPage);
        ASSERT_NE(map_, nullptr);
        uikit::ui::BringToFront(map_);
        QApplication::processEvents();
        CDEVInfo& network = *App().Document().Network();
        stage_ = network.CreateDevice(kStage, CAES24Path("", "Stage", ""));
        ASSERT_NE(stage_, nullptr);
        ASSERT_TRUE(network.SelectDevice(stage_));
        App().Document().SetModifiedFlag(false);
    }
    /// File > Close chosen while the window waits, as a key's command or a timer's work asks it:
    /// the window ends as Cancel, then the design closes.
    void CloseDesign()
    {
        App().Document().SetModifiedFlag(false);
        EXPECT_TRUE(Route(uikit::cmd::kFileClose));
    }
    /// Runs `command` with `takeAway` inside the first modal window `wanted` accepts; returns
    /// what happened there. No modal window is left open afterwards.
    Inside Run(const std::function<void()>& command, std::function<bool(QDialog&)> wanted,
               std::function<void()> takeAway)
    {
        Inside inside;
        QPointer<QTimer> poll = InsideNextModal(inside, std::move(wanted), std::move(takeAway));
        command();
        delete poll.data();  // it must not act on a later command's window
        EXPECT_EQ(inside.openedAfter, "") << "a window opened after " << inside.title << " closed";
        // The going asked inside has run too, and the user read what it tells of their entries.
        QTimer told;
        QObject::connect(&told, &QTimer::timeout, [&inside] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->text().contains(QStringLiteral("was closed before you confirmed it"))) {
                inside.toldNotApplied += box->text().toStdString();
                box->button(QMessageBox::Ok)->click();
            }
        });
        told.start(20);
        EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr && !platform::GoingWaits(); }, 30000))
            << "a window stays open: " << inside.title;
        return inside;
    }
    bool Route(CommandId id) { return App().MainFrame()->RouteCommand(id); }
    mapwin::cCVSObjectList& Page() { return *map_->Frame().ViewAt(0).Container(); }
    /// A fader on the map page bound to `value` (none: unbound), selected with what is selected.
    mapwin::cCVSControl* PlaceFader(CCOMManagedAES24Link* value, gfx::Rect at)
    {
        mapwin::cCVSControl* fader = mapwin::MakeMapObject(mapwin::kMapFader);
        if (fader == nullptr)
            return nullptr;
        if (auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(fader); ref && value)
            ref->AssignIdentity(value->GetIdentity());
        fader->SetRect(at);
        Page().AddItem(fader, {});
        fader->selected = 1;
        return fader;
    }
    /// The values of the device "Stage" that a fader can control.
    std::vector<CCOMManagedAES24Link*> StageValues()
    {
        std::vector<CCOMManagedAES24Link*> values;
        for (CCOMManagedAES24Link* value : App().Document().Network()->GetValues())
            if (value->GetDevice() == stage_)
                values.push_back(value);
        return values;
    }
    /// `item` alone selected and deleted by the map view's Delete: it goes once the window has
    /// ended.
    void DeleteAlone(diagram::CDiagramItem* item)
    {
        Page().DeselectAllExcept({}, item);
        Page().SelectItem(item, 1, {});
        EXPECT_TRUE(map_->Frame().ViewAt(0).RouteCommand(mapwin::view_cmd::kDelete));
    }
    /// "Stage" deleted as the user deletes a device: its block deleted from the map page, the
    /// question (asked once the window has ended) answered Yes.
    void DeleteStage()
    {
        mapwin::cCVSControl* block = nullptr;
        for (diagram::CDiagramItem* item : Page().ItemList())
            if (auto* found = dynamic_cast<mapwin::cCVSControl*>(item); found && found->GetKind() == mapwin::kMapDeviceBlock)
                block = found;
        if (!block) {
            block = mapwin::MakeDeviceBlock(stage_->Path);
            ASSERT_NE(block, nullptr);
            block->SetRect({300, 100, 400, 150});
            Page().AddItem(block, {});
        }
        test::detail::WhenModalShows(
            [](QDialog& d) {
                auto* box = qobject_cast<QMessageBox*>(&d);
                return box && box->text().startsWith(QStringLiteral("Deleting devices will permanently destroy"));
            },
            [](QDialog& d) { qobject_cast<QMessageBox*>(&d)->button(QMessageBox::Yes)->click(); });
        DeleteAlone(block);
    }

    QApplication qtApp_{argc, argv};
    ui::QtUiServices services_;
    BlankScreenProfile profile_{"dialogs-going"};
    std::optional<DesignerOnScreen> designer_;
    mapwin::ui::MapWindow* map_ = nullptr;
    CDEVDeviceInstance* stage_ = nullptr;
    bool splashClosed_ = false;
};

// The eight dialogs that went on using what went: each closes as by Cancel, and OK pressed
// after stores nothing.
TEST_F(DialogsOverAGoingDesign, EachDialogClosesAsCancelWhenWhatItHoldsGoes)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool(QDialog&)> wanted;
        bool mapWindowOnly = false;  // the map window closes, the design stays
    };
    const Case cases[] = {
        {"Object Properties over a fader",
         [&] {
             mapwin::cCVSControl* fader = mapwin::MakeMapObject(mapwin::kMapFader);
             ASSERT_NE(fader, nullptr);
             fader->SetRect({40, 40, 80, 200});
             mapwin::cCVSObjectList& page = *map_->Frame().ViewAt(0).Container();
             page.AddItem(fader, {});
             page.SelectItem(fader, 1, {});
             Route(mapwin::view_cmd::kProperties);
         },
         Titled("Object Properties"), true},
        {"Device Configurations, then New",
         [&] {
             ASSERT_TRUE(Route(dcmd::kConfigure));
             cfgwin::ui::ConfigWindow* window = nullptr;
             for (QWidget* w : QApplication::allWidgets())
                 if (auto* found = dynamic_cast<cfgwin::ui::ConfigWindow*>(w))
                     window = found;
             ASSERT_NE(window, nullptr);
             QPushButton* dots = nullptr;
             for (QPushButton* button : window->findChildren<QPushButton*>())
                 if (button->text() == QStringLiteral("..."))
                     dots = button;
             ASSERT_NE(dots, nullptr);
             // In the list of configurations, New: the name is asked for.
             test::WhenDialogShows([](QDialog& configurations) {
                 if (auto* add = configurations.findChild<QPushButton*>(QStringLiteral("3")))
                     add->click();
             });
             dots->click();
         },
         [](QDialog& dialog) { return dialog.windowTitle() != QStringLiteral("Device Configurations"); }},
        {"Delete Map's question", [&] { Route(dcmd::kDeleteMap); }, AnyModal},
        {"Rename Map", [&] { Route(dcmd::kRenameMap); }, AnyModal},
        {"Go To", [&] { Route(dcmd::kGoTo); }, AnyModal},
        {"Map Preferences", [&] { Route(dcmd::kMapPreferences); }, AnyModal},
        {"File Properties", [&] { Route(dcmd::kFileProperties); }, AnyModal},
        {"Device...", [&] { Route(mapwin::view_cmd::kDevice); }, AnyModal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        QWidget* mapFrame = uikit::ui::OuterFrameOf(map_);
        const Inside inside = Run(c.open, c.wanted, [&] {
            if (!c.mapWindowOnly)
                return CloseDesign();
            // The window goes as a closed window does, once the loop runs again.
            QPointer<QWidget> closing(mapFrame);
            closing->close();
            // Hidden at once; it goes once the dialog's loop has ended.
            EXPECT_TRUE(closing.isNull() || !closing->isVisible());
        });
        EXPECT_TRUE(inside.seen) << "the dialog showed";
        EXPECT_TRUE(inside.closedByItself) << inside.title << " closed when what it holds went";
        EXPECT_EQ(App().HasDesign(), c.mapWindowOnly);
        // Only the list of configurations was worked in (its New pressed): the user hears of it
        // alone; a window merely opened is closed without a word.
        EXPECT_EQ(inside.toldNotApplied.find("Device Configurations") != std::string::npos,
                  std::string(c.name) == "Device Configurations, then New")
            << inside.toldNotApplied;
    }
}

template <class W> W* FindWindow()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* found = dynamic_cast<W*>(widget))
            return found;
    return nullptr;
}

// A dialog about a device or a control on the map closes as by Cancel when that goes while it
// waits (a bus call, a link report), and OK pressed after stores nothing into what went.
TEST_F(DialogsOverAGoingDesign, EachDialogClosesAsCancelWhenTheDeviceOrControlItHoldsGoes)
{
    mapwin::cCVSControl* fader = nullptr;
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> takeAway;
    };
    const Case cases[] = {
        {"Rename Device, its device deleted",
         [&] {
             mapwin::cCVSControl* block = mapwin::MakeDeviceBlock(stage_->Path);
             ASSERT_NE(block, nullptr);
             block->SetRect({120, 100, 220, 150});
             Page().AddItem(block, {});
             Page().SelectItem(block, 1, {});
             Route(mapwin::view_cmd::kRenameDevice);
         },
         [&] { DeleteStage(); }},
        {"Morph over a bound fader, the fader deleted",
         [&] {
             ASSERT_FALSE(StageValues().empty());
             fader = PlaceFader(StageValues().front(), {40, 40, 80, 200});
             ASSERT_NE(fader, nullptr);
             ASSERT_EQ(fader->GetBoundValue(), StageValues().front());
             Page().SelectItem(fader, 1, {});
             Route(mapwin::kCmdMorph);
         },
         [&] { DeleteAlone(fader); }},
        {"Link of two bound faders, their device deleted",
         [&] {
             // Two faders of two values a fader controls.
             int placed = 0;
             for (CCOMManagedAES24Link* value : StageValues()) {
                 mapwin::cCVSControl* control = PlaceFader(value, {40 + 60 * placed, 40, 80 + 60 * placed, 200});
                 ASSERT_NE(control, nullptr);
                 if (control->GetBoundValue() != value)
                     Page().RemoveItem(control, {});
                 else if (++placed == 2)
                     break;
             }
             ASSERT_EQ(placed, 2);
             Route(mapwin::kCmdLink);
         },
         [&] { DeleteStage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        const Inside inside = Run(c.open, AnyModal, c.takeAway);
        EXPECT_TRUE(inside.seen) << "the dialog showed";
        EXPECT_TRUE(inside.closedByItself) << inside.title << " " << inside.text << " closed when what it holds went";
        EXPECT_TRUE(App().HasDesign());
    }
}

// The presets and macro creation windows' own buttons ask questions and open dialogs about the
// design: each closes as by Cancel when the design closes while it waits.
TEST_F(DialogsOverAGoingDesign, DialogsOfAWindowsOwnButtonsCloseWhenTheDesignGoes)
{
    namespace macro = macrowin::macro_id;
    struct Case {
        const char* name;
        CommandId window;
        int button;
        std::string shows;  // the dialog's title or the question's first words
    };
    const Case cases[] = {
        {"Presets New...", dcmd::kPresetView, CCOMPresetView::kNew, "Enter name for new Preset"},
        {"Presets Delete", dcmd::kPresetView, CCOMPresetView::kDelete, "Are you sure"},
        {"Presets Devices...", dcmd::kPresetView, CCOMPresetView::kDevices, "Devices to include"},
        {"Macro Creation New", dcmd::kMacroCreationView, macro::kNew, "Enter Name For Macro"},
        {"Macro Creation Delete", dcmd::kMacroCreationView, macro::kDelete, "You are about to delete a macro"},
        {"Macro Creation Compile", dcmd::kMacroCreationView, macro::kCompile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        if (c.window == dcmd::kPresetView) {
            // Delete and Devices... act on the selected preset, which anyone may edit.
            auto* preset = dynamic_cast<CCOMPreset*>(App().Document().AddNewPreset("Show"));
            ASSERT_NE(preset, nullptr);
            preset->editLevel = preset->recallLevel = CCOMPresetView::kLevels;
        }
        ASSERT_TRUE(Route(c.window));
        QWidget* window = nullptr;
        if (auto* presets = FindWindow<CCOMPresetFrame>()) {
            presets->View().OnInitialUpdate();
            window = presets;
        } else {
            window = FindWindow<cfgwin::ui::MacroWindow>();
        }
        ASSERT_NE(window, nullptr);
        QPointer<QPushButton> button = window->findChild<QPushButton*>(QString::number(c.button));
        ASSERT_FALSE(button.isNull());
        const Inside inside = Run([&] { button->click(); }, AnyModal, [&] { CloseDesign(); });
        EXPECT_TRUE(inside.seen) << "the dialog showed";
        EXPECT_NE((inside.title + " " + inside.text).find(c.shows), std::string::npos) << inside.title << " " << inside.text;
        EXPECT_TRUE(inside.closedByItself) << inside.title << " " << inside.text << " closed with the design";
        EXPECT_FALSE(App().HasDesign());
    }
}

// A map window's context menu open while the design closes (a timer's work inside the menu's
// loop) closes choosing nothing; its window going does not free it a second time.
TEST_F(DialogsOverAGoingDesign, AContextMenuClosesChoosingNothingWhenTheDesignGoes)
{
    ASSERT_NO_FATAL_FAILURE(OpenDesign());
    bool seen = false;
    bool closedByItself = false;
    test::WhenNextMenuShows([&](QMenu& menu) {
        seen = true;
        QPointer<QMenu> shown(&menu);
        CloseDesign();
        LetEventsRun();
        closedByItself = !shown || !shown->isVisible();
        // The user, not told, chooses its first command.
        if (shown && shown->isVisible())
            for (QAction* action : shown->actions())
                if (!action->isSeparator() && !action->menu() && action->isEnabled()) {
                    test::ChooseInMenu(*shown, action->text());
                    break;
                }
        if (shown && shown->isVisible())
            shown->close();
    });
    QWidget* viewport = &map_->HostAt(0).Viewport();
    const QPoint at(300, 300);
    QMouseEvent right(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &right);
    EXPECT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr && !platform::GoingWaits(); }, 30000));
    EXPECT_TRUE(seen) << "the menu showed";
    EXPECT_TRUE(closedByItself) << "the menu closed with the design";
    EXPECT_FALSE(App().HasDesign());
}

// The colour and font pickers of a control's property pages close with the control, and so
// does the sheet they were opened from.
TEST_F(DialogsOverAGoingDesign, APickerOfAPropertyPageClosesWhenItsControlGoes)
{
    struct Case {
        const char* name;
        int kind;       // the control placed
        QString page;   // the page with the button, or empty for any
        QString button;
    };
    const Case cases[] = {
        {"the colour picker of a graph's curve", mapwin::kMapParametricEqGraph, QStringLiteral("Parametric EQ"),
         QStringLiteral("...")},
        {"the font picker of a text", mapwin::kMapTextObject, QString(), QStringLiteral("Font...")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        mapwin::cCVSControl* control = mapwin::MakeMapObject(c.kind);
        ASSERT_NE(control, nullptr);
        control->SetRect({40, 40, 240, 200});
        Page().AddItem(control, {});
        Page().SelectItem(control, 1, {});
        // On the sheet, the first page's button that opens the picker.
        bool clicked = false;
        QPointer<QDialog> sheet;
        test::WhenDialogShows("Object Properties", [&](QDialog& shown) {
            sheet = &shown;
            auto* tabs = shown.findChild<QTabWidget*>();
            for (int page = 0; tabs && page < tabs->count() && !clicked; ++page) {
                if (!c.page.isEmpty() && tabs->tabText(page) != c.page)
                    continue;
                tabs->setCurrentIndex(page);
                for (QPushButton* b : tabs->widget(page)->findChildren<QPushButton*>())
                    if (!clicked && b->isVisible() && b->isEnabled() && b->text() == c.button) {
                        clicked = true;
                        b->click();
                        break;
                    }
            }
            if (!clicked)
                shown.reject();
        });
        const Inside inside = Run([&] { Route(mapwin::view_cmd::kProperties); },
                                  [](QDialog& d) { return d.windowTitle() != QStringLiteral("Object Properties"); },
                                  [&] { DeleteAlone(control); });
        ASSERT_TRUE(clicked) << "a page has a button of that name";
        EXPECT_NE(inside.toldNotApplied.find("Object Properties"), std::string::npos) << "the sheet's button was pressed";
        EXPECT_TRUE(inside.seen) << "the picker showed";
        EXPECT_TRUE(inside.closedByItself) << inside.title << " closed with its control";
        EXPECT_TRUE(sheet.isNull() || !sheet->isVisible()) << "the sheet closed too";
    }
}

void Commands(const uikit::MenuItem& item, std::vector<CommandId>& into)
{
    if (!item.separator && !item.IsPopup() && item.id != 0)
        into.push_back(item.id);
    for (const uikit::MenuItem& sub : item.items)
        Commands(sub, into);
}

// Every other command of the main menus, run over each kind of the design's windows (a map
// window, and those the View and Design menus open) in a design with a device: a modal window
// it opens closes when the design goes while it waits, unless it is about the program rather
// than the design (its preferences, its About box, the printer's page). One test per kind of
// window, so that each stays short on a slow machine.
struct WindowKind {
    const char* name;
    CommandId opens;           // the command that opens it: 0 for the map window
    std::size_t leastDialogs;  // the dialogs of different titles its commands open at least
};

class EveryDialogOverAWindow : public DialogsOverAGoingDesign, public ::testing::WithParamInterface<WindowKind> {};

TEST_P(EveryDialogOverAWindow, EveryDialogACommandOpensClosesWhenTheDesignGoes)
{
    namespace cmd = uikit::cmd;
    // Not run: they end the program, start another design or program, or are tried above.
    std::set<CommandId> notRun{cmd::kFileNew,       cmd::kFileOpen,      cmd::kFileClose,     cmd::kAppExit,
                               dcmd::kEventLog,     dcmd::kHelpContents, dcmd::kHelpSearch,   dcmd::kWhatsNew,
                               dcmd::kDeleteMap,    dcmd::kRenameMap,    dcmd::kGoTo,         dcmd::kMapPreferences,
                               dcmd::kFileProperties, mapwin::view_cmd::kDevice};
    for (CommandId mru = cmd::kFileMruFirst; mru < cmd::kFileMruFirst + 4; ++mru)
        notRun.insert(mru);
    const std::set<CommandId> aboutTheProgram{dcmd::kPreferences, cmd::kAppAbout, cmd::kFilePrintSetup};
    std::vector<CommandId> commands;
    for (const uikit::MenuItem& menu : MainMenu())
        Commands(menu, commands);
    const CommandId window = GetParam().opens;
    std::set<std::string> opened;
    for (CommandId id : commands) {
        if (notRun.count(id) || id == window)
            continue;
        SCOPED_TRACE(id);
        ASSERT_NO_FATAL_FAILURE(OpenDesign());
        if (window != 0)
            ASSERT_TRUE(Route(window));
        QApplication::processEvents();
        const Inside inside = Run([&] { Route(id); }, AnyModal, [&] { CloseDesign(); });
        if (!inside.seen)
            continue;
        opened.insert(inside.title);
        if (!aboutTheProgram.count(id))
            EXPECT_TRUE(inside.closedByItself) << inside.title << " closed with the design";
        // A window merely opened closes without a word; the save or open a file was chosen for
        // is told of as not done.
        EXPECT_EQ(inside.toldNotApplied.empty(), !inside.choosesAFile) << inside.title << ": " << inside.toldNotApplied;
    }
    EXPECT_GE(opened.size(), GetParam().leastDialogs) << "the commands that open a dialog were tried";
}

// The map window's own menus add the map's dialogs to those every window has.
INSTANTIATE_TEST_SUITE_P(OverEachWindow, EveryDialogOverAWindow,
                         ::testing::Values(WindowKind{"Map", 0, 8}, WindowKind{"Network", dcmd::kNetworkView, 4},
                                           WindowKind{"Presets", dcmd::kPresetView, 4},
                                           WindowKind{"KitList", dcmd::kKitList, 4},
                                           WindowKind{"Configuration", dcmd::kConfigure, 4},
                                           WindowKind{"ControlPorts", dcmd::kControlPorts, 4},
                                           WindowKind{"MacroCreation", dcmd::kMacroCreationView, 4}),
                         [](const ::testing::TestParamInfo<WindowKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalin
