#include "controls/cCVSInPlaceEdit.h"

namespace korvalin::controls {

namespace {
InPlaceEditParentFinder& Finder()
{
    static InPlaceEditParentFinder finder;
    return finder;
}
}  // namespace

void cCVSInPlaceEdit::OnFocusLost()
{
    if (endOnFocusLoss != 0)
        End();
}

bool cCVSInPlaceEdit::OnEnter()
{
    if (WantsReturn() || endOnFocusLoss == 0)
        return false;
    End();
    return true;
}

void cCVSInPlaceEdit::OnPressOutside()
{
    if (endOnFocusLoss != 0)
        End();
}

std::optional<gfx::Colour> cCVSInPlaceEdit::TextBackground(gfx::Colour text)
{
    if (text == 0xFFFFFF)
        return gfx::Colour{0x808080};
    return std::nullopt;
}

void cCVSInPlaceEdit::End()
{
    // The owner takes the text and usually deletes this box: take the owner out first, so a
    // second event (the focus leaving after Enter) finds the edit ended.
    Owner owner = std::move(owner_);
    owner_ = nullptr;
    if (owner)
        owner(Text());
}

void SetInPlaceEditParentFinder(InPlaceEditParentFinder finder) { Finder() = std::move(finder); }

bool OpenInPlaceEdit(mapwin::cCVSTextAttributes& attributes, uikit::ScrollView* view, const std::string& text,
                     const gfx::Rect& r, unsigned style, gfx::Colour textColour, cCVSInPlaceEdit::Owner owner)
{
    mapwin::InPlaceEditParent* parent = view != nullptr && Finder() ? Finder()(*view) : nullptr;
    if (parent == nullptr)
        return false;
    attributes.BeginInPlaceEdit(text, r, *parent, style);
    auto* box = dynamic_cast<cCVSInPlaceEdit*>(attributes.EditBox());
    if (box == nullptr) {
        attributes.EndInPlaceEdit();
        return false;
    }
    box->SetTextColour(textColour);
    box->SetOwner(std::move(owner));
    return true;
}

}  // namespace korvalin::controls
