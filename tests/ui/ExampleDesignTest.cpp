// The example design that ships in the program folder opens through File > Open in a fresh
// designer and shows what it promises: its map window with the fader, the meter and the rack's
// device block, and, from a double click on that block, the rack's configuration window with
// its wired chain, compiled. Pictures of both windows go to the build's pictures folder.
#include "DesignerOnScreen.h"
#include "ModalUser.h"
#include "cfgedit/layout/CCFGLabel.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/layout/CCFGWire.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/ObjectsPane.h"
#include "cfgedit/window/CCFGFrame.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "config/ConfigurationInstance.h"
#include "controls/cCVSDeviceBlock.h"
#include "gfx/ui/QtGfx.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSMeter.h"
#include "document/KorvalinDoc.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CMAPFrame.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/CommandIds.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/ManagedValue.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};
using namespace korvalin::testing;

const std::filesystem::path kExample = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "examples" / "StageRack.kdf";

void SavePicture(QWidget& window, const char* name)
{
    const auto folder = std::filesystem::path(KORVALIN_PICTURE_DIR) / "example";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / name).string()))) << name;
}

/// The File menu's item of that text, as the user picks it.
QAction* FileMenuItem(QWidget& window, const QString& text)
{
    for (QAction* menu : window.findChild<QMenuBar*>()->actions())
        if (menu->menu() && menu->text().remove(QLatin1Char('&')) == QStringLiteral("File"))
            for (QAction* item : menu->menu()->actions())
                if (item->text().remove(QLatin1Char('&')).startsWith(text))
                    return item;
    return nullptr;
}

void DoubleClick(QWidget* widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    const struct {
        QEvent::Type type;
        Qt::MouseButtons buttons;
    } events[] = {{QEvent::MouseButtonPress, Qt::LeftButton},
                  {QEvent::MouseButtonRelease, Qt::NoButton},
                  {QEvent::MouseButtonDblClick, Qt::LeftButton},
                  {QEvent::MouseButtonRelease, Qt::NoButton}};
    for (const auto& e : events) {
        QMouseEvent event(e.type, at, global, Qt::LeftButton, e.buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

cfgwin::ui::ConfigWindow* ShownConfigurationWindow()
{
    // A window inside the main window, or one of its own.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = dynamic_cast<cfgwin::ui::ConfigWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

/// The names of the classes of the layout's boxes.
std::multiset<std::string> BoxClasses(const CCFGLayoutModel& layout, const PRSInfo& library)
{
    std::multiset<std::string> names;
    for (CCFGObjectBox* box : layout.Boxes())
        if (const ClassDescriptor* c = library.FindClass(box->GetObject()->GetLibraryClassId()))
            names.insert(c->GetName());
    return names;
}

TEST(ExampleDesign, OpensThroughFileOpenWithItsMapWindowAndItsWiredConfiguration)
{
    ASSERT_TRUE(std::filesystem::exists(kExample)) << "the build makes the example: " << kExample;
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    BlankScreenProfile profile("example");
    {
        DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        QWidget* mainWindow = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            mainWindow = qobject_cast<ui::MainWindow*>(w) ? w : mainWindow;
        ASSERT_NE(mainWindow, nullptr);
        QWidget& main = *mainWindow;

        // The first key of a session only closes the splash.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(&main, &key);

        // File > Open, the example chosen in the file dialog.
        ModalUser user;
        user.Then(ChooseFile(kExample));
        QAction* open = FileMenuItem(main, QStringLiteral("Open"));
        ASSERT_NE(open, nullptr);
        open->trigger();
        ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
        ASSERT_TRUE(app.HasDesign());
        EXPECT_FALSE(app.Document().IsModified()) << "a design just opened is unchanged";

        // The map window of page 1 opens with the design, the fader on the gain's level, the
        // meter on the meter's reading and the rack's block.
        CAPPKorvalinDoc& design = app.Document();
        CDEVInfo& network = *design.Network();
        ASSERT_EQ(network.GetDevices().size(), 1u);
        CDEVDeviceInstance& rack = *network.GetDevices().front();
        EXPECT_EQ(rack.GetPath().GetText(), "Stage Rack");
        ASSERT_FALSE(design.pages.empty());
        auto* page = dynamic_cast<mapwin::CCVSDataSet*>(design.pages.front().get());
        ASSERT_NE(page, nullptr);
        mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*page);
        ASSERT_NE(map, nullptr) << "the design opens its map window";
        ASSERT_TRUE(WaitFor([&] { return map->isVisible(); }));
        controls::cCVSFader* fader = nullptr;
        controls::cCVSMeter* meter = nullptr;
        controls::cCVSDeviceBlock* block = nullptr;
        for (diagram::CDiagramItem* item : page->Container().ItemList()) {
            fader = fader ? fader : dynamic_cast<controls::cCVSFader*>(item);
            meter = meter ? meter : dynamic_cast<controls::cCVSMeter*>(item);
            block = block ? block : dynamic_cast<controls::cCVSDeviceBlock*>(item);
        }
        ASSERT_TRUE(fader && meter && block);
        struct Bound {
            const char* control;
            const mapwin::ManagedValueRef& ref;
            const char* className;
        };
        for (const Bound& b : {Bound{"fader", *fader, "Gain"}, Bound{"meter", *meter, "Meter"}}) {
            CCOMManagedAES24Link* value = b.ref.BoundValue();
            ASSERT_NE(value, nullptr) << b.control << " is bound";
            auto* object = dynamic_cast<CDEVProcessingObjectInstance*>(value->GetProcessingObject());
            ASSERT_NE(object, nullptr) << b.control;
            const ClassDescriptor* c = app.Library().FindClass(object->GetLibraryClassId());
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->GetName(), b.className) << b.control;
        }
        EXPECT_EQ(block->DevicePath() ? block->DevicePath()->GetText() : "", "Stage Rack");
        map->resize(720, 420);
        QApplication::processEvents();
        SavePicture(*map, "map-window.png");

        // A double click on the rack's block selects it and opens its configuration.
        gfx::Rect r;
        block->GetRect(r);
        QWidget* viewport = &map->HostAt(0).Viewport();
        DoubleClick(viewport, gfx::ToQRect(r).center());
        EXPECT_EQ(network.GetSelectedDevice(), &rack);
        ASSERT_TRUE(WaitFor([] { return ShownConfigurationWindow() != nullptr; }));
        cfgwin::ui::ConfigWindow& config = *ShownConfigurationWindow();
        // Its first layout uses its panes: the control row as high as its form, no higher, and
        // the class tree given the rest of the left column.
        QApplication::processEvents();
        SavePicture(config, "configuration-window-first.png");
        QSplitter* column = nullptr;
        for (QSplitter* splitter : config.findChildren<QSplitter*>())
            column = splitter->orientation() == Qt::Vertical ? splitter : column;
        ASSERT_NE(column, nullptr);
        QWidget& form = *column->widget(0);
        EXPECT_LE(form.height(), form.sizeHint().height() + 2) << "a gap below the control row's form";
        QWidget& tree = config.Objects().TreeHost();
        EXPECT_GE(tree.mapTo(&config, QPoint(0, tree.height())).y(), config.height() - 90)
            << "the class tree ends " << config.height() - tree.mapTo(&config, QPoint(0, tree.height())).y()
            << " px above the window's bottom";
        CCFGLayoutModel& layout = *config.Frame().LayoutView().Model();
        EXPECT_EQ(BoxClasses(layout, app.Library()), (std::multiset<std::string>{"Parametric EQ", "Gain", "Meter"}));
        ASSERT_EQ(layout.WireList().size(), 4u);
        for (diagram::CDiagramWire* wire : layout.WireList())
            EXPECT_TRUE(static_cast<CCFGWire*>(wire)->IsValid()) << "every wire of the chain is good";
        // The chain runs from and to the rack's own port blocks: a user copying the example
        // meets no second "In1" or "Out1" beside theirs.
        for (auto [name, kind] : {std::pair{"In1", CCFGInputBlock::kKind}, {"Out1", CCFGOutputBlock::kKind}}) {
            std::vector<int> holders;
            for (diagram::CDiagramItem* item : layout.ItemList())
                for (const auto& port : item->ports)
                    if (auto* pin = dynamic_cast<CCFGPin*>(port.get()); pin && pin->Name == name)
                        holders.push_back(item->GetKind());
            EXPECT_EQ(holders, std::vector<int>{kind}) << name;
        }
        EXPECT_EQ(rack.NeedsCompile, 0) << "the example comes compiled";
        for (const auto& configuration : rack.Configurations)
            EXPECT_FALSE(configuration->CompiledImage.empty()) << configuration->Name;
        config.resize(900, 520);
        QApplication::processEvents();
        SavePicture(config, "configuration-window.png");

        main.close();
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
