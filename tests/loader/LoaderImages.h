#pragma once

// Devices and images of the loader's tests: a simulated device's network entry, an image made
// by srec_cat from random bytes with its distribution file made by loader_encoder, and the
// flash a simulated device wrote. Tests that use them define KORVALIN_SREC_CAT and
// KORVALIN_ENCODER_PATH.
#include "tests/loader/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvalin::testing {

inline std::string Device(const std::string& name, const std::string& id, const std::string& extra = {}, int type = 4760)
{
    return "[device]\ntype = " + std::to_string(type) + "\nname = " + name + "\nid = " + id + "\n" + extra;
}

/// An image made by srec_cat from random bytes, its distribution file made by loader_encoder.
struct Image {
    std::vector<std::uint8_t> bytes;
    std::uint32_t base = 0;
    std::string distribution;
};

inline Image MakeImage(TestFolder& folder, std::uint32_t base, std::size_t size, const std::string& unit = "4760")
{
    Image image;
    image.base = base;
    std::mt19937 random(static_cast<unsigned>(size + base));
    image.bytes.resize(size);
    for (auto& b : image.bytes)
        b = static_cast<std::uint8_t>(random());
    folder.Write("image.bin", image.bytes);
    std::ostringstream srec;
    srec << KORVALIN_SREC_CAT << " '" << folder.File("image.bin") << "' -binary -offset 0x" << std::hex << base << std::dec
         << " -o '" << folder.File("image.srec") << "' -motorola -address-length=3 -output-block-size=32"
         << " -header 'Korvalin test' -enable=data-count -execution-start-address 0x" << std::hex << base;
    EXPECT_EQ(std::system(srec.str().c_str()), 0) << srec.str();
    image.distribution = folder.File("image.dis");
    std::string encode = std::string(KORVALIN_ENCODER_PATH) + " -i '" + folder.File("image.srec") + "' -o '" +
                         image.distribution + "' -p 1A3 -f " + unit + " -v 1.23 -s 2.00 > /dev/null";
    EXPECT_EQ(std::system(encode.c_str()), 0) << encode;
    return image;
}

/// The flash a device wrote when its download ended; waits for the file (bounded).
inline std::vector<std::uint8_t> ReadFlash(const std::string& path)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() == 0x100000 || std::chrono::steady_clock::now() > deadline)
            return bytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace korvalin::testing
