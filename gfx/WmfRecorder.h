#pragma once

#include "gfx/DeviceContext.h"

#include <cstdint>
#include <vector>

namespace korvalin::gfx {

/// Record functions of Windows metafiles that the recorder writes and the player reads.
namespace wmf {
enum Function : std::uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDeleteObject = 0x01F0,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kStretchDib = 0x0F43,
    // Records that create objects the player does not draw with; they still take a slot.
    kCreatePalette = 0x00F7,
    kDibCreatePatternBrush = 0x0142,
    kCreatePatternBrush = 0x01F9,
    kCreateRegion = 0x06FF,
};
// Ternary raster operations of block transfers.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kSrcAnd = 0x008800C6;
constexpr std::uint32_t kSrcPaint = 0x00EE0086;
constexpr std::uint32_t kSrcInvert = 0x00660046;
constexpr std::uint32_t kPatCopy = 0x00F00021;
constexpr std::uint32_t kPatInvert = 0x005A0049;
constexpr std::uint32_t kDstInvert = 0x00550009;
constexpr std::uint32_t kBlackness = 0x00000042;
constexpr std::uint32_t kWhiteness = 0x00FF0062;
}  // namespace wmf

/// @brief A device context that writes what is drawn as the records of a Windows metafile, in
/// the coordinates of a frame (set as the metafile's window). Used to write placeable
/// metafiles and for pictures the program makes itself. Text is stored in the metafile's
/// 8-bit form (characters outside it become '?'); pattern brushes are stored as solid brushes
/// of their colour; clip regions other than rectangles and focus rectangles are not recorded.
class WmfRecorder : public DeviceContext {
public:
    explicit WmfRecorder(const Rect& frame);

    /// The Windows metafile: the 18-byte header, the records and the end record.
    std::vector<std::uint8_t> Finish();

    Pen SelectPen(const Pen& pen) override;
    Brush SelectBrush(const Brush& brush) override;
    LogFont SelectFont(const LogFont& font) override;
    Colour SetTextColour(Colour c) override;
    Colour SetBackgroundColour(Colour c) override;
    BackgroundMode SetBackgroundMode(BackgroundMode mode) override;
    RasterOp SetRasterOp(RasterOp op) override;
    FillMode SetFillMode(FillMode mode) override;
    int SaveState() override;
    bool RestoreState(int level = -1) override;
    void IntersectClipRect(const Rect& r) override;
    void ExcludeClipRect(const Rect& r) override;

    Rect DeviceBounds() const override { return {0, 0, frame_.Width(), frame_.Height()}; }
    Point MoveTo(Point p) override;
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
    Colour GetPixel(Point) const override { return 0xFFFFFFFF; }
    void FillRect(const Rect& r, const Brush& brush) override;
    void PatBlt(const Rect& r, PatternOp op) override;
    void DrawFocusRect(const Rect&) override {}
    Size GetTextExtent(std::string_view text) const override;
    TextMetrics GetTextMetrics() const override;
    void DrawBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, BlitOp op = BlitOp::SrcCopy) override;
    using DeviceContext::DrawBitmap;
    void DrawTransparentBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, Colour transparent) override;

protected:
    void DrawTextRun(Point p, std::string_view text, const Rect* clip) override;

private:
    void Emit(std::uint16_t function, std::initializer_list<int> words);
    void EmitBytes(std::uint16_t function, const std::vector<std::uint8_t>& params);
    int CreatePenObject(const Pen& pen);
    int CreateBrushObject(const Brush& brush);
    void EmitRect(std::uint16_t function, const Rect& r);
    void EmitArc(std::uint16_t function, const Rect& r, Point start, Point end);
    void EmitPoints(std::uint16_t function, std::span<const Point> points);

    Rect frame_;
    std::vector<std::uint8_t> records_;
    std::uint32_t maxRecordWords_ = 0;
    int objects_ = 0;
};

}  // namespace korvalin::gfx
