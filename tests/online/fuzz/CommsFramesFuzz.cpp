// Feeds arbitrary bytes, as the designer might write them, through the communications
// process's reading: frames, then device messages handed to the default simulated network.
// Nothing may be read out of bounds, whatever the lengths, words and messages say.
#include "comms/NetworkDescription.h"
#include "comms/SimulatedNetwork.h"
#include "online/DeviceMessage.h"
#include "online/LinkFrame.h"
#include "platform/WireBytes.h"
#include "tests/fuzz/PipeInput.h"

#include <array>
#include <atomic>
#include <unistd.h>

namespace {
struct NoOutbox : korvalin::comms::Outbox {
    void Send(const korvalin::DeviceMessage&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    static NoOutbox outbox;
    static comms::SimulatedNetwork* network = [] {
        auto* built = new comms::SimulatedNetwork(0x100000, outbox);
        comms::NetworkDescription description;
        std::string error;
        if (comms::NetworkDescription::Parse(comms::NetworkDescription::DefaultText(), description, error))
            built->Build(description, error);
        return built;
    }();
    const int fd = fuzz::PipeWithBytes(data, size);
    if (fd < 0)
        return 0;
    std::atomic<bool> stop{false};
    FrameReader reader(fd, kMaxIncomingFrameBody, &stop);
    std::array<std::uint8_t, kMaxIncomingFrameBody> body{};
    std::size_t length = 0;
    while (reader.Read(body.data(), length) == FrameReader::Result::Frame) {
        if (length < kFrameWordsBytes || wire::GetLe32(body.data() + 4) != kFrameDeviceMessage)
            continue;
        DeviceMessage message;
        if (message.Parse(body.data() + kFrameWordsBytes, length - kFrameWordsBytes))
            network->Receive(message);
    }
    ::close(fd);
    return 0;
}
