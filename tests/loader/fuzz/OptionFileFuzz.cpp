// Feeds arbitrary text as an encoder option file ("@name"): its words are read within their
// bounds and taken as options or refused, never beyond the file.
#include "loader/EncoderCommandLine.h"
#include "loader/EncoderOptions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kv-option-fuzz-" + std::to_string(::getpid()) + ".txt")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream messages;
    EncoderCommandLine commandLine(messages);
    EncoderOptions options;
    commandLine.Parse({"@" + path}, options);
    std::remove(path.c_str());
    return 0;
}
