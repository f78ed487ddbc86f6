// Feeds arbitrary bytes as the objects of a design file: objects by class, object lists, the
// string lists of both forms. Whatever the file says, reading stops with an archive error or
// ends; no object is owned twice, freed twice, leaked or read out of bounds.
#include "tests/fuzz/DesignFileInput.h"
#include "model/ArchiveText.h"
#include "model/ArchivedObjectList.h"
#include "model/CStringList.h"
#include "model/ModelClasses.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    static const bool registered = (RegisterModelClasses(), true);
    (void)registered;
    fuzz::DesignFileInput input(data, size);
    platform::Archive ar(input.File(), platform::Archive::Mode::Load, 4096, &input);
    ArchivedObjectList owned(kListFree);
    CStringList texts;
    try {
        // One reader after another on the same archive, so that later ones meet the objects
        // of the earlier ones.
        for (int round = 0; round < 8 && ar.BytesRemaining() > 0; ++round) {
            std::uint8_t which = 0;
            ar >> which;
            switch (which % 4) {
            case 0:
                owned.Serialize(ar);
                break;
            case 1:
                SerializeStringList(texts, ar);
                break;
            case 2:
                SerializeTextList(texts, ar);
                break;
            case 3:
                if (platform::Object* object = ar.TakeObject())
                    owned.AddTail(object);
                break;
            default:
                ar.ReadObjectForContents();
                break;
            }
        }
    } catch (const platform::ArchiveException&) {
    }
    return 0;
}
