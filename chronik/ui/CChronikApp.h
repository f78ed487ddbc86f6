#pragma once

#include <string>
#include <vector>

namespace korvalin::ui {

/// @brief The viewer program: it finds the default database, registers the automation
/// service, and either serves one automation client invisibly or opens the window for an
/// operator. Made once in `main` over a running QApplication.
class CChronikApp {
public:
    /// Runs the program for the arguments after its name; the program's exit code.
    int Run(const std::vector<std::string>& arguments);

    /// The database the viewer opens, backs up and reopens at the change of day.
    const std::string& DefaultDatabasePath() const { return defaultDatabasePath_; }
    /// Started for an automation client (the automation or embedding switch).
    bool StartedByAutomation() const { return startedByAutomation_; }

private:
    std::string defaultDatabasePath_;
    bool startedByAutomation_ = false;
};

}  // namespace korvalin::ui
