#pragma once

// The stored form of an attribute set as bytes, and a set read back from bytes at a design-file
// version: what golden-byte tests compare.
#include "platform/Archive.h"
#include "platform/File.h"

#include <cstdint>
#include <vector>

namespace korvalin::mapwin::test {

struct Version : platform::ArchiveDocument {
    explicit Version(int v) : version(v) {}
    int GetFileVersion() const override { return version; }
    int version;
};

template <class Set> std::vector<std::uint8_t> Stored(Set& set)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    set.Serialize(out);
    out.Close();
    return file.Data();
}

template <class Set> void Load(Set& set, const std::vector<std::uint8_t>& bytes, int version)
{
    platform::MemFile file;
    file.Write(bytes.data(), bytes.size());
    file.SeekToBegin();
    Version doc(version);
    platform::Archive in(file, platform::Archive::Mode::Load);
    in.SetDocument(&doc);
    set.Serialize(in);
}

}  // namespace korvalin::mapwin::test
