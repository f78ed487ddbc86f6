#pragma once

// The designer started over its real windows with the example design opened through File > Open,
// its main window of a given size (by default as large as the screen the windows were seen on,
// a client area 1024 pixels wide), for tests of the windows a user opens over it.

#include "DesignerWindowsTest.h"
#include "MainMenus.h"
#include "ModalUser.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/ports/ui/ControlPortWindow.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/MacroWindow.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/CCFGFrame.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "config/ProcessingObjectInstance.h"
#include "mapwin/view/CMAPFrame.h"
#include "netwin/ui/NetworkWindow.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "panel/designer/ui/PageDesignerWindow.h"
#include "presets/ui/PresetWindow.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QMdiArea>
#include <QFont>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvalin::testing {

/// A kind of design window and how the user opens it: it returns the window opened (null when
/// none did).
struct WindowOpener {
    const char* name;
    std::function<QWidget*()> open;
};

class ExampleOnScreen : public DesignerWindowsTest {
protected:
    explicit ExampleOnScreen(const std::string& tag, QSize size = QSize(1024, 768)) : DesignerWindowsTest(tag, size) {}
    void SetUp() override
    {
        const auto example = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "examples" / "StageRack.kdf";
        ASSERT_TRUE(std::filesystem::exists(example)) << "the build makes the example: " << example;
        ASSERT_NO_FATAL_FAILURE(DesignerWindowsTest::SetUp());
        main_->show();
        main_->activateWindow();
        ModalUser user;
        user.Then(ChooseFile(example));
        ASSERT_TRUE(Choose(*main_, QStringLiteral("File"), QStringLiteral("Open...")));
        ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
        ASSERT_TRUE(App().HasDesign());
        QApplication::processEvents();
    }
    QRect ClientRect() { return Client().viewport()->rect(); }
    CDEVDeviceInstance& Rack() { return *App().Document().Network()->GetDevices().front(); }
    template <class W> W* ChildOfKind() { return ChildWindow<W>(Client()); }

    /// The configuration window of the rack, opened from the Design menu.
    cfgwin::ui::ConfigWindow* Configuration()
    {
        App().Document().Network()->SelectDevice(&Rack());
        if (!Choose(*main_, QStringLiteral("Design"), QStringLiteral("Configure...")))
            return nullptr;
        return ChildOfKind<cfgwin::ui::ConfigWindow>();
    }

    /// A double click as the window system delivers it: the first press and release are handled
    /// (the press activates the window under it) before the second press comes, as the double
    /// click.
    static void DoubleClick(QWidget& widget, QPoint at)
    {
        QTest::mouseClick(&widget, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        QTest::mouseDClick(&widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    /// The control panel a double click on the box of class `className` opens, as the user opens
    /// it; null when none came forward.
    QWidget* PanelOf(cfgwin::ui::ConfigWindow& config, const std::string& className)
    {
        CCFGLayoutModel& layout = *config.Frame().LayoutView().Model();
        for (CCFGObjectBox* box : layout.Boxes()) {
            const ClassDescriptor* c = App().Library().FindClass(box->GetObject()->GetLibraryClassId());
            if (!c || c->GetName() != className)
                continue;
            const gfx::Point scroll = config.Frame().LayoutView().ScrollPosition();
            const gfx::Rect r = box->ItemRect();
            DoubleClick(config.LayoutHost().Viewport(), QPoint(r.left + 6 - scroll.x, r.top + 6 - scroll.y));
            // The panel opened, or brought forward when it was open.
            QMdiSubWindow* current = Client().currentSubWindow();
            auto* map = current ? dynamic_cast<mapwin::ui::MapWindow*>(current->widget()) : nullptr;
            return map && map->Frame().IsControlPanel() ? map : nullptr;
        }
        return nullptr;
    }

    /// Every kind of design window, each as the user opens it (the configuration before its
    /// panel; a remote panel added to the design for Button Setup...).
    std::vector<WindowOpener> WindowOpeners()
    {
        // A remote panel in the design, for Button Setup...
        CDEVDeviceInstance* panelDevice = App().Document().Network()->CreateDevice(772, CAES24Path("Net", "Lobby", ""));
        if (panelDevice == nullptr)
            return {};
        auto viaMenu = [this](const char* menu, const char* item, std::function<QWidget*()> find,
                              CDEVDeviceInstance* selected = nullptr) {
            return [=, this]() -> QWidget* {
                App().Document().Network()->SelectDevice(selected ? selected : &Rack());
                if (!Choose(*main_, QString::fromLatin1(menu), QString::fromLatin1(item)))
                    return nullptr;
                return find();
            };
        };
        return {
            {"map window", [this]() -> QWidget* {
                 if (!Choose(*main_, QStringLiteral("Design"), QStringLiteral("New Window")))
                     return nullptr;
                 return Client().currentSubWindow() ? Client().currentSubWindow()->widget() : nullptr;
             }},
            {"configuration window", viaMenu("Design", "Configure...", [this]() -> QWidget* { return ChildOfKind<cfgwin::ui::ConfigWindow>(); })},
            {"gain panel", [this]() -> QWidget* {
                 auto* config = ChildOfKind<cfgwin::ui::ConfigWindow>();
                 return config ? PanelOf(*config, "Gain") : nullptr;
             }},
            {"macro creation window", viaMenu("View", "Macro Creation View", [this]() -> QWidget* { return ChildOfKind<cfgwin::ui::MacroWindow>(); })},
            {"network window", viaMenu("View", "Network View", [this]() -> QWidget* { return ChildOfKind<CNETFrame>(); })},
            {"presets window", viaMenu("View", "Preset View", [this]() -> QWidget* { return ChildOfKind<CCOMPresetFrame>(); })},
            {"control-port window", viaMenu("Design", "Control Ports...", [this]() -> QWidget* { return ChildOfKind<ports::ui::ControlPortWindow>(); })},
            {"kit list", viaMenu("View", "Kit List", [this]() -> QWidget* {
                 return Client().currentSubWindow() ? Client().currentSubWindow()->widget() : nullptr;
             })},
            {"button setup window",
             viaMenu("Design", "Button Setup...", [this]() -> QWidget* { return ChildOfKind<paneldesigner::ui::PageDesignerWindow>(); }, panelDevice)},
        };
    }
};

}  // namespace korvalin::testing
