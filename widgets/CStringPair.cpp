/*
 * Writes or reads two texts through an archive, in a fixed order, and registers the one shared
 * run-time class object that describes the pair.
 */
#include "widgets/CStringPair.h"

#include "model/ArchiveText.h"

namespace korvalin {

const platform::RuntimeClass& CStringPair::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CStringPair>("CStringPair", 1);
    return c;
}

void CStringPair::Serialize(platform::Archive& archive)
{
    SerializeCountedString(archive, first_);
    SerializeCountedString(archive, second_);
}

void RegisterWidgetClasses()
{
    platform::ClassRegistry::Instance().Register(CStringPair::Class());
}

}  // namespace korvalin
