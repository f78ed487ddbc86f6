/*
 * Carries out byte-stream reading and writing, either over a C stdio stream or over a growable
 * byte vector, with both kept behind one interface so that CopyFile can join any two. Disk
 * failures end in an exception whose cause is taken from errno, except seeks, which have a cause
 * of their own. Writers take an advisory lock on open, and the stray remover tests that same lock
 * before it unlinks. With write-behind on, disk writes also count bytes and start them towards the
 * disk chunk by chunk.
 */
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalin::platform {

namespace {
FileException::Cause CauseFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileException::Cause::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileException::Cause::AccessDenied;
    case ENOSPC:
        return FileException::Cause::DiskFull;
    default:
        return FileException::Cause::Generic;
    }
}

[[noreturn]] void ThrowErrno(const std::string& path, const char* action)
{
    // Saved first, because building the message below may itself change errno.
    int error = errno;
    throw FileException(CauseFromErrno(error), path, std::string(action) + " " + path + ": " + std::strerror(error));
}
}  // namespace

FileException::FileException(Cause cause, std::string path, const std::string& what)
    : std::runtime_error(what), cause_(cause), path_(std::move(path))
{
}

const std::string& File::GetPath() const
{
    static const std::string none;
    return none;
}

// A close failure is dropped here, as a destructor must not throw. A writer that needs to know its
// last buffered bytes went out calls Close itself.
DiskFile::~DiskFile()
{
    if (file_)
        std::fclose(file_);
}

void DiskFile::Open(const std::string& path, Mode mode)
{
    // The message depends on errno as the failed fopen left it, so nothing that may change errno
    // can come between.
    if (!TryOpen(path, mode))
        ThrowErrno(path, "cannot open");
}

bool DiskFile::TryOpen(const std::string& path, Mode mode) noexcept
{
    Close();
    const char* flags = mode == Mode::Read ? "rb" : mode == Mode::Write ? "wb" : "r+b";
    file_ = std::fopen(path.c_str(), flags);
    // "w+b" empties an existing file, so it is tried only when the first open found none, not
    // after a refusal such as EACCES.
    if (!file_ && mode == Mode::ReadWrite && errno == ENOENT)
        file_ = std::fopen(path.c_str(), "w+b");
    if (file_) {
        path_ = path;
        // A file being written is held while it is open, so that what clears the strays a
        // killed writer left (RemoveStrayFile) leaves a live writer's file alone.
        if (mode != Mode::Read)
            ::flock(::fileno(file_), LOCK_EX | LOCK_NB);
    }
    return file_ != nullptr;
}

bool RemoveStrayFile(const std::string& path) noexcept
{
    // O_NOFOLLOW refuses a symbolic link at the path, and O_NONBLOCK keeps the open from waiting
    // when the path is a FIFO with no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    // Only a plain file nobody holds is a stray; a writer's lock goes with its process.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

void DiskFile::Close()
{
    if (file_) {
        std::FILE* f = file_;
        // Cleared before the close, so that when the throw below happens the destructor does not
        // close the same stream again.
        file_ = nullptr;
        if (std::fclose(f) != 0)
            ThrowErrno(path_, "cannot close");
    }
}

std::size_t DiskFile::Read(void* buffer, std::size_t n)
{
    if (!file_ || n == 0)
        return 0;
    std::size_t got = std::fread(buffer, 1, n, file_);
    // A short count alone is just the end of the file; only the stream's error flag makes it a
    // failure.
    if (got < n && std::ferror(file_))
        ThrowErrno(path_, "cannot read");
    return got;
}

void DiskFile::Write(const void* buffer, std::size_t n)
{
    if (n == 0)
        return;
    if (!file_ || std::fwrite(buffer, 1, n, file_) != n)
        ThrowErrno(path_, "cannot write");
    if (writeBehindChunk_ != 0) {
        unstarted_ += n;
        // With a chunk of 100, two writes of 60 from an empty start trigger this once, at 120:
        // bytes 0 to 120 are started and counting resumes from 120.
        if (unstarted_ >= writeBehindChunk_)
            StartWriteBehind();
    }
}

void DiskFile::StartWriteBehind()
{
    // Bytes still in the stdio buffer are unknown to the kernel, so they must be handed over
    // before it can be asked to start them.
    Flush();
    const off_t end = ftello(file_);
    if (end < 0 || static_cast<std::uint64_t>(end) < unstartedFrom_) {
        // Moved back by a seek: what follows starts from here.
        unstartedFrom_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
        unstarted_ = 0;
        return;
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Only started, not waited for: a failure to write shows at the flush to the disk.
    ::sync_file_range(fileno(file_), static_cast<off_t>(unstartedFrom_),
                      end - static_cast<off_t>(unstartedFrom_), SYNC_FILE_RANGE_WRITE);
#endif
    unstartedFrom_ = static_cast<std::uint64_t>(end);
    unstarted_ = 0;
}

std::uint64_t DiskFile::Seek(std::int64_t offset, SeekFrom from)
{
    int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    if (!file_ || fseeko(file_, offset, whence) != 0)
        throw FileException(FileException::Cause::BadSeek, path_, "cannot seek in " + path_);
    return GetPosition();
}

std::uint64_t DiskFile::GetPosition() const
{
    if (!file_)
        return 0;
    off_t p = ftello(file_);
    return p < 0 ? 0 : static_cast<std::uint64_t>(p);
}

std::uint64_t DiskFile::GetLength() const
{
    if (!file_)
        return 0;
    // Without this, fstat would miss bytes written but still buffered.
    std::fflush(file_);
    struct stat st {};
    if (fstat(fileno(file_), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void DiskFile::Flush()
{
    if (file_ && std::fflush(file_) != 0)
        ThrowErrno(path_, "cannot write");
}

std::size_t MemFile::Read(void* buffer, std::size_t n)
{
    // Seek may leave the position past the end; returning here also keeps the subtraction below
    // from wrapping.
    if (position_ >= data_.size())
        return 0;
    std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(n, data_.size() - position_));
    std::memcpy(buffer, data_.data() + position_, got);
    position_ += got;
    return got;
}

void MemFile::Write(const void* buffer, std::size_t n)
{
    if (n == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (position_ == data_.size()) {
        // Writing at the end appends: the bytes are copied once, with no zero fill first.
        data_.insert(data_.end(), bytes, bytes + n);
    } else {
        // Writing 3 bytes at position 10 of a 4-byte file resizes it to 13, and bytes 4 to 9
        // become zeros.
        if (position_ + n > data_.size())
            data_.resize(static_cast<std::size_t>(position_ + n));
        std::memcpy(data_.data() + position_, bytes, n);
    }
    position_ += n;
}

std::uint64_t MemFile::Seek(std::int64_t offset, SeekFrom from)
{
    std::int64_t base = from == SeekFrom::Begin ? 0
                        : from == SeekFrom::Current ? static_cast<std::int64_t>(position_)
                                                     : static_cast<std::int64_t>(data_.size());
    std::int64_t target = base + offset;
    // Only the lower bound is checked: in a 10-byte file, -3 from the end gives 7 and -11 throws,
    // while a target past the end is accepted and the data grows at the next write.
    if (target < 0)
        throw FileException(FileException::Cause::BadSeek, {}, "seek before the start of a memory file");
    position_ = static_cast<std::uint64_t>(target);
    return position_;
}

void MemFile::SetLength(std::uint64_t length)
{
    data_.resize(static_cast<std::size_t>(length));
}

std::vector<std::uint8_t> MemFile::Detach()
{
    std::vector<std::uint8_t> bytes = std::move(data_);
    data_.clear();
    // Otherwise the next write would land at the old position, behind a run of zeros.
    position_ = 0;
    return bytes;
}

void CopyFile(File& from, File& to)
{
    from.SeekToBegin();
    std::uint8_t block[8192];
    for (;;) {
        std::size_t got = from.Read(block, sizeof block);
        if (got == 0)
            break;
        // A 20000-byte source arrives as 8192, 8192 and 3616 bytes, and the next read of 0 ends
        // the loop. The target is not flushed here.
        to.Write(block, got);
    }
}

}  // namespace korvalin::platform
