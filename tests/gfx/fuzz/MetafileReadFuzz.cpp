// Feeds arbitrary bytes as an ".emf" or ".wmf" file through the reader and plays what it takes
// into a recording context and a metafile recorder: record sizes, counts and offsets that lie
// must never make the player read past a record.
#include "gfx/Metafile.h"
#include "gfx/RecordingDeviceContext.h"
#include "gfx/WmfRecorder.h"

#include <cstdint>

using namespace korvalin::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        Metafile m = Metafile::FromFileBytes(std::span<const std::uint8_t>(data, size));
        RecordingDeviceContext dc;
        dc.SetRecordState(false);
        m.Play(dc, {0, 0, 640, 480});
        WmfRecorder recorder({0, 0, 1000, 1000});
        m.Play(recorder, {0, 0, 1000, 1000});
        (void)recorder.Finish();
    } catch (const MetafileFormatError&) {
    }
    return 0;
}
