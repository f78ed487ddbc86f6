#include "platform/NamedEvent.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

struct NamedEvent::Block {
    std::atomic<std::uint32_t> magic;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int set;
};

namespace {
// A holder of the block's mutex that repairs the mutex when its last holder died with it.
class BlockLock {
public:
    explicit BlockLock(pthread_mutex_t* mutex) : mutex_(mutex)
    {
        if (pthread_mutex_lock(mutex_) == EOWNERDEAD)
            pthread_mutex_consistent(mutex_);
    }
    ~BlockLock() { pthread_mutex_unlock(mutex_); }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;

private:
    pthread_mutex_t* mutex_;
};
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
    pthread_mutexattr_t mutexAttr;
    pthread_mutexattr_init(&mutexAttr);
    pthread_mutexattr_setpshared(&mutexAttr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&mutexAttr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&block->mutex, &mutexAttr);
    pthread_mutexattr_destroy(&mutexAttr);
    pthread_condattr_t condAttr;
    pthread_condattr_init(&condAttr);
    pthread_condattr_setpshared(&condAttr, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&condAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&block->cond, &condAttr);
    pthread_condattr_destroy(&condAttr);
    block->set = 0;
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
    BlockLock lock(&block_->mutex);
    block_->set = 1;
    pthread_cond_broadcast(&block_->cond);
}

void NamedEvent::Reset()
{
    BlockLock lock(&block_->mutex);
    block_->set = 0;
}

bool NamedEvent::IsSet() const
{
    BlockLock lock(&block_->mutex);
    return block_->set != 0;
}

bool NamedEvent::Wait(std::chrono::milliseconds timeout)
{
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    auto total = std::chrono::nanoseconds(timeout).count() + deadline.tv_nsec;
    deadline.tv_sec += static_cast<time_t>(total / 1000000000);
    deadline.tv_nsec = static_cast<long>(total % 1000000000);

    BlockLock lock(&block_->mutex);
    while (!block_->set) {
        int result = pthread_cond_timedwait(&block_->cond, &block_->mutex, &deadline);
        if (result == EOWNERDEAD)
            pthread_mutex_consistent(&block_->mutex);
        else if (result == ETIMEDOUT)
            return block_->set != 0;
    }
    return true;
}

}  // namespace korvalin::platform
