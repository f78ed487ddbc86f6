/*
 * Asks whether a line that ended on an object's connection should be joined to it, while the
 * object blinks in the view. DoModal runs the dialog and returns one of four answers; a timer
 * started at initialization alternates the mark's colour until StopBlinking ends it. The dialog is
 * also shifted when it would cover the object's centre.
 */
#include "diagram/CDiagramLineEndDialog.h"

#include "uikit/DialogHost.h"
#include "uikit/ScrollView.h"

namespace korvalin::diagram {

// Runs for the base class constructor, before objectRect_ and view_ are set, so it must not use
// them.
uikit::DialogTemplate CDiagramLineEndDialog::Layout()
{
    using uikit::ControlKind;
    return {kTemplateId,
            "Korvalin Designer",
            232,
            57,
            {
                {kLineEndText, ControlKind::Static,
                 "This line has ended on an object connection. Do you want to connect the line to the object?", 7, 7, 218, 22},
                {kLineEndYesButton, ControlKind::DefPushButton, "Yes", 6, 35, 50, 14},
                {kLineEndYesToAllButton, ControlKind::PushButton, "Yes To All", 62, 35, 50, 14},
                {kLineEndNoToAllButton, ControlKind::PushButton, " No To All", 118, 35, 50, 14},
                {kLineEndNoButton, ControlKind::PushButton, "No", 175, 35, 50, 14},
            }};
}

CDiagramLineEndDialog::CDiagramLineEndDialog(uikit::ScrollView* view, const Rect& objectRect)
    : uikit::Dialog(Layout()), objectRect_(objectRect), view_(view)
{
    OnCommand(kLineEndYesButton, [this] { EndDialog(kLineEndYes); });
    OnCommand(kLineEndYesToAllButton, [this] { EndDialog(kLineEndYesToAll); });
    OnCommand(kLineEndNoButton, [this] { EndDialog(kLineEndNo); });
    OnCommand(kLineEndNoToAllButton, [this] { EndDialog(kLineEndNoToAll); });
}

CDiagramLineEndDialog::~CDiagramLineEndDialog()
{
    // The timer's callback holds this object, so it must be stopped before the object goes. The
    // view, when given, has to outlive the dialog.
    StopBlinking();
}

bool CDiagramLineEndDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The check keeps a repeated initialization from starting a second timer.
    if (!timer_)
        timer_ = platform::Ui().StartTimer(std::chrono::milliseconds(kBlinkPeriodMs), [this] { OnTimer(); });
    return true;
}

void CDiagramLineEndDialog::OnCancel() { EndDialog(kLineEndNo); }

void CDiagramLineEndDialog::StopBlinking()
{
    if (timer_)
        platform::Ui().StopTimer(timer_);
    // Zero means no timer, which makes further calls from DoModal, the timer and the destructor
    // possible.
    timer_ = 0;
    if (view_)
        view_->ClearMark();
}

void CDiagramLineEndDialog::OnTimer()
{
    // A tick can still come after an answer; it removes the mark instead of painting it again.
    if (IsEnded()) {
        StopBlinking();
        return;
    }
    blinkState_ = blinkState_ == 1 ? 0 : 1;
    if (view_)
        view_->SetMark(objectRect_, blinkState_ == 1 ? gfx::kWhite : gfx::kBlack);
}

std::optional<Rect> CDiagramLineEndDialog::PlaceWhenShown(const Rect& window, gfx::Size screen) const
{
    return PlaceOffObject(window, screen);
}

int CDiagramLineEndDialog::DoModal()
{
    int result = uikit::Dialogs().RunModal(*this);
    StopBlinking();
    // A host that closes the dialog with the framework's Cancel means the close box: No.
    return result >= kLineEndYes && result <= kLineEndNoToAll ? result : kLineEndNo;
}

Rect CDiagramLineEndDialog::PlaceOffObject(const Rect& dialogScreen, gfx::Size screen) const
{
    Rect w = dialogScreen;
    Rect o = objectRect_;
    if (view_ && view_->Host()) {
        // The dialog and the screen size are in screen coordinates, so the object's client
        // rectangle is converted first.
        Point tl = view_->Host()->ClientToScreen(o.TopLeft());
        o = o.Offset(tl - o.TopLeft());
    }
    Point c = o.Centre();
    if (w.Contains(c)) {
        // The dialog moves towards the roomier half. On a screen 1000 wide, an object from 410 to
        // 440 has its centre at 425, so a dialog at 300 moves to 430.
        if (c.x < screen.cx / 2)
            w = w.Offset(o.left + 20 - w.left, 0);
        else
            w = w.Offset(o.right - 20 - w.right, 0);
    }
    // Tested again, because the sideways shift may leave a wide object's centre covered; only then
    // does the dialog move vertically.
    if (w.Contains(c)) {
        if (c.y < screen.cy / 2)
            w = w.Offset(0, o.top + 20 - w.top);
        else
            w = w.Offset(0, o.bottom - 20 - w.bottom);
    }
    return w;
}

}  // namespace korvalin::diagram
