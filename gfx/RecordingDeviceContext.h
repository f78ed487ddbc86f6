#pragma once

#include "gfx/DeviceContext.h"

#include <string>
#include <vector>

namespace korvalin::gfx {

/// @brief A device context that draws nothing and writes down every call, for tests of
/// drawing code: compare Calls() with the expected list. Each call is one line such as
/// "Rectangle(10,10,50,40)" or "SelectPen(solid,1,0x0000FF)" (colours as 0xBBGGRR). Text is
/// measured with a fixed-pitch font: a line is as tall as the font's height (11 for the
/// default 8-point font, 13 for height 0) and every character half that wide (5 by default).
class RecordingDeviceContext : public DeviceContext {
public:
    explicit RecordingDeviceContext(Size deviceSize = {1000, 1000});

    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    /// Only the calls whose name (the text before '(') is `name`. Only tests call it.
    std::vector<std::string> CallsNamed(const std::string& name) const;
    /// Whether state changes (Select..., Set..., SaveState, RestoreState, clipping, mapping) are
    /// written down too; on by default.
    void SetRecordState(bool on) { recordState_ = on; }
    /// Whether anything is written down at all; off for a context only measured with, which
    /// would otherwise keep every call it was given for as long as it lives.
    void SetRecording(bool on) { recording_ = on; }

    int CharWidth() const;
    int LineHeight() const;

    Pen SelectPen(const Pen& pen) override;
    Brush SelectBrush(const Brush& brush) override;
    LogFont SelectFont(const LogFont& font) override;
    Colour SetTextColour(Colour c) override;
    Colour SetBackgroundColour(Colour c) override;
    BackgroundMode SetBackgroundMode(BackgroundMode mode) override;
    RasterOp SetRasterOp(RasterOp op) override;
    FillMode SetFillMode(FillMode mode) override;
    Point SetBrushOrigin(Point origin) override;
    int SaveState() override;
    bool RestoreState(int level = -1) override;
    void SetMapping(const Mapping& mapping) override;
    void SelectClipRegion(const Region* deviceRegion) override;
    void IntersectClipRect(const Rect& r) override;
    void ExcludeClipRect(const Rect& r) override;

    Rect DeviceBounds() const override { return {0, 0, size_.cx, size_.cy}; }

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
    Colour GetPixel(Point p) const override;
    void FillRect(const Rect& r, const Brush& brush) override;
    void FrameRect(const Rect& r, const Brush& brush) override;
    void PatBlt(const Rect& r, PatternOp op) override;
    void DrawFocusRect(const Rect& r) override;
    void DrawEdge(Rect& r, unsigned edge, unsigned flags) override;
    void TextOut(Point p, std::string_view text) override;
    int DrawText(std::string_view text, Rect& r, unsigned flags) override;
    Size GetTextExtent(std::string_view text) const override;
    TextMetrics GetTextMetrics() const override;
    void DrawBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, BlitOp op = BlitOp::SrcCopy) override;
    using DeviceContext::DrawBitmap;
    void TileBitmap(const Bitmap& bitmap, const Rect& dest, Point origin) override;
    void DrawTransparentBitmap(const Bitmap& bitmap, const Rect& dest, const Rect& src, Colour transparent) override;

    /// The text forms the calls use, for building expected lists.
    static std::string Describe(const Pen& pen);
    static std::string Describe(const Brush& brush);
    static std::string Describe(const Rect& r);
    static std::string Describe(Point p);
    static std::string DescribeColour(Colour c);

protected:
    void DrawTextRun(Point p, std::string_view text, const Rect* clip) override;

private:
    void Record(std::string call);
    void RecordState(std::string call);

    Size size_;
    std::vector<std::string> calls_;
    bool recordState_ = true;
    bool recording_ = true;
};

}  // namespace korvalin::gfx
