// What the designer's real windows tell the user over the example design: the title marks an
// edited design from the edit until it is saved (an undo is an edit too), the status bar's
// position and size panes show their texts whole, the narrow panels' frames show their titles
// whole, Button Setup... is offered only for a device that has buttons to set up, and a message
// box keeps a sentence its text breaks for a narrower box whole.
#include "ExampleOnScreen.h"

#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/MapViewCommands.h"
#include "mapwin/ui/MapWindow.h"
#include "app/MainFrame.h"
#include "ui/MainFrameBars.h"
#include "ui/MainWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace korvalin {
namespace {

using namespace korvalin::testing;

class WhatTheWindowsSay : public ExampleOnScreen {
protected:
    WhatTheWindowsSay() : ExampleOnScreen("windowssay") {}
};

TEST_F(WhatTheWindowsSay, TheTitleMarksAnEditedDesignUntilItIsSaved)
{
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("Korvalin Designer - StageRack.kdf"));
    // A copy of the example opened, to be saved over (the example stays as the build made it).
    const std::string name = "kv_ui_edited_" + std::to_string(::getpid()) + ".kdf";
    const auto copy = std::filesystem::temp_directory_path() / name;
    std::filesystem::copy_file(std::filesystem::path(KORVALIN_PROGRAM_DIR) / "examples" / "StageRack.kdf", copy,
                               std::filesystem::copy_options::overwrite_existing);
    ModalUser user;
    user.Then(ChooseFile(copy));
    ASSERT_TRUE(Choose(*main_, QStringLiteral("File"), QStringLiteral("Open...")));
    ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
    const QString clean = QStringLiteral("Korvalin Designer - ") + QString::fromStdString(name);
    EXPECT_EQ(main_->windowTitle(), clean);

    // A control of the example's map page, selected in Design mode, moved aside with a key.
    auto* map = ChildOfKind<mapwin::ui::MapWindow>();
    ASSERT_NE(map, nullptr);
    mapwin::CCVSView& view = map->Frame().ViewAt(map->Tabs().currentIndex());
    view.RouteCommand(mapwin::view_cmd::kDesign);
    mapwin::cCVSObjectList& page = *view.Container();
    ASSERT_FALSE(page.ItemList().empty());
    diagram::CDiagramItem* control = page.ItemList().front();
    const gfx::Rect placed = control->ItemRect();
    page.SelectItem(control, 1, view.ScrollPosition());
    QWidget& viewport = map->HostAt(map->Tabs().currentIndex()).Viewport();
    QTest::keyClick(&viewport, Qt::Key_Right);
    QApplication::processEvents();
    ASSERT_NE(control->ItemRect(), placed) << "the control moved";
    EXPECT_EQ(main_->windowTitle(), clean + QStringLiteral("*")) << "an edited design";

    // Undone, the control is back; the undo is an edit of the design like any other, so the
    // design stays marked, as File > Close still asks to save it.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("Edit"), QStringLiteral("Undo")));
    EXPECT_EQ(control->ItemRect(), placed);
    EXPECT_TRUE(App().Document().IsModified());
    EXPECT_EQ(main_->windowTitle(), clean + QStringLiteral("*")) << "the title says what Close will ask";

    // Saved: the mark goes.
    ASSERT_TRUE(Choose(*main_, QStringLiteral("File"), QStringLiteral("Save")));
    EXPECT_FALSE(App().Document().IsModified());
    EXPECT_EQ(main_->windowTitle(), clean);
    std::filesystem::remove(copy);
}

TEST_F(WhatTheWindowsSay, ThePositionAndSizePanesShowTheirTextsWhole)
{
    CAPPMainFrame& frame = *App().MainFrame();
    for (auto [position, size] : {std::pair{"335,128", "120x 40"}, std::pair{"-1234,-5678", "1234x5678"}}) {
        frame.ShowPositionTexts(position, size);
        main_->Bars().RefreshStatusBar();
        for (auto [pane, text] : {std::pair{CMainStatusBar::kPositionPane, position}, std::pair{CMainStatusBar::kSizePane, size}}) {
            auto* label = main_->findChild<QLabel*>(QStringLiteral("pane%1").arg(pane));
            ASSERT_NE(label, nullptr) << pane;
            EXPECT_EQ(label->text(), QString::fromLatin1(text));
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << text << " is cut";
        }
    }
}

TEST_F(WhatTheWindowsSay, TheNarrowPanelsShowTheirTitlesWhole)
{
    cfgwin::ui::ConfigWindow* config = Configuration();
    ASSERT_NE(config, nullptr);
    for (const char* className : {"Gain", "Meter"}) {
        SCOPED_TRACE(className);
        QWidget* panel = PanelOf(*config, className);
        ASSERT_NE(panel, nullptr);
        auto* frame = qobject_cast<QMdiSubWindow*>(uikit::ui::OuterFrameOf(panel));
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(TitleWhole(*frame)) << frame->windowTitle().toStdString() << " is cut";
        frame->grab().save(QString::fromStdString(
            (std::filesystem::path(KORVALIN_PICTURE_DIR) / (std::string("panel-title-") + className + ".png")).string()));
    }
}

TEST_F(WhatTheWindowsSay, ButtonSetupIsOfferedOnlyForARemotePanel)
{
    CDEVInfo& network = *App().Document().Network();
    network.SelectDevice(&Rack());
    QAction* setup = MenuAction(*main_, QStringLiteral("Design"), QStringLiteral("Button Setup..."));
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(setup->isEnabled()) << "the rack has no buttons to set up";
    QAction* ports = MenuAction(*main_, QStringLiteral("Design"), QStringLiteral("Control Ports..."));
    ASSERT_NE(ports, nullptr);
    EXPECT_TRUE(ports->isEnabled()) << "its control ports are still offered";

    CDEVDeviceInstance* panel = network.CreateDevice(772, CAES24Path("Net", "Lobby", ""));
    ASSERT_NE(panel, nullptr);
    network.SelectDevice(panel);
    setup = MenuAction(*main_, QStringLiteral("Design"), QStringLiteral("Button Setup..."));
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isEnabled()) << "a remote panel's buttons";
}

TEST_F(WhatTheWindowsSay, AMessageBoxKeepsASentenceBrokenForANarrowerBoxWhole)
{
    QString shown;
    ModalUser user;
    user.Then([&shown](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (!box)
            return false;
        shown = box->text();
        box->button(QMessageBox::No)->click();
        return true;
    });
    // The grid question, as the map page asks it.
    services_.MessageBox("The object(s) you are placing come from a map with a different grid size. To avoid layout \n"
                         "problems, we suggest that the grid size of this map is changed to fit the object(s) "
                         "correctly. \n\nWould you like Korvalin Designer to do this for you now?",
                         platform::kMbYesNo | platform::kMbIconQuestion);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(shown, QStringLiteral("The object(s) you are placing come from a map with a different grid size. To avoid "
                                    "layout problems, we suggest that the grid size of this map is changed to fit the "
                                    "object(s) correctly. \n\nWould you like Korvalin Designer to do this for you now?"));
}

}  // namespace
}  // namespace korvalin
