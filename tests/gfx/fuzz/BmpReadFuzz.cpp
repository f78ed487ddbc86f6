// Feeds arbitrary bytes as a ".bmp" file through the reader and, when it takes them, through
// decoding and writing: nothing may be read past the data, whatever the headers say.
#include "gfx/DibImage.h"

#include <cstdint>

using namespace korvalin::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        DibImage dib = DibImage::FromBmpBytes(std::span<const std::uint8_t>(data, size));
        (void)dib.Palette();
        Bitmap pixels = dib.ToBitmap();
        if (!dib.IsCoreHeader())
            (void)dib.ToBmpBytes();
        (void)pixels;
    } catch (const DibFormatError&) {
    }
    return 0;
}
