// The dialogs of the designer's menus and windows that hold what the user edits in them, each
// opened over the example design, a field changed, then closed by Cancel, Escape or the title
// bar: the design's stored form, its modified flag, what the user can undo and the settings file
// stay as they were. A dialog that keeps a change however it closes marks the design modified.
#include "../uikit/ui/ModalDialogs.h"
#include "ExampleOnScreen.h"

#include "cfgedit/dialogs/ConfigurationsDialog.h"
#include "cfgedit/macrowin/MacroForm.h"
#include "classlib/BoxDescriptorRecord.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/properties/ObjectPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/MapViewCommands.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "netwin/NewDeviceDialog.h"
#include "network/EventFilterBits.h"
#include "shell/Preferences.h"
#include "mapwin/properties/MapPreferencesPages.h"
#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "model/UndoHistory.h"
#include "widgets/CheckListBox.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <iterator>
#include <memory>

namespace korvalin::testing {
namespace {

// Runs the document's own Serialize against a file held in memory and returns the bytes, so two
// calls can be compared for equality. Whatever Serialize writes takes part in the comparison,
// without the test knowing the fields; nothing goes to disk.
std::vector<std::uint8_t> StoredForm(CAPPKorvalinDoc& document)
{
    platform::MemFile file;
    {
        // The inner block ends the archive's life before the bytes are read from the file, so
        // whatever it still holds at that point is not missed by the comparison.
        platform::Archive out(file, platform::Archive::Mode::Store, 4096, &document);
        document.Serialize(out);
    }
    return file.Data();
}

// Opened in binary, so line endings count in the comparison too. A file that cannot be opened
// reads as an empty string, so one absent both before and after a dialog compares equal.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Tries three ways in turn: the Cancel of a standard button box, a push button whose object name
// is the cancel id in decimal, and last reject(), for a dialog with neither. A button is preferred
// because its click runs the dialog's own handler, as the user's would.
void Cancel(QDialog& dialog)
{
    // A button box without a Cancel button does not end the search: button() gives null and the
    // next way is tried.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
            return cancel->click();
    if (auto* cancel = dialog.findChild<QPushButton*>(QString::number(uikit::kIdCancel)))
        return cancel->click();
    dialog.reject();
}

/// Types `text` into the one-line edit of the next name prompt, then cancels it.
void CancelNextNamePrompt(const QString& text)
{
    // The handler has to be in place before the prompt opens, so callers use this function first
    // and click the button that opens the prompt afterwards. The text is captured by copy because
    // the handler runs after this function has returned.
    test::WhenDialogShows([text](QDialog& prompt) {
        if (auto* edit = prompt.findChild<QLineEdit*>()) {
            // With the old text selected, the typed keys replace it instead of adding to it.
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        // Outside the check for an edit, so that a prompt without one is closed all the same.
        Cancel(prompt);
    });
}

/// Gives the next name prompt `name` and OK.
void AnswerNextNamePrompt(const QString& name)
{
    // Like CancelNextNamePrompt, to be called before the click that opens the prompt, with the
    // name captured by copy for the later run.
    test::WhenDialogShows([name](QDialog& prompt) {
        if (auto* edit = prompt.findChild<QLineEdit*>()) {
            edit->selectAll();
            QTest::keyClicks(edit, name);
        }
        if (auto* ok = prompt.findChild<QPushButton*>(QString::number(uikit::kIdOk)))
            ok->click();
    });
}

/// The setting of every option of every device type of the library, which a new device takes.
std::vector<std::uint16_t> NewDeviceSettings(const PRSInfo& library)
{
    // The values go into one flat list, in the order of the types and of the options in each, so
    // comparing two lists with == shows a changed value as well as an option added or removed.
    std::vector<std::uint16_t> settings;
    for (const BoxDescriptorRecord* type : library.GetBoxes())
        for (const auto& option : type->Options)
            settings.push_back(option->InitialValue);
    return settings;
}

/// Every check box of the page shown ticked the other way.
void FlipEveryCheckBox(QWidget& page)
{
    // Boxes on a tab that is not in front are not visible and are passed over, so the caller
    // brings each page forward first. Both conditions are asked just before each click, so a box
    // that an earlier click disabled or hid is left alone.
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        if (box->isVisible() && box->isEnabled())
            box->click();
}

// Fixture for the cases below: the example design on the screen, with helpers that find a window's
// buttons by their numeric id and that open the configurations dialog with another row clicked.
class CancelledDialogs : public ExampleOnScreen {
protected:
    CancelledDialogs() : ExampleOnScreen("cancelled") {}

    // The button's object name is its id in decimal; null when the window has none. Most callers
    // click the result straight away, so the id must be one that window really has.
    QPushButton* Button(QWidget& window, int id) { return window.findChild<QPushButton*>(QString::number(id)); }
    /// Opens "Device Configurations" from the configuration window's "..." button, clicks the
    /// row of the configuration that is not current and hands the dialog to `then`; false when
    /// the dialog did not show.
    bool OnTheOtherConfiguration(QWidget* window, std::function<void(QDialog&)> then)
    {
        // The button has no id used here and is known by its text alone. A null window gives an
        // empty list, so it ends in the same false as a window without the button.
        QPushButton* dots = nullptr;
        for (QPushButton* button : window ? window->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (button->text() == QStringLiteral("..."))
                dots = button;
        if (dots == nullptr)
            return false;
        // Row 1 when the current configuration is 0, otherwise row 0: with three configurations
        // and 2 current, row 0 is clicked. The design needs at least two configurations for the
        // row to exist.
        const int other = Rack().CurrentConfiguration == 0 ? 1 : 0;
        // Shared with the handler instead of captured by reference, so the flag stays valid even
        // if the handler outlives this call.
        auto seen = std::make_shared<bool>(false);
        test::WhenDialogShows("Device Configurations", [seen, other, then](QDialog& dialog) {
            *seen = true;
            auto* list = test::Control<QListWidget>(dialog, ConfigurationsDialog::kList);
            // A click in the middle of the row's rectangle on the viewport selects it through the
            // list's mouse handling, as the user would, and not by setting the row in code.
            if (list != nullptr && list->item(other) != nullptr)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(other)).center());
            then(dialog);
        });
        // The flag is read as soon as the click returns, so a dialog that had not shown by then
        // counts as not opened.
        dots->click();
        return *seen;
    }
};

// One table of cases runs in order over one design, and the order matters: the second case needs
// the configuration the first one adds, and the new device case works in the map window the
// preferences case opened. For each case, prepare runs before the state is recorded and run after
// it, so only what the dialog does can make a difference.
TEST_F(CancelledDialogs, CancelLeavesTheDesignItsHistoryAndTheSettingsAsTheyWere)
{
    CAPPKorvalinDoc& document = App().Document();
    struct Case {
        const char* name;
        /// Brings forward the window the dialog is opened from; false when it could not.
        std::function<bool()> prepare;
        /// Opens the dialog, changes its fields and closes it without OK; false when nothing opened.
        std::function<bool()> run;
        /// The dialog keeps a change however it closes.
        bool keepsAChange = false;
    };
    // Set by one case's prepare and read by its run, or by the next case. QPointer turns null if
    // the window is destroyed in between, so the casts on it below fail cleanly and do not touch a
    // dead widget.
    QPointer<QWidget> window;
    // Set by the dialog handlers and returned by run, so a case whose dialog never opened fails
    // instead of passing because nothing changed.
    bool seen = false;
    // The device block and the page it lies on, found by the prepare of the properties case and
    // used again by its run.
    mapwin::cCVSControl* block = nullptr;
    mapwin::CCVSDataSet* blockPage = nullptr;
    const Case cases[] = {
        {"Device Configurations, a rename given up and the window closed from its title bar",
         [&] {
             // A second configuration to look at beside the current one.
             if (Rack().Configurations.size() < 2 && !Rack().AddConfiguration("Second"))
                 return false;
             window = Configuration();
             return window != nullptr;
         },
         [&] {
             return OnTheOtherConfiguration(window, [this](QDialog& dialog) {
                 // Registered before the click on Rename, because that click is what opens the
                 // prompt.
                 CancelNextNamePrompt(QStringLiteral("Renamed"));
                 Button(dialog, ConfigurationsDialog::kRename)->click();
                 dialog.close();
             });
         }},
        {"Device Configurations, a deletion said no to and Escape pressed",
         [&] {
             window = Configuration();
             return window != nullptr && Rack().Configurations.size() >= 2;
         },
         [&] {
             return OnTheOtherConfiguration(window, [this](QDialog& dialog) {
                 // Answers the question the deletion asks. The branch for a dialog of another kind
                 // rejects it, so that it does not stay open over the configurations dialog.
                 test::WhenDialogShows([](QDialog& question) {
                     if (auto* box = qobject_cast<QMessageBox*>(&question))
                         box->button(QMessageBox::No)->click();
                     else
                         question.reject();
                 });
                 Button(dialog, ConfigurationsDialog::kDelete)->click();
                 QTest::keyClick(&dialog, Qt::Key_Escape);
             });
         }},
        {"Device Configurations, a configuration added and the window closed from its title bar",
         [&] {
             window = Configuration();
             return window != nullptr;
         },
         [&] {
             return OnTheOtherConfiguration(window, [this](QDialog& dialog) {
                 // The prompt is answered with OK, so the configuration is added at once, and
                 // closing the window afterwards does not take it back. That is why this case is
                 // marked as keeping its change.
                 AnswerNextNamePrompt(QStringLiteral("Third"));
                 Button(dialog, ConfigurationsDialog::kNew)->click();
                 dialog.close();
             });
         },
         true},
        {"Map Window Preferences, an image of the gallery, the grid and the security levels chosen",
         [&] {
             // An image in the design's gallery, to be chosen as the page's background.
             if (RegisterDocumentImage(document.Registry(), document, MakeImageForFile(KORVALIN_TEST_IMAGE)) == nullptr)
                 return false;
             window = nullptr;
             if (!Choose(*main_, QStringLiteral("Design"), QStringLiteral("New Window")))
                 return false;
             // The new window is taken to be the active one. The image registered above and this
             // window both come before the state is recorded, so neither counts as a change made
             // by the dialog.
             window = Client().currentSubWindow() ? Client().currentSubWindow()->widget() : nullptr;
             return window != nullptr;
         },
         [&] {
             // The handlers are nested because the gallery opens from a button of the sheet: the
             // inner one is registered once the sheet shows and before that button is clicked. The
             // inner one sets the flag, so the case passes only if both dialogs appeared.
             test::WhenDialogShows("Map Window Preferences", [&](QDialog& sheet) {
                 test::WhenDialogShows("Gallery", [&](QDialog& gallery) {
                     seen = true;
                     if (auto* list = test::Control<QListWidget>(gallery, CGalleryDialog::kListId); list && list->count() > 0)
                         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
                     // The gallery is closed with OK, so the sheet receives a real choice, which
                     // the sheet's own Cancel then has to drop.
                     Button(gallery, uikit::kIdOk)->click();
                 });
                 Button(sheet, mapwin::cCVSViewPrefsMap::kImageButtonId)->click();
                 if (auto* spacing = test::Control<QLineEdit>(sheet, mapwin::cCVSViewPrefsMap::kGridSpacingId)) {
                     spacing->selectAll();
                     QTest::keyClicks(spacing, QStringLiteral("24"));
                 }
                 auto* tabs = sheet.findChild<QTabWidget*>();
                 // Each page is brought forward before its boxes are flipped, since
                 // FlipEveryCheckBox passes over those not visible.
                 for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
                     tabs->setCurrentIndex(i);
                     FlipEveryCheckBox(*tabs->widget(i));
                     // Picks the last entry of each list. For an empty one the index is -1, which
                     // selects nothing.
                     for (QComboBox* combo : tabs->widget(i)->findChildren<QComboBox*>())
                         combo->setCurrentIndex(combo->count() - 1);
                 }
                 Cancel(sheet);
             });
             return Choose(*main_, QStringLiteral("Preferences..."), QStringLiteral("Map...")) && seen;
         }},
        {"New device, a setting of a type's option chosen, another type looked at, and cancelled",
         [&] {
             // The map window left by the preferences case. If it is gone, or is of another kind,
             // the cast gives null and the case fails here.
             auto* map = dynamic_cast<mapwin::ui::MapWindow*>(window.data());
             if (map == nullptr || map->Frame().ViewAt(0).Container() == nullptr)
                 return false;
             map->Frame().ViewAt(0).Container()->SetMode(mapwin::kModeDesign, {-1, -1});
             return true;
         },
         [&] {
             test::WhenDialogShows("Create a new device of type...", [&](QDialog& dialog) {
                 auto* types = test::Control<QListWidget>(dialog, CNewDeviceDialog::kTypeList);
                 auto* settings = test::Control<QListWidget>(dialog, CNewDeviceDialog::kSettingList);
                 const auto click = [](QListWidget& list, int row) {
                     QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
                 };
                 // The first type whose first option has a setting to change to.
                 for (int row = 0; types && settings && row < types->count() && !seen; ++row) {
                     click(*types, row);
                     // With fewer than two settings there is nothing to change to, so the next
                     // type is tried.
                     if (settings->count() < 2)
                         continue;
                     // Clicks a row other than the current one: row 1 when row 0 is current,
                     // otherwise row 0.
                     click(*settings, settings->currentRow() == 0 ? 1 : 0);
                     // Leaves the type just changed for another: from row 3 to row 0, from row 0
                     // to row 1. Moving away is a moment at which the dialog could write the
                     // choice into the library, which the comparison of NewDeviceSettings would
                     // show.
                     click(*types, row == 0 ? 1 : 0);
                     seen = true;
                 }
                 dialog.grab().save(QStringLiteral(KORVALIN_PICTURE_DIR "/new-device-looked-at.png"));
                 Cancel(dialog);
             });
             return Choose(*main_, QStringLiteral("Object"), QStringLiteral("Device...")) && seen;
         }},
        {"Object Properties of a device block, its name, an option and an event changed",
         [&] {
             // The map page that shows the rack's block, in its window in Design mode.
             block = nullptr;
             for (const auto& designPage : document.pages) {
                 auto* page = dynamic_cast<mapwin::CCVSDataSet*>(designPage.get());
                 if (page == nullptr)
                     continue;
                 // The scan goes on after a match, but the check for null keeps the first block
                 // found, and its page is noted in the same step so that the two belong together.
                 for (diagram::CDiagramItem* item : page->Container().ItemList())
                     if (dynamic_cast<mapwin::MapDeviceBlock*>(item) != nullptr && block == nullptr) {
                         block = dynamic_cast<mapwin::cCVSControl*>(item);
                         blockPage = page;
                     }
             }
             if (block == nullptr)
                 return false;
             // The events a viewer would list, each one the devices log.
             SetEventClassTable(EventClassesFromVocabulary());
             // Done here and not in run, so the enlarged filters are already part of the state the
             // dialog is compared with.
             for (CDEVDeviceInstance* device : document.Network()->GetDevices())
                 device->EventFilter.Resize(4096, false, true);
             // The page is opened only when no window shows it yet; the lookup that follows then
             // finds the window in either case.
             if (mapwin::ui::FindMapWindowOf(*blockPage) == nullptr)
                 document.ShowPageByName(blockPage->typeName, blockPage->number);
             mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*blockPage);
             if (map == nullptr)
                 return false;
             mapwin::cCVSObjectList& page = blockPage->Container();
             page.SetMode(mapwin::kModeDesign, {-1, -1});
             // Clears the selection first, so that the properties command concerns this block
             // alone.
             page.DeselectAllExcept({}, nullptr);
             page.SelectItem(block, 1, {});
             window = map;
             return true;
         },
         [&] {
             test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
                 seen = true;
                 if (auto* name = test::Control<QLineEdit>(sheet, mapwin::cPRPPropPageDevice::kNameId)) {
                     name->selectAll();
                     QTest::keyClicks(name, QStringLiteral("Renamed"));
                 }
                 // Picks a setting other than the current one, with the same row 1 or row 0 choice
                 // as in the new device case; a list with a single setting is left as it is.
                 if (test::ShowSheetPage(sheet, QStringLiteral("Options")))
                     if (auto* settings = test::Control<QListWidget>(sheet, mapwin::CPRPPropPageOptions::kSettingsId);
                         settings && settings->count() > 1)
                         QTest::mouseClick(settings->viewport(), Qt::LeftButton, {},
                                           settings->visualItemRect(settings->item(settings->currentRow() == 0 ? 1 : 0)).center());
                 if (test::ShowSheetPage(sheet, QStringLiteral("Chronik Filters"))) {

                     // The first event ticked the other way, then another class shown: the
                     // page writes the first class's events into the device's filter.
                     if (auto* events = test::Control<QWidget>(sheet, mapwin::CPRPPropPageEventFilter::kEventListId))
                         QTest::mouseClick(events, Qt::LeftButton, {}, QPoint(4, CheckListBox::kDefaultItemHeight / 2));
                     if (auto* classes = test::Control<QListWidget>(sheet, mapwin::CPRPPropPageEventFilter::kClassListId);
                         classes && classes->count() > 1)
                         QTest::mouseClick(classes->viewport(), Qt::LeftButton, {}, classes->visualItemRect(classes->item(1)).center());
                 }
                 Cancel(sheet);
             });
             auto* map = dynamic_cast<mapwin::ui::MapWindow*>(window.data());
             // The window may have several tabs, so the command goes to the view whose data set is
             // the block's page, where the block was selected. With no window the loop does not
             // run and the flag stays false.
             for (int tab = 0; map != nullptr && tab < map->Frame().TabCount(); ++tab)
                 if (map->Frame().ViewAt(tab).DataSet() == blockPage)
                     map->Frame().ViewAt(tab).RouteCommand(mapwin::view_cmd::kProperties);
             return seen;
         }},
        {"Application preferences, every page's boxes ticked the other way",
         [] { return true; },
         [&] {
             test::WhenDialogShows("Korvalin Properties", [&](QDialog& sheet) {
                 seen = true;
                 auto* tabs = sheet.findChild<QTabWidget*>();
                 for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
                     tabs->setCurrentIndex(i);
                     FlipEveryCheckBox(*tabs->widget(i));
                 }
                 Cancel(sheet);
             });
             return Choose(*main_, QStringLiteral("Preferences..."), QStringLiteral("Application...")) && seen;
         }},
        {"Macro compilation, another file named and cancelled",
         [&] {
             window = nullptr;
             if (!Choose(*main_, QStringLiteral("View"), QStringLiteral("Macro Creation View")))
                 return false;
             window = ChildOfKind<cfgwin::ui::MacroWindow>();
             // Checked before the prompt's handler is registered, so an early return leaves no
             // handler waiting for some later dialog.
             if (window == nullptr || Button(*window, macrowin::macro_id::kNew) == nullptr)
                 return false;
             AnswerNextNamePrompt(QStringLiteral("Fade"));
             Button(*window, macrowin::macro_id::kNew)->click();
             // The name prompt must be gone before the state is recorded; the macro made here is
             // then part of the starting point.
             return WaitFor([] { return QApplication::activeModalWidget() == nullptr; });
         },
         [&] {
             // Compared on its own after the dialog, because the case is marked as keeping a
             // change and so skips the check that the stored form is equal.
             const std::string fileBefore = document.macroFileName;
             // A note that the macro folder is missing comes first on a machine without one.
             std::function<void(QDialog&)> answer = [&](QDialog& dialog) {
                 if (auto* note = qobject_cast<QMessageBox*>(&dialog)) {
                     // The handler registers itself again before it closes the note, since the
                     // compilation dialog can show as soon as the note is gone. It captures itself
                     // by reference, so it must run while this lambda is still active.
                     test::WhenDialogShows(answer);
                     note->button(QMessageBox::Ok)->click();
                     return;
                 }
                 // Only a dialog with this title counts; any other is still cancelled below, but
                 // the case then fails.
                 seen = dialog.windowTitle() == QStringLiteral("Macro compilation");
                 if (auto* file = dialog.findChild<QLineEdit*>()) {
                     file->selectAll();
                     QTest::keyClicks(file, QStringLiteral("Other"));
                 }
                 Cancel(dialog);
             };
             test::WhenDialogShows(answer);
             Button(*window, macrowin::macro_id::kCompile)->click();
             EXPECT_EQ(document.macroFileName, fileBefore);
             return seen;
         },
         true},
    };
    // The event class table is shared by the whole program and one case replaces it, so it is
    // saved before the first prepare runs and put back after the loop.
    const std::vector<EventClassEntry> eventClasses = EventClassTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a dialog seen in an earlier one cannot make this one
        // pass.
        seen = false;
        ASSERT_TRUE(c.prepare());
        // Lets the work that prepare queued finish before the state is recorded; otherwise it
        // would show up later as if the dialog had done it.
        QApplication::processEvents();
        // An edit made before, which the user may still undo.
        document.SetModifiedFlag(false);
        // Starts the history afresh for each case, so the count recorded below does not depend on
        // what prepare or an earlier case did. An entry added or dropped by the dialog then moves
        // the count.
        UndoHistory::Instance().Clear();
        UndoHistory::Instance().Commit();
        const std::int32_t undoable = UndoHistory::Instance().GetCommittedCount();
        // Recorded after prepare and right before the dialog, together with the current
        // configuration, the settings file and the library's initial values.
        const std::vector<std::uint8_t> before = StoredForm(document);
        const std::int32_t current = Rack().CurrentConfiguration;
        const std::string settings = FileText(profile_.Path());
        const std::vector<std::uint16_t> newDevice = NewDeviceSettings(App().Library());

        ASSERT_TRUE(c.run()) << "the dialog showed";
        // A dialog left open would still be in front when the next case starts, so the test stops
        // here.
        ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; })) << "a dialog stays open";
        QApplication::processEvents();

        // This check and the two after it hold for every case, those that keep a change included:
        // adding a configuration, for one, must not switch the current one.
        EXPECT_EQ(FileText(profile_.Path()), settings) << "the settings file changed";
        EXPECT_EQ(Rack().CurrentConfiguration, current);
        EXPECT_EQ(NewDeviceSettings(App().Library()), newDevice) << "a new device would take other settings";
        // For these cases the expectation is turned round: the stored form must differ and the
        // design must be marked modified. The undo count is not compared for them.
        if (c.keepsAChange) {
            EXPECT_NE(StoredForm(document), before) << "the change kept is in the design";
            EXPECT_TRUE(document.IsModified()) << "the change kept leaves the design unmodified";
            continue;
        }
        // Compares the bytes as a whole, so a failure tells that something in the design changed
        // but not which field.
        EXPECT_EQ(StoredForm(document), before) << "the design's stored form changed";
        EXPECT_FALSE(document.IsModified());
        EXPECT_EQ(UndoHistory::Instance().GetCommittedCount(), undoable) << "what the user can undo changed";
    }
    SetEventClassTable(eventClasses);
}

}  // namespace
}  // namespace korvalin::testing
