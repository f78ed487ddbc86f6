// The designer's shell commands over its real windows, offscreen: Preferences, the design's
// Properties, the Gallery and the kit list open; the kit list closes with its design. Map
// windows: New Window is offered only with a design and opens a window with the new page's
// tab, Go To brings a closed page back, and the windows close with their design; Rename and
// Delete act on the active map window.
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "widgets/RenameDialog.h"
#include "document/KorvalinDoc.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "document/SecurityDialogs.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "DesignerOnScreen.h"
#include "host/ui/QtUiServices.h"
#include "uikit/CommandUi.h"
#include "uikit/ui/QtMdiArea.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Runs the designer inside the test process: commands are routed to its main frame, and the
// windows, tabs, pages and records that result are read back. Each test builds its own
// QApplication, installs a QtUiServices through platform::SetUi and starts the designer in an
// inner block, so the designer is gone before the services are withdrawn and destroyed. A command
// that opens a modal window returns only once that window closes, so a repeating QTimer started
// beforehand answers it from the nested event loop. Page pointers are used only while their design
// is open; a QPointer watches windows that are expected to disappear.
int argc = 1;
char arg0[] = "ui_tests";
// QApplication keeps a reference to argc and uses argv for as long as it lives, so both have
// static storage rather than being locals of a test. The array ends in a null pointer, as argv
// must, and the text is a writable char array because Qt may edit the argument list.
char* argv[] = {arg0, nullptr};

// Asks for a command's state without running it: the CommandUi carries the id along the frame's
// update route, whoever handles it there sets the state, and the result is read from the same
// object afterwards.
bool Enabled(korvalin::CAPPMainFrame& frame, korvalin::uikit::CommandId id)
{
    korvalin::uikit::CommandUi ui(id);
    frame.RouteUpdate(ui);
    return ui.Enabled();
}
}  // namespace

// Starts with no design, so the kit list's disabled state can be checked before OnFileNew supplies
// something to list. The modal commands come next, and the kit list, which stays open beside the
// main window, comes last.
TEST(ShellPages, TheCommandsOpenTheirWindows)
{
    using namespace korvalin;
    // Must exist before any widget is made. As the first local it is also the last destroyed,
    // after the designer and the services.
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    korvalin::testing::BlankScreenProfile profile("shell");
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CAPPMainFrame& frame = *app.MainFrame();
        EXPECT_TRUE(Enabled(frame, dcmd::kPreferences));
        EXPECT_FALSE(Enabled(frame, dcmd::kKitList)) << "no design: nothing to list";
        ASSERT_TRUE(app.OnFileNew());

        // Every modal window that opens is noted and cancelled.
        std::vector<QString> shown;
        // RouteCommand blocks in the dialog's own event loop, where this timer goes on firing.
        // Without it the first modal command would never return.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The title is copied before reject(), because the command may destroy its dialog
                // as soon as the call unwinds. One tick handles one window; a second modal behind
                // it would be met by the next tick and counted too.
                shown.push_back(dialog->windowTitle());
                dialog->reject();
            }
        });
        closer.start(20);
        for (uikit::CommandId id : {dcmd::kPreferences, dcmd::kFileProperties, dcmd::kImageGallery}) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(Enabled(frame, id));
            // The dialog has been opened and rejected by the time RouteCommand returns, so the
            // counts can be compared at once. Exactly one more is required: a command that opens
            // nothing fails, and so does one that brings up an extra message.
            const std::size_t before = shown.size();
            EXPECT_TRUE(frame.RouteCommand(id));
            EXPECT_EQ(shown.size(), before + 1) << "the command's window opened";
        }
        closer.stop();
        // Guards the index below. Titles are stored in the order of the ids in the loop, so
        // shown[1] belongs to kFileProperties.
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[1], QStringLiteral("File Properties"));
        EXPECT_FALSE(Enabled(frame, dcmd::kProperties)) << "Properties... is a map page's or a layout's";
        for (const QString& title : shown)
            std::cout << "shown: " << title.toStdString() << "\n";

        // Windows of their own and the windows inside the main window.
        auto windows = [] {
            // allWidgets() also returns hidden widgets and every child control. The filter keeps
            // visible top-level windows and MDI sub-windows, and the set of addresses lets two
            // snapshots be compared to find what a command opened.
            std::set<QWidget*> open;
            for (QWidget* w : QApplication::allWidgets())
                if (w->isVisible() && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w)))
                    open.insert(w);
            return open;
        };
        const std::set<QWidget*> before = windows();
        EXPECT_TRUE(frame.RouteCommand(dcmd::kKitList));
        // A QPointer becomes null when its widget is deleted, which is how the check after
        // OnFileClose can tell a destroyed window from one merely hidden.
        QPointer<QWidget> kitList;
        for (QWidget* w : windows())
            if (!before.count(w))
                kitList = w;
        ASSERT_FALSE(kitList.isNull()) << "the kit list window opened";
        EXPECT_TRUE(frame.RouteCommand(dcmd::kKitList));
        // Measured against the snapshot taken before the first Kit List: with N windows then, both
        // commands together must leave N + 1, not N + 2.
        EXPECT_EQ(windows().size(), before.size() + 1) << "a second Kit List brings the same window forward";

        // The window's view holds the design's network: it goes before the design does.
        ASSERT_TRUE(app.OnFileClose());
        EXPECT_TRUE(kitList.isNull());

    }
    // The services object is a local of this test, so the global pointer to it is cleared before
    // it goes out of scope.
    platform::SetUi(nullptr);
}

TEST(ShellPages, TheMapAndPresetListsServeOnlyAnOpenDesign)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    korvalin::testing::BlankScreenProfile profile("combos");
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's design.
    const auto design = std::filesystem::temp_directory_path() / ("kv_ui_combos_" + std::to_string(::getpid()) + ".kdf");
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CAPPMainFrame& frame = *app.MainFrame();
        QWidget* main = nullptr;
        // The main window is recognised by what it contains: the top-level widget that has the map
        // list somewhere below it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->findChild<QComboBox*>(QStringLiteral("mapCombo")))
                main = w;
        ASSERT_NE(main, nullptr);
        auto* maps = main->findChild<QComboBox*>(QStringLiteral("mapCombo"));
        auto* presets = main->findChild<QComboBox*>(QStringLiteral("presetCombo"));
        ASSERT_TRUE(maps && presets);
        // Both bars shown, to look at.
        if (!maps->isVisible())
            frame.RouteCommand(dcmd::kMapBar);
        if (!presets->isVisible())
            frame.RouteCommand(dcmd::kPresetBar);
        // Enabled state and entry count are compared as one pair, so a list that is disabled but
        // still holds the closed design's entries fails, as does an empty one that is still
        // enabled.
        auto state = [&](QComboBox* combo) {
            return std::pair(combo->isEnabled(), combo->count());
        };

        ASSERT_TRUE(app.OnFileNew());
        EXPECT_TRUE(maps->isEnabled() && presets->isEnabled()) << "a new design";
        ASSERT_TRUE(app.Document().OnSaveDocument(design.string()));
        // Cleared so that the close finds no unsaved changes; this test has no timer that could
        // answer a modal question.
        app.Document().SetModifiedFlag(false);

        ASSERT_TRUE(app.OnFileClose());
        EXPECT_EQ(state(maps), std::pair(false, 0)) << "no design: nothing to choose";
        EXPECT_EQ(state(presets), std::pair(false, 0));
        main->resize(900, 300);
        // Lets the pending resize and layout events run, so the picture shows the bars at their
        // new size.
        QApplication::processEvents();
        const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "shell";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(main->grab().save(QString::fromStdString((folder / "combos-without-a-design.png").string())));

        ASSERT_TRUE(app.OpenDocumentFile(design.string()));
        QApplication::processEvents();
        // The map list must hold exactly one entry here, while the preset list is checked only for
        // being enabled.
        EXPECT_EQ(state(maps), std::pair(true, 1)) << "the opened design's map window";
        EXPECT_TRUE(presets->isEnabled());
        EXPECT_TRUE(main->grab().save(QString::fromStdString((folder / "combos-with-a-design.png").string())));
        ASSERT_TRUE(app.OnFileClose());
        // A second round without restarting: the lists emptied and disabled by the close have to
        // come back to life for the next design.
        ASSERT_TRUE(app.OnFileNew());
        EXPECT_TRUE(maps->isEnabled() && presets->isEnabled()) << "a new design after a closed one";
        app.Document().SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
    // Done after the inner block, when neither the design nor the designer is open any more.
    std::filesystem::remove(design);
}

TEST(ShellPages, ARemotePanelsControlPortWindowIsItsButtonSetup)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    korvalin::testing::BlankScreenProfile profile("ports");
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CAPPMainFrame& frame = *app.MainFrame();
        ASSERT_TRUE(app.OnFileNew());
        CDEVInfo& network = *app.Document().Network();
        CDEVDeviceInstance* panel = network.CreateDevice(772, CAES24Path("Net", "Lobby", ""));
        CDEVDeviceInstance* processor = network.CreateDevice(771, CAES24Path("Net", "Stage", ""));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(processor, nullptr);

        // Every command reaches one window per device: the panel's has the one tab of its pages.
        const auto windowsTitled = [](const std::string& title) {
            // A window counts only if it is visible, has the exact title and holds a tab widget as
            // a direct child. The last condition leaves out an enclosing frame that carries the
            // same title but has the tabs deeper down; it also guarantees that the lookup of the
            // tabs below finds one.
            std::vector<QWidget*> found;
            for (QWidget* w : QApplication::allWidgets())
                if (w->isVisible() && w->windowTitle().toStdString() == title &&
                    w->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
                    found.push_back(w);
            return found;
        };
        struct Case {
            CDEVDeviceInstance* device;
            std::string title;
            std::vector<std::string> tabs;
        };
        // The same three commands are sent for both devices, and only the selected device decides
        // the outcome. The panel must end with one window of one tab, the processor with one
        // window of two tabs; a command that opened a window of its own would break the count or
        // the title.
        for (const Case& c : {Case{panel, "//Net/Lobby Button Setup", {"4730 Button Setup"}},
                              Case{processor, "//Net/Stage Control Ports, Serial Input/Output",
                                   {"Control Ports", "Serial Input/Output"}}}) {
            SCOPED_TRACE(c.title);
            // The commands carry no device, so the selection has to be made before they are
            // routed.
            ASSERT_TRUE(network.SelectDevice(c.device));
            for (uikit::CommandId id : {dcmd::kControlPorts, dcmd::kSerial, dcmd::kButtonSetup})
                frame.RouteCommand(id);
            QApplication::processEvents();
            const std::vector<QWidget*> shown = windowsTitled(c.title);
            ASSERT_EQ(shown.size(), 1u);
            auto* tabs = shown.front()->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
            std::vector<std::string> texts;
            for (int i = 0; i < tabs->count(); ++i)
                texts.push_back(tabs->tabText(i).toStdString());
            EXPECT_EQ(texts, c.tabs);
            // Kept to be looked at.
            const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "ports";
            std::filesystem::create_directories(pictures);
            // Named after the first tab, which differs between the two cases, so the second
            // picture does not replace the first.
            shown.front()->grab().save(QString::fromStdString((pictures / (c.tabs.front() + ".png")).string()));
        }
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
}

TEST(MapWindowMenu, NewWindowAndGoToOpenMapWindowsThatCloseWithTheirDesign)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    korvalin::testing::BlankScreenProfile profile("mapmenu");
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CAPPMainFrame& frame = *app.MainFrame();
        EXPECT_FALSE(Enabled(frame, dcmd::kNewWindow)) << "no design: no map window to open";
        ASSERT_TRUE(app.OnFileNew());
        ASSERT_TRUE(Enabled(frame, dcmd::kNewWindow));

        CAPPKorvalinDoc& document = app.Document();
        // Taken as a baseline rather than assumed to be zero, because a new design may already
        // have map views.
        const int viewsBefore = mapwin::ui::MapViewCount(document);
        ASSERT_TRUE(frame.RouteCommand(dcmd::kNewWindow));
        // Names the page that the command has just created. It has to be read right after each New
        // Window, since the next one moves it on to another page.
        DesignPage* page = document.nextViewPage;
        ASSERT_NE(page, nullptr);
        mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*page);
        ASSERT_NE(map, nullptr) << "the new page has a window";
        EXPECT_EQ(mapwin::ui::MapViewCount(document), viewsBefore + 1);
        EXPECT_TRUE(map->isVisible());
        ASSERT_EQ(map->Tabs().count(), 1);
        EXPECT_EQ(map->Tabs().tabText(0).toStdString(), page->GetTitle(false));
        EXPECT_EQ(map->windowTitle().toStdString(), page->GetTitle(false));
        EXPECT_TRUE(page->windowOpen);
        ASSERT_NE(map->Frame().Record(), nullptr);
        EXPECT_EQ(map->Frame().Record()->open, 1);

        // The document asks the shell about the page's view and closes it through the shell.
        ASSERT_NE(document.Windows(), nullptr);
        EXPECT_TRUE(document.Windows()->HasViewOf(*page));

        map->resize(640, 420);
        QApplication::processEvents();
        const auto picture = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "map-window.png";
        map->grab().save(QString::fromStdString(picture.string()));
        std::cout << "picture: " << picture << "\n";

        // A second window is a second page; closing one leaves the other.
        ASSERT_TRUE(frame.RouteCommand(dcmd::kNewWindow));
        DesignPage* second = document.nextViewPage;
        ASSERT_NE(second, page);
        // Held as a QPointer because it is tested twice more: it must survive the closing of the
        // first window, and be null once the design closes.
        QPointer<mapwin::ui::MapWindow> secondWindow = mapwin::ui::FindMapWindowOf(*second);
        ASSERT_FALSE(secondWindow.isNull());
        // Only the window goes; the page stays in the design, which is why its windowOpen flag can
        // still be read and Go To can offer it again.
        document.Windows()->CloseFrameOf(*page);
        EXPECT_EQ(mapwin::ui::FindMapWindowOf(*page), nullptr);
        EXPECT_FALSE(page->windowOpen) << "the page counts as not shown";
        EXPECT_FALSE(secondWindow.isNull());

        // Go To brings the closed page back in a window of its own.
        const QString wanted = QString::fromStdString(page->GetTitle(false));
        QStringList offered;
        QTimer picker;
        QObject::connect(&picker, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The list is looked up by its control id used as object name, so any other modal
            // window, or none at all, is left alone until a later tick.
            auto* list = modal ? modal->findChild<QListWidget*>(QString::number(PickListDialog::kListId)) : nullptr;
            if (!list)
                return;
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            const auto found = list->findItems(wanted, Qt::MatchExactly);
            if (!found.isEmpty())
                list->setCurrentItem(found.front());
            // Clicked even when the wanted title was not found. The command can then return, and
            // the missing page shows up as a failed check instead of a test that hangs.
            modal->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        picker.start(20);
        ASSERT_TRUE(Enabled(frame, dcmd::kGoTo));
        ASSERT_TRUE(frame.RouteCommand(dcmd::kGoTo));
        picker.stop();
        EXPECT_TRUE(offered.contains(wanted)) << offered.join(", ").toStdString();
        EXPECT_NE(mapwin::ui::FindMapWindowOf(*page), nullptr);

        document.SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
        EXPECT_TRUE(secondWindow.isNull()) << "the window goes with its design";
    }
    platform::SetUi(nullptr);
}

TEST(MapWindowMenu, RenameAndDeleteActOnTheActiveMapWindow)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    korvalin::testing::BlankScreenProfile profile("mapedit");
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        CAPPMainFrame& frame = *app.MainFrame();
        EXPECT_FALSE(Enabled(frame, dcmd::kRenameMap)) << "no design: nothing to rename";
        ASSERT_TRUE(app.OnFileNew());
        CAPPKorvalinDoc& document = app.Document();
        ASSERT_TRUE(frame.RouteCommand(dcmd::kNewWindow));
        DesignPage* first = document.nextViewPage;
        ASSERT_TRUE(frame.RouteCommand(dcmd::kNewWindow));
        DesignPage* second = document.nextViewPage;
        // Both windows are watched through QPointers, since the deletions below must destroy the
        // second and leave the first.
        QPointer<mapwin::ui::MapWindow> firstWindow = mapwin::ui::FindMapWindowOf(*first);
        QPointer<mapwin::ui::MapWindow> secondWindow = mapwin::ui::FindMapWindowOf(*second);
        ASSERT_FALSE(firstWindow.isNull());
        ASSERT_FALSE(secondWindow.isNull());
        // A precondition for all that follows: Rename and Delete take no page argument, so the
        // active window alone decides what they change.
        ASSERT_EQ(document.Windows()->ActiveMapPage(), second) << "the window opened last is the active one";
        ASSERT_TRUE(Enabled(frame, dcmd::kRenameMap));
        ASSERT_TRUE(Enabled(frame, dcmd::kDeleteMap));

        // The modal windows answer from a script: a text for the rename dialog, OK for a box.
        std::vector<std::string> answers;
        std::vector<std::string> boxes;
        QString prompt;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Message boxes are tried first and accepted at any time. The rename dialog is
            // answered only while a text is waiting, so one that opens unexpectedly is not given
            // an invented name.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes.push_back(box->text().toStdString());
                box->accept();
            } else if (auto* edit = modal ? modal->findChild<QLineEdit*>(QString::number(RenameDialog::kEditId)) : nullptr;
                       edit && !answers.empty()) {
                prompt = modal->windowTitle();
                const QString text = QString::fromStdString(answers.front());
                edit->setText(text);
                // setText() does not emit textEdited, which Qt reserves for typing by the user. It
                // is emitted by hand so that the dialog reacts as it would to the keyboard.
                emit edit->textEdited(text);
                // Removed before the click that ends the dialog, so each text is used once and a
                // later tick cannot enter it again.
                answers.erase(answers.begin());
                modal->findChild<QPushButton*>(QStringLiteral("1"))->click();
            }
        });
        answerer.start(20);

        // Copied before the rename, because the dialog's title quotes the old name and the page no
        // longer has it afterwards.
        const std::string before = second->GetTitle(false);
        answers = {"Stage Left"};
        ASSERT_TRUE(frame.RouteCommand(dcmd::kRenameMap));
        EXPECT_EQ(prompt.toStdString(), "Enter new name for '" + before + "'");
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(second->GetTitle(false), "Stage Left");
        EXPECT_EQ(secondWindow->Tabs().tabText(0), QStringLiteral("Stage Left"));
        EXPECT_EQ(secondWindow->windowTitle(), QStringLiteral("Stage Left"));
        EXPECT_NE(first->GetTitle(false), "Stage Left") << "only the active window's page";
        // The dialog gone, the main window active again gives its focus back to the renamed
        // window's page, not to another map window: a window of one page shows no tab bar that
        // could hold the focus.
        EXPECT_FALSE(secondWindow->Tabs().tabBar()->isVisible());
        EXPECT_EQ(document.Windows()->ActiveMapPage(), second) << "the renamed window stays the active one";

        // A window of two tabs loses the current one and stays; a window's last tab takes the
        // window with it. Neither leaves a view or a frame pointing at what went (ASan).
        secondWindow->Frame().RouteCommand(mapwin::view_cmd::kNewTab);
        ASSERT_EQ(secondWindow->Tabs().count(), 2);
        EXPECT_TRUE(secondWindow->Tabs().tabBar()->isVisible()) << "two pages to choose between";
        DesignPage* tab = document.Windows()->ActiveMapPage();
        ASSERT_NE(tab, second);
        ASSERT_EQ(secondWindow->Frame().TabOf(*tab), 1) << "the new tab of the active window";
        // Emptied so that the comparison after the delete sees that command's boxes alone, and so
        // proves there was exactly one.
        boxes.clear();
        // A deleted page leaves the design as its window closes: neither listed nor offered.
        const auto listed = [&document](const DesignPage* page) {
            return std::any_of(document.pages.begin(), document.pages.end(), [&](const auto& p) { return p.get() == page; });
        };
        ASSERT_TRUE(frame.RouteCommand(dcmd::kDeleteMap));
        EXPECT_EQ(boxes, std::vector<std::string>{"You are about to delete a map window - this cannot be undone\n"});
        EXPECT_FALSE(listed(tab));
        ASSERT_FALSE(secondWindow.isNull());
        EXPECT_EQ(secondWindow->Tabs().count(), 1);
        EXPECT_FALSE(secondWindow->Tabs().tabBar()->isVisible()) << "the page left fills the window";
        EXPECT_EQ(document.Windows()->ActiveMapPage(), second);

        // Counted after the tab's deletion and before the window's, so the drop of one belongs to
        // the window that closes with its last tab.
        const std::size_t records = document.records.size();
        ASSERT_TRUE(frame.RouteCommand(dcmd::kDeleteMap));
        EXPECT_FALSE(listed(second));
        EXPECT_TRUE(secondWindow.isNull()) << "the window went with its last tab";
        EXPECT_EQ(document.records.size(), records - 1) << "and its record with it";
        EXPECT_EQ(document.Windows()->ActiveMapPage(), first) << "the other window is the active one now";
        EXPECT_FALSE(firstWindow.isNull());
        answerer.stop();

        document.SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
}

TEST(MapWindowMenu, SavedMapWindowsOpenWhereTheyStoodWithTheirTabs)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    const auto stem = std::filesystem::temp_directory_path() / ("kv_ui_mapplace_" + std::to_string(::getpid()));
    const auto profile = stem.string() + ".INI";
    const auto design = stem.string() + ".kvd";
    // Written before Start, which is given this path. The temporary stream is destroyed at the end
    // of the statement, so the file is flushed and closed by then.
    std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n";
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile));
        DesignerApp& app = designer.App();
        CAPPMainFrame& frame = *app.MainFrame();
        ASSERT_TRUE(app.OnFileNew());

        // Two windows: one moved and sized with a second tab, its first tab current; one that
        // stands elsewhere.
        struct Placed {
            std::int32_t number;
            QRect at;
            int tabs;
            int current;
        };
        // The zeros for number are filled in by the loop below, which takes its elements by
        // reference for that reason. The two rectangles differ in place and size, so mixed-up
        // windows would be noticed.
        std::vector<Placed> placed = {{0, QRect(130, 90, 520, 330), 2, 0}, {0, QRect(300, 210, 410, 260), 1, 0}};
        for (Placed& window : placed) {
            ASSERT_TRUE(frame.RouteCommand(dcmd::kNewWindow));
            DesignPage* page = app.Document().nextViewPage;
            // The number is what links the two halves of the test: page objects do not outlast the
            // close, so after reopening each page is found again by its kind and this number.
            window.number = page->number;
            mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*page);
            ASSERT_NE(map, nullptr);
            // The window's frame inside the main window: where the user leaves it.
            uikit::ui::OuterFrameOf(map)->setGeometry(window.at);
            if (window.tabs == 2)
                map->Frame().RouteCommand(mapwin::view_cmd::kNewTab);
            // Set after the tab has been added, so the expected index does not depend on which tab
            // the New Tab command leaves current.
            map->Tabs().setCurrentIndex(window.current);
            QApplication::processEvents();
        }
        // Saved while both windows still stand where they were put; closing first would leave no
        // open windows whose places could be recorded.
        ASSERT_TRUE(app.Document().OnSaveDocument(design));
        ASSERT_TRUE(app.OnFileClose());

        ASSERT_TRUE(app.OpenDocumentFile(design));
        QApplication::processEvents();
        for (const Placed& window : placed) {
            SCOPED_TRACE(window.number);
            DesignPage* page = app.Document().FindPage("Map Window", window.number);
            ASSERT_NE(page, nullptr);
            mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*page);
            ASSERT_NE(map, nullptr) << "the window opens with its design";
            // Read from the same outer frame that was placed earlier, so both rectangles are in
            // the same coordinates and must match exactly.
            EXPECT_EQ(uikit::ui::OuterFrameOf(map)->geometry(), window.at);
            EXPECT_EQ(map->Tabs().count(), window.tabs);
            EXPECT_EQ(map->Tabs().currentIndex(), window.current);
        }
        app.Document().SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
    std::filesystem::remove(profile);
    std::filesystem::remove(design);
}
