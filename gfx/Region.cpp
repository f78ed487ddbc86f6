/*
 * Does area arithmetic on a list of rectangles. The changing methods work out new pieces first and
 * then swap or append them, and because SubtractInto cuts a rectangle into pieces that do not
 * overlap, the list stays free of overlaps. How an area is split depends on the order of
 * operations, and equality compares the lists, so equal areas can compare unequal.
 */
#include "gfx/Region.h"

namespace korvalin::gfx {
namespace {

// The parts of `a` outside `b`: at most four rectangles (bands above, below, left, right).
void SubtractInto(const Rect& a, const Rect& b, std::vector<Rect>& out)
{
    Rect cut = a.Intersect(b);
    if (cut.IsEmpty()) {
        out.push_back(a);
        return;
    }
    // The bands above and below take the full width, those at the sides only the height of the
    // cut, so no corner is covered twice. Taking {2,2,6,6} from {0,0,10,10} gives {0,0,10,2},
    // {0,6,10,10}, {0,2,2,6} and {6,2,10,6}. If b covers a, nothing is added.
    if (a.top < cut.top)
        out.push_back({a.left, a.top, a.right, cut.top});
    if (cut.bottom < a.bottom)
        out.push_back({a.left, cut.bottom, a.right, a.bottom});
    if (a.left < cut.left)
        out.push_back({a.left, cut.top, cut.left, cut.bottom});
    if (cut.right < a.right)
        out.push_back({cut.right, cut.top, a.right, cut.bottom});
}

}  // namespace

Region::Region(const Rect& r)
{
    if (!r.IsEmpty())
        rects_.push_back(r);
}

Rect Region::Bounds() const
{
    Rect b;
    for (const Rect& r : rects_)
        b = b.Union(r);
    return b;
}

bool Region::Contains(Point p) const
{
    for (const Rect& r : rects_)
        if (r.Contains(p))
            return true;
    return false;
}

bool Region::Intersects(const Rect& r) const
{
    for (const Rect& x : rects_)
        if (!x.Intersect(r).IsEmpty())
            return true;
    return false;
}

void Region::Add(const Rect& r)
{
    if (r.IsEmpty())
        return;
    // Whatever existing rectangles already cover is cut from r, so only the new area is appended;
    // a fully covered r adds nothing.
    std::vector<Rect> pieces{r};
    for (const Rect& existing : rects_) {
        std::vector<Rect> next;
        for (const Rect& p : pieces)
            SubtractInto(p, existing, next);
        pieces.swap(next);
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Subtract(const Rect& r)
{
    std::vector<Rect> next;
    for (const Rect& existing : rects_)
        SubtractInto(existing, r, next);
    rects_.swap(next);
}

void Region::Intersect(const Rect& r)
{
    std::vector<Rect> next;
    for (const Rect& existing : rects_) {
        Rect cut = existing.Intersect(r);
        if (!cut.IsEmpty())
            next.push_back(cut);
    }
    rects_.swap(next);
}

void Region::Intersect(const Region& other)
{
    std::vector<Rect> next;
    for (const Rect& a : rects_)
        for (const Rect& b : other.rects_) {
            Rect cut = a.Intersect(b);
            if (!cut.IsEmpty())
                next.push_back(cut);
        }
    rects_.swap(next);
}

}  // namespace korvalin::gfx
