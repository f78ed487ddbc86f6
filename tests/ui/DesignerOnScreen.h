#pragma once

#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "app/DesignerMapServices.h"
#include "doc/KorvalinDoc.h"
#include "host/ui/QtUiServices.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "ui/DesignerUiLayer.h"
#include "ui/MainWindow.h"
#include "ui/ShellPageWindows.h"

#include <QApplication>

#include <optional>
#include <string>

namespace korvalin::testing {

/// @brief The designer started over its real windows the way the program starts it: the
/// resources first, then the application on the test's profile with its main window and the
/// shell's windows. The destructor ends the application while `services` still serve it.
class DesignerOnScreen {
public:
    explicit DesignerOnScreen(ui::QtUiServices& services) : services_(services) {}
    ~DesignerOnScreen()
    {
        if (started_)
            app_->ExitInstance();
        services_.SetMainWindow(nullptr);
    }
    DesignerOnScreen(const DesignerOnScreen&) = delete;
    DesignerOnScreen& operator=(const DesignerOnScreen&) = delete;

    /// False when the resources or the main frame could not be made.
    bool Start(const std::string& profile)
    {
        if (!layer_.Start(KORVALIN_PROGRAM_DIR))
            return false;
        app_.emplace(profile);
        app_->SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        mapServices_.emplace(*app_, [] { return mapwin::ui::ActiveMapView(); });
        started_ = app_->InitInstance({"ui_tests"}, [this](CAPPMainFrame& frame) {
            auto* window = new ui::MainWindow(*app_, frame);
            shellWindows_.SetParent(window);
            services_.SetMainWindow(window);
            return window;
        });
        return started_;
    }
    DesignerApp& App() { return *app_; }
    /// A new design with a map window on its first page, 640 by 420; null when none opened.
    mapwin::ui::MapWindow* NewDesignWithMapWindow()
    {
        if (!app_->OnFileNew() || !app_->MainFrame()->RouteCommand(dcmd::kNewWindow))
            return nullptr;
        mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*app_->Document().nextViewPage);
        if (map == nullptr)
            return nullptr;
        map->resize(640, 420);
        QApplication::processEvents();
        return map;
    }

private:
    ui::QtUiServices& services_;
    ui::DesignerUiLayer layer_;
    ui::ShellPageWindows shellWindows_;
    std::optional<DesignerApp> app_;
    std::optional<CAPPMapWindowServices> mapServices_;
    bool started_ = false;
};

}  // namespace korvalin::testing
