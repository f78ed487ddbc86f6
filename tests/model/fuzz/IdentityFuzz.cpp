// Feeds arbitrary bytes as the stored identity of a design object (kind, flags, name, number):
// reading stops with an archive error or ends, never past the bytes.
#include "tests/fuzz/DesignFileInput.h"
#include "model/Identity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    fuzz::DesignFileInput input(data, size);
    platform::Archive ar(input.File(), platform::Archive::Mode::Load, 4096, &input);
    try {
        Identity identity;
        identity.Serialize(ar);
        Identity copy;
        copy.AssignIdentity(identity);
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}
