// The main window's menus act on the active map window: Print from the File menu prints its
// page, Copy and Paste from the Edit menu copy its control, and Print Setup gives its page the
// chosen printer's size. A map window left off the command route would leave these greyed.
#include "../mapwin/view/ui/MapDrag.h"
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "controls/cCVSContinuousControl.h"
#include "document/KorvalinDoc.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/ui/MapPrinting.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "DesignerOnScreen.h"
#include "host/ui/QtUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

/// The item of the main window's menu bar shown as `label` (without its '&'), after its menu
/// took the states of the command route as it does when opened; null when there is none.
QAction* MenuItem(QMainWindow& window, const QString& label)
{
    for (QAction* top : window.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        emit menu->aboutToShow();
        for (QAction* item : menu->actions())
            if (QString(item->text()).remove(QLatin1Char('&')) == label)
                return item;
    }
    return nullptr;
}

/// A fader as the continuous base makes it, standing in for the concrete faders to come.
struct StandInFader : korvalin::controls::cCVSContinuousControl {
    StandInFader() = default;
    StandInFader(StandInFader& source) : cCVSAttributeBase(source), cCVSContinuousControl(source) {}
    int GetKind() const override { return korvalin::mapwin::kMapFader; }
    std::int32_t GetDescriptorCode() const override { return 256; }
    std::uint32_t GetPropertyPageMask() const override { return 0x43; }
    korvalin::diagram::CDiagramItem* Duplicate() override { return new StandInFader(*this); }
};

QMainWindow* MainWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<korvalin::ui::MainWindow*>(widget))
            return window;
    return nullptr;
}
}  // namespace

TEST(MapWindowMenu, TheMainMenusPrintCopyAndPasteOnTheActiveMapWindow)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    const std::string tag = std::to_string(::getpid());
    auto profile = std::filesystem::temp_directory_path() / ("kv_ui_mapcmds_" + tag + ".INI");
    const auto pdf = std::filesystem::temp_directory_path() / ("kv_ui_mapcmds_" + tag + ".pdf");
    std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n";
    mapwin::RegisterMapObjectType(mapwin::kMapFader, [] { return new StandInFader; });
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.string()));
        DesignerApp& app = designer.App();
        QMainWindow* main = MainWindowShown();
        ASSERT_NE(main, nullptr);
        ASSERT_NE(MenuItem(*main, "Print..."), nullptr);
        EXPECT_FALSE(MenuItem(*main, "Print...")->isEnabled()) << "no map window: nothing to print";

        ASSERT_TRUE(app.OnFileNew());
        ASSERT_TRUE(app.MainFrame()->RouteCommand(dcmd::kNewWindow));
        mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*app.Document().nextViewPage);
        ASSERT_NE(map, nullptr);
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        mapwin::cCVSObjectList& objects = view.DataSet()->Container();
        objects.snapToGrid = 0;
        EXPECT_EQ(view.printablePage, app.PageSize()) << "the page is the program printer's";

        // A control placed on the page, then copied and pasted through the Edit menu.
        ASSERT_TRUE(view.RouteCommand(32807));
        view.OnLButtonDown(0, {40, 30});
        view.OnLButtonUp(0, {40, 30});
        ASSERT_EQ(objects.ItemList().size(), 1u);
        objects.ItemList()[0]->selected = 1;
        main->activateWindow();
        for (const char* label : {"Copy", "Paste"}) {
            QAction* item = MenuItem(*main, label);
            ASSERT_NE(item, nullptr) << label;
            ASSERT_TRUE(item->isEnabled()) << label;
            item->trigger();
        }
        EXPECT_EQ(objects.ItemList().size(), 2u) << "the pasted control joins the page";

        // A control dragged to another place is an edit the design must not lose on closing.
        app.Document().SetModifiedFlag(false);
        for (diagram::CDiagramItem* item : objects.ItemList())
            item->selected = 0;
        diagram::CDiagramItem* pasted = objects.ItemList()[1];
        const gfx::Rect was = pasted->ItemRect();
        const QPoint grip{(was.left + was.right) / 2, (was.top + was.bottom) / 2};
        QWidget* viewport = &map->HostAt(0).Viewport();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(viewport, &key);  // the first key of a session closes the splash
        test::DragSelection(viewport, grip, grip + QPoint(60, 40));
        ASSERT_NE(pasted->ItemRect().left, was.left) << "the control did not move";
        EXPECT_TRUE(app.Document().IsModified());

        // Print from the File menu to a PDF file: the print dialog is accepted as it stands.
        QPrinter& printer = mapwin::ui::ProgramPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        QTimer accept;
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        accept.start(20);
        QAction* print = MenuItem(*main, "Print...");
        ASSERT_TRUE(print->isEnabled());
        print->trigger();
        accept.stop();
        QFile file(QString::fromStdString(pdf.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the page was printed";
        EXPECT_TRUE(file.readAll().startsWith("%PDF"));

        // Print Setup chooses another paper: the page on screen takes its size.
        const gfx::Size before = view.printablePage;
        app.SetPrintSetup([&printer] {
            printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        });
        QAction* setup = MenuItem(*main, "Print Setup...");
        ASSERT_NE(setup, nullptr);
        setup->trigger();
        EXPECT_EQ(view.printablePage, app.PageSize());
        EXPECT_NE(view.printablePage, before);

        app.Document().SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    mapwin::UnregisterMapObjectType(mapwin::kMapFader);
    platform::SetUi(nullptr);
    std::filesystem::remove(profile);
    std::filesystem::remove(pdf);
}
