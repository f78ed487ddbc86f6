#pragma once

#include "gfx/DeviceContext.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <array>
#include <map>
#include <memory>
#include <optional>

class QImage;

namespace korvalin::gfx {

/// @brief The device context of the Qt hosts, on a QPainter. Views draw into a raster image
/// (their back buffer, Format_RGB32), where every mix mode, XOR included, is exact; the host
/// then shows the image. XOR feedback drawn between repaints goes into the same image, so it
/// always lands on the picture it inverts. On other devices (the printer) mix modes that the
/// painter cannot do draw as plain copies.
class QtDeviceContext : public DeviceContext {
public:
    /// Draws into `target` (a raster image; Format_RGB32 keeps mix modes opaque).
    explicit QtDeviceContext(QImage& target);
    /// Draws through a painter already begun on some device of `deviceSize` pixels.
    QtDeviceContext(QPainter& painter, Size deviceSize);
    ~QtDeviceContext() override;
    QtDeviceContext(const QtDeviceContext&) = delete;
    QtDeviceContext& operator=(const QtDeviceContext&) = delete;

    /// The painter, for drawing the context does not offer; what is set on it there is set
    /// again by the context's next figure.
    QPainter& Painter()
    {
        ForgetPainterTools();
        return *painter_;
    }

    Rect DeviceBounds() const override { return {0, 0, size_.cx, size_.cy}; }

    void LineTo(Point p) override;
    void Polyline(std::span<const Point> points) override;
    void Polygon(std::span<const Point> points) override;
    void Rectangle(const Rect& r) override;
    void RoundRect(const Rect& r, Size corner) override;
    void Ellipse(const Rect& r) override;
    void Arc(const Rect& r, Point start, Point end) override;
    void Chord(const Rect& r, Point start, Point end) override;
    void Pie(const Rect& r, Point start, Point end) override;
    Colour SetPixel(Point p, Colour c) override;
    Colour GetPixel(Point p) const override;
    void FillRect(const Rect& r, const Brush& brush) override;
    void PatBlt(const Rect& r, PatternOp op) override;
    void DrawFocusRect(const Rect& r) override;
    Size GetTextExtent(std::string_view text) const override;
    TextMetrics GetTextMetrics() const override;
    void DrawBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, BlitOp op = BlitOp::SrcCopy) override;
    using DeviceContext::DrawBitmap;
    void TileBitmap(const Bitmap& bitmap, const Rect& dest, Point origin) override;
    void DrawTransparentBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, Colour transparent) override;

    /// The Qt font a logical font draws with (cached).
    static QFont ToQFont(const LogFont& font);

protected:
    void StateReplaced() override;
    void DrawTextRun(Point p, std::string_view text, const Rect* clip) override;

private:
    struct FontEntry {
        QFont font;
        QFontMetrics metrics;
    };

    /// The pen a figure draws with as the painter takes it; equal keys make equal pens.
    struct PenKey {
        PenStyle style = PenStyle::Null;
        Colour colour = 0;
        int width = 0;
        friend bool operator==(const PenKey&, const PenKey&) = default;
    };
    /// A plain brush (solid or none) as the painter takes it; other brushes are made each time.
    struct BrushKey {
        bool solid = false;
        Colour colour = 0;
        friend bool operator==(const BrushKey&, const BrushKey&) = default;
    };
    /// The mapping and clip region the painter has.
    struct Geometry {
        Mapping mapping;
        std::optional<Region> clip;
    };

    void Init();
    // Mirrors the mapping and the clip region into the painter when they changed.
    void SyncGeometry();
    // Prepares pen, brush and mix mode for a figure; false when nothing should be drawn.
    bool PrepareFigure(bool withBrush);
    // Solid fills of a raster image: straight into its pixels where the painter would only
    // copy the colour there (a 32-bit image, no scaling), the clip region kept; false where
    // the painter must fill.
    bool FillPixels(const Rect& r, Colour c);
    void FillDeviceRect(const Rect& device, std::uint32_t pixel);
    // A page of controls draws thousands of figures in a handful of pens and brushes: the
    // painter's pen and brush are set only when they differ from what it has.
    void SetPen(const PenKey& key);
    void SetPlainBrush(const BrushKey& key);
    void ForgetPainterTools()
    {
        painterPen_.reset();
        painterBrush_.reset();
        painterGeometry_.reset();
        geometryDirty_ = true;
    }
    void SetComposition(QPainter::CompositionMode mode);
    QBrush MakeBrush(const Brush& brush) const;
    const FontEntry& CurrentFont() const;

    std::optional<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
    QImage* image_ = nullptr;
    std::uint8_t* pixels_ = nullptr;  // the image's pixels as the painter draws them, when 32-bit
    std::ptrdiff_t stride_ = 0;
    Size size_;
    bool rasterOps_ = false;
    bool geometryDirty_ = true;
    QPainter::CompositionMode composition_ = QPainter::CompositionMode_SourceOver;
    std::optional<PenKey> painterPen_;
    std::optional<BrushKey> painterBrush_;
    std::optional<Geometry> painterGeometry_;
    mutable std::map<std::array<std::uint8_t, LogFont::kRecordSize>, std::unique_ptr<FontEntry>> fonts_;
    mutable const FontEntry* currentFont_ = nullptr;
    mutable LogFont currentFontKey_;
};

}  // namespace korvalin::gfx
