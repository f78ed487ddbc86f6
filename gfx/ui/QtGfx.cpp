/*
 * Turns a Qt image of whatever format into a bitmap: converted to 32-bit pixels first, then copied
 * row by row.
 */
#include "gfx/ui/QtGfx.h"

#include <cstring>

namespace korvalin::gfx {

Bitmap ToBitmap(const QImage& image)
{
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Bitmap out(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(out.Row(y), rgb.constScanLine(y), static_cast<std::size_t>(rgb.width()) * 4);
    return out;
}

}  // namespace korvalin::gfx
