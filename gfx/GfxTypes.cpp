/*
 * Gives each system colour a fixed 0x00BBGGRR value, so edges and focus marks look alike whatever
 * the desktop's own settings; an unlisted value gives black.
 */
#include "gfx/GfxTypes.h"

namespace korvalin::gfx {

Colour GetSystemColour(SystemColour which)
{
    switch (which) {
    case SystemColour::Face: return 0xC0C0C0;
    case SystemColour::Highlight: return kWhite;
    case SystemColour::Light: return 0xDFDFDF;
    case SystemColour::Shadow: return 0x808080;
    case SystemColour::DarkShadow: return kBlack;
    case SystemColour::Window: return kWhite;
    case SystemColour::WindowText: return kBlack;
    }
    return kBlack;
}

}  // namespace korvalin::gfx
