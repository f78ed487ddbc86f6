#pragma once

#include "classlib/ClassLibWriter.h"
#include "classlib/GeneralInfoRecord.h"
#include "classlib/OptionDescriptorRecord.h"
#include "classlib/PRSRecord.h"
#include "platform/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::bench {

/// A class library of `classes` classes of a few kilobytes each: one string table with the
/// names, and per class a "CLS" block of option, condition and padding records, as a large
/// shipped library would hold.
inline std::vector<std::uint8_t> GenerateLibrary(int classes)
{
    platform::MemFile file;
    {
        ByteOrderArchive ar(file, platform::Archive::Mode::Store);
        ClassLibWriter out(ar);
        GeneralInfoRecord info;
        info.Name = "Benchmark library";
        info.Version = 1;
        info.PresentFields = GeneralInfoRecord::kName | GeneralInfoRecord::kVersion;
        out.BeginBlock("GENR");
        info.Write(out);
        out.EndBlock();

        std::vector<std::pair<std::uint16_t, std::string>> texts;
        for (int i = 0; i < classes * 8; ++i)
            texts.emplace_back(static_cast<std::uint16_t>(i), "Text number " + std::to_string(i));
        out.WriteStdBlock(1, texts);

        const std::vector<std::uint8_t> padding(400, 0x5A);
        for (int c = 0; c < classes; ++c) {
            out.BeginBlock("CLS");
            out.WriteU32(static_cast<std::uint32_t>(300 + c));
            out.WriteU16(static_cast<std::uint16_t>(c * 8));
            out.WriteU32(1);
            const int records = 90;
            out.WriteI16(records);
            for (int r = 0; r < records; ++r) {
                if (r % 6 == 0) {
                    PRSRecord(OptionCondition{static_cast<std::uint16_t>(c * 8 + 1), 1}).WriteConditionStart(out);
                } else if (r % 6 == 5) {
                    PRSRecord::WriteConditionEnd(out);
                } else if (r % 2 == 0) {
                    OptionDescriptorRecord option;
                    option.NameId = static_cast<std::uint16_t>(c * 8 + r % 8);
                    option.ValueNames = {1, 2, 3, 4};
                    out.BeginRecord(21);
                    option.Write(out);
                    out.EndRecord();
                } else {
                    out.BeginRecord(26);
                    out.WriteBytes(padding.data(), padding.size());
                    out.EndRecord();
                }
            }
            out.EndBlock();
        }
        out.WriteEnd();
        ar.Close();
    }
    return file.Detach();
}

}  // namespace korvalin::bench
