/*
 * Carries out the panel face's drawing calls with a QPainter, converting the toolkit-neutral
 * rectangles and colours to Qt types on the way. Calls that change the pen, brush or render hints
 * save and restore the painter around themselves, so no setting leaks into the next call and their
 * order affects only what covers what.
 */
#include "panel/ui/QtPanelCanvas.h"

#include <QPolygon>

namespace korvalin::panel::ui {

namespace {

QColor ToQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

QRect ToQRect(const FaceRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

void QtPanelCanvas::FillRect(const FaceRect& r, Rgb colour)
{
    p_.fillRect(ToQRect(r), ToQColor(colour));
}

void QtPanelCanvas::FrameRect(const FaceRect& r, Rgb colour, int width)
{
    p_.save();
    p_.setPen(QPen(ToQColor(colour), width));
    p_.setBrush(Qt::NoBrush);
    // Qt draws a one-pixel outline one pixel beyond the rectangle's width and height. Shrinking by
    // 1 keeps it inside: a 10-wide rectangle at 0 is outlined on columns 0 to 9.
    p_.drawRect(ToQRect(r).adjusted(0, 0, -1, -1));
    p_.restore();
}

void QtPanelCanvas::FillEllipse(const FaceRect& r, Rgb colour)
{
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(Qt::NoPen);
    p_.setBrush(ToQColor(colour));
    p_.drawEllipse(ToQRect(r));
    p_.restore();
}

void QtPanelCanvas::Ellipse(const FaceRect& r, Rgb colour, int width)
{
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(QPen(ToQColor(colour), width));
    p_.setBrush(Qt::NoBrush);
    p_.drawEllipse(ToQRect(r));
    p_.restore();
}

void QtPanelCanvas::Polyline(const std::vector<std::pair<int, int>>& points, Rgb colour, int width)
{
    QPolygon polygon;
    for (const auto& [x, y] : points)
        polygon << QPoint(x, y);
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(QPen(ToQColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.drawPolyline(polygon);
    p_.restore();
}

void QtPanelCanvas::Text(const FaceRect& r, std::string_view text, Rgb colour)
{
    p_.save();
    p_.setPen(ToQColor(colour));
    // The length is passed along because a string view need not end in a null character.
    p_.drawText(ToQRect(r), Qt::AlignCenter, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    p_.restore();
}

// The bitmap must hold at least width x height pixels in the layout the preview renderer's Bit
// reads; set bits take the first colour.
QImage QtPanelCanvas::ToImage(const PreviewBitmap& bits, int width, int height, QColor one, QColor zero)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, PreviewRenderer::Bit(bits, x, y) ? one : zero);
    return image;
}

void QtPanelCanvas::MonoImage(const FaceRect& dest, const PreviewBitmap& bits, int width, int height, Rgb one,
                              Rgb zero)
{
    // An empty size would produce a null image, so nothing is drawn.
    if (width <= 0 || height <= 0)
        return;
    // Stretched without smoothing so each LCD pixel stays a sharp block.
    p_.drawImage(ToQRect(dest), ToImage(bits, width, height, ToQColor(one), ToQColor(zero)));
}

}  // namespace korvalin::panel::ui
