// The design document's dialogs in real windows: the login with its picture, the pick list's
// double-click.
#include "document/SecurityDialogs.h"
#include "document/ui/QtDocDialogs.h"
#include "gfx/DibImage.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"

#include "tests/uikit/ui/ModalDialogs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both stand
// outside the fixture. The name is a writable array because argv takes non-const pointers.
int argc = 1;
char arg0[] = "doc_ui_tests";
char* argv[] = {arg0, nullptr};

using test::Control;
using test::WhenDialogShows;

class DocDialogsQtTest : public ::testing::Test {
protected:
    DocDialogsQtTest()
    {
        uikit::SetDialogHost(&host);
        doc_ui::InstallDocDialogs(host);
    }
    // The body runs before the members are destroyed, so the host is withdrawn while it still
    // exists. The resources were a local of the test and are already gone, so that pointer is
    // cleared too. Removing a folder that no test created does nothing.
    ~DocDialogsQtTest() override
    {
        uikit::SetDialogHost(nullptr);
        uikit::SetProgramResources(nullptr);
        fs::remove_all(folder);
    }

    QApplication qt{argc, argv};
    uikit::ui::QtDialogHost host;
    // The process number keeps test programs running at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("korvalin_doc_ui_" + std::to_string(::getpid()));
};

TEST_F(DocDialogsQtTest, LoginDialogShowsItsPictureAndHidesThePassword)
{
    // The program's resource folder with the login picture added.
    fs::copy(KORVALIN_BINARY_DIR "/bin/Resources", folder, fs::copy_options::recursive);
    gfx::Bitmap picture(8, 6, gfx::Rgb(0, 128, 255));
    auto bytes = gfx::DibImage::FromBitmap(picture).ToBmpBytes();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the resources are opened.
    std::ofstream(folder / "bitmaps" / "223.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const uikit::Resources resources = uikit::Resources::Open(folder.string());
    uikit::SetProgramResources(&resources);
    // Confirms that the file name written above matches the picture's id before the dialog depends
    // on it.
    ASSERT_TRUE(uikit::LoadResourceBitmap(cSECLoginDialog::kBitmapId).has_value());

    bool hidden = false;
    int pictureWidth = 0;
    // Must be set up before Ask, which does not return until the dialog is closed.
    WhenDialogShows([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "User Login");
        if (auto* label = dialog.findChild<QLabel*>("picture"))
            pictureWidth = label->pixmap().width();
        auto* names = Control<QComboBox>(dialog, cSECLoginDialog::kNameList);
        auto* password = Control<QLineEdit>(dialog, cSECLoginDialog::kPasswordEdit);
        ASSERT_TRUE(names && password);
        EXPECT_EQ(names->count(), 2);
        names->setCurrentIndex(1);
        hidden = password->echoMode() == QLineEdit::Password;
        password->setText("tide");
        // Qt's setText does not send textEdited, so the signal is sent by hand as typing would.
        emit password->textEdited("tide");
        Control<QPushButton>(dialog, uikit::kIdOk)->click();
    });
    DialogLoginPrompt prompt;
    std::string name, password;
    ASSERT_TRUE(prompt.Ask({"admin", "Mia"}, name, password));
    EXPECT_EQ(name, "Mia");
    EXPECT_EQ(password, "tide");
    EXPECT_TRUE(hidden);
    // The width of the bitmap made above; it would still be 0 if the dialog had no picture label.
    EXPECT_EQ(pictureWidth, 8);
}

TEST_F(DocDialogsQtTest, PickListEndsOnADoubleClick)
{
    WhenDialogShows([](QDialog& dialog) {
        auto* list = Control<QListWidget>(dialog, PickListDialog::kListId);
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(1);
        // The signal alone must end the dialog with OK, as no button is pressed. Row 1 is "Foyer".
        emit list->itemDoubleClicked(list->item(1));
    });
    PickListDialog pick("Go to Map Window...", {"Stage", "Foyer"});
    EXPECT_EQ(pick.DoModal(), uikit::kIdOk);
    EXPECT_EQ(pick.Selection(), 1);
}

}  // namespace
}  // namespace korvalin
