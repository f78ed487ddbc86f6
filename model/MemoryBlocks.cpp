/*
 * Stores sized byte blocks in archives and copies a memory file to disk, turning a failed write
 * into a false result.
 */
#include "model/MemoryBlocks.h"

namespace korvalin {

using platform::DiskFile;

void WriteGlobalBlock(platform::Archive& archive, const GlobalBlock& block)
{
    archive << static_cast<std::uint32_t>(block.size());
    // An empty vector's data() may be null, so no zero-length write is made.
    if (!block.empty())
        archive.Write(block.data(), block.size());
}

GlobalBlock ReadGlobalBlock(platform::Archive& archive)
{
    std::uint32_t size = 0;
    archive >> size;
    archive.RequireAvailable(size);
    GlobalBlock block(size, 0);
    if (size)
        archive.ReadExact(block.data(), size);
    return block;
}

bool SaveMemFileAs(const std::string& path, platform::MemFile& file)
{
    bool written = false;
    DiskFile out;
    if (out.TryOpen(path, DiskFile::Mode::Write)) {
        try {
            CopyFile(file, out);
            // Closed inside the try and before written is set, so a FileException from closing
            // also counts as failure.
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
