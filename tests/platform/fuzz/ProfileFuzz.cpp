// Feeds arbitrary text as a profile (.INI) file: values and keys are read, and a value is
// written back, without reading out of bounds or losing the file's other lines.
#include "platform/Profile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin::platform;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kv-profile-fuzz-" + std::to_string(::getpid()) + ".ini")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Profile profile(path);
    for (const char* section : {"Communications", "Settings", ""}) {
        for (const auto& key : profile.GetKeys(section))
            (void)profile.GetString(section, key);
        (void)profile.GetInt(section, "Port1", 0);
    }
    profile.WriteString("Communications", "Port1", "comms");
    profile.DeleteKey("Settings", "Last");
    std::remove(path.c_str());
    return 0;
}
