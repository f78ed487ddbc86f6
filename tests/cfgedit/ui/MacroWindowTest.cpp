// The macro creation window through its real widgets (offscreen): a new macro whose wired group
// is laid out with the form's INPUT and OUTPUT buttons and the mouse, its group typed with
// completion, a property mapped in the real Property Mappings dialog, and the macro built
// through the builder hook; pictures of the window and the dialog to look at.
#include "tests/cfgedit/macrowin/MacroFixture.h"
#include "tests/cfgedit/ui/LayoutMouse.h"

#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/macrowin/PropertyMappingsDialog.h"
#include "cfgedit/ui/MacroWindow.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "classlib/MacroDialogs.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/QtScrollViewHost.h"

#include "tests/uikit/ui/ModalDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <filesystem>

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;
using namespace macrowin::macro_id;

// QApplication keeps a reference to the argument count and uses the array for its whole life, so
// these live at namespace scope and outlast the app made in the test body.
int argc = 1;
char arg0[] = "macrowin_ui_tests";
char* argv[] = {arg0, nullptr};

using MacroWindowQtTest = MacroWindowTest;

// The folder is created on each call, which does nothing when it already exists, so a picture can
// be saved without any setup beforehand.
fs::path Pictures()
{
    const fs::path folder = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "macrowin";
    fs::create_directories(folder);
    return folder;
}

// This overload hides the shared helper of the same name, so the call inside has to be qualified.
// A null pin fails an assertion that leaves only the helper; the test body runs on, and the wire
// count checked afterwards shows the gap.
void Wire(cfgwin::ui::MacroWindow& window, const CCFGPin* from, const CCFGPin* to)
{
    test::Wire(&window.LayoutHost().Viewport(), window.Frame().LayoutView(), from, to);
}

TEST_F(MacroWindowQtTest, BuildsAMacroFromAWiredGroupThroughTheRealWidgets)
{
    // Widgets need a living QApplication, so it comes first, and the window is deleted before the
    // body ends.
    QApplication app{argc, argv};
    uikit::ui::QtDialogHost host;
    uikit::SetDialogHost(&host);
    cfgwin::ui::MacroWindow* window = cfgwin::ui::OpenMacroWindow(nullptr, *doc);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(cfgwin::ui::OpenMacroWindow(nullptr, *doc), window) << "Macro Creation View again: the same window";
    macrowin::cMCRMacroFrame& frame = window->Frame();
    EXPECT_EQ(doc->macroFrame, &frame);

    // The hook answers the name question in place of a dialog, so it has to be set before the
    // button is clicked.
    cfgwin::Services().askName = [](const std::string&, const std::string&) { return std::optional<std::string>("Strip"); };
    window->Button(kNew).click();
    // The list already held one macro before the click, so the new one makes two; the builder
    // later counts the same two.
    ASSERT_EQ(window->MacroList().count(), 2);
    EXPECT_EQ(window->MacroList().currentText().toStdString(), "Strip");
    EXPECT_EQ(window->windowTitle().toStdString(), macro().GetPath().GetText() + " - Strip");

    // The group: In1 -> first -> second -> Out1.
    CCFGLayoutModel& model = *frame.LayoutView().Model();
    QWidget* canvas = &window->LayoutHost().Viewport();
    // Each pass replaces the name hook, clicks the button and then clicks the canvas where the
    // item goes. The input is placed first, which the indexes used for wiring depend on.
    for (auto [id, name, at] : {std::tuple{kInput, "In1", QPoint(20, 120)}, std::tuple{kOutput, "Out1", QPoint(520, 120)}}) {
        cfgwin::Services().askName = [name](const std::string&, const std::string&) { return std::optional<std::string>(name); };
        window->Button(id).click();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(model.ItemList().size(), 2u);
    // Tries classes until one can be dropped twice: two ports plus two boxes make 4 items. The
    // empty check comes first because front() on an empty list is undefined.
    for (ClassDescriptor* cls : library.GetClasses(false)) {
        if (cls->GetOptions().empty() || cls->GetOptions().front()->ValueNames.empty())
            continue;
        frame.LayoutView().DropProcessingObject(cls->Id, {150, 120});
        frame.LayoutView().DropProcessingObject(cls->Id, {330, 120});
        if (model.ItemList().size() == 4u)
            break;
    }
    ASSERT_EQ(model.ItemList().size(), 4u) << "no class with options fits the macro device";
    // Items stand in the order they were added: 0 is In1, 1 is Out1, 2 and 3 are the boxes. The
    // chain therefore runs 0 to 2, 2 to 3, 3 to 1.
    const auto& items = model.ItemList();
    Wire(*window, FirstPin(items[0], CCFGPin::kOutput), FirstPin(items[2], CCFGPin::kInput));
    Wire(*window, FirstPin(items[2], CCFGPin::kOutput), FirstPin(items[3], CCFGPin::kInput));
    Wire(*window, FirstPin(items[3], CCFGPin::kOutput), FirstPin(items[1], CCFGPin::kInput));
    EXPECT_EQ(model.WireList().size(), 3u);
    // The layout has four items but the configuration only two processing objects, as the ports
    // are not counted among them.
    ASSERT_EQ(frame.ControlPane().Configuration()->GetProcessingObjects().size(), 2u);

    // Typing the first letter of a library group completes it, the rest selected.
    QComboBox& groups = window->GroupList();
    ASSERT_GE(groups.count(), 2);
    const QString libraryGroup = groups.itemText(1);
    groups.lineEdit()->clear();
    QTest::keyClicks(groups.lineEdit(), libraryGroup.left(1));
    const QString completed = groups.lineEdit()->text();
    // Only the first letter is compared, since another group starting with the same letter may be
    // the one offered.
    EXPECT_TRUE(completed.startsWith(libraryGroup.left(1)));
    EXPECT_EQ(groups.lineEdit()->selectedText(), completed.mid(1));
    groups.setCurrentIndex(1);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand.
    emit groups.activated(1);
    EXPECT_EQ(frame.Form().Group(), libraryGroup.toStdString());

    // A property mapped in the real dialog.
    std::size_t listedObjects = 0;
    // The handler is registered before the click that opens the dialog. If it never ran,
    // listedObjects would stay 0 and the check for 2 would fail.
    WhenDialogShows("Property Mappings", [&](QDialog& dialog) {
        auto* objectList = Control<QListWidget>(dialog, macrowin::PropertyMappingsDialog::kObjectListId);
        auto* name = Control<QLineEdit>(dialog, macrowin::PropertyMappingsDialog::kExportedNameId);
        ASSERT_TRUE(objectList && name);
        listedObjects = static_cast<std::size_t>(objectList->count());
        // Selecting the text first makes the typed name replace what the field holds instead of
        // adding to it.
        name->selectAll();
        QTest::keyClicks(name, "Drive");
        dialog.grab().save(QString::fromStdString((Pictures() / "property-mappings.png").string()));
        Control<QPushButton>(dialog, uikit::kIdOk)->click();
    });
    window->Button(kProperties).click();
    EXPECT_EQ(listedObjects, 2u);
    const CCFGMacroData& data = *frame.ControlPane().Configuration()->MacroData;
    EXPECT_TRUE(std::any_of(data.Exports.begin(), data.Exports.end(), [](auto& e) { return e->ExportedName == "Drive"; }));

    // Compile: the builder hook gets the design and the file chosen in the macro directory.
    const fs::path dir = fs::temp_directory_path() / ("korvalin_macrowin_ui_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    macrowin::MacroServices().macroDirectory = [&] { return dir.string(); };
    std::string builtPath;
    std::size_t builtMacros = 0;
    macrowin::MacroServices().buildMacros = [&](CAPPKorvalinDoc& design, const std::string& path) {
        builtPath = path;
        builtMacros = design.MacroDevice()->Configurations.size();
        return std::optional<std::string>();
    };
    WhenDialogShows("Macro compilation", [&](QDialog& dialog) {
        auto* file = Control<QLineEdit>(dialog, MacroCompileDialog::kFileNameId);
        ASSERT_NE(file, nullptr);
        file->selectAll();
        QTest::keyClicks(file, "Strips");
        Control<QPushButton>(dialog, uikit::kIdOk)->click();
    });
    window->Button(kCompile).click();
    // The typed "Strips" reaches the builder as a full path with the .KMC extension, while the
    // design keeps the bare name.
    EXPECT_EQ(builtPath, (dir / "Strips.KMC").string());
    EXPECT_EQ(builtMacros, 2u);
    EXPECT_EQ(doc->macroFileName, "Strips");
    fs::remove_all(dir);

    window->resize(1100, 520);
    // Lets the pending resize and layout events run so that the picture shows the new size.
    QApplication::processEvents();
    window->grab().save(QString::fromStdString((Pictures() / "macro-window.png").string()));
    // Deleting the window also ends its frame, so the references taken from it above must not be
    // used after this; the design's pointer to the frame is expected to be cleared.
    delete window;
    EXPECT_EQ(doc->macroFrame, nullptr);
    EXPECT_FALSE(cfgwin::ui::ActivateMacroWindow(*doc));
}

}  // namespace
}  // namespace korvalin::test
