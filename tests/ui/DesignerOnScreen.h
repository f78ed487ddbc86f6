#pragma once

#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "app/DesignerMapServices.h"
#include "document/KorvalinDoc.h"
#include "host/ui/QtUiServices.h"
#include "mapwin/ui/InPlaceEdit.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "ui/DesignerUiLayer.h"
#include "ui/MainWindow.h"
#include "ui/ShellPageWindows.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvalin::testing {

/// @brief A profile that starts the designer on a blank screen, written into the temporary
/// folder under a name of this process and removed when the test ends, pass or fail.
class BlankScreenProfile {
public:
    explicit BlankScreenProfile(const std::string& tag)
        : path_(std::filesystem::temp_directory_path() / ("kv_ui_" + tag + "_" + std::to_string(::getpid()) + ".INI"))
    {
        std::ofstream(path_) << "[Startup]\nAction=BlankScreen\n";
    }
    ~BlankScreenProfile() { std::filesystem::remove(path_); }
    BlankScreenProfile(const BlankScreenProfile&) = delete;
    BlankScreenProfile& operator=(const BlankScreenProfile&) = delete;

    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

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
        mapwin::ui::RemoveInPlaceEdits();
        services_.SetMainWindow(nullptr);
    }
    DesignerOnScreen(const DesignerOnScreen&) = delete;
    DesignerOnScreen& operator=(const DesignerOnScreen&) = delete;

    /// False when the resources or the main frame could not be made. `prepare` installs what
    /// the program's main installs before the application starts (its event log, for one);
    /// `args` is the program's command line.
    bool Start(const std::string& profile, const std::function<void(DesignerApp&)>& prepare = {},
               const std::vector<std::string>& args = {"ui_tests"})
    {
        if (!layer_.Start(KORVALIN_PROGRAM_DIR))
            return false;
        app_.emplace(profile);
        app_->SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        if (prepare)
            prepare(*app_);
        mapServices_.emplace(*app_, [] { return mapwin::ui::ActiveMapView(); });
        // The controls' in-place edits open in the window of their view.
        mapwin::ui::InstallInPlaceEdits();
        started_ = app_->InitInstance(args, [this](CAPPMainFrame& frame) {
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
