#pragma once

#include "uikit/CommandTarget.h"
#include "uikit/MenuTable.h"
#include "uikit/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace korvalin {

/// @brief The owner-drawn button bar of the main frame: buttons drawn from one image strip
/// with a transparent colour over a tiled background, a raised frame around the button under
/// the mouse, each button's prompt in the status bar, its command to the owner frame on click,
/// and enabled and pressed states from the owner's command-update route.
///
/// The image strip has one cell per button (separators take none), each the button width
/// wide, in three rows of the button height: normal, pressed, disabled. A disabled button's
/// cell is drawn greyed, so that it never looks available whatever colours its picture has.
class CAPPToolBar : public uikit::Window {
public:
    struct Item {
        int width = 0;
        bool button = false;
        uikit::CommandId id = 0;
        bool enabled = true;
        bool pressed = false;
        std::string prompt;
        std::string tip;
    };

    /// `owner` receives the commands and answers the command-update pass.
    explicit CAPPToolBar(uikit::CommandTarget* owner) : owner_(owner) {}

    void SetBitmap(std::shared_ptr<const gfx::Bitmap> image, std::shared_ptr<const gfx::Bitmap> background,
                   gfx::Colour transparent);
    void SetButtonSize(int width, int height);
    void AddButton(uikit::CommandId id, std::string prompt, std::string tip);
    void AddSeparator(int width);
    /// Buttons and gaps from a tool-bar table, in order.
    void AddItems(const std::vector<uikit::ToolBarItem>& items);

    const std::vector<Item>& Items() const { return items_; }
    int BarWidth() const { return barWidth_; }
    int BarHeight() const { return barHeight_; }
    /// The client rectangle of item `index` as drawn and hit-tested.
    gfx::Rect ItemRect(std::size_t index) const;
    /// The enabled button under a client point, or -1.
    int ButtonAt(gfx::Point p) const;
    /// The button under the mouse (framed), or none.
    std::optional<gfx::Rect> HotRect() const;
    /// The strip a disabled button's cell is taken from: the image greyed (null without one).
    const gfx::Bitmap* DisabledImage() const { return greyedImage_.get(); }

    /// The command-update pass: every button asks the owner's route for enabled and check
    /// state; a button nobody handles is disabled; changed buttons repaint.
    void UpdateCommandStates();

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    void OnCaptureChanged() override;
    std::optional<gfx::Size> PreferredSize() const override { return gfx::Size{barWidth_, barHeight_}; }

private:
    void Layout();
    void SetHot(int index);
    void ShowPrompt(const std::string& prompt);
    void InvalidateItem(int index, int grow);

    uikit::CommandTarget* owner_;
    std::vector<Item> items_;
    int buttonWidth_ = 10;
    int buttonHeight_ = 10;
    int barWidth_ = 10;
    int barHeight_ = 20;
    std::shared_ptr<const gfx::Bitmap> image_;
    /// The strip greyed, for the cells of disabled buttons.
    std::shared_ptr<const gfx::Bitmap> greyedImage_;
    std::shared_ptr<const gfx::Bitmap> background_;
    gfx::Colour transparent_ = gfx::kWhite;
    int hot_ = -1;
    // The button held down with the left button, and whether the mouse is still inside it.
    int tracking_ = -1;
    bool trackingInside_ = false;
};

}  // namespace korvalin
