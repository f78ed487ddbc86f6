#pragma once

// The journey of a sound engineer through the designer's real windows: a show prepared offline
// (devices, a configuration, a map page, the panel's pages, the design saved and opened again),
// then run online against `comms` with the event log in `Chronik`. Each half is a function over
// the same running designer, so one test walks the whole way in order.

#include "DesignerOnScreen.h"

#include <QString>

#include <filesystem>

namespace korvalin::testing::journey {

/// The names the journey gives what it makes; the online half finds them by these names.
inline const QString kRackName = QStringLiteral("Stage Rack");    // the 4760
inline const QString kPanelName = QStringLiteral("Stage Panel");  // the 4730 remote panel
inline const QString kPresetName = QStringLiteral("Show Start");  // the global preset

/// What the journey shares from step to step.
struct Journey {
    DesignerOnScreen& designer;
    /// Where the design is saved (step 5) and where the pictures go.
    std::filesystem::path folder;
    std::filesystem::path designFile;
    std::filesystem::path pictures;

    /// Saves the top-level window showing `widget` as pictures/journey-NN-name.png.
    void Picture(int step, const char* name, QWidget& widget) const;
};

/// Steps 1 to 5, offline: on return the saved design is open again, as the user left it.
void PrepareTheShow(Journey& journey);
/// Steps 6 and 7: online with the design open, values on the devices, a global preset stored
/// and recalled, and the devices' events found in Chronik's list.
void RunTheShow(Journey& journey);

}  // namespace korvalin::testing::journey
