// The designer online through its windows against the real `comms`: two devices added through
// the new-device dialog, the network window opened from the menus, going online through the
// compile question and the search dialog, both devices matched and loaded with "Load All", a
// device found only on the network renamed there, and a picture of the window.
#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "classlib/BoxDescriptorRecord.h"
#include "netwin/NetworkView.h"
#include "netwin/ui/NetworkWindow.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/UiServices.h"
#include "DesignerOnScreen.h"
#include "host/ui/QtUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {
int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

const char kNetwork[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110
option1 = 1
option2 = 1

[device]
type = 4780
name = Foyer
id = 4B56000000000002
version = 110
option1 = 1
option2 = 1

[device]
type = 4780
name = Attic
id = 4B56000000000003
version = 110
)";

/// Plays the user at every modal window: each step handles one window and says whether it did.
class ModalUser {
public:
    using Step = std::function<bool(QWidget&)>;
    ModalUser()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
        timer_.start(20);
    }
    void Then(Step step) { steps_.push_back(std::move(step)); }
    std::vector<QString> seen;
    bool Done() const { return steps_.empty(); }

private:
    void Act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || acting_)
            return;
        acting_ = true;
        if (!steps_.empty() && steps_.front()(*modal)) {
            seen.push_back(modal->windowTitle());
            steps_.pop_front();
            waiting_.invalidate();
        } else if (!waiting_.isValid()) {
            waiting_.start();
        } else if (waiting_.elapsed() > 30000) {
            // A window nobody expected, or one that never got where the step waits: closed,
            // so the test fails rather than hangs.
            ADD_FAILURE() << "unexpected window: " << modal->windowTitle().toStdString();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->setText(box->text() + QStringLiteral(" (closed by the test)"));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            waiting_.invalidate();
        }
        acting_ = false;
    }
    QTimer timer_;
    QElapsedTimer waiting_;
    std::deque<Step> steps_;
    bool acting_ = false;
};

template <class W>
W* Control(QWidget& surface, int id)
{
    return surface.findChild<W*>(QString::number(id));
}

/// A message box whose text starts with `start`, answered with `button`.
ModalUser::Step Box(QString start, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    return [start, button](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (!box)
            return false;
        EXPECT_TRUE(box->text().startsWith(start)) << box->text().toStdString();
        box->button(button)->click();
        return true;
    };
}

/// The new-device dialog: the type named `type`, the name typed, OK.
ModalUser::Step NewDevice(QString type, QString name)
{
    return [type, name](QWidget& w) {
        auto* types = Control<QListWidget>(w, 1004);
        if (!types)
            return false;
        auto found = types->findItems(type, Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty()) << type.toStdString();
        if (!found.isEmpty())
            types->setCurrentItem(found.front());
        auto* edit = Control<QLineEdit>(w, 1011);
        edit->setText(name);
        emit edit->textEdited(name);
        Control<QPushButton>(w, 1)->click();
        return true;
    };
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QStringList ListTexts(QWidget& form, int id)
{
    QStringList texts;
    if (auto* list = Control<QListWidget>(form, id))
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    return texts;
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
    std::ofstream(folder / "network.txt") << kNetwork;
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
        user.Then(Box("Note that the REAR port"));
        user.Then(Box("Some of your devices needs compiling"));
        auto search = [](QWidget& w) {
            auto* lower = Control<QLineEdit>(w, 1013);
            if (!lower || !lower->text().startsWith(QStringLiteral("Found 3 devices")))
                return false;
            Control<QPushButton>(w, 2)->click();
            return true;
        };
        user.Then(search);
        // The devices' hardware differs from what the new devices were compiled for: they are
        // compiled again and going online starts once more.
        user.Then(Box("Korvalin has detected that some of the devices need to be"));
        user.Then(search);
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

        // Selecting a matched device offers the reload.
        Control<QListWidget>(form, CNTWView::kEverythingOk)->setCurrentRow(0);
        EXPECT_EQ(Control<QPushButton>(form, CNTWView::kLoad)->text(), QStringLiteral("Reload"));
        EXPECT_EQ(Control<QPushButton>(form, CNTWView::kLoadAll)->text(), QStringLiteral("Reload All"));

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

        // Off-line again; the window goes with the design.
        Control<QPushButton>(form, CNTWView::kGoOffline)->click();
        EXPECT_FALSE(app.IsOnline());
        EXPECT_TRUE(Control<QPushButton>(form, CNTWView::kGoOnline)->isEnabled());
        app.Document().SetModifiedFlag(false);
        QPointer<CNETFrame> alive = frame;
        ASSERT_TRUE(app.OnFileClose());
        EXPECT_TRUE(alive.isNull());
    }
    ::unsetenv("KORVALIN_COMMS_NETWORK");
    platform::SetUi(nullptr);
    std::filesystem::remove_all(folder);
}
