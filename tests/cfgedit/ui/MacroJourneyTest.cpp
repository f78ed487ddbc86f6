// A macro made and used the way a user does it, through the real windows (offscreen): a wired
// group built in a configuration window, selected with the mouse and dragged into a new macro
// of the macro creation window, compiled to a macro file by the program's own compile, read
// back when the library is read again, dragged from the class tree into another design's
// configuration, its panel opened by a double click, compiled and loaded into a `comms` device
// whose check word must match.
// Pictures of the three windows to look at.
#include "tests/cfgedit/macrowin/MacroFixture.h"
#include "tests/cfgedit/ui/LayoutMouse.h"
#include "tests/mapwin/view/ui/StageOnline.h"

#include "cfgedit/macro/MacroCompile.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/ObjectsPane.h"
#include "cfgedit/ui/MacroWindow.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/MacroDialogs.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/descriptors/PageDescriptorClasses.h"
#include "mapwin/view/CCVSDataSet.h"
#include "config/ProcessingObjectInstance.h"
#include "values/ValueKinds.h"
#include "network/NetworkInfo.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/QtScrollViewHost.h"

#include "tests/uikit/ui/ModalDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include <filesystem>
#include <functional>

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int argc = 1;
char arg0[] = "macro_journey_tests";
char* argv[] = {arg0, nullptr};

constexpr std::uint32_t kProcessor = 773;
constexpr std::uint32_t kGainClass = 300;

using MacroJourneyTest = MacroWindowTest;

fs::path Pictures()
{
    const fs::path folder = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "macrojourney";
    fs::create_directories(folder);
    return folder;
}

/// The device's configuration window, its layout's double clicks opening panels through the
/// design.
cfgwin::ui::ConfigWindow* Configure(CAPPKorvalinDoc& design, CDEVDeviceInstance& device, QPoint at)
{
    design.Network()->SelectDevice(&device);
    cfgwin::ui::ConfigWindow* window = cfgwin::ui::OpenConfigurationWindow(nullptr, design.Registry(), &design);
    if (window == nullptr)
        return nullptr;
    window->resize(760, 480);
    window->move(at);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

template <class Kind>
Kind* FirstValueOf(CAPPKorvalinDoc& design, const CDEVProcessingObjectInstance* object)
{
    for (CCOMManagedAES24Link* v : design.Network()->GetValues())
        if (auto* value = dynamic_cast<Kind*>(v); value && v->GetProcessingObject() == object)
            return value;
    return nullptr;
}

/// A press, a drag and a release, from a point of one widget to a point of another.
void Drag(QWidget* from, QPoint press, QWidget* to, QPoint release)
{
    const QPoint end = from->mapFromGlobal(to->mapToGlobal(release));
    Send(from, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    Send(from, QEvent::MouseMove, press + QPoint(4, 4), Qt::LeftButton);
    Send(from, QEvent::MouseMove, (press + end) / 2, Qt::LeftButton);
    Send(from, QEvent::MouseMove, end, Qt::LeftButton);
    Send(from, QEvent::MouseButtonRelease, end, Qt::NoButton, Qt::LeftButton);
}

TEST_F(MacroJourneyTest, AGroupBecomesAMacroThatAnotherDesignPlacesCompilesAndLoads)
{
    QApplication app{argc, argv};
    uikit::ui::QtDialogHost host;
    uikit::SetDialogHost(&host);
    RegisterPageDescriptorClasses();  // the design opens control panels from descriptors

    // 1. In a processor's configuration window: In1 -> first gain -> second gain -> Out1 (the
    // first pins of its channel blocks), the first gain's level moved.
    CDEVDeviceInstance* processor = doc->Network()->CreateDevice(kProcessor, CAES24Path("", "Rack", ""));
    ASSERT_NE(processor, nullptr);
    cfgwin::ui::ConfigWindow* config = Configure(*doc, *processor, {0, 0});
    ASSERT_NE(config, nullptr);
    cfgwin::CCFGDeviceLayoutView& view = config->Frame().LayoutView();
    CCFGLayoutModel& model = *view.Model();
    QWidget* canvas = &config->LayoutHost().Viewport();
    ASSERT_EQ(model.ItemList().size(), 2u) << "the processor's channel blocks, in and out";
    // An input "In1" and an output "Out1", each by its command and a click where it goes.
    auto ports = [](QWidget* where, const std::function<void(bool output)>& command) {
        for (auto [output, name, at] : {std::tuple{false, "In1", QPoint(40, 120)}, std::tuple{true, "Out1", QPoint(440, 120)}}) {
            cfgwin::Services().askName = [name](const std::string&, const std::string&) { return std::optional<std::string>(name); };
            command(output);
            QTest::mouseClick(where, Qt::LeftButton, {}, at);
        }
    };
    for (int x : {180, 300})
        DragClass(config->Frame().ObjectsPane().Tree(), &config->Objects().TreeHost().Viewport(), canvas, kGainClass, {x, 120});
    ASSERT_EQ(model.ItemList().size(), 4u);
    auto* first = dynamic_cast<CCFGObjectBox*>(model.ItemList()[2]);
    auto* second = dynamic_cast<CCFGObjectBox*>(model.ItemList()[3]);
    ASSERT_TRUE(first && second);
    Wire(canvas, view, FirstPin(model.ItemList()[0], CCFGPin::kOutput), FirstPin(first, CCFGPin::kInput));
    Wire(canvas, view, FirstPin(first, CCFGPin::kOutput), FirstPin(second, CCFGPin::kInput));
    Wire(canvas, view, FirstPin(second, CCFGPin::kOutput), FirstPin(model.ItemList()[1], CCFGPin::kInput));
    ASSERT_EQ(model.WireList().size(), 3u);
    CCOMManagedContinuous* level = FirstValueOf<CCOMManagedContinuous>(*doc, first->GetObject());
    ASSERT_NE(level, nullptr);
    const double moved = level->law.GetValue() == -9.0 ? -6.0 : -9.0;
    level->law.SetValue(moved);

    // 2. The macro window beside it: a new macro "Strip". The group's boxes, selected with a
    // rubber band, are dragged over with the wire between them; the macro gets pins of its own
    // (the device's blocks are the device's), wired by mouse.
    cfgwin::ui::MacroWindow* macros = cfgwin::ui::OpenMacroWindow(nullptr, *doc);
    ASSERT_NE(macros, nullptr);
    macros->resize(1000, 480);
    macros->move(800, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(macros));
    cfgwin::Services().askName = [](const std::string&, const std::string&) { return std::optional<std::string>("Strip"); };
    macros->Button(macrowin::macro_id::kNew).click();
    ASSERT_EQ(macros->MacroList().currentText().toStdString(), "Strip");
    Drag(canvas, {first->ItemRect().left - 15, 10}, canvas, {second->ItemRect().right + 15, 300});  // the band
    EXPECT_EQ(model.CountSelectedItems(), 2) << "the band takes the boxes";
    QWidget* macroCanvas = &macros->LayoutHost().Viewport();
    cfgwin::CCFGDeviceLayoutView& macroView = macros->Frame().LayoutView();
    CCFGLayoutModel& macroModel = *macroView.Model();
    Drag(canvas, {first->ItemRect().left + 5, first->ItemRect().top + 5}, macroCanvas, {185, 125});
    ASSERT_EQ(macroModel.ItemList().size(), 2u) << "the boxes were copied into the macro";
    EXPECT_EQ(macroModel.WireList().size(), 1u);
    EXPECT_EQ(model.ItemList().size(), 4u) << "and stay where they were";
    ports(macroCanvas, [&](bool output) {
        macros->Button(output ? macrowin::macro_id::kOutput : macrowin::macro_id::kInput).click();
    });
    ASSERT_EQ(macroModel.ItemList().size(), 4u);
    auto* copiedFirst = macroModel.ItemList()[0];
    auto* copiedSecond = macroModel.ItemList()[1];
    if (copiedFirst->ItemRect().left > copiedSecond->ItemRect().left)
        std::swap(copiedFirst, copiedSecond);
    Wire(macroCanvas, macroView, FirstPin(macroModel.ItemList()[2], CCFGPin::kOutput), FirstPin(copiedFirst, CCFGPin::kInput));
    Wire(macroCanvas, macroView, FirstPin(copiedSecond, CCFGPin::kOutput), FirstPin(macroModel.ItemList()[3], CCFGPin::kInput));
    EXPECT_EQ(macroModel.WireList().size(), 3u);
    CDEVConfigurationInstance* strip = macros->Frame().ControlPane().Configuration();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetProcessingObjects().size(), 2u);
    CCOMManagedContinuous* macroLevel =
        FirstValueOf<CCOMManagedContinuous>(*doc, static_cast<CCFGObjectBox*>(copiedFirst)->GetObject());
    ASSERT_NE(macroLevel, nullptr);
    EXPECT_DOUBLE_EQ(macroLevel->law.GetValue(), moved) << "the copy keeps the group's settings";
    // The macro's panel: a fader of its own look on the first gain's level, on a coloured page.
    ASSERT_EQ(doc->macroPages.size(), 2u);
    auto* panel = dynamic_cast<mapwin::CCVSDataSet*>(doc->macroPages[1].get());
    ASSERT_NE(panel, nullptr);
    auto* fader = dynamic_cast<mapwin::cCVSControl*>(panel->Container().CreateItem(mapwin::kMapFader));
    ASSERT_NE(fader, nullptr);
    dynamic_cast<mapwin::ManagedValueRef&>(*fader).AssignIdentity(macroLevel->GetIdentity());
    fader->SetRect({20, 20, 60, 220});
    fader->edgeStyle = 9;
    fader->colour = 0x102030;
    panel->Container().AddItem(fader, {});
    panel->SolidColour = 1;
    panel->BackgroundColour = 0x203040;

    // 3. Compile through the program's own compile, into the macro directory.
    const fs::path folder = fs::temp_directory_path() / ("korvalin_macro_journey_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    macrowin::MacroServices().macroDirectory = [&] { return folder.string(); };
    macrowin::MacroServices().buildMacros = [](CAPPKorvalinDoc& design, const std::string& path) {
        const std::string failure = CompileDesignMacros(design, path);
        return failure.empty() ? std::nullopt : std::optional<std::string>(failure);
    };
    WhenDialogShows("Macro compilation", [&](QDialog& dialog) {
        auto* file = Control<QLineEdit>(dialog, MacroCompileDialog::kFileNameId);
        ASSERT_NE(file, nullptr);
        file->selectAll();
        QTest::keyClicks(file, "Journey");
        Control<QPushButton>(dialog, uikit::kIdOk)->click();
    });
    const std::size_t boxes = ui.Boxes().size();
    macros->Button(macrowin::macro_id::kCompile).click();
    EXPECT_EQ(ui.Boxes().size(), boxes) << ui.Boxes().back().text;
    ASSERT_TRUE(fs::exists(folder / "Journey.KMC"));
    config->grab().save(QString::fromStdString((Pictures() / "group.png").string()));
    macros->grab().save(QString::fromStdString((Pictures() / "macro.png").string()));

    // 4. The library read again with the macro directory, as the program reads it.
    PRSInfo withMacros;
    ASSERT_TRUE(LoadClassLibrary(withMacros, {KORVALIN_BINARY_DIR "/bin", folder.string(), {}}));
    withMacros.CompleteLoad();
    std::uint32_t stripId = 0;
    for (ClassDescriptor* cls : withMacros.GetClasses(true))
        if (cls->IsMacro() && withMacros.GetString(cls->NameId) == "Strip")
            stripId = cls->Id;
    ASSERT_NE(stripId, 0u) << "the library did not take the macro";

    // 5. Another design over that library: its stage takes the macro from the class tree and
    // is wired to it, then compiled with the window's Compile.
    delete macros;
    delete config;
    auto other = std::make_unique<CAPPKorvalinDoc>(&withMacros);
    other->OnNewDocument();
    SetDesignRegistry(&other->Registry());
    CDEVDeviceInstance* stage = other->Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    ASSERT_NE(stage, nullptr);
    cfgwin::ui::ConfigWindow* placing = Configure(*other, *stage, {0, 0});
    ASSERT_NE(placing, nullptr);
    CDEVConfigurationInstance* target = placing->Frame().ControlPane().Configuration();
    ASSERT_NE(target, nullptr);
    cfgwin::CCFGDeviceLayoutView& stageView = placing->Frame().LayoutView();
    CCFGLayoutModel& stageModel = *stageView.Model();
    QWidget* stageCanvas = &placing->LayoutHost().Viewport();
    ASSERT_EQ(stageModel.ItemList().size(), 2u) << "the stage's channel blocks";
    DragClass(placing->Frame().ObjectsPane().Tree(), &placing->Objects().TreeHost().Viewport(), stageCanvas, stripId, {200, 120});
    ASSERT_EQ(target->GetProcessingObjects().size(), 1u);
    ASSERT_EQ(stageModel.ItemList().size(), 3u);
    CDEVProcessingObjectInstance* placed = target->GetProcessingObjects()[0];
    EXPECT_EQ(placed->ClassId, stripId);
    diagram::CDiagramItem* box = stageModel.ItemList()[2];
    Wire(stageCanvas, stageView, FirstPin(stageModel.ItemList()[0], CCFGPin::kOutput), FirstPin(box, CCFGPin::kInput));
    Wire(stageCanvas, stageView, FirstPin(box, CCFGPin::kOutput), FirstPin(stageModel.ItemList()[1], CCFGPin::kInput));
    EXPECT_EQ(stageModel.WireList().size(), 2u);
    CCOMManagedContinuous* placedLevel = FirstValueOf<CCOMManagedContinuous>(*other, placed);
    ASSERT_NE(placedLevel, nullptr);
    EXPECT_DOUBLE_EQ(placedLevel->law.GetValue(), moved) << "the first gain starts where the group's was";
    // A double click on the box opens the macro's panel, built from the file: the fader on
    // the placed macro's level, with its look.
    const gfx::Rect boxRect = box->ItemRect();
    QTest::mouseDClick(stageCanvas, Qt::LeftButton, {}, QPoint(boxRect.left + 5, boxRect.top + 5));
    placed->Associations.Resolve(other->DataSets());
    auto* opened = dynamic_cast<mapwin::CCVSDataSet*>(placed->Associations.GetDataSet(0));
    ASSERT_NE(opened, nullptr) << "the macro's control panel did not open";
    ASSERT_EQ(opened->Container().ItemList().size(), 1u);
    auto* openedFader = dynamic_cast<mapwin::cCVSControl*>(opened->Container().ItemList()[0]);
    ASSERT_NE(openedFader, nullptr);
    EXPECT_EQ(openedFader->GetKind(), mapwin::kMapFader);
    EXPECT_TRUE(dynamic_cast<mapwin::ManagedValueRef&>(*openedFader).IsEqual(*placedLevel));
    EXPECT_EQ(openedFader->edgeStyle, 9);
    EXPECT_EQ(openedFader->colour, 0x102030u);
    EXPECT_EQ(opened->SolidColour, 1) << "the panel keeps its background";
    EXPECT_EQ(opened->BackgroundColour, 0x203040u);
    const std::size_t told = ui.Boxes().size();
    placing->Objects().CompileButton().click();
    for (std::size_t i = told; i < ui.Boxes().size(); ++i)
        ADD_FAILURE() << ui.Boxes()[i].text;
    ASSERT_FALSE(target->CompiledImage.empty());
    placing->grab().save(QString::fromStdString((Pictures() / "placed.png").string()));

    // 6. Loaded into the simulated processor: it reports the check word of the files the
    // design holds, the macro's configuration among them.
    SimulatedNetworkFile description{kStageDescription};
    OnlineLinkHost linkHost{description.Folder()};
    {
        stage->NeedsLoad = 0;
        stage->DataCheckWord = 0x55;
        OnlineSide online(linkHost, *other->Network());
        ASSERT_TRUE(online.session.StartComms());
        GoOnline(online, *stage);
        online.services.Loader().Waits().loadAckWait = 20s;
        std::string error;
        ASSERT_TRUE(online.services.LoadDevices({stage}, error)) << error;
        ASSERT_FALSE(target->CompiledImage.empty());
        EXPECT_EQ(stage->DataCheckWord, ExpectedDataCheckWord(*other->Network(), *stage));
    }
    delete placing;
    other.reset();
    SetDesignRegistry(&doc->Registry());
    fs::remove_all(folder);
}

}  // namespace
}  // namespace korvalin::test
