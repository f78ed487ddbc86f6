// Feeds arbitrary bytes as a stored value law: whatever the ranges, types, limits and step say,
// reading and then using the law (positions to values and back, stepping) must stay defined.
#include "tests/fuzz/DesignFileInput.h"
#include "model/ValueLaw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    fuzz::DesignFileInput input(data, size);
    platform::Archive ar(input.File(), platform::Archive::Mode::Load, 4096, &input);
    try {
        ValueLaw law;
        law.Serialize(ar);
        ValueLaw copy(law);
        for (double p : {0.0, 0.25, 0.5, 1.0}) {
            copy.SetPosition(p);
            copy.SetValue(copy.GetValue());
            copy.SnapToStep();
        }
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}
