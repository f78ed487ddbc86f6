// "Object Properties" opened on each control of a design in the running designer and closed
// without a change: by OK or by Cancel, the control's stored form and the whole design stay as
// they were, and Cancel leaves the design unmodified and what the user can undo as it was. What
// the sheet keeps whichever button closes it (a combo box's renamed state) is a change of the
// design: closing asks to save it.
#include "../uikit/ui/ModalDialogs.h"
#include "DesignerOnScreen.h"
#include "ModalUser.h"

#include "controls/cCVSComboBox.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/PageSet.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/UndoHistory.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "uikit/CommandIds.h"
#include "values/ValueKinds.h"
#include "widgets/CheckListBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <unistd.h>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

/// The design holding one control of every type a user can place, as the build writes it.
const std::filesystem::path kEveryControlDesign =
    std::filesystem::path(KORVALIN_BINARY_DIR) / "fuzz-seeds" / "app_design_open" / "EveryControl.kdf";

template <class Stored> std::vector<std::uint8_t> StoredForm(Stored& stored, platform::ArchiveDocument* document)
{
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store, 4096, document);
        stored.Serialize(out);
    }
    return file.Data();
}

/// The running designer with a copy of the every-control design open, its map page 1 shown in
/// its window in Design mode.
class EveryControlOnScreen {
public:
    explicit EveryControlOnScreen(const std::string& tag)
        : profile_(tag),
          copy_(std::filesystem::temp_directory_path() / ("kv_ui_" + tag + "_" + std::to_string(::getpid()) + ".kdf"))
    {
        platform::SetUi(&services_);
    }
    ~EveryControlOnScreen()
    {
        designer_.reset();
        platform::SetUi(nullptr);
        std::error_code ec;
        std::filesystem::remove(copy_, ec);
    }

    /// Null when the designer did not start or the design did not open.
    mapwin::CCVSView* Open()
    {
        designer_.emplace(services_);
        if (!designer_->Start(profile_.Path()))
            return nullptr;
        // The first key of a session only closes the splash.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::MainWindow*>(w)) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
                QApplication::sendEvent(w, &key);
            }
        std::filesystem::copy_file(kEveryControlDesign, copy_, std::filesystem::copy_options::overwrite_existing);
        DesignerApp& app = designer_->App();
        if (!app.OpenDocumentFile(copy_.string()) || app.Document().pages.empty())
            return nullptr;
        auto* page = dynamic_cast<mapwin::CCVSDataSet*>(app.Document().pages.front().get());
        if (page == nullptr)
            return nullptr;
        if (mapwin::ui::FindMapWindowOf(*page) == nullptr)
            app.Document().ShowPageByName(page->typeName, page->number);
        mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*page);
        if (map == nullptr)
            return nullptr;
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        if (view.Container() == nullptr)
            return nullptr;
        view.Container()->SetMode(mapwin::kModeDesign, {-1, -1});
        // Drawn once, so that what the controls show is settled before anything is compared.
        map->resize(900, 700);
        map->grab();
        return &view;
    }
    DesignerApp& App() { return designer_->App(); }

private:
    QApplication qt_{argc, argv};
    ui::QtUiServices services_;
    testing::BlankScreenProfile profile_;
    std::filesystem::path copy_;
    std::optional<testing::DesignerOnScreen> designer_;
};

/// Turns the sheet to each of its pages in turn, as a user looking at every tab, so that every
/// page fills its window; the tabs' names.
QStringList LookAtEveryPage(QDialog& sheet)
{
    QStringList names;
    auto* tabs = sheet.findChild<QTabWidget*>();
    if (tabs == nullptr)
        return names;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        names << tabs->tabText(i);
    }
    return names;
}

void SelectAlone(mapwin::cCVSObjectList& page, mapwin::cCVSControl& control)
{
    page.DeselectAllExcept({}, nullptr);
    page.SelectItem(&control, 1, {});
}

TEST(UntouchedSheets, EveryControlKeepsItsStoredFormAndTheDesignThroughOkAndCancel)
{
    EveryControlOnScreen screen("untouched");
    mapwin::CCVSView* view = screen.Open();
    ASSERT_NE(view, nullptr);
    CAPPKorvalinDoc& document = screen.App().Document();
    mapwin::cCVSObjectList& page = *view->Container();
    const std::vector<diagram::CDiagramItem*> items(page.ItemList().begin(), page.ItemList().end());
    // A combo box's names may outnumber its value's states, as a macro's names may.
    for (diagram::CDiagramItem* item : items)
        if (auto* combo = dynamic_cast<controls::cCVSComboBox*>(item))
            combo->stateNames.push_back("Extra");

    std::set<std::int32_t> kinds;
    bool comboPageShown = false;
    for (diagram::CDiagramItem* item : items) {
        auto* control = dynamic_cast<mapwin::cCVSControl*>(item);
        if (control == nullptr)
            continue;
        kinds.insert(item->GetKind());
        for (const auto closing : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            SCOPED_TRACE(mapwin::MapObjectClassName(item->GetKind()) + (closing == QDialogButtonBox::Ok ? ", OK" : ", Cancel"));
            SelectAlone(page, *control);
            document.SetModifiedFlag(false);
            // An edit made before, which the user may still undo.
            UndoHistory::Instance().Clear();
            UndoHistory::Instance().Commit();
            const std::vector<std::uint8_t> control0 = StoredForm(*item, &document);
            const std::vector<std::uint8_t> design0 = StoredForm(document, &document);
            QStringList tabs;
            test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
                tabs = LookAtEveryPage(sheet);
                sheet.findChild<QDialogButtonBox*>()->button(closing)->click();
            });
            ASSERT_TRUE(view->RouteCommand(mapwin::view_cmd::kProperties));
            ASSERT_FALSE(tabs.isEmpty()) << "no sheet";
            comboPageShown = comboPageShown || tabs.contains(QStringLiteral("Combo"));
            EXPECT_EQ(StoredForm(*item, &document), control0) << "pages: " << tabs.join(", ").toStdString();
            const std::vector<std::uint8_t> design1 = StoredForm(document, &document);
            EXPECT_EQ(design1, design0) << "pages: " << tabs.join(", ").toStdString();
            if (closing == QDialogButtonBox::Cancel) {
                EXPECT_FALSE(document.IsModified());
                EXPECT_TRUE(UndoHistory::Instance().CanUndo()) << "the edit before can no longer be undone";
            }
        }
    }
    // Every type a user places: all but the plain control, the two pictures and the link
    // button, which the design tool cannot place without a file or a link of the user's.
    EXPECT_GE(kinds.size(), 23u) << "the design holds fewer kinds of control than it should";
    EXPECT_TRUE(comboPageShown) << "no combo box's sheet had its Combo page";
    document.SetModifiedFlag(false);
    ASSERT_TRUE(screen.App().OnFileClose());
}

TEST(UntouchedSheets, AComboStateRenamedAndCancelledChangesTheDesignAndClosingAsksToSaveIt)
{
    EveryControlOnScreen screen("comborename");
    mapwin::CCVSView* view = screen.Open();
    ASSERT_NE(view, nullptr);
    CAPPKorvalinDoc& document = screen.App().Document();
    mapwin::cCVSObjectList& page = *view->Container();
    controls::cCVSComboBox* combo = nullptr;
    for (diagram::CDiagramItem* item : page.ItemList())
        combo = combo ? combo : dynamic_cast<controls::cCVSComboBox*>(item);
    ASSERT_NE(combo, nullptr);
    SelectAlone(page, *combo);
    ASSERT_EQ(combo->GetPropertyPageMask() & mapwin::kPageCombo, mapwin::kPageCombo);
    const std::vector<std::string> names = combo->stateNames;
    ASSERT_GE(names.size(), 2u);
    document.SetModifiedFlag(false);

    const auto picture = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "combo-page-renamed.png";
    bool renamed = false;
    test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
        ASSERT_TRUE(test::ShowSheetPage(sheet, QStringLiteral("Combo")));
        auto* list = test::Control<QWidget>(sheet, mapwin::CPRPPropPageCombo::kStatesId);
        ASSERT_NE(list, nullptr);
        const QPoint onSecond(60, CheckListBox::kDefaultItemHeight * 3 / 2);
        QTest::mouseClick(list, Qt::LeftButton, {}, onSecond);  // selects the second state
        QTest::mouseClick(list, Qt::LeftButton, {}, onSecond);  // and opens its edit
        auto* edit = list->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr) << "no edit opens over the state";
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Renamed"));
        QTest::keyClick(edit, Qt::Key_Return);
        renamed = true;
        sheet.grab().save(QString::fromStdString(picture.string()));
        sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    ASSERT_TRUE(view->RouteCommand(mapwin::view_cmd::kProperties));
    ASSERT_TRUE(renamed);
    std::cout << "picture: " << picture << "\n";
    EXPECT_EQ(combo->stateNames[1], "Renamed");
    EXPECT_EQ(combo->stateNames.size(), names.size());
    EXPECT_TRUE(document.IsModified()) << "the kept rename left the design unmodified";

    // File > Close asks to save the rename; No closes the design without it.
    testing::ModalUser user;
    user.Then(testing::Box(QStringLiteral("Save changes to"), QMessageBox::No));
    ASSERT_TRUE(screen.App().MainFrame()->RouteCommand(uikit::cmd::kFileClose));
    ASSERT_TRUE(testing::WaitFor([&] { return user.Done(); }));
    EXPECT_FALSE(screen.App().HasDesign());
}

}  // namespace
}  // namespace korvalin
