// A combo box's own "Object Properties" through the real Qt sheet: its "Combo" page shows one
// text per state of the bound value, while the combo box's names may be more or fewer (a
// macro's names). A sheet closed untouched must leave the names and the stored form as they
// were, and a state renamed on the page is kept whichever button closes the sheet.
#include "tests/uikit/ui/ModalDialogs.h"
#include "tests/controls/ControlFixture.h"

#include "controls/cCVSComboBox.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/QtWindowHost.h"
#include "widgets/CheckListBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <optional>

namespace korvalin::test {
namespace {

// QApplication takes argc by reference and keeps using argv, so they live at namespace scope and
// outlast each test's application. The name is a writable array because argv needs char pointers,
// not const ones.
int argc = 1;
char name[] = "controls_ui_tests";
char* argv[] = {name, nullptr};

/// The map window's side: the sheet through the installed dialog host.
struct SheetServices : mapwin::MapWindowServices {
    bool RunPropertySheet(const std::string& caption, std::uint32_t mask, mapwin::ControlPages& pages) override
    {
        return mapwin::RunObjectPropertySheet(caption, mask, pages);
    }
    // The remaining services do nothing, since the test uses the property sheet alone.
    void TrackPopupMenu(int, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override {}
    void SetPositionPanes(const std::string&, const std::string&) override {}
    void SetDocumentModified() override {}
};

// Gives the bytes the item would be saved as, so two moments can be compared as a whole, including
// fields the test does not name.
std::vector<std::uint8_t> StoredForm(diagram::CDiagramItem& item)
{
    platform::MemFile file;
    {
        // The inner block ends the archive before the data is read, so whatever it writes on
        // closing is part of the result.
        platform::Archive out(file, platform::Archive::Mode::Store);
        item.Serialize(out);
    }
    return file.Data();
}

class ComboBoxSheetQtTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        uikit::SetDialogHost(&dialogs);
        mapwin::SetMapWindowServices(&sheetServices);
        mapwin::RegisterControlPropertyPages();
        std::filesystem::create_directories(pictures);
    }
    // The host and the services are members installed by pointer, so both pointers are cleared
    // before the fixture goes and takes the objects with it.
    void TearDown() override
    {
        mapwin::SetMapWindowServices(nullptr);
        uikit::SetDialogHost(nullptr);
        ControlFixture::TearDown();
    }

    // Declared ahead of the dialog host, so the application exists before the host is built and is
    // destroyed after it, as Qt requires for anything with widgets.
    QApplication qt{argc, argv};
    uikit::ui::QtDialogHost dialogs;
    SheetServices sheetServices;
    const std::filesystem::path pictures = KORVALIN_BINARY_DIR "/pictures/controls";
};

TEST_F(ComboBoxSheetQtTest, TheComboPageLeavesTheNamesAsTheyWereAndKeepsARenameWhicheverButtonCloses)
{
    struct Case {
        const char* what;
        int states;
        std::vector<std::string> names;
        std::optional<std::pair<int, QString>> rename;  // the state renamed on the page, and to what
        // The names expected afterwards are the same for OK and Cancel, because a rename takes
        // effect when its edit is finished.
        std::vector<std::string> after;
    };
    // The last case shows the padding: two names and a rename of state 3 give four names, with an
    // empty one at index 2 so that "Top" stays at its own state.
    const Case cases[] = {
        {"names beyond the states, untouched", 3, {"Low", "Mid", "High", "Extra"}, {}, {"Low", "Mid", "High", "Extra"}},
        {"a macro's names short of the states, untouched", 4, {"Low", "Mid"}, {}, {"Low", "Mid"}},
        {"a named state renamed", 3, {"Low", "Mid", "High", "Extra"}, std::pair{1, QStringLiteral("Middle")},
         {"Low", "Middle", "High", "Extra"}},
        {"a state the names do not reach named", 4, {"Low", "Mid"}, std::pair{3, QStringLiteral("Top")},
         {"Low", "Mid", "", "Top"}},
    };
    for (const Case& c : cases)
        for (const auto closing : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            SCOPED_TRACE(std::string(c.what) + (closing == QDialogButtonBox::Ok ? ", OK" : ", Cancel"));
            page->Clear();
            mute->stateCount = static_cast<std::uint16_t>(c.states);
            // Each state is flagged 1, so the page has a row for every one of them.
            const std::vector<std::uint8_t> offered(static_cast<std::size_t>(c.states), 1);
            mute->stateFlags = StateFlags(offered.data(), offered.size());
            mute->intValue = 0;
            auto* combo = Place<controls::cCVSComboBox>(mute, {10, 10, 110, 30});
            combo->stateNames = c.names;
            Show();
            combo->selected = 1;
            // Taken after the control is shown and selected, so a difference later can come only
            // from the sheet.
            const std::vector<std::uint8_t> before = StoredForm(*combo);

            std::vector<QString> shown;
            // The handler is set up before the sheet opens, because ShowProperties does not return
            // until the sheet has been closed, and this handler is what closes it.
            test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
                ASSERT_TRUE(test::ShowSheetPage(sheet, QStringLiteral("Combo")));
                // The Qt widget carries the control's number as its object name, which is how it
                // is found here.
                auto* list = sheet.findChild<QWidget*>(QString::number(mapwin::CPRPPropPageCombo::kStatesId));
                ASSERT_NE(list, nullptr);
                ASSERT_TRUE(list->isVisible()) << "the Combo page is not offered";
                auto* host = qobject_cast<uikit::ui::QtWindowHost*>(list);
                ASSERT_NE(host, nullptr);
                for (const std::string& text : dynamic_cast<CheckListBox&>(host->Hosted()).Items())
                    shown.push_back(QString::fromStdString(text));
                if (c.rename) {
                    // Aims at the middle of the row: state 1 gives 3/2 of a row height and state 3
                    // gives 7/2. Multiplying before dividing keeps the half row.
                    const QPoint on(60, CheckListBox::kDefaultItemHeight * (2 * c.rename->first + 1) / 2);
                    QTest::mouseClick(list, Qt::LeftButton, {}, on);  // selects the state
                    QTest::mouseClick(list, Qt::LeftButton, {}, on);  // and opens its edit
                    auto* edit = list->findChild<QLineEdit*>();
                    ASSERT_NE(edit, nullptr) << "no edit opens over the state";
                    // Typing must replace the old name and not add to it, so the text is selected
                    // first.
                    edit->selectAll();
                    QTest::keyClicks(edit, c.rename->second);
                    // Return finishes the edit while the sheet is still open, which is why the
                    // rename survives Cancel.
                    QTest::keyClick(edit, Qt::Key_Return);
                }
                // One picture is enough, and it has to be taken before the click below closes the
                // sheet.
                if (c.rename && c.states == 4 && closing == QDialogButtonBox::Cancel)
                    sheet.grab().save(QString::fromStdString((pictures / "ComboPageRenamed.png").string()));
                sheet.findChild<QDialogButtonBox*>()->button(closing)->click();
            });
            const bool changed = combo->ShowProperties();

            // One text per state, the names where they reach.
            std::vector<QString> expected;
            // The page follows the states, not the names: with three states "Extra" is not listed,
            // and with four states and two names the last two rows are empty.
            for (int i = 0; i < c.states; ++i)
                expected.push_back(i < static_cast<int>(c.names.size()) ? QString::fromStdString(c.names[i]) : QString());
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(combo->stateNames, c.after);
            // OK reports a change even when nothing was touched, while Cancel reports one only if
            // a rename was already kept.
            EXPECT_EQ(changed, closing == QDialogButtonBox::Ok || c.rename.has_value())
                << "a rename the sheet keeps changes the design";
            if (!c.rename)
                EXPECT_EQ(StoredForm(*combo), before) << "the stored form changed";
            EXPECT_EQ(mute->stateCount, c.states);
        }
}

}  // namespace
}  // namespace korvalin::test
