/*
 * Names the dated backup files, recognises such names, and copies, compares and flushes files.
 * CopyFile flushes the copy's data but not its folder entry, so a new file also needs SyncFolder
 * to outlast a power loss. SyncFolder reports no failure to its caller.
 */
#include "chronik/BackupFiles.h"

#include "chronik/ChronikFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace korvalin {

// Fixed widths give 2 + 2 + 4 = 8 digits, the count IsBackupName expects: tm_mday 5, tm_mon 2 and
// tm_year 124 give 05032024.
std::string BackupFiles::FileName(const std::tm& day)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02d%02d%04d", day.tm_mday, day.tm_mon + 1, day.tm_year + 1900);
    return std::string(chronik_files::kBaseName) + digits + chronik_files::kExtension;
}

bool BackupFiles::IsBackupName(const std::string& fileName)
{
    const std::string base = chronik_files::kBaseName;
    const std::string ext = chronik_files::kExtension;
    // The length comes first: it keeps the subtraction for the extension below from wrapping on a
    // short name.
    if (fileName.size() != base.size() + 8 + ext.size())
        return false;
    if (fileName.compare(0, base.size(), base) != 0 || fileName.compare(fileName.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    for (std::size_t i = base.size(); i < base.size() + 8; ++i)
        if (fileName[i] < '0' || fileName[i] > '9')
            return false;
    return true;
}

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    /// Closes and reports whether the close (which can report a late write error) worked.
    bool Close()
    {
        // The number is given up before the close, so the destructor does not close it a second
        // time.
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

bool WriteAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take less than asked: 40000 of 65536 bytes leaves 25536 for the next turn.
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

// An existing destination is emptied at the open; a later failure returns false and can leave it
// incomplete.
bool BackupFiles::CopyFile(const std::string& source, const std::string& destination)
{
    constexpr std::size_t kBufferSize = 65536;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer)
        return false;
    Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return false;
    Fd out{::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (out.fd < 0)
        return false;
    for (;;) {
        const ssize_t r = ::read(in.fd, buffer.get(), kBufferSize);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            break;
        if (!WriteAll(out.fd, buffer.get(), static_cast<std::size_t>(r)))
            return false;
    }
    // The flush needs the descriptor still open; true needs both steps, and after a failed flush
    // the destructor closes it.
    return ::fsync(out.fd) == 0 && out.Close();
}

bool BackupFiles::SameContents(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    std::vector<char> ba(65536), bb(65536);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount())
            return false;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
        // Reading past the end sets eof; a read error does not, so it gives false. Two equal files
        // of 70000 bytes compare 65536, then 4464, and end here.
        if (fa.gcount() == 0 || !fa || !fb)
            return fa.eof() && fb.eof() && fa.gcount() == fb.gcount();
    }
}

bool BackupFiles::SyncFile(const std::string& path)
{
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    return file.fd >= 0 && ::fsync(file.fd) == 0;
}

void BackupFiles::SyncFolder(const std::string& folder)
{
    Fd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

}  // namespace korvalin
