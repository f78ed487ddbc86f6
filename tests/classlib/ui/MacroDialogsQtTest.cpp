// The macro dialogs in real windows through the generic dialog host: what they show, the
// buttons that answer, and a picture of each for a look at the layout.
#include "classlib/MacroDialogs.h"
#include "platform/RecordingUiServices.h"
#include "uikit/ui/QtDialogHost.h"

#include "tests/uikit/ui/ModalDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace korvalin {
namespace {

// QApplication keeps a reference to argc and goes on using argv, so these live at namespace scope
// and outlast each fixture's application object.
int argc = 1;
char arg0[] = "classlib_ui_tests";
char* argv[] = {arg0, nullptr};

using test::Control;
using test::WhenDialogShows;

void SavePicture(QDialog& dialog, const std::string& name)
{
    const std::filesystem::path folder = KORVALIN_BINARY_DIR "/shots";
    std::filesystem::create_directories(folder);
    dialog.grab().save(QString::fromStdString((folder / name).string()));
}

// Installs the recording services and the Qt dialog host globally for one test, so a dialog run
// through the generic interface opens as a real Qt window.
class MacroDialogsQtTest : public ::testing::Test {
protected:
    MacroDialogsQtTest()
    {
        platform::SetUi(&ui);
        uikit::SetDialogHost(&host);
    }
    ~MacroDialogsQtTest() override
    {
        // Both globals are cleared here because the members they point to are destroyed right
        // after this body.
        uikit::SetDialogHost(nullptr);
        platform::SetUi(nullptr);
    }

    // Declared first, so it is built before the host and destroyed after it; Qt needs the
    // application object before any widget.
    QApplication qt{argc, argv};
    platform::RecordingUiServices ui;
    uikit::ui::QtDialogHost host;
};

TEST_F(MacroDialogsQtTest, TheDuplicateDialogOffersBothFiles)
{
    std::string prompt, first;
    // The handler is set up before the dialog opens, because the call below returns only once a
    // button has answered.
    WhenDialogShows([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Duplicate macro found");
        if (auto* label = Control<QLabel>(dialog, DuplicateMacroDialog::kPromptId))
            prompt = label->text().toStdString();
        auto* firstButton = Control<QPushButton>(dialog, DuplicateMacroDialog::kFirstFileId);
        auto* secondButton = Control<QPushButton>(dialog, DuplicateMacroDialog::kSecondFileId);
        ASSERT_TRUE(firstButton && secondButton);
        // The text is copied out because it is checked after the dialog has closed.
        first = firstButton->text().toStdString();
        SavePicture(dialog, "duplicate-macro.png");
        secondButton->click();
    });
    const auto choice = DuplicateMacroDialog::Chooser()("Channel Strip", "/opt/korvalin/STRIPS.KMC",
                                                        "/home/mia/macros/STRIPS.KMC");
    EXPECT_EQ(choice, PRSInfo::DuplicateChoice::Second);
    EXPECT_EQ(first, "/opt/korvalin/STRIPS.KMC");
    EXPECT_NE(prompt.find("Macro 'Channel Strip' appears twice"), std::string::npos);
}

TEST_F(MacroDialogsQtTest, CompilationTakesTheTypedName)
{
    WhenDialogShows([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Macro compilation");
        auto* list = Control<QListWidget>(dialog, MacroCompileDialog::kMacroListId);
        auto* name = Control<QLineEdit>(dialog, MacroCompileDialog::kFileNameId);
        ASSERT_TRUE(list && name);
        EXPECT_EQ(list->count(), 2);
        name->setText("strips.kmc");
        // QLineEdit::setText does not emit textEdited, which Qt keeps for changes by the user, so
        // the signal is sent by hand to stand for typing.
        emit name->textEdited("strips.kmc");
        SavePicture(dialog, "macro-compilation.png");
        Control<QPushButton>(dialog, uikit::kIdOk)->click();
    });
    MacroCompileDialog dialog({"Channel Strip", "Delay Line"}, [](const std::string&) { return false; });
    EXPECT_EQ(dialog.DoModal(), uikit::kIdOk);
    // The extension comes back in capitals while the base name keeps its case: "strips.kmc"
    // becomes "strips.KMC".
    EXPECT_EQ(dialog.FileName, "strips.KMC");
}

}  // namespace
}  // namespace korvalin
