/*
 * Writes class-library files in order, going back to fill in lengths and counts once the contents
 * are known. One block can be open at a time, with a stack of record frames inside it and a
 * separate stack for the positions of counts. Closing calls have to mirror the opening ones,
 * innermost first; closing something that is not open raises std::logic_error.
 */
#include "classlib/ClassLibWriter.h"

#include <stdexcept>

namespace korvalin {

ClassLibWriter::ClassLibWriter(ByteOrderArchive& archive) : archive_(archive)
{
    archive_.SetSwap(true);
}

ClassLibWriter::~ClassLibWriter() = default;

void ClassLibWriter::BeginBlock(std::string_view tag)
{
    if (block_ || !frames_.empty())
        throw std::logic_error("class-library block opened inside another");
    // The zero filling pads a short tag, so "STD" goes out as three letters and a NUL; a longer
    // tag is cut to 4 characters.
    char bytes[4] = {};
    tag.copy(bytes, 4);
    archive_.Write(bytes, 4);
    block_ = std::make_unique<ArchiveSection>();
    block_->Begin(archive_);
}

void ClassLibWriter::EndBlock()
{
    if (!block_ || !frames_.empty())
        throw std::logic_error("class-library block closed with records open");
    block_->End();
    block_.reset();
}

void ClassLibWriter::BeginRecord(std::uint16_t kind)
{
    archive_.WriteShort(kind);
    frames_.push_back(std::make_unique<RecordLength16>());
    frames_.back()->Begin(archive_);
}

void ClassLibWriter::EndRecord()
{
    if (frames_.empty())
        throw std::logic_error("class-library record closed twice");
    frames_.back()->End();
    frames_.pop_back();
}

void ClassLibWriter::EmptyRecord(std::uint16_t kind)
{
    archive_.WriteShort(kind);
    archive_.WriteShort(0);
}

void ClassLibWriter::BeginCount()
{
    counts_.push_back(archive_.GetPosition());
    archive_.WriteShort(0);
}

void ClassLibWriter::EndCount(std::uint16_t count)
{
    if (counts_.empty())
        throw std::logic_error("class-library count closed twice");
    // The place after the counted records is kept so that writing resumes there once the
    // placeholder is overwritten.
    std::uint64_t here = archive_.GetPosition();
    archive_.Seek(static_cast<std::int64_t>(counts_.back()), platform::File::SeekFrom::Begin);
    archive_.WriteShortDirect(count);
    archive_.Seek(static_cast<std::int64_t>(here), platform::File::SeekFrom::Begin);
    counts_.pop_back();
}

void ClassLibWriter::WriteEnd()
{
    archive_.Write("END", 4);  // the three letters and their NUL
}

void ClassLibWriter::WriteCountedString(std::string_view text)
{
    // Room for the NUL, then rounded up to even: 3 characters give 4, 4 give 6, and an empty text
    // gives 2.
    std::size_t n = text.size() + 1;
    n += n & 1;
    if (n > 0xFFFF)
        throw std::length_error("class-library text longer than 65534 bytes");
    archive_.WriteShort(static_cast<std::uint16_t>(n));
    archive_.Write(text.data(), text.size());
    const char zeros[2] = {};
    archive_.Write(zeros, n - text.size());
}

void ClassLibWriter::WriteStdBlock(std::uint16_t selector,
                                   const std::vector<std::pair<std::uint16_t, std::string>>& entries)
{
    BeginBlock("STD");
    WriteI16(1);
    BeginRecord(5);
    WriteU16(selector);
    WriteU16(0);
    WriteI16(static_cast<std::int16_t>(entries.size()));
    // The entries nest inside the kind-5 record, so its length covers them and is patched after
    // theirs.
    for (const auto& [number, text] : entries) {
        BeginRecord(4);
        WriteU16(number);
        WriteCountedString(text);
        EndRecord();
    }
    EndRecord();
    EndBlock();
}

}  // namespace korvalin
