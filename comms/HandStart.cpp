/*
 * Handles the words a person may type after the program's name, before the process takes up its
 * link. RunHandCommand picks the command: an exit status means it was carried out or refused, an
 * empty result leaves the process to run its link. A check loads the file and builds its devices
 * against an outbox that drops every message.
 */
#include "comms/HandStart.h"

#include "comms/NetworkDescription.h"
#include "comms/RaiseChannel.h"
#include "comms/SimulatedNetwork.h"

#include <cstdio>
#include <cstring>

namespace korvalin::comms {

namespace {
// Building the devices checks what parsing alone does not (each type is one comms simulates);
// nothing is sent anywhere.
class Nowhere : public Outbox {
public:
    void Send(const DeviceMessage&) override {}
};

int Check(const char* path)
{
    NetworkDescription description;
    std::string error;
    Nowhere outbox;
    SimulatedNetwork devices(0, outbox);
    // `error` is shared by both steps. Build runs only when LoadFile succeeded, so the text
    // printed comes from the step that failed.
    if (!NetworkDescription::LoadFile(path, description, error) || !devices.Build(description, error)) {
        std::fprintf(stderr, "comms: %s: %s\n", path, error.c_str());
        return 1;
    }
    std::printf("%s: %zu devices; comms can simulate this network\n", path, description.devices.size());
    return 0;
}
}  // namespace

const char* HandStartExplanation()
{
    return "comms is the simulated device network of Korvalin. It is not started by hand: the\n"
           "designer starts it (Network > Go Online) and talks to it over two pipes and named\n"
           "events that only exist for that link.\n"
           "The network it simulates is the file named by KORVALIN_COMMS_NETWORK, else\n"
           "comms-network.txt beside the program, else four built-in devices.\n"
           "To check a network description by hand:  comms --check FILE\n"
           "To make a device of the running network raise an event, as a real one does when it\n"
           "clips, fails or restarts:  comms --raise DEVICE clip|fault|restart [CHANNEL]\n";
}

std::optional<int> RunHandCommand(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(HandStartExplanation(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--check") == 0) {
        // Exactly one word must follow, so a path with spaces needs quotes. Status 2 marks wrong
        // usage, apart from 1 for an unsound description.
        if (argc != 3) {
            std::fputs("usage: comms --check FILE\n", stderr);
            return 2;
        }
        return Check(argv[2]);
    }
    if (std::strcmp(argv[1], "--raise") == 0)
        return RaiseChannel::Send(argc, argv);
    return std::nullopt;
}

}  // namespace korvalin::comms
