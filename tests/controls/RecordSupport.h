#pragma once

// The stored form of a map control as bytes (read back at a chosen design-file version) and its
// macro descriptor record, for the golden-byte tests of the operating controls.

#include "../mapwin/StoredForm.h"

#include "diagram/CDiagramItem.h"
#include "mapwin/DialogBoxElement.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/cCVSControl.h"
#include "model/ByteOrderArchive.h"

#include <cstdio>
#include <string>

namespace korvalin::test {

inline std::string HexOf(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

/// The macro compile as a control's descriptor writer sees it; the element's style stream is
/// the element's code.
struct RecordingMacroBuilder : mapwin::MapMacroBuilder {
    std::uint16_t MapValueNameId(CCOMManagedAES24Link&) override { return 0x0107; }
    std::uint32_t MapValueReference(CCOMManagedAES24Link&) override { return 0xAABBCCDD; }
    void CountRecord() override { ++records; }
    void WriteElementStyle(ByteOrderArchive& ar, const mapwin::DialogBoxElement& element) override
    {
        ar.WriteShort(static_cast<std::uint16_t>(element.code));
    }
    int records = 0;
};

/// The control's descriptor record, big-endian as in macro files.
inline std::string MacroRecordHex(mapwin::cCVSControl& control)
{
    RecordingMacroBuilder builder;
    platform::MemFile file;
    {
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);
        control.WriteDescriptorRecord(builder, out);
    }
    return HexOf(file.Data());
}

/// The last `n` bytes of the stored form, as hex.
inline std::string StoredTailHex(diagram::CDiagramItem& item, std::size_t n)
{
    const std::vector<std::uint8_t> bytes = mapwin::test::Stored(item);
    return HexOf({bytes.end() - static_cast<std::ptrdiff_t>(std::min(n, bytes.size())), bytes.end()});
}

}  // namespace korvalin::test
