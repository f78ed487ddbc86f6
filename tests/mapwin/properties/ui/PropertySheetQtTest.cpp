// The real "Object Properties" sheet on a control of a map page: its pages built as windows
// only when shown, its swatches drawn, only OK and Cancel, and the user's change reaching the
// control through the page's services. Pictures of its pages are saved to look at.
#include "../../../uikit/ui/ModalDialogs.h"

#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSStateAttributes.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/PageSet.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "uikit/ui/QtDialogHost.h"
#include "widgets/CheckListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvalin::mapwin {
namespace {

int argc = 1;
char name[] = "mapwin_properties_ui_tests";
char* argv[] = {name, nullptr};

/// A push button's look on a plain control: General and the two-state "Operation" page.
struct TestButton : cCVSControl, cCVSButtonAttributes {
    std::uint32_t GetPropertyPageMask() const override { return kPageGeneral | kPageBistate; }
    void LoadAttributes(ControlPages& pages) const override
    {
        cCVSControl::LoadAttributes(pages);
        cCVSButtonAttributes::LoadIntoPage(pages, false);
    }
    void StoreAttributes(const ControlPages& pages) override
    {
        cCVSControl::StoreAttributes(pages);
        cCVSButtonAttributes::StoreFromPage(pages, false);
    }
};

/// A combo box's states: which are offered and their texts, on the "Combo" page. It takes the
/// renamed texts back whichever button closes the sheet, as a combo box does.
struct TestCombo : cCVSControl {
    std::vector<std::uint8_t> flags{1, 1, 1};
    std::vector<std::string> texts{"Low", "Mid", "High"};
    std::uint32_t GetPropertyPageMask() const override { return kPageCombo; }
    void LoadAttributes(ControlPages& pages) const override { pages.combo.SetStates(flags, texts); }
    void StoreAttributes(const ControlPages& pages) override { pages.combo.active.Store(flags); }
    bool KeepSheetEdits(const ControlPages& pages) override { return pages.combo.TakeRenames(texts); }
};

/// The map window's side: the sheet through the installed dialog host.
struct SheetServices : MapWindowServices {
    bool RunPropertySheet(const std::string& caption, std::uint32_t mask, ControlPages& pages) override
    {
        return RunObjectPropertySheet(caption, mask, pages);
    }
    void TrackPopupMenu(int, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override {}
    void SetPositionPanes(const std::string&, const std::string&) override {}
    void SetDocumentModified() override {}
};

/// A map page under the Qt dialog host, with the property pages registered and the map window's
/// services installed for the length of a test.
class PropertySheetQtTest : public ::testing::Test {
protected:
    PropertySheetQtTest()
    {
        uikit::SetDialogHost(&host);
        SetMapWindowServices(&services);
        RegisterControlPropertyPages();
        std::filesystem::create_directories(pictures);
    }
    ~PropertySheetQtTest() override
    {
        SetMapWindowServices(nullptr);
        uikit::SetDialogHost(nullptr);
    }

    QApplication qt{argc, argv};
    uikit::ui::QtDialogHost host;
    SheetServices services;
    cCVSObjectList page;
    const std::filesystem::path pictures = KORVALIN_BINARY_DIR "/pictures/mapwin";
};

TEST_F(PropertySheetQtTest, TheSheetOpensOnASelectedControlAndOkStoresTheChange)
{
    auto* button = new TestButton;
    button->SetRect({10, 10, 60, 40});
    page.AddItemAt0(button);
    button->selected = 1;

    std::vector<std::string> tabs, buttons;
    test::WhenDialogShows(kObjectPropertiesCaption, [&](QDialog& dialog) {
        auto* tabWidget = dialog.findChild<QTabWidget*>();
        ASSERT_NE(tabWidget, nullptr);
        for (int i = 0; i < tabWidget->count(); ++i)
            tabs.push_back(tabWidget->tabText(i).toStdString());
        for (QPushButton* b : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            buttons.push_back(b->text().remove('&').toStdString());
        dialog.grab().save(QString::fromStdString((pictures / "ObjectPropertiesGeneral.png").string()));
        tabWidget->setCurrentIndex(1);
        auto* invisible = test::Control<QCheckBox>(dialog, cPRPPropPageBistate::kInvisibleId);
        ASSERT_NE(invisible, nullptr);
        invisible->click();
        dialog.grab().save(QString::fromStdString((pictures / "ObjectPropertiesOperation.png").string()));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    page.ShowSelectionProperties();

    EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Operation"}));
    EXPECT_EQ(buttons.size(), 2u);
    EXPECT_EQ(button->invisible, 1);
    EXPECT_EQ(button->sides, 0xF);
}

TEST_F(PropertySheetQtTest, AComboStateClickedAgainIsRenamedInPlaceWhicheverButtonClosesTheSheet)
{
    for (const auto closing : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        SCOPED_TRACE(closing == QDialogButtonBox::Ok ? "OK" : "Cancel");
        page.Clear();
        auto* combo = new TestCombo;
        combo->SetRect({10, 10, 90, 30});
        page.AddItemAt0(combo);
        combo->selected = 1;

        QString shown;
        test::WhenDialogShows(kObjectPropertiesCaption, [&](QDialog& dialog) {
            auto* list = dialog.findChild<QWidget*>(QString::number(CPRPPropPageCombo::kStatesId));
            ASSERT_NE(list, nullptr);
            const QPoint onMid(60, CheckListBox::kDefaultItemHeight * 3 / 2);
            QTest::mouseClick(list, Qt::LeftButton, {}, onMid);  // selects "Mid"
            QTest::mouseClick(list, Qt::LeftButton, {}, onMid);  // and opens its edit
            auto* edit = list->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr) << "no edit opens over the state";
            shown = edit->text();
            QTest::keyClicks(edit, QStringLiteral("Middle"));
            dialog.grab().save(QString::fromStdString((pictures / "ObjectPropertiesComboRename.png").string()));
            QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_TRUE(dialog.isVisible()) << "Enter ends the edit, not the sheet";
            dialog.findChild<QDialogButtonBox*>()->button(closing)->click();
        });
        EXPECT_TRUE(page.ShowSelectionProperties()) << "the rename changed the control";

        EXPECT_EQ(shown, QStringLiteral("Mid"));
        EXPECT_EQ(combo->texts, (std::vector<std::string>{"Low", "Middle", "High"}));
    }
}

}  // namespace
}  // namespace korvalin::mapwin
