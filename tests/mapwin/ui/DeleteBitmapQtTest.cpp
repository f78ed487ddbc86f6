// "Delete Bitmap" in a real window through the generic dialog host: the question is shown in
// full and Cancel keeps the image; a picture for a look at its layout.
#include "images/DeleteBitmapDialog.h"
#include "uikit/ui/QtDialogHost.h"

#include "tests/uikit/ui/ModalDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "mapwin_ui_tests";
char* argv[] = {arg0, nullptr};

TEST(DeleteBitmapQt, ShowsTheQuestionAndAnswersTheButtonPressed)
{
    QApplication qt{argc, argv};
    uikit::ui::QtDialogHost host;
    uikit::SetDialogHost(&host);
    for (int answer : {uikit::kIdCancel, uikit::kIdOk}) {
        QString shown;
        test::WhenDialogShows(DeleteBitmapDialog::kCaption, [&](QDialog& dialog) {
            if (auto* text = test::Control<QLabel>(dialog, DeleteBitmapDialog::kTextId))
                shown = text->text();
            const std::filesystem::path folder = KORVALIN_BINARY_DIR "/shots";
            std::filesystem::create_directories(folder);
            dialog.grab().save(QString::fromStdString((folder / "delete-bitmap.png").string()));
            test::Control<QPushButton>(dialog, answer)->click();
        });
        EXPECT_EQ(DeleteBitmapDialog().DoModal(), answer);
        EXPECT_EQ(shown.toStdString(), DeleteBitmapDialog::kText);
    }
    uikit::SetDialogHost(nullptr);
}

}  // namespace
}  // namespace korvalin
