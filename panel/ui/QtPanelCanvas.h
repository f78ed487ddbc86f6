#pragma once

#include "panel/PanelCanvas.h"

#include <QPainter>

namespace korvalin::panel::ui {

/// @brief The simulator face's drawing operations on a QPainter.
class QtPanelCanvas : public PanelCanvas {
public:
    explicit QtPanelCanvas(QPainter& painter) : p_(painter) {}

    void FillRect(const FaceRect& r, Rgb colour) override;
    void FrameRect(const FaceRect& r, Rgb colour, int width) override;
    void FillEllipse(const FaceRect& r, Rgb colour) override;
    void Ellipse(const FaceRect& r, Rgb colour, int width) override;
    void Polyline(const std::vector<std::pair<int, int>>& points, Rgb colour, int width) override;
    void Text(const FaceRect& r, std::string_view text, Rgb colour) override;
    void MonoImage(const FaceRect& dest, const PreviewBitmap& bits, int width, int height, Rgb one,
                   Rgb zero) override;

    /// The bitmap's top-left pixels as an image, one colour per bit value.
    static QImage ToImage(const PreviewBitmap& bits, int width, int height, QColor one, QColor zero);

private:
    QPainter& p_;
};

}  // namespace korvalin::panel::ui
