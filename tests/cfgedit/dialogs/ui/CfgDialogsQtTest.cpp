// The compile dialog, its error report and the configurations dialog in real windows: a
// device compiled before its load shows the compile with its progress and then holds, in the
// `comms` device, exactly the files the design gives; a failure is shown rather than
// answered unseen; configurations are added and activated through the windows. Each window
// is saved as a picture for a look at its layout.
#include "NetworkFixture.h"
#include "OnlineRoadSupport.h"

#include "widgets/RenameDialog.h"
#include "cfgedit/dialogs/CCFGRenameDialog.h"
#include "cfgedit/dialogs/CDEVCompileDialog.h"
#include "cfgedit/dialogs/CErrorReportDialog.h"
#include "cfgedit/dialogs/CompileDevices.h"
#include "cfgedit/dialogs/ConfigurationsDialog.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "network/NetworkDeviceEntry.h"
#include "tests/config/LayoutBuilder.h"
#include "uikit/ui/QtDialogHost.h"

#include "tests/uikit/ui/ModalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so these have
// static storage and are not const.
int argc = 1;
char arg0[] = "cfgedit_dialogs_ui_tests";
char* argv[] = {arg0, nullptr};

// The device simulated on the network. Its name is the one SetUp gives the design's device.
const char kDescription[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110
option1 = 1
option2 = 1
)";

// The pictures are for looking at; no check compares them.
void SavePicture(QWidget& window, const std::string& name)
{
    const std::filesystem::path folder = KORVALIN_BINARY_DIR "/shots";
    std::filesystem::create_directories(folder);
    window.grab().save(QString::fromStdString((folder / name).string()));
}

// Copies the texts out, since the list widget belongs to a dialog that will be closed when the
// rows are checked.
std::vector<std::string> Rows(QListWidget& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->text().toStdString());
    return rows;
}

class CfgDialogsQtTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&host);
        std::filesystem::remove(profilePath);
        stage = network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    }
    void TearDown() override
    {
        // Communication stops first, then the objects go in the reverse order of their making: the
        // services refer to the host and the host to the session. Tests that do not go online have
        // no session to stop.
        if (session)
            session->StopComms();
        services.reset();
        networkHost.reset();
        session.reset();
        uikit::SetDialogHost(nullptr);
        NetworkTest::TearDown();
        std::filesystem::remove(profilePath);
    }
    /// In1 -> gain -> Out1 in the stage's configuration; the output unwired on request.
    void Gain(bool wired)
    {
        CDEVConfigurationInstance* config = stage->Configurations[0].get();
        LayoutBuilder layout(config);
        CCFGObjectBox* box = layout.AddBox(network->AddProcessingObject(kGain, config, stage));
        layout.Wire(layout.AddPin(LayoutBuilder::kInputBlock, "In1"), box, "Input");
        if (wired)
            layout.Wire(box, "Output", layout.AddPin(LayoutBuilder::kOutputBlock, "Out1"));
    }
    /// The stage online with its handle, as going online leaves it.
    void Online()
    {
        session = std::make_unique<CommsSession>(linkHost);
        networkHost = std::make_unique<CDEVSessionHost>(*session);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
        // The host and the services need each other: the services are built on the host, and the
        // host learns of them here. This and the link host's pointer are set before communication
        // starts.
        networkHost->Attach(services.get());
        linkHost.networkHost = networkHost.get();
        services->onCompileStarting = [this] { ++compileStarts; };
        ASSERT_TRUE(session->StartComms());
        // Found devices are cleared before the search, so the wait below ends on an answer to this
        // search and not on an earlier entry.
        services->ClearFoundDevices();
        services->BroadcastSearch();
        ASSERT_TRUE(services->PumpUntil([&] { return services->FoundDevices().size() >= 1; }, kOnlineWait));
        // Found and matched (it needs loading): the design takes its network information.
        RefreshDeviceLists(*network, services->FoundDevices(), true, true);
        ASSERT_EQ(stage->NetworkInformation.deviceId, SimulatedId(1));
        ASSERT_TRUE(SetHandle(*services, 1, stage->BaseHandle));
    }

    // Members are built in this order and destroyed in reverse. The application comes first
    // because widgets need it, the profile before the compile dialog installation that uses it,
    // and the simulated file before the link host that is given its folder.
    QApplication qt{argc, argv};
    uikit::ui::QtDialogHost host;
    std::string profilePath = KORVALIN_BINARY_DIR "/cfgedit_dialogs_ui.ini";
    platform::Profile profile{profilePath};
    CompileDialogInstallation compileDialog{profile};
    SimulatedNetworkFile file{kDescription};
    OnlineLinkHost linkHost{file.Folder()};
    std::unique_ptr<CommsSession> session;
    std::unique_ptr<CDEVSessionHost> networkHost;
    std::unique_ptr<CDEVNetworkServices> services;
    CDEVDeviceInstance* stage = nullptr;
    int compileStarts = 0;
};

TEST_F(CfgDialogsQtTest, ALoadCompilesInTheDialogAndTheDeviceHoldsTheDesignsFiles)
{
    // The gain is placed before going online, so the load finds a design that still has to be
    // compiled.
    Gain(true);
    Online();
    std::vector<std::string> lines;
    bool okEnabledBefore = true, okEnabledAfter = false;
    // The handler is registered before LoadDevices, because that call does not return until the
    // compile dialog has closed.
    test::WhenDialogShows("Compiling", [&](QDialog& dialog) {
        auto* ok = Control<QPushButton>(dialog, CDEVCompileDialog::kOk);
        auto* list = Control<QListWidget>(dialog, CDEVCompileDialog::kMessages);
        // A failing ASSERT leaves just this lambda; it keeps the lines below from using a control
        // that was not found.
        ASSERT_TRUE(ok && list && Control<QWidget>(dialog, CDEVCompileDialog::kProgress));
        okEnabledBefore = ok->isEnabled();
        // The dialog's timers belong to the fixture's simulated platform even when its windows are
        // real, so running the Qt event loop alone would not start the compile.
        ui.FireTimers();  // the dialog's start
        // Lets the window handle its pending events, so that the picture shows the finished state.
        QApplication::processEvents();
        okEnabledAfter = ok->isEnabled();
        lines = Rows(*list);
        SavePicture(dialog, "compile-dialog.png");
        ok->click();
    });
    services->Loader().Waits().loadAckWait = 20s;
    std::string error;
    ASSERT_TRUE(services->LoadDevices({stage}, error)) << error;
    EXPECT_FALSE(okEnabledBefore);
    EXPECT_TRUE(okEnabledAfter);
    EXPECT_EQ(compileStarts, 1) << "the design is told once that a compile starts";
    // One configuration this time: a starting line, three lines for the configuration and the
    // closing line, 1 + 3 + 1 = 5.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Starting compilation - Device " + stage->GetPath().GetText());
    EXPECT_EQ(lines[2].rfind("Actual resource usage:", 0), 0u);
    EXPECT_EQ(lines[4], "Device compiled ok.");
    // Both marks are clear after the load, where a compile by itself would still leave NeedsLoad
    // set.
    EXPECT_EQ(stage->NeedsCompile, 0);
    EXPECT_EQ(stage->NeedsLoad, 0);

    // The device took exactly the files the design gives.
    EXPECT_EQ(stage->DataCheckWord, ExpectedDataCheckWord(*network, *stage));
}

TEST_F(CfgDialogsQtTest, ACompileErrorIsShownInTheReportAndTheLoadIsRefused)
{
    Gain(false);
    Online();
    std::string title, text;
    std::vector<std::string> details;
    bool checkBoxVisible = true;
    test::WhenDialogShows("Compiling", [&](QDialog&) {
        // The report opens from within the FireTimers call below, while the compile dialog is
        // still showing, so its handler is registered first. FireTimers returns once the report
        // has been closed.
        test::WhenDialogShows("Compilation Error", [&](QDialog& report) {
            title = report.windowTitle().toStdString();
            // The controls are tested one by one, so a missing one leaves its text empty and fails
            // a check further down, while Ok is still clicked and the load can return.
            if (auto* label = Control<QLabel>(report, CErrorReportDialog::kErrorText))
                text = label->text().toStdString();
            if (auto* list = Control<QListWidget>(report, CErrorReportDialog::kDetails))
                details = Rows(*list);
            auto* box = Control<QWidget>(report, CErrorReportDialog::kDontShowAgain);
            // A hidden and a missing check box both count as not visible. The variable starts as
            // true, so a report that was never shown fails the check.
            checkBoxVisible = box && box->isVisible();
            SavePicture(report, "compile-error-report.png");
            if (auto* ok = Control<QPushButton>(report, uikit::kIdOk))
                ok->click();
        });
        ui.FireTimers();
    });
    std::string error;
    EXPECT_FALSE(services->LoadDevices({stage}, error));
    // The caller gets the reason as text in addition to the report, and the device stays marked as
    // needing a compile.
    EXPECT_NE(error.find("did not compile"), std::string::npos) << error;
    EXPECT_EQ(title, "Compilation Error");
    EXPECT_EQ(text, "A processing object has no outputs wired");
    EXPECT_FALSE(checkBoxVisible);
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0], "Device: " + stage->GetPath().GetText());
    EXPECT_EQ(stage->NeedsCompile, 1);
}

TEST_F(CfgDialogsQtTest, AConfigurationIsAddedAndActivatedThroughTheWindows)
{
    std::vector<std::string> shown;
    std::string prompt;
    test::WhenDialogShows("Device Configurations", [&](QDialog& dialog) {
        auto* list = Control<QListWidget>(dialog, ConfigurationsDialog::kList);
        auto* name = Control<QLabel>(dialog, ConfigurationsDialog::kDeviceName);
        ASSERT_TRUE(list && name);
        EXPECT_EQ(name->text().toStdString(), "Stage");
        // Registered before New is clicked, because the click opens the question as a modal dialog
        // and comes back after it has closed. The rows read after the click therefore include the
        // new name.
        test::WhenDialogShows("Please enter name for new configuration", [&](QDialog& ask) {
            prompt = ask.windowTitle().toStdString();
            if (auto* edit = Control<QLineEdit>(ask, RenameDialog::kEditId)) {
                edit->setText("Matinee");
                // setText does not emit textEdited, which Qt keeps for edits by the user, so the
                // signal is sent by hand to pass the name on as typed.
                emit edit->textEdited("Matinee");
            }
            SavePicture(ask, "new-configuration-name.png");
            if (auto* ok = Control<QPushButton>(ask, uikit::kIdOk))
                ok->click();
        });
        Control<QPushButton>(dialog, ConfigurationsDialog::kNew)->click();
        shown = Rows(*list);
        SavePicture(dialog, "configurations-dialog.png");
        // Row 0 is the configuration the device was created with, row 1 the one just added.
        list->setCurrentRow(1);
        Control<QPushButton>(dialog, ConfigurationsDialog::kActivate)->click();
    });
    EXPECT_EQ(EditDeviceConfigurations(*stage), uikit::kIdOk);
    EXPECT_EQ(prompt, "Please enter name for new configuration");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "Matinee");
    EXPECT_EQ(stage->GetCurrentConfiguration()->Name, "Matinee");
}

TEST_F(CfgDialogsQtTest, AWarningOffersItsCheckBoxAndTheRenameDialogShowsTheName)
{
    bool checkBoxVisible = false;
    test::WhenDialogShows("Compilation Warning", [&](QDialog& report) {
        auto* box = Control<QWidget>(report, CErrorReportDialog::kDontShowAgain);
        checkBoxVisible = box && box->isVisible();
        SavePicture(report, "compile-warning-report.png");
        report.reject();
    });
    // SetUp removed the profile file, so no stored choice suppresses this warning and the window
    // does appear.
    CErrorReportDialog warning(kMsgCompilationWarning, kMsgFeedbackPath, true, &profile);
    warning.AddDetail("Device: Stage");
    // Closing the window with reject gives Cancel, which also tells it apart from a suppressed
    // warning, whose result would be Ok.
    EXPECT_EQ(warning.DoModal(), uikit::kIdCancel);
    EXPECT_TRUE(checkBoxVisible);

    std::string shown;
    test::WhenDialogShows("Change Object Name", [&](QDialog& dialog) {
        if (auto* edit = Control<QLineEdit>(dialog, CCFGRenameDialog::kNameEdit))
            shown = edit->text().toStdString();
        SavePicture(dialog, "rename-object.png");
        Control<QPushButton>(dialog, uikit::kIdOk)->click();
    });
    CCFGRenameDialog rename;
    // The name contains a slash, and the edit field has to show it whole instead of just the part
    // after it.
    rename.Text = "Stage/P1";
    EXPECT_EQ(rename.DoModal(), uikit::kIdOk);
    EXPECT_EQ(shown, "Stage/P1");
}

}  // namespace
}  // namespace korvalin::test
