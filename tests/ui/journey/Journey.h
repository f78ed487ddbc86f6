#pragma once

// The journey of a sound engineer through the designer's real windows: a show prepared offline
// (devices, a configuration, a map page, the panel's pages, the design saved and opened again),
// then run online against `comms` with the event log in `Chronik`. Each half is a function over
// the same running designer, so one test walks the whole way in order.

#include "DesignerOnScreen.h"
#include "ModalUser.h"
#include "tests/support/ui/WindowsInView.h"

#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QString>

#include <filesystem>
#include <vector>

namespace korvalin::testing::journey {

/// The names the journey gives what it makes; the online half finds them by these names.
inline const QString kRackName = QStringLiteral("Stage Rack");    // the 4760
inline const QString kPanelName = QStringLiteral("Stage Panel");  // the 4730 remote panel
inline const QString kPresetName = QStringLiteral("Show Start");  // the global preset

/// A menu or button text as the user reads it: without its '&' and its key.
inline QString Label(const QString& text)
{
    return QString(text).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

/// The designer's main window while it shows; null before and after.
inline ui::MainWindow* MainWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<ui::MainWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

/// The main window maximised, as its user keeps it: the screen's size. False when it did not
/// take the screen.
inline bool MaximiseMainWindow()
{
    ui::MainWindow* main = MainWindowShown();
    if (main == nullptr)
        return false;
    main->showMaximized();
    return WaitFor([main] { return main->isMaximized() && main->frameGeometry() == main->screen()->geometry(); });
}

/// The design's device of that name (its path, or the last part of its path).
inline CDEVDeviceInstance* DeviceNamed(DesignerApp& app, const QString& name)
{
    const std::string text = name.toStdString();
    for (CDEVDeviceInstance* device : app.Network().GetDevices())
        if (device->GetPath().GetText() == text || device->GetPath().GetText().ends_with("/" + text))
            return device;
    return nullptr;
}

/// What the journey shares from step to step.
struct Journey {
    DesignerOnScreen& designer;
    /// Where the design is saved (step 5) and where the pictures go.
    std::filesystem::path folder;
    std::filesystem::path designFile;
    std::filesystem::path pictures;
    /// The guide's pictures are taken on one screen size only; the other walks without them.
    bool guidePictures = true;

    /// Saves the top-level window showing `widget` as pictures/journey-NN-name.png, and looks
    /// at the whole screen as Look does.
    void Picture(int step, const char* name, QWidget& widget) const;
    /// What the user sees at this point of the guide, checked through the real widgets: every
    /// window of the client area findable (its title bar in view, or its bar in the row of
    /// minimised windows), each framed window's title whole, and the main window's title
    /// marked with "*" exactly while the design is modified. The main window is saved as
    /// pictures/journey-screen-WIDTH-NN-name.png, WIDTH the screen's.
    void Look(int step, const char* name) const;
    /// The windows of the client area at the last look.
    mutable std::vector<QPointer<QMdiSubWindow>> looked = {};
};

/// Steps 1 to 5, offline: on return the saved design is open again, as the user left it.
void PrepareTheShow(Journey& journey);
/// Steps 6 and 7: online with the design open, values on the devices, a global preset stored
/// and recalled, and the devices' events found in Chronik's list.
void RunTheShow(Journey& journey);

}  // namespace korvalin::testing::journey
