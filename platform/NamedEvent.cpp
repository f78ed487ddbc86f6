#include "platform/NamedEvent.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvalin::platform {

namespace {
constexpr std::uint32_t kReadyMagic = 0x4B564E45;  // "KVNE": the block is initialised

std::string ShmName(const std::string& name)
{
    return "/" + name;
}

void SetError(std::string* error, const std::string& what, int code)
{
    if (error)
        *error = what + ": " + std::strerror(code);
}

// Maps the shared block of an open descriptor and closes the descriptor; null on failure.
void* MapAndClose(int fd, std::size_t size, const std::string& name, std::string* error)
{
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int mapError = errno;
    ::close(fd);
    if (mapped != MAP_FAILED)
        return mapped;
    SetError(error, "cannot map event " + name, mapError);
    return nullptr;
}
}  // namespace

// The flag alone, changed atomically; waiters sleep on it as a futex. There is no lock in the
// block: a peer stopped by a signal or dead at any moment can hold nothing that others wait for.
struct NamedEvent::Block {
    std::atomic<std::uint32_t> magic;
    std::atomic<std::uint32_t> set;
};

namespace {
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && sizeof(std::atomic<std::uint32_t>) == 4,
              "the flag must be a plain 32-bit word that the kernel can wait on");

// A futex shared between processes (no private flag): the block is a shared mapping.
long Futex(std::atomic<std::uint32_t>* word, int op, std::uint32_t value, const timespec* timeout)
{
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), op, value, timeout, nullptr, 0);
}
}  // namespace

NamedEvent::NamedEvent(std::string name, Block* block, bool owner)
    : name_(std::move(name)), block_(block), owner_(owner)
{
}

NamedEvent::~NamedEvent()
{
    // The block itself stays intact: another process may still have it mapped.
    ::munmap(block_, sizeof(Block));
    if (owner_)
        ::shm_unlink(ShmName(name_).c_str());
}

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& name, std::string* error)
{
    int fd = ::shm_open(ShmName(name).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetError(error, "cannot create event " + name, errno);
        return nullptr;
    }
    if (::ftruncate(fd, sizeof(Block)) != 0) {
        SetError(error, "cannot size event " + name, errno);
        ::close(fd);
        ::shm_unlink(ShmName(name).c_str());
        return nullptr;
    }
    auto* block = static_cast<Block*>(MapAndClose(fd, sizeof(Block), name, error));
    if (!block) {
        ::shm_unlink(ShmName(name).c_str());
        return nullptr;
    }
    block->set.store(0, std::memory_order_relaxed);
    // Last, so that an opener never sees a half-built block.
    block->magic.store(kReadyMagic, std::memory_order_release);
    return std::unique_ptr<NamedEvent>(new NamedEvent(name, block, true));
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name, std::string* error)
{
    int fd = ::shm_open(ShmName(name).c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, "cannot open event " + name, errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(sizeof(Block))) {
        if (error)
            *error = "event " + name + " is not an event";
        ::close(fd);
        return nullptr;
    }
    auto* block = static_cast<Block*>(MapAndClose(fd, sizeof(Block), name, error));
    if (!block)
        return nullptr;
    if (block->magic.load(std::memory_order_acquire) != kReadyMagic) {
        if (error)
            *error = "event " + name + " is not ready";
        ::munmap(block, sizeof(Block));
        return nullptr;
    }
    return std::unique_ptr<NamedEvent>(new NamedEvent(name, block, false));
}

void NamedEvent::Set()
{
    block_->set.store(1, std::memory_order_release);
    Futex(&block_->set, FUTEX_WAKE, INT_MAX, nullptr);
}

void NamedEvent::Reset()
{
    block_->set.store(0, std::memory_order_release);
}

bool NamedEvent::IsSet() const
{
    return block_->set.load(std::memory_order_acquire) != 0;
}

bool NamedEvent::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (block_->set.load(std::memory_order_acquire) != 0)
            return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec relative{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // Sleeps only while the flag is still clear; a wake, a change, a signal or the time
        // limit all come back here to look again.
        Futex(&block_->set, FUTEX_WAIT, 0, &relative);
    }
}

}  // namespace korvalin::platform
