// Every key of the designer's main window reaches one thing: its menus, accelerators, buttons and
// tabs, walked with each kind of design window active (and with none), claim no key twice, and no
// menu offers two items on one mnemonic. A key claimed twice reaches neither claim, as Alt+O once
// did (the Operate key and the Object menu): Alt+O turns a map page to Operate, Alt+D to Design.
// (The loader's and Chronik's keys are walked by the picture check, which opens their windows.)
#include "ExampleOnScreen.h"
#include "KeyClaims.h"
#include "app/DesignerCommands.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using namespace korvalin::testing;

/// Qt's messages while it lives ("QAction::event: Ambiguous shortcut overload: Alt+O").
class QtMessages {
public:
    QtMessages() { previous_ = qInstallMessageHandler(&Keep); }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    static std::string Text() { return Kept(); }

private:
    static std::string& Kept()
    {
        static std::string kept;
        return kept;
    }
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        Kept() += message.toStdString() + "\n";
    }
    QtMessageHandler previous_ = nullptr;
};

class DesignerKeys : public ExampleOnScreen {
protected:
    DesignerKeys() : ExampleOnScreen("keys") {}
};

TEST_F(DesignerKeys, NoKeyIsClaimedTwiceOverAnyKindOfWindow)
{
    EXPECT_EQ(KeyClashText(*main_), "") << "over the map window";
    for (const WindowOpener& kind : WindowOpeners()) {
        SCOPED_TRACE(kind.name);
        QWidget* window = kind.open();
        ASSERT_NE(window, nullptr);
        uikit::ui::BringToFront(window);
        QApplication::processEvents();
        EXPECT_EQ(KeyClashText(*main_), "");
    }
    for (QMdiSubWindow* sub : Client().subWindowList())
        sub->close();
    QApplication::processEvents();
    EXPECT_EQ(KeyClashText(*main_), "") << "with no window open";
}

TEST_F(DesignerKeys, AltOTurnsTheMapToOperateAndTheObjectMenuKeepsAKeyOfItsOwn)
{
    auto* map = ChildOfKind<mapwin::ui::MapWindow>();
    ASSERT_NE(map, nullptr);
    uikit::ui::BringToFront(map);
    QApplication::setActiveWindow(main_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    mapwin::CCVSView& view = map->Frame().ViewAt(map->Frame().CurrentTab());
    QWidget* page = &map->HostAt(map->Frame().CurrentTab()).Viewport();
    page->setFocus();
    QtMessages messages;
    for (const auto& [key, mode] : {std::pair{Qt::Key_D, mapwin::kModeDesign}, std::pair{Qt::Key_O, mapwin::kModeOperate},
                                    std::pair{Qt::Key_D, mapwin::kModeDesign}}) {
        QTest::keyClick(page, key, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(view.Container()->mode, mode) << "Alt+" << char(key);
    }
    EXPECT_EQ(messages.Text().find("Ambiguous"), std::string::npos) << messages.Text();
    // The Object menu is on the menu bar over a map window, on a key no other claim takes.
    QAction* object = nullptr;
    for (QAction* top : main_->menuBar()->actions())
        if (QString(top->text()).remove(QLatin1Char('&')) == QStringLiteral("Object"))
            object = top;
    ASSERT_NE(object, nullptr);
    const QKeySequence keys = Mnemonic(object->text());
    EXPECT_FALSE(keys.isEmpty()) << "the Object menu has a mnemonic";
    EXPECT_NE(keys, QKeySequence(QStringLiteral("Alt+O")));
    EXPECT_EQ(KeyClaims(*main_).count(keys.toString(QKeySequence::PortableText)), 1u);
}

}  // namespace
}  // namespace korvalin
