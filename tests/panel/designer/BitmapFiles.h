/*
 * Writes an uncompressed bitmap whose pixels are all zero into the system's temporary directory
 * and returns its path, so that a test can hand a real file to image loading; nothing here deletes
 * it.
 */
#pragma once

// Bitmap files for the page designer's tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvalin::test {

/// A ".bmp" file of the given size and colour count.
inline std::string WriteBitmap(const std::string& name, int width, int height, int bits)
{
    // Rows are padded to whole 32-bit words: 128 pixels at 1 bit give 16 bytes, so 64 rows take
    // 1024.
    const int stride = ((width * bits + 31) / 32) * 4;
    const int colours = bits <= 8 ? 1 << bits : 0;
    const int offset = 14 + 40 + colours * 4;
    const int size = offset + stride * height;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(size), 0);
    const auto put = [&b](int at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, static_cast<std::uint32_t>(offset), 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, static_cast<std::uint32_t>(bits), 2);
    put(46, static_cast<std::uint32_t>(colours), 4);
    // Entry 1 becomes white while entry 0 stays black, so the zeroed pixels of a two-colour file
    // come out black.
    if (colours == 2)
        put(58, 0xFFFFFF, 4);
    const auto path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}

}  // namespace korvalin::test
