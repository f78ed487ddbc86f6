#pragma once

#include "gfx/GfxTypes.h"
#include "mapwin/ControlPages.h"
#include "mapwin/DialogBoxElement.h"
#include "mapwin/cCVSBorderAttributes.h"
#include "model/Possessor.h"
#include "platform/Archive.h"

#include <array>
#include <cstdint>

namespace korvalin {
class CCOMManagedResource;
}
namespace korvalin::gfx {
class DeviceContext;
}

namespace korvalin::mapwin {

/// Shapes of two-state controls (Line only for lamps).
enum StateShape : std::int16_t {
    kShapeRectangle = 0,
    kShapeDiamond = 1,
    kShapeCircle = 2,
    kShapeUpArrow = 3,
    kShapeDownArrow = 4,
    kShapeLeftArrow = 5,
    kShapeRightArrow = 6,
    kShapeLine = 7,
};

/// The eight corners of a diamond in `r`, top first and counter-clockwise; the middle
/// corners are doubled on an even side so an even-sized diamond stays symmetric.
std::array<gfx::Point, 8> DiamondPoints(const gfx::Rect& r);

/// A state number that matches any state in the on and off tests.
inline constexpr std::int32_t kAnyState = 0xFFFF;

/// @brief The look of a two-state control (a lamp, and the base of the buttons' look): shape,
/// lamp colours, which discrete states count as on and off, visibility, momentary operation,
/// and an optional picture from the design's gallery, held through the registry.
class cCVSStateAttributes : public virtual cCVSAttributeBase, public Possessor {
public:
    cCVSStateAttributes();
    /// Copies every setting and holds the same picture.
    cCVSStateAttributes(const cCVSStateAttributes& other);
    cCVSStateAttributes& operator=(const cCVSStateAttributes&) = delete;
    ~cCVSStateAttributes() override;

    bool IsOff() const;
    bool IsOn() const;

    virtual void ApplyDescriptor(const DialogBoxElement& element);
    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    /// Into the momentary "Operation" page, or the two-state one.
    virtual void StoreFromPage(const ControlPages& pages, bool momentaryPage);
    virtual void LoadIntoPage(ControlPages& pages, bool momentaryPage) const;
    virtual void Serialize(platform::Archive& ar);

    /// The picture's cell of the current look stretched into `r`; nothing without a picture.
    void DrawImage(const gfx::Rect& r, gfx::DeviceContext& dc) const;
    /// The picture going away is forgotten.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    CCOMManagedResource* Image() const { return image_; }
    /// Holds `image` (a registered one, or null) instead of the current picture.
    void SetImage(CCOMManagedResource* image);

    std::int32_t imageColumns = 4;
    std::int32_t imageRows = 1;
    std::int32_t forcedOff = 0;
    std::int16_t shape = kShapeRectangle;
    std::int16_t currentState = 0;
    std::int16_t pressed = 0;
    gfx::Colour onColour = 0x0000FF;
    gfx::Colour offColour = 0xC0C0C0;
    std::int32_t offState = 0;
    std::int32_t onState = 1;
    std::int32_t visibleWhenOff = 1;
    std::int32_t visibleWhenOn = 1;
    std::int32_t invisible = 0;
    std::int32_t momentary = 0;
    std::int32_t invert = 0;

protected:
    /// The lamp colour of the current look.
    gfx::Colour LampColour() const;

private:
    CCOMManagedResource* image_ = nullptr;
};

/// @brief The look of the buttons: the state look plus the face colour, which the General
/// page's colour sets; the set draws the button face.
class cCVSButtonAttributes : public cCVSStateAttributes {
public:
    cCVSButtonAttributes() = default;
    cCVSButtonAttributes(const cCVSButtonAttributes&) = default;

    void ApplyDescriptor(const DialogBoxElement& element) override;
    DialogBoxElement& FillDescriptor(DialogBoxElement& element) const override;
    void StoreFromPage(const ControlPages& pages, bool momentaryPage) override;
    /// The face colour is not part of the stored form; old files carry one more word.
    void Serialize(platform::Archive& ar) override;

    /// The face: the picture's cell, or the shape inside `r` less 2 pixels; nothing when invisible.
    void DrawStatePicture(gfx::DeviceContext& dc, const gfx::Rect& r) const;

    gfx::Colour faceColour = 0xC0C0C0;

private:
    void DrawRectangle(gfx::DeviceContext& dc, const gfx::Rect& outer) const;
    void DrawDiamond(gfx::DeviceContext& dc, const gfx::Rect& r) const;
    void DrawCircle(gfx::DeviceContext& dc, const gfx::Rect& r) const;
    void DrawArrow(gfx::DeviceContext& dc, const gfx::Rect& r) const;
};

}  // namespace korvalin::mapwin
