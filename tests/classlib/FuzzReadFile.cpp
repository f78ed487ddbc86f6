// Feeds arbitrary bytes to the class-library reader: whatever the file holds, reading must
// stop with an error or reach the end without crashing, hanging or reading past the end.
#include "classlib/PRSInfo.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    platform::RecordingUiServices ui;  // collects the error boxes of this input only
    platform::SetUi(&ui);
    {
        PRSInfo library;
        platform::MemFile file(std::vector<std::uint8_t>(data, data + size));
        ByteOrderArchive archive(file, platform::Archive::Mode::Load);
        archive.SetSwap(true);
        library.FileName = "fuzz.KDI";
        library.ReadFile(archive);
        // Read the same bytes again as a second file: numbering and the read-twice check.
        file.SeekToBegin();
        ByteOrderArchive again(file, platform::Archive::Mode::Load);
        again.SetSwap(true);
        library.ReadFile(again);
        library.CompleteLoad();
    }
    platform::SetUi(nullptr);
    return 0;
}
