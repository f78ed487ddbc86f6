// Feeds arbitrary bytes, as a communications process might write them, through the frame
// reader into the device-message and status endpoints: nothing may be stored or read out of
// bounds, whatever the lengths and words say.
#include "online/CommsStatusEndpoint.h"
#include "online/DeviceMessageEndpoint.h"
#include "online/LinkFrame.h"
#include "platform/WireBytes.h"
#include "tests/fuzz/PipeInput.h"

#include <array>
#include <cstdint>
#include <unistd.h>

using namespace korvalin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DeviceMessageEndpoint devices([] {});
    static CommsStatusEndpoint status(std::make_shared<platform::Event>(), [] {});
    const int fd = fuzz::PipeWithBytes(data, size);
    if (fd < 0)
        return 0;

    std::atomic<bool> stop{false};
    FrameReader reader(fd, kMaxIncomingFrameBody, &stop);
    std::array<std::uint8_t, kMaxIncomingFrameBody> body{};
    std::size_t length = 0;
    while (reader.Read(body.data(), length) == FrameReader::Result::Frame) {
        if (length < kFrameWordsBytes)
            continue;
        std::uint32_t destination = wire::GetLe32(body.data());
        CommsMessage message(body.data(), length);
        if (destination == 0 || destination == kEveryEndpoint)
            devices.Deliver(message);
        if (destination == 1 || destination == kEveryEndpoint)
            status.Deliver(message);
    }
    ::close(fd);
    devices.Queue().RemoveAll();
    return 0;
}
