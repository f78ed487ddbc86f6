// Feeds arbitrary bytes as the class library's objects stored in a design file (value packets,
// network paths): reading stops with an archive error or ends, and what was read is freed.
#include "classlib/ClassLibClasses.h"
#include "tests/fuzz/DesignFileInput.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    static const bool registered = (RegisterClassLibraryClasses(), true);
    (void)registered;
    fuzz::DesignFileInput input(data, size);
    platform::Archive ar(input.File(), platform::Archive::Mode::Load, 4096, &input);
    try {
        for (int i = 0; i < 8 && ar.BytesRemaining() > 0; ++i)
            std::unique_ptr<platform::Object> object(ar.TakeObject());
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}
