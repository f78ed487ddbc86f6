// The "Map Window Preferences" sheet in a real window through the generic dialog host: the
// Security page's combo boxes show the levels, a choice out of order is pulled back in the
// window itself, and OK stores it; a picture of the page for a look at its layout.
#include "mapwin/cCVSViewPrefsSecurity.h"
#include "uikit/ui/QtDialogHost.h"

#include "tests/uikit/ui/ModalDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>

#include <filesystem>

namespace korvalin::mapwin {
namespace {

int argc = 1;
char arg0[] = "mapwin_ui_tests";
char* argv[] = {arg0, nullptr};

TEST(SecurityPageQt, AChoiceOutOfOrderIsPulledBackInTheWindow)
{
    QApplication qt{argc, argv};
    uikit::ui::QtDialogHost host;
    uikit::SetDialogHost(&host);
    MapSecurityLevels levels{2, 5, 7, 9};
    int shownView = -1, pulledBack = -1;
    test::WhenDialogShows("Map Window Preferences", [&](QDialog& dialog) {
        auto* view = test::Control<QComboBox>(dialog, cCVSViewPrefsSecurity::kViewId);
        auto* copy = test::Control<QComboBox>(dialog, cCVSViewPrefsSecurity::kCopyFromId);
        ASSERT_TRUE(view && copy);
        shownView = view->currentIndex();
        copy->setCurrentIndex(0);  // Level 1 is below design's Level 2
        pulledBack = copy->currentIndex();
        const std::filesystem::path folder = KORVALIN_BINARY_DIR "/shots";
        std::filesystem::create_directories(folder);
        dialog.grab().save(QString::fromStdString((folder / "map-window-security.png").string()));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(RunMapWindowPreferences(levels, nullptr));
    EXPECT_EQ(shownView, 8);
    EXPECT_EQ(pulledBack, 1);
    EXPECT_EQ(levels.copyFrom, 2);
    EXPECT_EQ(levels.view, 9);
    uikit::SetDialogHost(nullptr);
}

}  // namespace
}  // namespace korvalin::mapwin
