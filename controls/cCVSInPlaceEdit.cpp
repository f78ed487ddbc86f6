/*
 * Decides when an in-place edit ends and passes its text on. Focus loss, Enter and an outside
 * press all lead to End, which calls the owner at most once. OpenInPlaceEdit finds a window
 * through the installed finder, creates the box through the text attributes and only then gives it
 * colour and owner.
 */
#include "controls/cCVSInPlaceEdit.h"

namespace korvalin::controls {

namespace {
InPlaceEditParentFinder& Finder()
{
    // Built on first use, so a finder can be installed even during static initialisation.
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

uikit::MenuItem cCVSInPlaceEdit::ContextMenu()
{
    return uikit::MenuItem::Popup(
        "Edit properties", {uikit::MenuItem::Command(kCmdEditCut, "Cu&t\tCtrl+X"),
                            uikit::MenuItem::Command(kCmdEditCopy, "&Copy\tCtrl+C"),
                            uikit::MenuItem::Command(kCmdEditPaste, "&Paste\tCtrl+V")});
}

bool cCVSInPlaceEdit::OnContextCommand(int command)
{
    switch (command) {
    case kCmdEditCut: CutSelection(); return true;
    case kCmdEditCopy: CopySelection(); return true;
    case kCmdEditPaste: PasteClipboard(); return true;
    default: return false;
    }
}

std::optional<gfx::Colour> cCVSInPlaceEdit::TextBackground(gfx::Colour text)
{
    // Only exact white counts: 0xFEFEFE gets no background.
    if (text == 0xFFFFFF)
        return gfx::Colour{0x808080};
    return std::nullopt;
}

void cCVSInPlaceEdit::End()
{
    // The owner takes the text and usually deletes this box: take the owner out first, so a
    // second event (the focus leaving after Enter) finds the edit ended.
    Owner owner = std::move(owner_);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
    owner_ = nullptr;
    if (owner)
        owner(Text());
}

void SetInPlaceEditParentFinder(InPlaceEditParentFinder finder) { Finder() = std::move(finder); }

bool OpenInPlaceEdit(mapwin::cCVSTextAttributes& attributes, uikit::ScrollView* view, const std::string& text,
                     const gfx::Rect& r, unsigned style, gfx::Colour textColour, cCVSInPlaceEdit::Owner owner)
{
    // Calling an empty std::function throws, so the finder is tested first.
    mapwin::InPlaceEditParent* parent = view != nullptr && Finder() ? Finder()(*view) : nullptr;
    if (parent == nullptr)
        return false;
    attributes.BeginInPlaceEdit(text, r, *parent, style);
    auto* box = dynamic_cast<cCVSInPlaceEdit*>(attributes.EditBox());
    if (box == nullptr) {
        // The edit has already begun here, so it must be closed again before failure is reported.
        attributes.EndInPlaceEdit();
        return false;
    }
    box->SetTextColour(textColour);
    box->SetOwner(std::move(owner));
    return true;
}

}  // namespace korvalin::controls
