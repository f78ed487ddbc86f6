#pragma once

#include "gfx/GfxTypes.h"

#include <vector>

namespace korvalin::gfx {

/// @brief An area made of rectangles: what clipping and invalidation use. Kept as
/// non-overlapping rectangles, so its area is the sum of theirs.
class Region {
public:
    Region() = default;
    explicit Region(const Rect& r);

    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<Rect>& Rects() const { return rects_; }
    /// The smallest rectangle holding the region (empty when the region is).
    Rect Bounds() const;
    bool Contains(Point p) const;
    bool Intersects(const Rect& r) const;

    void Add(const Rect& r);  ///< Only tests call it.
    void Subtract(const Rect& r);
    void Intersect(const Rect& r);
    void Intersect(const Region& other);  ///< Only tests call it.

    friend bool operator==(const Region&, const Region&) = default;

private:
    std::vector<Rect> rects_;
};

}  // namespace korvalin::gfx
