#include "chronik/ChronikStartup.h"

#include "chronik/ChronikFiles.h"
#include "chronik/ChronikSettings.h"
#include "platform/ProgramPath.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace korvalin {

namespace {

constexpr const char* kDbPathName = "DBPath";

}  // namespace

ChronikStartup::Mode ChronikStartup::ParseCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.size() == 1 && arguments[0] == "/REGSERVER")
        return Mode::RegisterServer;
    for (const std::string& a : arguments) {
        const std::string l = Lower(a);
        if (l == "/automation" || l == "-automation" || l == "/embedding" || l == "-embedding")
            return Mode::Automation;
    }
    return Mode::Normal;
}

std::string ChronikStartup::DefaultDatabasePath(ChronikSettings& settings, const std::string& programFolder)
{
    if (auto stored = settings.ReadString(kDbPathName); stored && !stored->empty())
        return *stored;
    // The database delivered with the program stands beside it. The path is not stored: the
    // settings are the user's, shared by every copy of the program, and a stored path would
    // send another copy to this one's database. Only the user's own choice (Set Default
    // Database Path) is kept. Without a known folder the name alone is taken in the current
    // folder.
    return programFolder.empty() ? std::string(chronik_files::kDefaultName)
                                 : programFolder + "/" + chronik_files::kDefaultName;
}

std::string ChronikStartup::ServiceFileText(const std::string& program)
{
    // The bus splits the Exec line as a shell would: the path goes in single quotes, a quote in
    // it closed, escaped and reopened.
    std::string quoted = "'";
    for (char c : program)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    return std::string("[D-BUS Service]\nName=") + kServiceName + "\nExec=" + quoted + " " + kAutomationSwitch + "\n";
}

std::string ChronikStartup::ServiceFilePath()
{
    const std::string data = platform::UserDataDirectory();
    if (data.empty())
        return {};
    return data + "/dbus-1/services/" + kServiceName + ".service";
}

bool ChronikStartup::RegisterServer(const std::string& program, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::string path = ServiceFilePath();
    if (path.empty())
        return fail("no data folder for the user (neither XDG_DATA_HOME nor HOME is set)");
    const std::filesystem::path target(path);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        return fail("cannot create " + target.parent_path().string() + ": " + ec.message());
    // Written beside and renamed, so that the bus never reads half a file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ServiceFileText(program);
        out.close();
        if (!out)
            return fail("cannot write " + temporary);
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return fail("cannot write " + path);
    }
    return true;
}

bool ChronikStartup::RenewRegistration(const std::string& program)
{
    std::string error;
    if (RegisterServer(program, &error))
        return true;
    platform::Ui().MessageBox("Chronik could not register itself for the designer: " + error +
                                  "\nThe designer cannot send events to Chronik until it can.",
                              platform::kMbOk | platform::kMbIconWarning);
    return false;
}

}  // namespace korvalin
