#pragma once

#include "uikit/View.h"

#include <optional>
#include <utility>

namespace korvalin::uikit {

/// @brief A view larger than its window: the document size, page and line steps, and the
/// scroll position. Drawing and the mouse work in document coordinates: OnPaint moves the
/// device context's origin by the scroll position before OnDraw, and a client point plus the
/// position is the document point (document = client + offset).
class ScrollView : public View {
public:
    /// The document size; page and line steps (0: a tenth of the document and a tenth of a page).
    void SetScrollSizes(gfx::Size total, gfx::Size page = {}, gfx::Size line = {});
    gfx::Size TotalSize() const { return total_; }
    gfx::Size PageSize() const;
    gfx::Size LineSize() const;

    gfx::Point ScrollPosition() const { return position_; }
    /// Moves to `p`, held within 0 and the document size less the client size; repaints.
    void ScrollToPosition(gfx::Point p);
    /// Scrolls by whole lines or pages (negative: up or left).
    void ScrollByLines(int dx, int dy);
    /// The largest position that still shows the window full.
    gfx::Point MaxPosition() const;

    gfx::Point ClientToDocument(gfx::Point client) const { return client + position_; }
    gfx::Point DocumentToClient(gfx::Point doc) const { return doc - position_; }
    /// Moves the context's origin so that document coordinates draw where they show.
    void PrepareDC(gfx::DeviceContext& dc) const;

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnSize(gfx::Size) override;

    /// Fills a client rectangle with a colour over whatever the view draws there, until the
    /// mark is cleared: a spot a question is about (a wire end that blinks).
    void SetMark(const gfx::Rect& client, gfx::Colour colour);
    void ClearMark();
    const std::optional<std::pair<gfx::Rect, gfx::Colour>>& Mark() const { return mark_; }

protected:
    /// Draws the document in document coordinates.
    virtual void OnDraw(gfx::DeviceContext&) {}

private:
    gfx::Size total_;
    gfx::Size page_;
    gfx::Size line_;
    gfx::Point position_;
    std::optional<std::pair<gfx::Rect, gfx::Colour>> mark_;
};

}  // namespace korvalin::uikit
