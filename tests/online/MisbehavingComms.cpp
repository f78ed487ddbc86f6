// A communications process that misbehaves on purpose, in the way the environment variable
// KORVALIN_TEST_CHILD_MODE names, so that tests can see the designer survive it.
#include "comms/ChildLink.h"
#include "online/DeviceMessage.h"
#include "online/LinkFrame.h"
#include "platform/NamedEvent.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

using namespace korvalin;
using namespace korvalin::comms;

namespace {
void DrainUntilEnd(ChildLink& link)
{
    std::uint32_t word2 = 0;
    std::vector<std::uint8_t> payload;
    while (link.ReadFrame(word2, payload)) {
    }
}

// Random bytes, sent and flushed; their first two read as a length far over any frame's.
void SendGarbage(ChildLink& link)
{
    std::vector<std::uint8_t> junk(600);
    unsigned seed = 12345;
    for (auto& byte : junk) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    link.SendBytes(junk);
    link.Flush(std::chrono::seconds(2));
}

void SendHello(ChildLink& link, std::uint32_t type)
{
    DeviceMessage hello(0x100000, 7, type, nullptr, 0);
    link.SendDeviceMessage(hello);
}
}  // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    const char* chosen = std::getenv("KORVALIN_TEST_CHILD_MODE");
    const std::string mode = chosen ? chosen : "";
    if (mode == "exit")
        return 3;
    ChildLink link(STDIN_FILENO, STDOUT_FILENO);
    std::string error;
    if (!link.Open(error))
        return 2;
    if (mode == "silent") {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return 0;
    }
    if (mode == "garbagefirst") {
        // The link dies before the designer's start has seen the process ready: the garbage is
        // on its way first, and the process is gone as soon as it has said it is ready.
        SendGarbage(link);
        link.SignalReady();
        return 0;
    }
    link.SignalReady();

    if (mode == "hammer") {
        // Changes the designer's events without end and never sends a frame, so that a signal
        // that stops this process most likely catches it inside a change of one of them: the
        // event the designer waits on before it writes, and the one its reader waits on.
        const char* prefix = std::getenv(kLinkEventsVariable);
        const std::string names = prefix ? prefix : "";
        auto taken = platform::NamedEvent::Open(names + kEventKVtoCommsDataRead);
        auto announce = platform::NamedEvent::Open(names + kEventCommsToKVDataToRead);
        if (!taken || !announce)
            return 4;
        for (;;) {
            taken->Set();
            taken->Reset();
            announce->Set();
            announce->Reset();
        }
    }

    if (mode == "toolong") {
        std::vector<std::uint8_t> frame(2 + 300, 0xAB);
        frame[0] = 300 & 0xFF;
        frame[1] = 300 >> 8;
        link.SendBytes(frame);
    } else if (mode == "garbage") {
        // Once the designer is online and speaks: the link dies on a link that was up.
        std::uint32_t word2 = 0;
        std::vector<std::uint8_t> payload;
        link.ReadFrame(word2, payload);
        SendGarbage(link);
        return 0;
    } else if (mode == "crash") {
        // Dies as soon as the designer sends it anything.
        std::uint32_t word2 = 0;
        std::vector<std::uint8_t> payload;
        link.ReadFrame(word2, payload);
        std::abort();
    } else if (mode == "error") {
        link.SendErrorReport("serial port missing");
    } else if (mode == "zerolength") {
        SendHello(link, 40);
        link.SendBytes({0, 0});
        SendHello(link, 41);
    } else if (mode == "short") {
        link.SendBytes({12, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 3, 0, 0, 0});  // busy, to every endpoint
        link.SendBytes({4, 0, 1, 2, 3, 4});                    // shorter than its two words
        link.SendBytes({8, 0, 1, 0, 0, 0, 1, 0, 0, 0});        // status frame without its code
        link.SendBytes({12, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0});  // unknown status code
        link.SendBytes({10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9});  // device message of 2 bytes
        SendHello(link, 42);
    }
    link.Flush(std::chrono::seconds(2));
    DrainUntilEnd(link);
    return 0;
}
