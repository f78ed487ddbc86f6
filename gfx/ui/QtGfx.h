#pragma once

#include "gfx/Bitmap.h"
#include "gfx/DibImage.h"
#include "gfx/GfxTypes.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

// Conversions between the drawing layer's values and Qt's, for the hosts.
namespace korvalin::gfx {

inline QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline Colour FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
inline QPoint ToQPoint(Point p) { return {p.x, p.y}; }
inline QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline Rect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

/// A raster image that reads the bitmap's pixels in place: valid only while the bitmap lives
/// and is not resized.
inline QImage WrapBitmap(const Bitmap& bitmap)
{
    return QImage(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
                  bitmap.Width() * 4, QImage::Format_RGB32);
}

/// A copy of a raster image as a bitmap.
Bitmap ToBitmap(const QImage& image);

}  // namespace korvalin::gfx
