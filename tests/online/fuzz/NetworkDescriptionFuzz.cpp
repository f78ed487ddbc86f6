// Feeds arbitrary text as the simulated network's description: it is read or refused with
// the line named, and a description that reads builds its network.
#include "comms/NetworkDescription.h"
#include "comms/SimulatedNetwork.h"

#include <string>

namespace {
struct NoOutbox : korvalin::comms::Outbox {
    void Send(const korvalin::DeviceMessage&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin::comms;
    NetworkDescription description;
    std::string error;
    if (!NetworkDescription::Parse(std::string(reinterpret_cast<const char*>(data), size), description, error))
        return 0;
    NoOutbox outbox;
    SimulatedNetwork network(0x100000, outbox);
    network.Build(description, error);
    return 0;
}
