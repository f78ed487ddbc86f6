/*
 * Carries event requests from one process to another over a Unix datagram socket. The constructor
 * binds the socket and starts a thread; Listen parses each datagram and passes it to the network's
 * Raise, while the static Send builds the same three-field text from command-line arguments.
 * SocketPath and HappeningNamed serve both ends, so address and event words agree. A pipe lets the
 * destructor wake the thread, which must end before the descriptors are closed.
 */
#include "comms/RaiseChannel.h"

#include "comms/SimulatedNetwork.h"
#include "platform/ProgramPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvalin::comms {

namespace {
constexpr std::size_t kMaxRequest = 256;

// False for an empty path or one that leaves no room for its NUL: with a 108-byte sun_path, the
// longest path accepted has 107 bytes.
bool AddressOf(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}
}  // namespace

std::string RaiseChannel::SocketPath()
{
    const std::string state = platform::UserStateDirectory();
    return state.empty() ? state : state + "/korvalin/comms.socket";
}

std::optional<SimulatedDevice::Happening> RaiseChannel::HappeningNamed(const std::string& name)
{
    if (name == "clip")
        return SimulatedDevice::Happening::Clip;
    if (name == "fault")
        return SimulatedDevice::Happening::Fault;
    if (name == "restart")
        return SimulatedDevice::Happening::Restarted;
    return std::nullopt;
}

RaiseChannel::RaiseChannel(SimulatedNetwork& network) : network_(network), path_(SocketPath())
{
    sockaddr_un address;
    if (!AddressOf(path_, address))
        return;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A socket left by a comms that was killed answers no one: it is taken over.
        const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // A socket file with nobody behind it refuses the connection. When the connect succeeds,
        // another process still listens, and its socket is left alone.
        const bool stale = errno == EADDRINUSE && probe >= 0 &&
                           ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                           errno == ECONNREFUSED;
        if (probe >= 0)
            ::close(probe);
        if (!stale || ::unlink(path_.c_str()) != 0 ||
            ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(s);
            return;
        }
    }
    ::chmod(path_.c_str(), 0600);
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(s);
        ::unlink(path_.c_str());
        return;
    }
    // Set before the thread starts, because Listen reads it. It stays -1 on each earlier return,
    // which tells the destructor that there is nothing to stop.
    socket_ = s;
    listener_ = std::thread([this] { Listen(); });
}

RaiseChannel::~RaiseChannel()
{
    if (socket_ < 0)
        return;
    const char stop = 0;
    // The poll in Listen has no timeout, so this byte is what ends the wait. The join must precede
    // the closes, as the thread uses these descriptors until it returns.
    [[maybe_unused]] const auto written = ::write(wake_[1], &stop, 1);
    listener_.join();
    ::close(socket_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::unlink(path_.c_str());
}

void RaiseChannel::Listen()
{
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Checked before the socket, so a stop request wins over datagrams still queued.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        char buffer[kMaxRequest + 1];
        const ssize_t got = ::recv(socket_, buffer, kMaxRequest, 0);
        if (got <= 0)
            continue;
        const std::string request(buffer, static_cast<std::size_t>(got));
        const auto first = request.find('\n');
        const auto second = first == std::string::npos ? first : request.find('\n', first + 1);
        // Both newlines are required. In "amp\nclip\n3" they are at 3 and 8, which gives the event
        // "clip" and channel 3.
        if (second == std::string::npos)
            continue;
        const auto happening = HappeningNamed(request.substr(first + 1, second - first - 1));
        // Text that is no number becomes 0 and fails the range check below, which also keeps the
        // value within the one byte it is cast to.
        const int channel = std::atoi(request.c_str() + second + 1);
        if (happening && channel >= 1 && channel <= 255)
            network_.Raise(request.substr(0, first), *happening, static_cast<std::uint8_t>(channel));
    }
}

int RaiseChannel::Send(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || !HappeningNamed(argv[3])) {
        std::fputs("usage: comms --raise DEVICE clip|fault|restart [CHANNEL]\n", stderr);
        return 2;
    }
    const int channel = argc == 5 ? std::atoi(argv[4]) : 1;
    const std::string device = argv[2];
    // A newline in the name would shift the fields that Listen splits at newlines.
    if (channel < 1 || channel > 255 || device.empty() || device.find('\n') != std::string::npos) {
        std::fputs("comms: the channel is 1 to 255, the device a name\n", stderr);
        return 2;
    }
    sockaddr_un address;
    const std::string path = SocketPath();
    const int s = AddressOf(path, address) ? ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    const std::string request = device + "\n" + argv[3] + "\n" + std::to_string(channel);
    // When the path is unusable s is -1, and the short circuit keeps the unfilled address from
    // being used.
    const bool sent = s >= 0 && ::sendto(s, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&address),
                                         sizeof address) == static_cast<ssize_t>(request.size());
    if (s >= 0)
        ::close(s);
    if (!sent) {
        std::fputs("comms: no simulated network is running (go online in the designer first)\n", stderr);
        return 1;
    }
    // This confirms delivery to the socket only; the listener sends no answer about the device or
    // its log.
    std::printf("comms: asked %s to raise a %s\n", device.c_str(), argv[3]);
    return 0;
}

}  // namespace korvalin::comms
