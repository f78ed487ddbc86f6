#include "model/MemoryBlocks.h"

namespace korvalin {

using platform::DiskFile;

void WriteGlobalBlock(platform::Archive& archive, const GlobalBlock& block)
{
    archive << static_cast<std::uint32_t>(block.size());
    archive.Write(block.data(), block.size());
}

GlobalBlock ReadGlobalBlock(platform::Archive& archive)
{
    std::uint32_t size = 0;
    archive >> size;
    archive.RequireAvailable(size);
    GlobalBlock block(size, 0);
    archive.ReadExact(block.data(), size);
    return block;
}

void CopyMemFileToArchive(platform::Archive& archive, platform::MemFile& file)
{
    file.SeekToBegin();
    std::uint8_t chunk[1024];
    for (;;) {
        std::size_t got = file.Read(chunk, sizeof chunk);
        if (got == 0)
            break;
        archive.Write(chunk, got);
    }
}

bool SaveMemFileAs(const std::string& path, platform::MemFile& file)
{
    bool written = false;
    DiskFile out;
    if (out.TryOpen(path, DiskFile::Mode::Write)) {
        try {
            CopyFile(file, out);
            out.Close();
            written = true;
        } catch (const platform::FileException&) {
            // A short write (disk full) is reported through the result, never thrown.
        }
    }
    file.SeekToBegin();
    return written;
}

}  // namespace korvalin
