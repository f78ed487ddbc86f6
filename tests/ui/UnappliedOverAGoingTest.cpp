// A going (the link lost, File > Close or New asked while a window waits) ends every window that
// waits in a loop as Cancel. What the user had entered there is not applied, and the user is told
// which window closed; a page's edit written as the user went goes back; a drag held down ends as
// Escape does. Each is tried through the real windows, with the link to the real `comms`.
#include "../uikit/ui/ModalDialogs.h"
#include "DesignerWindowsTest.h"
#include "ModalUser.h"
#include "OperateClicks.h"
#include "TestPictures.h"

#include "app/DesignerApp.h"
#include "classlib/CAES24Path.h"
#include "diagram/DiagramConstants.h"
#include "document/KorvalinDoc.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/properties/ObjectPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/DeviceInstance.h"
#include "network/EventFilterBits.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"
#include "shell/Preferences.h"
#include "uikit/CommandIds.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/ManagedValue.h"
#include "widgets/CheckListBox.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvalin {
namespace {

using namespace korvalin::testing;

constexpr int kStage = 773;  // a processing device type of the shipped library

/// What the user saw around a window a going ended.
struct Seen {
    bool shown = false;
    bool closedByItself = false;
    /// The message boxes shown after it closed, in order, each answered OK.
    std::vector<std::string> boxes;
    /// Other windows that opened after it, each closed.
    std::vector<std::string> others;
};

/// Once a modal window `wanted` accepts shows: `enter` works in it as the user does, `going`
/// comes as the link's report or a timer's work would, and the window is waited on to close by
/// itself (closed by the poll if it does not, so that the test fails rather than hangs). Every
/// message box after that is read and answered OK, any other window closed.
QTimer* WatchNextModal(Seen& seen, std::function<bool(QDialog&)> wanted, std::function<void(QDialog&)> enter,
                       std::function<void()> going)
{
    test::ModalGuard::Ensure();
    auto* poll = new QTimer(QApplication::instance());
    auto busy = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, poll, [&seen, wanted, enter, going, busy] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || *busy)
            return;
        if (seen.shown) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.boxes.push_back(box->text().toStdString());
                // The last box of each test, as the user sees it, to be looked at.
                test::SavePicture(*box, test::PictureFolder("unapplied-going") /
                                            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"));
                box->accept();
            } else {
                seen.others.push_back(modal->windowTitle().toStdString());
                modal->reject();
            }
            return;
        }
        if (!wanted(*modal))
            return;
        *busy = true;
        seen.shown = true;
        QPointer<QDialog> shown(modal);
        enter(*modal);
        going();
        seen.closedByItself = WaitFor([&] { return !shown || !shown->isVisible(); }, 30000);
        if (shown && shown->isVisible())
            shown->reject();
        *busy = false;
    });
    poll->start(20);
    return poll;
}

bool Titled(QDialog& dialog, const char* title)
{
    return !qobject_cast<QMessageBox*>(&dialog) && dialog.windowTitle() == QLatin1String(title);
}

/// The words the user is told with when a going closed `window` with what they had entered.
std::string NotApplied(const std::string& window)
{
    return "\"" + window + "\" was closed before you confirmed it: its changes were not applied.";
}

/// Types into the first enabled text box of the sheet's pages, as a user does.
bool TypeIntoAPage(QDialog& sheet, const QString& text)
{
    auto* tabs = sheet.findChild<QTabWidget*>();
    for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QList<QWidget*> boxes;
        for (QPlainTextEdit* edit : tabs->widget(i)->findChildren<QPlainTextEdit*>())
            if (!edit->isReadOnly())
                boxes.push_back(edit);
        for (QLineEdit* edit : tabs->widget(i)->findChildren<QLineEdit*>())
            if (!edit->isReadOnly())
                boxes.push_back(edit);
        for (QWidget* box : boxes)
            if (box->isVisible() && box->isEnabled()) {
                box->setFocus();
                QTest::keyClicks(box, text);
                return true;
            }
    }
    return false;
}

void SendMouse(QWidget* viewport, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

class UnappliedOverAGoing : public DesignerWindowsTest {
protected:
    UnappliedOverAGoing() : DesignerWindowsTest("unapplied-going") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DesignerWindowsTest::SetUp());
        map_ = designer_->NewDesignWithMapWindow();
        ASSERT_NE(map_, nullptr);
        uikit::ui::BringToFront(map_);
        QApplication::processEvents();
        Page().snapToGrid = 0;
        stage_ = App().Document().Network()->CreateDevice(kStage, CAES24Path("", "Stage", ""));
        ASSERT_NE(stage_, nullptr);
        App().Document().SetModifiedFlag(false);
    }
    void TearDown() override
    {
        delete poll_.data();
        DesignerWindowsTest::TearDown();
    }
    mapwin::CCVSView& View() { return map_->Frame().ViewAt(0); }
    mapwin::cCVSObjectList& Page() { return *View().Container(); }
    bool Route(uikit::CommandId id) { return App().MainFrame()->RouteCommand(id); }
    mapwin::cCVSControl* Place(mapwin::cCVSControl* control, gfx::Rect at)
    {
        if (control == nullptr)
            return nullptr;
        control->SetRect(at);
        Page().AddItem(control, {});
        control->AttachView(&View());
        return control;
    }
    void Online()
    {
        ASSERT_TRUE(App().StartComms());
        ASSERT_TRUE(App().IsOnline());
    }
    /// The link lost as when the cable is pulled: its `comms` killed.
    void LoseTheLink()
    {
        ASSERT_TRUE(App().IsOnline() && App().Comms().Client() != nullptr);
        EXPECT_EQ(::kill(App().Comms().Client()->ProcessId(), SIGKILL), 0);
    }
    /// File > Close asked while the window waits (a key of another window, a timer's work).
    void CloseTheDesign() { EXPECT_TRUE(Route(uikit::cmd::kFileClose)); }

    /// Runs `command` with the window it opens watched (`WatchNextModal`); returns once every
    /// window has closed and what the user is told has been answered.
    Seen Run(const std::function<void()>& command, std::function<bool(QDialog&)> wanted,
             std::function<void(QDialog&)> enter, std::function<void()> going, std::size_t boxes)
    {
        Seen seen;
        poll_ = WatchNextModal(seen, std::move(wanted), std::move(enter), std::move(going));
        command();
        EXPECT_TRUE(WaitFor([&] { return seen.boxes.size() >= boxes && !platform::GoingWaits(); }, 30000))
            << "the boxes the user is told with";
        // Nothing more comes: the events due once it has all ended are let run.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        delete poll_.data();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return seen;
    }

    mapwin::ui::MapWindow* map_ = nullptr;
    CDEVDeviceInstance* stage_ = nullptr;
    QPointer<QTimer> poll_;
};

// Save As open when the link is lost, or when File > Close comes from elsewhere: it closes and
// writes nothing, and the user is told that Save As was closed.
TEST_F(UnappliedOverAGoing, SaveAsEndedByAGoingTellsTheUser)
{
    struct Case {
        const char* name;
        bool linkLost;  // else File > Close
    };
    for (const Case c : {Case{"the link lost", true}, Case{"File > Close", false}}) {
        SCOPED_TRACE(c.name);
        if (!App().HasDesign()) {
            ASSERT_TRUE(App().OnFileNew());
            App().Document().SetModifiedFlag(false);
        }
        if (c.linkLost)
            ASSERT_NO_FATAL_FAILURE(Online());
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("kv_unapplied_" + std::to_string(::getpid()) + ".kdf");
        const Seen seen = Run([&] { Route(uikit::cmd::kFileSaveAs); },
                              [](QDialog& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
                              [&](QDialog& dialog) {
                                  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                  ASSERT_NE(name, nullptr);
                                  name->setText(QString::fromStdString(file.string()));
                                  emit name->textEdited(name->text());
                              },
                              [&] { c.linkLost ? LoseTheLink() : CloseTheDesign(); }, c.linkLost ? 2 : 1);
        EXPECT_TRUE(seen.shown && seen.closedByItself) << "Save As closed with the going";
        ASSERT_FALSE(seen.boxes.empty());
        EXPECT_EQ(seen.boxes.back(), NotApplied("Save As")) << "told last, after the link's own message";
        EXPECT_TRUE(seen.others.empty());
        EXPECT_FALSE(std::filesystem::exists(file)) << "nothing was written";
        std::filesystem::remove(file);
        EXPECT_EQ(App().HasDesign(), c.linkLost);
    }
}

// Object Properties of a fader with a number typed, the link lost: the sheet closes, the fader
// stays as it was, and the user is told. Opened untouched, it closes without a word.
TEST_F(UnappliedOverAGoing, ObjectPropertiesWithANumberTypedTellsTheUser)
{
    // A fader of the first of Stage's values that a fader takes.
    mapwin::cCVSControl* fader = nullptr;
    for (CCOMManagedAES24Link* value : App().Document().Network()->GetValues()) {
        if (value->GetDevice() != stage_ || fader != nullptr)
            continue;
        fader = mapwin::MakeMapObject(mapwin::kMapFader);
        ASSERT_NE(fader, nullptr);
        dynamic_cast<mapwin::ManagedValueRef&>(*fader).AssignIdentity(value->GetIdentity());
        Place(fader, {40, 40, 80, 200});
        if (fader->GetBoundValue() != value) {
            Page().RemoveItem(fader, {});
            fader = nullptr;
        }
    }
    ASSERT_NE(fader, nullptr);
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "a number typed" : "untouched");
        ASSERT_NO_FATAL_FAILURE(Online());
        Page().SelectItem(fader, 1, {});
        fader->selected = 1;
        App().Document().SetModifiedFlag(false);
        bool entered = false;
        const Seen seen = Run([&] { Route(mapwin::view_cmd::kProperties); },
                              [](QDialog& dialog) { return Titled(dialog, mapwin::kObjectPropertiesCaption); },
                              [&](QDialog& sheet) { entered = !typed || TypeIntoAPage(sheet, QStringLiteral("12")); },
                              [&] { LoseTheLink(); }, typed ? 2 : 1);
        EXPECT_TRUE(entered) << "a page has a text box";
        EXPECT_TRUE(seen.shown && seen.closedByItself) << "the sheet closed with the going";
        ASSERT_FALSE(seen.boxes.empty());
        EXPECT_EQ(seen.boxes.size(), typed ? 2u : 1u);
        if (typed)
            EXPECT_EQ(seen.boxes.back(), NotApplied(mapwin::kObjectPropertiesCaption));
        else
            EXPECT_EQ(seen.boxes.back().find("was closed before you confirmed it"), std::string::npos);
        EXPECT_FALSE(App().Document().IsModified()) << "nothing the sheet held was stored";
    }
}

// The device block's Chronik Filters page writes its ticks into the device's filter as the user
// goes. The sheet ended by the lost link puts the filter back, as Cancel does, and the user is
// told; the device is not marked as needing a load.
TEST_F(UnappliedOverAGoing, TheDeviceBlocksChronikFiltersPageGoesBackAndTellsTheUser)
{
    SetEventClassTable(EventClassesFromVocabulary());
    stage_->EventFilter.Resize(4096, false, true);
    mapwin::cCVSControl* block = Place(mapwin::MakeDeviceBlock(stage_->Path), {120, 100, 220, 150});
    ASSERT_NE(block, nullptr);
    const auto filter = [this] {
        std::vector<bool> bits;
        for (std::uint32_t bit = 0; bit < stage_->EventFilter.GetBitCount(); ++bit)
            bits.push_back(stage_->EventFilter.GetBit(bit));
        return bits;
    };
    const std::vector<bool> before = filter();
    const std::int32_t neededLoad = stage_->NeedsLoad;
    ASSERT_NO_FATAL_FAILURE(Online());
    Page().SelectItem(block, 1, {});
    App().Document().SetModifiedFlag(false);
    bool ticked = false;
    const Seen seen = Run([&] { Route(mapwin::view_cmd::kProperties); },
                          [](QDialog& dialog) { return Titled(dialog, mapwin::kObjectPropertiesCaption); },
                          [&](QDialog& sheet) {
                              ASSERT_TRUE(test::ShowSheetPage(sheet, QStringLiteral("Chronik Filters")));
                              auto* events = test::Control<QWidget>(sheet, mapwin::CPRPPropPageEventFilter::kEventListId);
                              ASSERT_NE(events, nullptr);
                              // The first event ticked the other way, then the page left: its
                              // tick is in the filter now.
                              QTest::mouseClick(events, Qt::LeftButton, {}, QPoint(4, CheckListBox::kDefaultItemHeight / 2));
                              ASSERT_TRUE(test::ShowSheetPage(sheet, QStringLiteral("Device")));
                              ticked = filter() != before;
                          },
                          [&] { LoseTheLink(); }, 2);
    EXPECT_TRUE(ticked) << "the page wrote the tick into the filter";
    EXPECT_TRUE(seen.shown && seen.closedByItself) << "the sheet closed with the going";
    ASSERT_FALSE(seen.boxes.empty());
    EXPECT_EQ(seen.boxes.back(), NotApplied(mapwin::kObjectPropertiesCaption));
    EXPECT_TRUE(filter() == before) << "the unconfirmed tick went back";
    EXPECT_EQ(stage_->NeedsLoad, neededLoad);
    EXPECT_FALSE(App().Document().IsModified());
}

// A control dragged with the button held when Ctrl+N comes: the drag ends as Escape does, then
// New asks about the changes; answered Cancel, the design stays and the release moves nothing.
TEST_F(UnappliedOverAGoing, CtrlNDuringAHeldDragEndsItAsCancel)
{
    mapwin::cCVSControl* text = Place(mapwin::MakeMapObject(mapwin::kMapTextObject), {60, 60, 160, 100});
    ASSERT_NE(text, nullptr);
    const gfx::Rect where = text->ItemRect();
    App().Document().SetModifiedFlag(true);
    ModalUser user;
    user.Then(Box("Save changes to", QMessageBox::Cancel));
    QPointer<QWidget> viewport(&map_->HostAt(0).Viewport());
    const QPoint from = test::CentreOf(*text, View());
    SendMouse(viewport, QEvent::MouseButtonPress, from);
    SendMouse(viewport, QEvent::MouseMove, from + QPoint(30, 30));
    ASSERT_EQ(Page().mouseMode, diagram::kModeDragSelection);
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    QTest::keyClick(viewport.data(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return user.Done() && !platform::GoingWaits(); })) << "New asked about the changes";
    ASSERT_TRUE(App().HasDesign());
    ASSERT_TRUE(viewport);
    EXPECT_EQ(Page().mouseMode, diagram::kModeIdle) << "the drag ended";
    SendMouse(viewport, QEvent::MouseMove, from + QPoint(60, 50));
    SendMouse(viewport, QEvent::MouseButtonRelease, from + QPoint(60, 50));
    QApplication::processEvents();
    EXPECT_EQ(text->ItemRect(), where) << "the release moved nothing";
}

}  // namespace
}  // namespace korvalin
