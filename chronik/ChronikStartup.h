#pragma once

#include <string>
#include <vector>

namespace korvalin {

class ChronikSettings;

/// @brief How Chronik was started and where its things are: the start mode from the command
/// line, the default database path and the registration of the automation service.
class ChronikStartup {
public:
    enum class Mode {
        Normal,  ///< a window for the operator
        RegisterServer,  ///< "/REGSERVER": register the automation service and end
        Automation,  ///< started for one automation client: invisible until shown
    };

    /// The session-bus name of the automation service, after the ProgID.
    static constexpr const char* kServiceName = "Chronik.Document";
    /// The object that carries the ten methods, and its interface.
    static constexpr const char* kObjectPath = "/Document";
    static constexpr const char* kInterface = "Chronik.Document";
    /// The bus name the designer holds while it runs; an automation instance ends without it.
    static constexpr const char* kDesignerName = "Korvalin.KorvalinRunning";
    /// The switch the service is started with.
    static constexpr const char* kAutomationSwitch = "-Automation";
    static constexpr int kDesignerWatchMs = 2000;
    static constexpr int kDayCheckMs = 60000;

    /// The start mode of the arguments after the program's name. Only "/REGSERVER" exactly, and
    /// alone, registers; "/Automation", "-Automation", "/Embedding" or "-Embedding" (any case)
    /// start an automation instance.
    static Mode ParseCommandLine(const std::vector<std::string>& arguments);

    /// The default database path: the "DBPath" the user chose, else "Chronik.sqlite" in the
    /// program's folder (not stored, so that each copy of the program keeps to its own).
    static std::string DefaultDatabasePath(ChronikSettings& settings, const std::string& programFolder);

    /// The D-Bus service file that starts `program` for a client of the service.
    static std::string ServiceFileText(const std::string& program);
    /// Where the current user's service file goes: $XDG_DATA_HOME/dbus-1/services.
    static std::string ServiceFilePath();
    /// Writes the service file; false (with `error`) when it cannot be written.
    static bool RegisterServer(const std::string& program, std::string* error = nullptr);
    /// Renews the registration at an ordinary start. A failure (a full disk, a folder that
    /// cannot be written) is told to the user: without it the designer cannot reach the viewer.
    static bool RenewRegistration(const std::string& program);
};

}  // namespace korvalin
