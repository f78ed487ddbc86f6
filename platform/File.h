#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvalin::platform {

/// @brief Failure of a file operation: what went wrong and which file.
class FileException : public std::runtime_error {
public:
    enum class Cause { Generic, NotFound, AccessDenied, DiskFull, BadSeek, EndOfFile };
    FileException(Cause cause, std::string path, const std::string& what);
    Cause GetCause() const { return cause_; }
    const std::string& GetPath() const { return path_; }

private:
    Cause cause_;
    std::string path_;
};

/// @brief A seekable byte stream: a file on disk or a block of memory.
class File {
public:
    enum class SeekFrom { Begin, Current, End };

    virtual ~File() = default;
    /// Reads up to n bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t n) = 0;
    /// Writes n bytes or throws FileException.
    virtual void Write(const void* buffer, std::size_t n) = 0;
    /// Moves the position; returns the new position from the start.
    virtual std::uint64_t Seek(std::int64_t offset, SeekFrom from) = 0;
    virtual std::uint64_t GetPosition() const = 0;
    virtual std::uint64_t GetLength() const = 0;
    virtual void Flush() {}
    virtual const std::string& GetPath() const;

    void SeekToBegin() { Seek(0, SeekFrom::Begin); }
    std::uint64_t SeekToEnd() { return Seek(0, SeekFrom::End); }
};

/// @brief A file on disk, opened for reading, writing (created or truncated) or both.
class DiskFile final : public File {
public:
    enum class Mode { Read, Write, ReadWrite };

    DiskFile() = default;
    DiskFile(const std::string& path, Mode mode) { Open(path, mode); }
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    /// Opens the file; throws FileException on failure.
    void Open(const std::string& path, Mode mode);
    /// Opens the file; returns false instead of throwing.
    bool TryOpen(const std::string& path, Mode mode) noexcept;
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    std::size_t Read(void* buffer, std::size_t n) override;
    void Write(const void* buffer, std::size_t n) override;
    std::uint64_t Seek(std::int64_t offset, SeekFrom from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void Flush() override;
    const std::string& GetPath() const override { return path_; }
    /// While writing, has the system start putting the bytes written on the disk each time
    /// another `chunk` of them is written, so that a flush to the disk at the end waits for
    /// the last chunk only and the disk works while the writer computes. 0: never. Where the
    /// system cannot be asked, the bytes wait for the flush as they otherwise do.
    void WriteBehind(std::uint64_t chunk) { writeBehindChunk_ = chunk; }

private:
    void StartWriteBehind();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint64_t writeBehindChunk_ = 0;
    std::uint64_t unstarted_ = 0;      // bytes written since the disk was last asked to start
    std::uint64_t unstartedFrom_ = 0;  // where they begin
};

/// Removes the plain file at `path` when no open DiskFile writes it (a writer holds its file
/// while it is open): what a killed writer left behind. True when it was removed.
bool RemoveStrayFile(const std::string& path) noexcept;

/// @brief A growable file in memory.
class MemFile final : public File {
public:
    MemFile() = default;
    explicit MemFile(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t n) override;
    void Write(const void* buffer, std::size_t n) override;
    std::uint64_t Seek(std::int64_t offset, SeekFrom from) override;
    std::uint64_t GetPosition() const override { return position_; }
    std::uint64_t GetLength() const override { return data_.size(); }

    /// Sets the length; growing fills with zeros, the position stays where it is. Only tests call it.
    void SetLength(std::uint64_t length);
    const std::vector<std::uint8_t>& Data() const { return data_; }
    /// Hands the bytes over and leaves the file empty.
    std::vector<std::uint8_t> Detach();

private:
    std::vector<std::uint8_t> data_;
    std::uint64_t position_ = 0;
};

/// Copies the whole of `from` (from its start) to the current position of `to`.
void CopyFile(File& from, File& to);

}  // namespace korvalin::platform
