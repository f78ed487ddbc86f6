#pragma once

// Finds the numbers of a class library written by the program's own writer, so that tests can
// patch copies of it with the damage a file may carry.

#include "classlib/MethodDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "model/ByteOrderArchive.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace korvalin::testing {

/// Where `bytes` first occurs in `in`, or in.size().
inline std::size_t PlaceOf(const std::vector<std::uint8_t>& in, const std::vector<std::uint8_t>& bytes)
{
    return static_cast<std::size_t>(std::search(in.begin(), in.end(), bytes.begin(), bytes.end()) - in.begin());
}

/// Where the minimum of each of the first `most` continuous methods of the library `bytes`
/// lies in them: the minimum, maximum and default are doubles stored as the library stores
/// them (little-endian, milliseconds for a time), then the 16-bit law and the step.
inline std::vector<std::size_t> ContinuousMethodPlaces(const std::vector<std::uint8_t>& bytes, std::size_t most)
{
    PRSInfo library;
    platform::MemFile file(bytes);
    ByteOrderArchive archive(file, platform::Archive::Mode::Load);
    archive.SetSwap(true);
    if (!library.ReadFile(archive))
        return {};
    std::set<std::size_t> places;
    for (const auto& cls : library.ClassList)
        for (MethodDescriptorRecord* m : cls->GetMethods())
            if (auto* c = dynamic_cast<ContinuousMethodDescriptorRecord*>(m); c && places.size() < most) {
                const double scale = c->DataType == 129 ? 1000.0 : 1.0;
                std::vector<std::uint8_t> stored(24);
                const double numbers[] = {c->Minimum * scale, c->Maximum * scale, c->Default * scale};
                std::memcpy(stored.data(), numbers, sizeof numbers);
                if (const std::size_t at = PlaceOf(bytes, stored); at < bytes.size())
                    places.insert(at);
            }
    return {places.begin(), places.end()};
}

}  // namespace korvalin::testing
