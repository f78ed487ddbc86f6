// The designer online through its windows against the real `comms`: two devices added through
// the new-device dialog, the network window opened from the menus, going online through the
// compile question and the search dialog, both devices matched and loaded with "Load All", a
// device found only on the network renamed there, new application software loaded into the
// designed devices from the window's Tools menu, pictures of the windows, and no process of the
// link left unreaped whether the link ends for the recompile, outside the window, through its
// Go Off-line or with the design.
#include "netwin/ui/NetworkWindow.h"
#include "DesignerOnScreen.h"
#include "ModalUser.h"
#include "NetworkWindowSteps.h"
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "classlib/BoxDescriptorRecord.h"
#include "host/ui/QtUiServices.h"
#include "netwin/NetworkView.h"
#include "netwin/SoftwareLoaderDialog.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/UiServices.h"
#include "tests/loader/FirmwareImages.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QFocusEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

/// The names of this process's children that ended and were never reaped.
std::vector<std::string> ZombieChildren()
{
    std::vector<std::string> zombies;
    const std::string parent = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, the state follows its ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (state == "Z" && ppid == parent)
            zombies.push_back(line.substr(0, close + 1));
    }
    return zombies;
}
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};
using namespace korvalin::testing;

/// The three devices; each writes its flash to "<name>.flash" in `folder` when a software load
/// ends.
std::string NetworkText(const std::filesystem::path& folder)
{
    std::string text;
    const char* names[] = {"Stage", "Foyer", "Attic"};
    for (int i = 0; i < 3; ++i)
        text += std::string("[device]\ntype = 4780\nname = ") + names[i] + "\nid = 4B5600000000000" +
                std::to_string(i + 1) + "\nversion = 110\n" + (i < 2 ? "option1 = 1\noption2 = 1\n" : "") +
                "image = " + (folder / (std::string(names[i]) + ".flash")).string() + "\n\n";
    return text;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The top-level window titled `title`, or null.
QWidget* TopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

}  // namespace

TEST(NetworkWindow, AddGoOnlineLoadAndRenameThroughTheWindows)
{
    using namespace korvalin;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    const auto folder = std::filesystem::temp_directory_path() / ("kv_ui_netwin_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "network.txt") << NetworkText(folder);
    ::setenv("KORVALIN_COMMS_NETWORK", (folder / "network.txt").c_str(), 1);
    const auto profile = folder / "Korvalin.INI";
    // A search of one second a pass; no parameter questions for devices loaded here.
    std::ofstream(profile) << "[Startup]\nAction=BlankScreen\n[Preferences]\nSendTimeout=1\nDoParamSync=0\n";
    {
        korvalin::testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.string()));
        DesignerApp& app = designer.App();
        ASSERT_TRUE(app.OnFileNew());
        const BoxDescriptorRecord* processor = app.Library().FindBox(0x305);
        ASSERT_NE(processor, nullptr);
        const QString typeName = QString::fromStdString(processor->GetName());

        // Two devices through the new-device dialog, as the map windows' "Device..." adds them.
        ModalUser user;
        user.Then(NewDevice(typeName, "Stage"));
        user.Then(NewDevice(typeName, "Foyer"));
        ASSERT_NE(app.Document().AddDevice(), nullptr);
        ASSERT_NE(app.Document().AddDevice(), nullptr);
        ASSERT_EQ(app.Network().GetDevices().size(), 2u);
        EXPECT_EQ(app.Network().GetDevices()[1]->GetPath().GetText(), "Foyer");

        // Network View from the designer's menus.
        ASSERT_TRUE(app.MainFrame()->RouteCommand(dcmd::kNetworkView));
        CNETFrame* frame = FindNetworkWindow(app.Document());
        ASSERT_NE(frame, nullptr);
        QWidget& form = *frame->Form();
        EXPECT_EQ(ListTexts(form, CNTWView::kNotInNetwork), (QStringList{"Stage", "Foyer"}));
        EXPECT_FALSE(Control<QPushButton>(form, CNTWView::kLoadAll)->isEnabled());

        // Go Online: the 115200 note, the compile question, the search until both are found.
        AnswerGoingOnline(user, 3);
        Control<QPushButton>(form, CNTWView::kGoOnline)->click();
        ASSERT_TRUE(WaitFor([&] { return user.Done() && app.IsOnline() && frame->View().IsOnline(); }))
            << "every window of going online was seen";
        EXPECT_FALSE(Control<QPushButton>(form, CNTWView::kGoOnline)->isEnabled());
        EXPECT_TRUE(Control<QPushButton>(form, CNTWView::kGoOffline)->isEnabled());
        EXPECT_EQ(ListTexts(form, CNTWView::kNeedsLoading), (QStringList{"Stage", "Foyer"}));
        EXPECT_EQ(ListTexts(form, CNTWView::kNotInDesign), (QStringList{"Attic"}));

        // Load All: both devices loaded and matched.
        Control<QPushButton>(form, CNTWView::kLoadAll)->click();
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(ListTexts(form, CNTWView::kEverythingOk), (QStringList{"Stage", "Foyer"}));
        EXPECT_TRUE(ListTexts(form, CNTWView::kNeedsLoading).isEmpty());
        for (CDEVDeviceInstance* device : app.Network().GetDevices())
            EXPECT_EQ(device->NeedsLoad, 0) << device->GetPath().GetText();
        // The devices themselves say so: a new search hears their check words and counters.
        ASSERT_NE(app.Services(), nullptr);
        app.Services()->ClearFoundDevices();
        app.Services()->BroadcastSearch();
        ASSERT_TRUE(WaitFor([&] { return app.Services()->FoundDevices().size() == 3; }));
        for (const FoundDeviceRecord& found : app.Services()->FoundDevices()) {
            const bool loaded = found.NameText() != "Attic";
            EXPECT_EQ(found.dataCheckWord != 0, loaded) << found.NameText();
            EXPECT_EQ(found.loadCounter > 0, loaded) << found.NameText();
        }

        // New application software for the designed devices, from the window's Tools menu.
        const auto distribution = folder / "app.dis";
        const FirmwareImage firmware = MakeFirmware(0x10000, 3000);
        WriteDistribution(distribution.string(), firmware, 0x305, 147);
        const auto pictures = std::filesystem::path(KORVALIN_PROGRAM_DIR);
        user.Then([&](QWidget& w) {
            auto* edit = Control<QLineEdit>(w, SoftwareLoaderDialog::kFile);
            if (!edit || w.windowTitle() != QStringLiteral("Software Loader"))
                return false;
            const QString path = QString::fromStdString(distribution.string());
            edit->setText(path);
            emit edit->textEdited(path);
            auto* devices = Control<QListWidget>(w, SoftwareLoaderDialog::kDevices);
            EXPECT_EQ(devices->count(), 3);
            // The two designed devices chosen: Load.
            for (int i = 0; i < devices->count(); ++i)
                devices->item(i)->setSelected(devices->item(i)->text() != QStringLiteral("Attic"));
            WaitFor([] { return false; }, 100);
            w.grab().save(QString::fromStdString((pictures / "software-loader.png").string()));
            Control<QPushButton>(w, SoftwareLoaderDialog::kLoad)->click();
            QWidget* loading = TopLevel(QStringLiteral("Loading..."));
            EXPECT_NE(loading, nullptr);
            if (loading) {
                WaitFor([] { return false; }, 100);
                loading->grab().save(QString::fromStdString((pictures / "software-loading.png").string()));
            }
            return true;
        });
        user.Then(Box("Loading has completed successfully.", QMessageBox::No));
        user.Then([](QWidget& w) {
            if (w.windowTitle() != QStringLiteral("Software Loader"))
                return false;
            Control<QPushButton>(w, 1)->click();
            return true;
        });
        QAction* loadSoftware = nullptr;
        for (QAction* menu : frame->findChild<QMenuBar*>(QStringLiteral("networkMenus"))->actions())
            if (menu->menu())
                for (QAction* action : menu->menu()->actions())
                    if (action->text() == QStringLiteral("&Load Software..."))
                        loadSoftware = action;
        ASSERT_NE(loadSoftware, nullptr);
        loadSoftware->trigger();
        EXPECT_TRUE(user.Done());
        EXPECT_TRUE(app.IsOnline());
        for (const char* name : {"Stage", "Foyer"}) {
            const std::vector<std::uint8_t> flash = ReadBytes(folder / (std::string(name) + ".flash"));
            ASSERT_EQ(flash.size(), 0x100000u) << name;
            EXPECT_TRUE(std::equal(firmware.bytes.begin(), firmware.bytes.end(), flash.begin() + 0x10000))
                << name;
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "Attic.flash"));

        // Selecting a matched device offers the reload; a refresh forgets the selection.
        Control<QListWidget>(form, CNTWView::kEverythingOk)->setCurrentRow(0);
        EXPECT_EQ(Control<QPushButton>(form, CNTWView::kLoad)->text(), QStringLiteral("Reload"));
        EXPECT_EQ(Control<QPushButton>(form, CNTWView::kLoadAll)->text(), QStringLiteral("Reload All"));
        EXPECT_TRUE(Control<QPushButton>(form, CNTWView::kLoad)->isEnabled());
        frame->View().Refresh();
        EXPECT_EQ(frame->View().Selected(), nullptr);
        EXPECT_FALSE(Control<QPushButton>(form, CNTWView::kLoad)->isEnabled());
        // Its buttons say again what they do with no entry selected.
        EXPECT_EQ(Control<QPushButton>(form, CNTWView::kLoad)->text(), QStringLiteral("Load"));
        EXPECT_EQ(Control<QPushButton>(form, CNTWView::kLoadAll)->text(), QStringLiteral("Load All"));
        // The list taking the keyboard's focus makes its first entry current, not selected: no
        // device is chosen by it.
        auto* matched = Control<QListWidget>(form, CNTWView::kEverythingOk);
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(matched, &focus);
        ASSERT_EQ(matched->currentRow(), 0);
        ASSERT_TRUE(matched->selectedItems().isEmpty());
        EXPECT_EQ(frame->View().Selected(), nullptr);
        EXPECT_EQ(Control<QPushButton>(form, CNTWView::kLoadAll)->text(), QStringLiteral("Load All"));

        // The device found only on the network is renamed there.
        Control<QListWidget>(form, CNTWView::kNotInDesign)->setCurrentRow(0);
        ASSERT_TRUE(Control<QPushButton>(form, CNTWView::kRename)->isEnabled());
        user.Then([](QWidget& w) {
            auto* edit = Control<QLineEdit>(w, 1011);
            if (!edit)
                return false;
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Enter new name for 'Attic'"));
            edit->setText(QStringLiteral("Loft"));
            emit edit->textEdited(QStringLiteral("Loft"));
            Control<QPushButton>(w, 1)->click();
            return true;
        });
        Control<QPushButton>(form, CNTWView::kRename)->click();
        EXPECT_EQ(ListTexts(form, CNTWView::kNotInDesign), (QStringList{"Loft"}));
        ASSERT_NE(app.Services(), nullptr);
        bool renamed = false;
        for (const FoundDeviceRecord& found : app.Services()->FoundDevices())
            renamed = renamed || found.NameText() == "Loft";
        EXPECT_TRUE(renamed);

        frame->resize(760, 460);
        WaitFor([] { return false; }, 100);
        const auto picture = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "network-window.png";
        frame->grab().save(QString::fromStdString(picture.string()));
        std::cout << "picture: " << picture << "\n";

        // The link ends outside the window (as when it is lost): the window hears it and
        // offers no load.
        app.StopComms();
        EXPECT_FALSE(app.IsOnline());
        EXPECT_FALSE(frame->View().IsOnline());
        // Both links of going online (the second after the compile) are reaped.
        EXPECT_EQ(ZombieChildren(), std::vector<std::string>{});
        EXPECT_TRUE(Control<QPushButton>(form, CNTWView::kGoOnline)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(form, CNTWView::kGoOffline)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(form, CNTWView::kLoad)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(form, CNTWView::kLoadAll)->isEnabled());
        EXPECT_TRUE(WaitFor([&] { return ListTexts(form, CNTWView::kNotInNetwork) == QStringList{"Stage", "Foyer"}; }));

        // A double click on a device not on the network opens its properties: its versions
        // are unknown there; a new description is taken.
        auto* missing = Control<QListWidget>(form, CNTWView::kNotInNetwork);
        user.Then([&](QWidget& w) {
            if (w.windowTitle() != QStringLiteral("Object Properties"))
                return false;
            EXPECT_EQ(Control<QLineEdit>(w, 1107)->text(), QStringLiteral("Foyer"));
            EXPECT_EQ(Control<QLineEdit>(w, 1110)->text(), QStringLiteral("Unknown"));
            EXPECT_EQ(Control<QLineEdit>(w, 1111)->text(), QStringLiteral("Unknown"));
            WaitFor([] { return false; }, 100);
            w.grab().save(QString::fromStdString((pictures / "network-device-properties.png").string()));
            for (QPushButton* button : w.findChildren<QPushButton*>())
                if (button->text().remove(QLatin1Char('&')) == QStringLiteral("OK")) {
                    button->click();
                    return true;
                }
            ADD_FAILURE() << "no OK";
            return false;
        });
        missing->setCurrentRow(1);
        emit missing->itemDoubleClicked(missing->item(1));
        EXPECT_TRUE(user.Done());
        EXPECT_EQ(ListTexts(form, CNTWView::kNotInNetwork), (QStringList{"Stage", "Foyer"}));

        // The window's Go Offline reaps the link's process, and so does closing the design
        // while online.
        auto goOnline = [&] {
            user.Then(SearchUntilFound(3));
            Control<QPushButton>(form, CNTWView::kGoOnline)->click();
            return WaitFor([&] { return user.Done() && app.IsOnline() && frame->View().IsOnline(); });
        };
        ASSERT_TRUE(goOnline());
        Control<QPushButton>(form, CNTWView::kGoOffline)->click();
        EXPECT_FALSE(app.IsOnline());
        EXPECT_EQ(ZombieChildren(), std::vector<std::string>{});
        ASSERT_TRUE(goOnline());
        app.Document().SetModifiedFlag(false);
        QPointer<CNETFrame> alive = frame;
        ASSERT_TRUE(app.OnFileClose());
        EXPECT_FALSE(app.IsOnline());
        EXPECT_EQ(ZombieChildren(), std::vector<std::string>{});
        EXPECT_TRUE(alive.isNull());
    }
    ::unsetenv("KORVALIN_COMMS_NETWORK");
    platform::SetUi(nullptr);
    std::filesystem::remove_all(folder);
}
