// The state and button attribute sets: the on and off tests, the two "Operation" pages, the
// versioned stored form and the button faces drawn through the device context.
#include "config/ProcessingObjectInstance.h"
#include "classlib/PRSInfo.h"
#include "gfx/DeviceContext.h"
#include "images/ManagedImages.h"
#include "mapwin/AttributeFields.h"
#include "mapwin/cCVSStateAttributes.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionNotice.h"
#include "values/NetworkObject.h"

#include <array>

namespace korvalin::mapwin {
namespace {

// These versions gate the reading of fields that joined the stored form later; Serialize relies on
// them to keep its place in older design files.
constexpr int kFirstVersionWithInvisible = 25;
constexpr int kFirstVersionWithStateTests = 29;
constexpr int kFirstVersionWithImage = 37;
constexpr int kFirstVersionWithMomentary = 46;
// Files of these versions keep the button's invisible flag after the state set.
constexpr int kFirstVersionWithButtonWord = 16;
// From the next version, 25, the state set stores the invisible flag itself, so the two ways of
// reading it never meet in one file.
constexpr int kLastVersionWithButtonWord = 24;

/// The design's picture that `identity` names, held by `holder`. A name that finds an object
/// of another kind (a damaged file, or a value named like a picture) gives no picture and
/// leaves that object unheld.
CCOMManagedResource* LookUpImage(ObjectRegistry& registry, const Identity& identity, Possessor* holder)
{
    Possession* found = registry.Lookup(identity, holder);
    auto* image = dynamic_cast<CCOMManagedResource*>(found);
    if (found != nullptr && image == nullptr)
        registry.Release(found, holder);
    return image;
}

constexpr gfx::Colour kLight = 0xFFFFFF;
constexpr gfx::Colour kDark = 0x404040;

/// The middle column (or the two middle columns of an even size) of `from`..`to`.
std::pair<int, int> Middle(int from, int size)
{
    const int c = from + (size + 1) / 2;
    return {c, (size + 1) % 2 == 0 ? c + 1 : c};
}

void Line(gfx::DeviceContext& dc, gfx::Colour c, gfx::Point a, gfx::Point b)
{
    const gfx::Pen old = dc.SelectPen(gfx::Pen::Solid(c));
    dc.MoveTo(a);
    dc.LineTo(b);
    // The caller's pen goes back after each line, so these helpers can be mixed freely with the
    // caller's own selections.
    dc.SelectPen(old);
}

void FilledPolygon(gfx::DeviceContext& dc, gfx::Colour outline, gfx::Colour fill, std::span<const gfx::Point> points)
{
    const gfx::Pen oldPen = dc.SelectPen(gfx::Pen::Solid(outline));
    const gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::Solid(fill));
    dc.Polygon(points);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

}  // namespace

// The points run from the top by the left, the bottom and the right, two for each tip, so a tip
// can be flat. Points 0-1, 2-3, 4-5 and 6-7 are the slanted sides, which DrawDiamond picks by
// index. A 10 by 10 rectangle at the origin has both points of each tip equal: (5,0), (0,5),
// (5,10) and (10,5).
std::array<gfx::Point, 8> DiamondPoints(const gfx::Rect& r)
{
    const auto [cx, cx2] = Middle(r.left, r.Width());
    const auto [cy, cy2] = Middle(r.top, r.Height());
    return {{{cx, r.top}, {r.left, cy}, {r.left, cy2}, {cx, r.bottom}, {cx2, r.bottom}, {r.right, cy2}, {r.right, cy}, {cx2, r.top}}};
}

cCVSStateAttributes::cCVSStateAttributes() : Possessor(GetDesignRegistry()) {}

cCVSStateAttributes::cCVSStateAttributes(const cCVSStateAttributes& o)
    : cCVSAttributeBase(o), Possessor(o.GetRegistry()), imageColumns(o.imageColumns), imageRows(o.imageRows),
      forcedOff(o.forcedOff), shape(o.shape), currentState(o.currentState), pressed(o.pressed), onColour(o.onColour),
      offColour(o.offColour), offState(o.offState), onState(o.onState), visibleWhenOff(o.visibleWhenOff),
      visibleWhenOn(o.visibleWhenOn), invisible(o.invisible), momentary(o.momentary), invert(o.invert)
{
    // The copy looks the picture up under its own name as holder instead of copying the pointer,
    // so each set has its own hold to release.
    if (o.image_ != nullptr && GetRegistry() != nullptr)
        image_ = static_cast<CCOMManagedResource*>(GetRegistry()->Lookup(o.image_->GetIdentity(), this));
}

cCVSStateAttributes::~cCVSStateAttributes() = default;

// kAnyState matches each state except the one the other test names: with offState any and onState
// 1, state 3 is off and state 1 is not. The two tests are not opposites: with offState 0 and
// onState 1, state 2 is neither off nor on. A forced-off set is off whatever its state.
bool cCVSStateAttributes::IsOff() const
{
    if (forcedOff != 0)
        return true;
    return (currentState == offState || offState == kAnyState) && currentState != onState;
}

bool cCVSStateAttributes::IsOn() const
{
    if (forcedOff != 0)
        return false;
    return (currentState == onState || onState == kAnyState) && currentState != offState;
}

void cCVSStateAttributes::SetImage(CCOMManagedResource* image)
{
    // Without this, setting the held picture again would release it before looking it up.
    if (image == image_)
        return;
    // The old hold is given back first, except while the registry is shutting down; the pointer is
    // cleared either way.
    if (image_ != nullptr && GetRegistry() != nullptr && !ObjectRegistry::IsShuttingDown())
        GetRegistry()->Release(image_, this);
    image_ = nullptr;
    if (image != nullptr && GetRegistry() != nullptr)
        image_ = static_cast<CCOMManagedResource*>(GetRegistry()->Lookup(image->GetIdentity(), this));
}

bool cCVSStateAttributes::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // Notices about other objects, or while no picture is held, are answered false and go no
    // further.
    if (possession != image_ || image_ == nullptr)
        return false;
    // The picture is about to disappear, so the pointer is dropped without a Release. The set then
    // draws its shape as if it never had a picture.
    if (notice.kind == kNoticeGoingAway) {
        image_ = nullptr;
        return true;
    }
    return Possessor::OnNotify(possession, notice);
}

gfx::Colour cCVSStateAttributes::LampColour() const
{
    // Everything not off shows the on colour, also a state that is neither off nor on.
    return forcedOff != 0 || IsOff() ? offColour : onColour;
}

namespace {

/// What the set and its descriptor hold alike; the forced-off code and the picture are not.
template <class Set, class Element, class Copy>
void StateDescriptor(Set& s, Element& e, Copy copy)
{
    // The set stands left and the element right in each pair, whichever way the copy goes.
    copy(s.offState, e.offState);
    copy(s.onState, e.onState);
    copy(s.visibleWhenOff, e.visibleWhenOff);
    copy(s.visibleWhenOn, e.visibleWhenOn);
    copy(s.shape, e.shape);
    copy(s.currentState, e.currentState);
    copy(s.offColour, e.offColour);
    copy(s.onColour, e.onColour);
    copy(s.invisible, e.invisible);
    copy(s.momentary, e.momentary);
    copy(s.invert, e.invert);
}

template <class Page, class Set, class Copy>
void MonostatePageFields(Page& p, Set& s, Copy copy)
{
    copy(p.shape, s.shape);
    copy(p.invisible, s.invisible);
}

/// The two-state page's fields but its picture.
template <class Page, class Set, class Copy>
void BistatePageFields(Page& p, Set& s, Copy copy)
{
    // Shape and the invisible flag are on both pages, so the one-state list is reused here.
    MonostatePageFields(p, s, copy);
    copy(p.offColour, s.offColour);
    copy(p.onColour, s.onColour);
    copy(p.momentary, s.momentary);
    copy(p.invert, s.invert);
}

}  // namespace

void cCVSStateAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    StateDescriptor(*this, e, kFromDescriptor);
    // Only the code 1 forces the set off; any other code clears the flag.
    forcedOff = e.forcedOffCode == 1 ? 1 : 0;
    // Each early return from here on leaves the picture and its grid as they were, so a descriptor
    // without a usable picture does not remove one already held.
    if (e.imageResourceId == 0 || GetRegistry() == nullptr)
        return;
    const PRSInfo* library = GetDesignLibrary();
    const ResourceDescriptorRecord* resource =
        library != nullptr ? library->FindResource(static_cast<std::uint16_t>(e.imageResourceId)) : nullptr;
    if (resource == nullptr)
        return;
    if (CCOMManagedResource* image = ImportLibraryImage(*GetRegistry(), library, *resource, 0)) {
        // The old hold must go before image_ is overwritten, or nothing would release it.
        SetImage(nullptr);
        // Register makes this set the holder, and its answer, not the imported pointer, is what
        // the set keeps.
        image_ = static_cast<CCOMManagedResource*>(GetRegistry()->Register(image, this));
        if (image_ != nullptr) {
            imageColumns = e.imageColumns;
            imageRows = e.imageRows;
        }
    }
}

// The element's forced-off code and picture id keep what the caller had in them; only the
// picture's grid is written here.
DialogBoxElement& cCVSStateAttributes::FillDescriptor(DialogBoxElement& e) const
{
    StateDescriptor(*this, e, kToDescriptor);
    e.imageColumns = imageColumns;
    e.imageRows = imageRows;
    return e;
}

// momentaryPage chooses the one-state page, which has no colours, picture or momentary field to
// load.
void cCVSStateAttributes::LoadIntoPage(ControlPages& pages, bool momentaryPage) const
{
    if (momentaryPage) {
        MonostatePageFields(pages.monostate, *this, kLoadPage);
        return;
    }
    BistatePage& p = pages.bistate;
    BistatePageFields(p, *this, kLoadPage);
    p.useBitmap.Load(image_ != nullptr ? 1 : 0);
    // A control without a picture adds nothing to the name's count, so the name is not shown as
    // mixed merely because some selected controls have none.
    if (image_ != nullptr)
        p.imageName.Load(image_->GetName());
}

void cCVSStateAttributes::StoreFromPage(const ControlPages& pages, bool momentaryPage)
{
    if (momentaryPage) {
        MonostatePageFields(pages.monostate, *this, kStorePage);
        return;
    }
    const BistatePage& p = pages.bistate;
    BistatePageFields(p, *this, kStorePage);

    // Both locals start from what the set has now, and Store overwrites them only where the user
    // changed the field. A page on which neither was touched therefore leaves the picture alone,
    // even in a mixed selection.
    std::string name = image_ != nullptr ? image_->GetName() : std::string();
    std::int32_t use = image_ != nullptr ? 1 : 0;
    p.useBitmap.Store(use);
    p.imageName.Store(name);
    bool lookUp = false;
    // With a picture held, a new name releases it and looks up the other one, while switching the
    // use off releases it and looks up nothing. Without a picture, a new name alone does nothing
    // until the use is on.
    if (image_ != nullptr) {
        if (name != image_->GetName() || use == 0) {
            SetImage(nullptr);
            lookUp = use == 1;
        }
    } else {
        lookUp = use == 1;
    }
    // Pictures are chosen only among the design's: a name no image has leaves none.
    if (lookUp && GetRegistry() != nullptr)
        image_ = LookUpImage(*GetRegistry(), Identity(name), this);
}

// The calls follow the stored order, and each group added later is read only from files new enough
// to have it. A new field needs its own first version, and moving a call would break the reading
// of all that follows it.
void cCVSStateAttributes::Serialize(platform::Archive& ar)
{
    SerializeFields(ar, shape, currentState, offColour, onColour, forcedOff);
    SerializeFieldsSince(ar, kFirstVersionWithInvisible, invisible);
    SerializeFieldsSince(ar, kFirstVersionWithStateTests, offState, onState, visibleWhenOff, visibleWhenOn);
    SerializeFieldsSince(ar, kFirstVersionWithImage, imageColumns, imageRows);
    if (ar.IsStoring()) {
        // Without a picture a default identity is written, so the record keeps its place; loading
        // looks up only an identity that has a name or a number.
        Identity identity = image_ != nullptr ? image_->GetIdentity() : Identity();
        identity.Serialize(ar);
    } else if (DesignFileVersion(ar) >= kFirstVersionWithImage) {
        Identity identity;
        identity.Serialize(ar);
        // Releases the picture held before the load, since image_ is assigned directly below.
        SetImage(nullptr);
        if ((identity.HasName() || identity.HasNumber()) && GetRegistry() != nullptr)
            image_ = LookUpImage(*GetRegistry(), identity, this);
    }
    SerializeFieldsSince(ar, kFirstVersionWithMomentary, momentary, invert);
}

void cCVSStateAttributes::DrawImage(const gfx::Rect& r, gfx::DeviceContext& dc) const
{
    if (image_ == nullptr)
        return;
    // The same test as IsOn, written out.
    const bool on = forcedOff == 0 && (currentState == onState || onState == kAnyState) && currentState != offState;
    // Cells are numbered 0 off, 1 off and pressed, 2 on, 3 on and pressed; a picture has to hold
    // its frames in this order.
    const int cell = (pressed != 0 ? 1 : 0) + (on ? 2 : 0);
    if (auto* bitmap = dynamic_cast<CCOMManagedBitmap*>(image_)) {
        // The picture's grid is the set's only while it draws: other holders see it whole.
        bitmap->frameColumns = imageColumns > 0 ? imageColumns : 1;
        // A count of zero or less is taken as one, so the grid is at least a single cell.
        bitmap->frameRows = imageRows > 0 ? imageRows : 1;
        bitmap->Draw(dc, r, cell);
        bitmap->frameColumns = bitmap->frameRows = 1;
    } else {
        // Other kinds of picture get the cell number but no grid.
        image_->Draw(dc, r, cell);
    }
}

// ------------------------------------------------------------------------------- button

void cCVSButtonAttributes::ApplyDescriptor(const DialogBoxElement& e)
{
    cCVSStateAttributes::ApplyDescriptor(e);
    // Set after the base call, which may return early when there is no picture to import; the face
    // colour is taken in each case.
    faceColour = e.backgroundColour;
}

DialogBoxElement& cCVSButtonAttributes::FillDescriptor(DialogBoxElement& e) const
{
    cCVSStateAttributes::FillDescriptor(e);
    e.backgroundColour = faceColour;
    return e;
}

void cCVSButtonAttributes::StoreFromPage(const ControlPages& pages, bool momentaryPage)
{
    cCVSStateAttributes::StoreFromPage(pages, momentaryPage);
    // The face colour is on the general page, not on the two operation pages, and changes only
    // when the user changed it there.
    pages.general.colour.Store(faceColour);
}

// The extra flag is read only and never written. A file of version 20 has it here, after the whole
// state set, because the base skips its own invisible field before version 25.
void cCVSButtonAttributes::Serialize(platform::Archive& ar)
{
    cCVSStateAttributes::Serialize(ar);
    if (ar.IsStoring())
        return;
    const int version = DesignFileVersion(ar);
    if (version >= kFirstVersionWithButtonWord && version <= kLastVersionWithButtonWord)
        ar >> invisible;
}

// The invisible flag wins over all else, then a picture replaces the shape, and only then is the
// shape drawn. An unknown shape draws nothing.
void cCVSButtonAttributes::DrawStatePicture(gfx::DeviceContext& dc, const gfx::Rect& outer) const
{
    if (invisible != 0)
        return;
    if (Image() != nullptr) {
        DrawImage(outer, dc);
        return;
    }
    // The rectangle uses the full area, while the other shapes keep two pixels clear on each side.
    const gfx::Rect r = outer.Inflate(-2, -2);
    switch (shape) {
    case kShapeRectangle: DrawRectangle(dc, outer); break;
    case kShapeDiamond: DrawDiamond(dc, r); break;
    case kShapeCircle: DrawCircle(dc, r); break;
    case kShapeUpArrow:
    case kShapeDownArrow:
    case kShapeLeftArrow:
    case kShapeRightArrow: DrawArrow(dc, r); break;
    default: break;
    }
}

void cCVSButtonAttributes::DrawRectangle(gfx::DeviceContext& dc, const gfx::Rect& outer) const
{
    if (forcedOff == 0) {
        // A button of 50 by 30 leaves 10 and 6 pixels on each side, so its lamp is 30 by 18. A
        // forced-off rectangle shows only its edge.
        const int dx = outer.Width() / 5, dy = outer.Height() / 5;
        dc.FillSolidRect(outer.Inflate(-dx, -dy), LampColour());
    }
    gfx::Rect edge = outer;
    dc.DrawEdge(edge, pressed != 0 ? gfx::kEdgeSunken : gfx::kEdgeRaised, gfx::kBfRect);
}

void cCVSButtonAttributes::DrawDiamond(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    // At three pixels or less there is no room for a face with separate sides, so nothing is
    // drawn.
    if (r.Width() <= 3 || r.Height() <= 3)
        return;
    // A pressed button swaps light and dark, which makes the raised face look sunken.
    const gfx::Colour light = pressed != 0 ? kDark : kLight;
    const gfx::Colour dark = pressed != 0 ? kLight : kDark;
    const auto face = DiamondPoints(r);
    FilledPolygon(dc, faceColour, faceColour, face);
    // Points 0 to 3 make the two left sides, light when released; points 4 to 7 make the two right
    // sides.
    Line(dc, light, face[0], face[1]);
    Line(dc, light, face[2], face[3]);
    Line(dc, dark, face[7], face[6]);
    Line(dc, dark, face[5], face[4]);
    // A quarter is taken off each side, so a width of 8 leaves a lamp 4 wide; smaller faces have
    // no lamp.
    if (r.Width() > 7 && r.Height() > 7) {
        const auto lamp = DiamondPoints(r.Inflate(-r.Width() / 4, -r.Height() / 4));
        FilledPolygon(dc, LampColour(), LampColour(), lamp);
    }
}

void cCVSButtonAttributes::DrawCircle(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    const gfx::Colour light = pressed != 0 ? kDark : kLight;
    const gfx::Colour dark = pressed != 0 ? kLight : kDark;
    const gfx::Rect rim = r.Inflate(-1, -1);
    // This first answer is the caller's pen. The pens selected later are not kept, so the last
    // lines put back what the caller had.
    const gfx::Pen oldPen = dc.SelectPen(gfx::Pen::Solid(faceColour));
    const gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::Solid(faceColour));
    dc.Ellipse(rim);
    // The rim's upper-left half light, its lower-right half dark: arcs run counter-clockwise.
    const gfx::Point upperRight{rim.right, rim.top}, lowerLeft{rim.left, rim.bottom};
    dc.SelectPen(gfx::Pen::Solid(light));
    dc.Arc(rim, upperRight, lowerLeft);
    dc.SelectPen(gfx::Pen::Solid(dark));
    dc.Arc(rim, lowerLeft, upperRight);
    // A forced-off circle keeps its face and rim but has no lamp.
    if (forcedOff == 0) {
        dc.SelectPen(gfx::Pen::Solid(LampColour()));
        dc.SelectBrush(gfx::Brush::Solid(LampColour()));
        dc.Ellipse(r.Inflate(-r.Width() / 4, -r.Height() / 4));
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void cCVSButtonAttributes::DrawArrow(gfx::DeviceContext& dc, const gfx::Rect& r) const
{
    if (r.Width() <= 3 || r.Height() <= 3)
        return;
    const gfx::Colour light = pressed != 0 ? kDark : kLight;
    const gfx::Colour dark = pressed != 0 ? kLight : kDark;
    // Each triangle as base end, base end, point end, point end (two pixels wide on an even size).
    auto triangle = [this](const gfx::Rect& t) {
        // An up arrow in a 10 by 10 rectangle at the origin gets (0,10), (10,10), (5,0), (5,0).
        // All four directions keep the same order of points, so the side lines below need no case
        // for each direction.
        const auto [cx, cx2] = Middle(t.left, t.Width());
        const auto [cy, cy2] = Middle(t.top, t.Height());
        switch (shape) {
        case kShapeUpArrow: return std::array<gfx::Point, 4>{{{t.left, t.bottom}, {t.right, t.bottom}, {cx2, t.top}, {cx, t.top}}};
        case kShapeDownArrow: return std::array<gfx::Point, 4>{{{t.left, t.top}, {t.right, t.top}, {cx2, t.bottom}, {cx, t.bottom}}};
        case kShapeLeftArrow: return std::array<gfx::Point, 4>{{{t.right, t.top}, {t.right, t.bottom}, {t.left, cy2}, {t.left, cy}}};
        // Right arrows come here; DrawStatePicture calls DrawArrow only for the four arrow shapes.
        default: return std::array<gfx::Point, 4>{{{t.left, t.top}, {t.left, t.bottom}, {t.right, cy2}, {t.right, cy}}};
        }
    };
    const auto face = triangle(r);
    FilledPolygon(dc, faceColour, faceColour, face);
    // Every arrow's side from the base's first end to the point is light (the left or the
    // upper side); the down arrow's base is light too; the rest is dark.
    Line(dc, light, face[0], face[3]);
    Line(dc, shape == kShapeDownArrow ? light : dark, face[0], face[1]);
    Line(dc, dark, face[1], face[2]);
    if (forcedOff == 0 && r.Width() > 7 && r.Height() > 7) {
        // The same function on a smaller rectangle gives a lamp pointing the same way: a width of
        // 40 loses 10 on each side and leaves 20.
        const auto lamp = triangle(r.Inflate(-r.Width() / 4, -r.Height() / 4));
        FilledPolygon(dc, LampColour(), LampColour(), lamp);
    }
}

}  // namespace korvalin::mapwin
