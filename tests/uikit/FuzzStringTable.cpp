// Feeds arbitrary bytes to the string-table reader of the resource folder: it must return the
// table or stop with an error, never crash or read past the text.
#include "uikit/Resources.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        auto strings = korvalin::uikit::Resources::ParseStrings(std::string(reinterpret_cast<const char*>(data), size));
        (void)strings;
    } catch (const std::runtime_error&) {
    }
    return 0;
}
