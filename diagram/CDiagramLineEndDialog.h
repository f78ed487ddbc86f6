#pragma once

#include "diagram/DiagramConstants.h"
#include "gfx/DeviceContext.h"
#include "platform/UiServices.h"
#include "uikit/Dialog.h"

#include <optional>

namespace korvalin::uikit {
class ScrollView;
}

namespace korvalin::diagram {

/// Control ids of the line-end prompt.
enum LineEndControl : int { kLineEndText = 65535, kLineEndYesButton = 1031, kLineEndYesToAllButton = 3, kLineEndNoToAllButton = 4, kLineEndNoButton = 1032 };

/// @brief Asks whether a wire end that came to lie on a port should connect to it, while the
/// end's square blinks in the diagram. The modal result is the LineEndAnswer; Enter answers
/// Yes, Esc and the close box No.
class CDiagramLineEndDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 167;
    static constexpr int kBlinkTimer = 1;
    static constexpr int kBlinkPeriodMs = 200;

    CDiagramLineEndDialog(uikit::ScrollView* view, const Rect& objectRect);
    ~CDiagramLineEndDialog() override;

    /// Runs the prompt through the program's dialog host; the answer (0 to 3).
    int DoModal();
    /// The dialog was shown at `dialogScreen` on a screen of `screen` size: where it moves to
    /// so that it does not cover the object.
    Rect PlaceOffObject(const Rect& dialogScreen, gfx::Size screen) const;
    /// One tick of the blink timer while the prompt shows: the view's square takes the next
    /// colour, white first.
    void OnTimer();
    /// Shown where it covers the square, the prompt moves off it (PlaceOffObject).
    std::optional<Rect> PlaceWhenShown(const Rect& window, gfx::Size screen) const override;

    const Rect& ObjectRect() const { return objectRect_; }

    static uikit::DialogTemplate Layout();

protected:
    /// Starts the blink timer.
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    /// Stops the blink and gives the view its own drawing of the square back.
    void StopBlinking();

    Rect objectRect_;
    uikit::ScrollView* view_;
    int blinkState_ = 0;
    platform::UiServices::TimerId timer_ = 0;
};

}  // namespace korvalin::diagram
