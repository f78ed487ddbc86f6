// Fuzz target: any bytes as a page image (and as each table block) must load or be refused
// with 12, and the keys and encoder it makes must run without reading or writing outside the
// image, the tables or the frame buffer.
#include <cstddef>
#include <cstdint>

#include "../PanelFixture.h"

namespace {

void Exercise(const korvalin::panel::PanelData& data)
{
    using namespace korvalin::panel;
    test::FakeHost host;
    test::RecordingBus bus;
    PanelFirmware firmware(host, bus, data);
    std::uint32_t now = 100;
    firmware.FirmwareTick(now, true);
    for (int slot = 0; slot < 6; ++slot) {
        host.keys[static_cast<std::size_t>(slot)] = 1;
        firmware.FirmwareTick(now += 70, false);
        host.counts = slot % 2 ? 3 : -2;
        firmware.FirmwareTick(now += 10, false);
        host.keys[static_cast<std::size_t>(slot)] = 0;
        firmware.FirmwareTick(now += 10, false);
    }
    firmware.FirmwareTick(now += 3000, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin::panel;
    const Bytes input(data, data + size);
    test::World world;
    PanelData asPage = world.data;
    asPage.pages = {input, input};
    Exercise(asPage);

    PanelData asTables = world.data;
    asTables.pages = {PanelDataWriter::PageImage(world.EmptyPage("T"))};
    asTables.parameterBlock = input;
    Exercise(asTables);
    asTables.parameterBlock = world.data.parameterBlock;
    asTables.optionBlock = input;
    Exercise(asTables);
    asTables.optionBlock = world.data.optionBlock;
    asTables.typeBlock = input;
    Exercise(asTables);
    return 0;
}
