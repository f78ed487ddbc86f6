#pragma once

#include "classlib/ClassLibWriter.h"
#include "classlib/PRSInfo.h"
#include "platform/File.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvalin::testing {

/// Bytes of a class-library file written by `body` through the writer.
inline std::vector<std::uint8_t> BuildFile(const std::function<void(ClassLibWriter&)>& body)
{
    platform::MemFile file;
    {
        ByteOrderArchive ar(file, platform::Archive::Mode::Store);
        ClassLibWriter out(ar);
        body(out);
        ar.Close();
    }
    return file.Detach();
}

/// A general-information block with just a name.
inline void WriteGenr(ClassLibWriter& out, const std::string& name)
{
    GeneralInfoRecord info;
    info.Name = name;
    info.PresentFields = GeneralInfoRecord::kName;
    out.BeginBlock("GENR");
    info.Write(out);
    out.EndBlock();
}

/// Reads bytes as the file `name` into the library.
inline bool ReadBytes(PRSInfo& library, std::vector<std::uint8_t> bytes, const std::string& name = "test.KDI")
{
    platform::MemFile file(std::move(bytes));
    ByteOrderArchive ar(file, platform::Archive::Mode::Load);
    ar.SetSwap(true);
    library.FileName = name;
    return library.ReadFile(ar);
}

}  // namespace korvalin::testing
