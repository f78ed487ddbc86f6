// Feeds arbitrary bytes as a stored diagram (the first byte picks the file version): loading
// ends with an archive error or gives a model whose bindings can be drawn, tidied and stored.
#include "tests/fuzz/DesignFileInput.h"
#include "diagram/CDiagramModel.h"
#include "gfx/RecordingDeviceContext.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    fuzz::DesignFileInput input(data, size);
    platform::Archive ar(input.File(), platform::Archive::Mode::Load, 4096, &input);
    diagram::CDiagramModel model;
    try {
        model.Serialize(ar);
    } catch (const platform::ArchiveException&) {
        return 0;
    }
    gfx::RecordingDeviceContext dc;
    model.Draw(dc);
    model.TidyConnections({});
    platform::MemFile out;
    platform::Archive store(out, platform::Archive::Mode::Store);
    model.Serialize(store);
    store.Close();
    return 0;
}
