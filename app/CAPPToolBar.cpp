/*
 * Keeps a row of buttons and gaps, paints it from an image strip and turns mouse input into
 * commands for the owner. Adding items or changing sizes recomputes the bar's size and tool tips,
 * while painting and hit testing both take their rectangles from ItemRect. Two indexes carry the
 * mouse state, hot_ for the framed button and tracking_ for the held one, each -1 when there is
 * none. Painting uses the enabled and pressed states stored by the last UpdateCommandStates, so
 * that pass must run again when the owner's state changes.
 */
#include "app/CAPPToolBar.h"

#include "widgets/DrawBitmap.h"
#include "platform/UiServices.h"
#include "uikit/Resources.h"

namespace korvalin {

namespace {
constexpr int kMargin = 5;
constexpr gfx::Colour kLightGrey = gfx::Rgb(192, 192, 192);
}  // namespace

void CAPPToolBar::SetBitmap(std::shared_ptr<const gfx::Bitmap> image, std::shared_ptr<const gfx::Bitmap> background,
                            gfx::Colour transparent)
{
    image_ = std::move(image);
    // Greyed once here rather than at each paint. Both strips are set or null together, so OnPaint
    // needs to test only image_.
    greyedImage_ = image_ ? std::make_shared<const gfx::Bitmap>(GreyedForDisabled(*image_, transparent)) : nullptr;
    background_ = std::move(background);
    transparent_ = transparent;
    Layout();
}

void CAPPToolBar::SetButtonSize(int width, int height)
{
    // Items already added keep their width, so the size is to be set before the first AddButton.
    buttonWidth_ = width;
    buttonHeight_ = height;
    Layout();
}

void CAPPToolBar::AddButton(uikit::CommandId id, std::string prompt, std::string tip)
{
    // The item keeps the button width of the moment it is added: the layout and the tools use
    // it, drawing and hit testing the current width.
    items_.push_back(Item{buttonWidth_, true, id, true, false, std::move(prompt), std::move(tip)});
    Layout();
}

void CAPPToolBar::AddSeparator(int width)
{
    items_.push_back(Item{width, false, 0, true, false, {}, {}});
    Layout();
}

void CAPPToolBar::AddItems(const std::vector<uikit::ToolBarItem>& items)
{
    for (const uikit::ToolBarItem& item : items) {
        if (item.IsButton())
            AddButton(item.id, item.prompt, item.tip);
        else
            AddSeparator(item.gap);
    }
}

// Three 24-wide buttons and a gap of 8 make a bar 10 + 72 + 8 = 90 wide. A tip's id is its item's
// index; separators take an entry too, with empty text.
void CAPPToolBar::Layout()
{
    barWidth_ = 2 * kMargin;
    for (const Item& item : items_)
        barWidth_ += item.width;
    barHeight_ = buttonHeight_ + 2 * kMargin;
    std::vector<uikit::ToolTip> tips;
    int x = kMargin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        tips.push_back({static_cast<int>(i), gfx::Rect{x, kMargin, x + items_[i].width, kMargin + buttonHeight_},
                        items_[i].tip});
        x += items_[i].width;
    }
    SetToolTips(std::move(tips));
}

// For a button, a gap of 8 and a button, with buttons 24 wide, the third item runs from 5 + 24 + 8
// = 37 to 61. An index past the end gives a button-sized slot after the last item.
gfx::Rect CAPPToolBar::ItemRect(std::size_t index) const
{
    int x = kMargin;
    for (std::size_t i = 0; i < index && i < items_.size(); ++i)
        x += items_[i].button ? buttonWidth_ : items_[i].width;
    int w = index < items_.size() && !items_[index].button ? items_[index].width : buttonWidth_;
    return {x, kMargin, x + w, kMargin + buttonHeight_};
}

// Disabled buttons and separators are passed over, so neither can become hot or start a press.
int CAPPToolBar::ButtonAt(gfx::Point p) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].button && items_[i].enabled && ItemRect(i).Contains(p))
            return static_cast<int>(i);
    return -1;
}

std::optional<gfx::Rect> CAPPToolBar::HotRect() const
{
    if (hot_ < 0)
        return std::nullopt;
    return ItemRect(static_cast<std::size_t>(hot_));
}

void CAPPToolBar::InvalidateItem(int index, int grow)
{
    // SetHot passes hot_ unchecked, so -1 has to be accepted and ignored here.
    if (index >= 0)
        Invalidate(ItemRect(static_cast<std::size_t>(index)).Inflate(grow, grow));
}

void CAPPToolBar::ShowPrompt(const std::string& prompt)
{
    platform::Ui().SetStatusText(prompt);
}

void CAPPToolBar::SetHot(int index)
{
    if (index == hot_)
        return;
    // Old and new frames are one pixel outside their buttons.
    InvalidateItem(hot_, 1);
    hot_ = index;
    InvalidateItem(hot_, 1);
}

void CAPPToolBar::UpdateCommandStates()
{
    if (!owner_)
        return;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (!item.button)
            continue;
        uikit::CommandUi ui(item.id);
        owner_->RouteUpdate(ui);
        bool enabled = ui.Handled() && ui.Enabled();
        bool pressed = ui.Check() == 1;
        if (enabled != item.enabled || pressed != item.pressed) {
            item.enabled = enabled;
            item.pressed = pressed;
            InvalidateItem(static_cast<int>(i), 1);
        }
        // ButtonAt no longer reports a disabled button, so its frame is removed here without
        // waiting for a mouse move.
        if (!enabled && hot_ == static_cast<int>(i))
            SetHot(-1);
    }
}

void CAPPToolBar::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    if (background_)
        DrawBitmap(*background_, dc, client.left, client.top, client.right, client.bottom, kDrawBitmapTile);
    else
        dc.FillSolidRect(client, kLightGrey);

    // Counts buttons only: in a row of button, gap, button, the third item takes cell 1.
    int cell = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (!item.button)
            continue;
        // Disabled takes precedence over pressed.
        bool shownPressed = item.pressed || (tracking_ == static_cast<int>(i) && trackingInside_);
        int row = !item.enabled ? 2 : shownPressed ? 1 : 0;
        if (image_) {
            // With 24 by 22 buttons, the second one pressed is cell 1, row 1: source (24, 22) to
            // (48, 44).
            gfx::Rect src{cell * buttonWidth_, row * buttonHeight_, (cell + 1) * buttonWidth_, (row + 1) * buttonHeight_};
            dc.DrawTransparentBitmap(item.enabled ? *image_ : *greyedImage_, ItemRect(i), src, transparent_);
        }
        ++cell;
    }

    gfx::Rect edge = client;
    dc.DrawEdge(edge, gfx::kEdgeEtched, gfx::kBfRect);
    if (auto hot = HotRect()) {
        gfx::Rect frame = hot->Inflate(1, 1);
        dc.DrawEdge(frame, gfx::kBdrRaisedInner, gfx::kBfRect);
    }
}

void CAPPToolBar::OnMouseMove(unsigned, gfx::Point p)
{
    // While a button is held, only its pressed look follows the mouse; the hot frame and the
    // prompts wait for the release.
    if (tracking_ >= 0) {
        bool inside = ItemRect(static_cast<std::size_t>(tracking_)).Contains(p);
        if (inside != trackingInside_) {
            trackingInside_ = inside;
            InvalidateItem(tracking_, 1);
        }
        return;
    }
    // The bar holds the mouse while it is over it, so that it learns when the mouse leaves.
    bool over = ClientRect().Contains(p) && (!Host() || Host()->CursorOverWindow().has_value());
    if (!over) {
        if (HasCapture())
            ReleaseCapture();
        if (hot_ >= 0) {
            SetHot(-1);
            ShowPrompt(uikit::ProgramResources().StringOr(uikit::cmd::kIdleMessage, "Ready"));
        }
        return;
    }
    if (!HasCapture())
        SetCapture();
    int button = ButtonAt(p);
    if (button >= 0) {
        // Compared before SetHot overwrites hot_, so the prompt is written only when the mouse
        // enters another button.
        if (button != hot_)
            ShowPrompt(items_[static_cast<std::size_t>(button)].prompt);
        SetHot(button);
    } else if (hot_ >= 0) {
        SetHot(-1);
        ShowPrompt(uikit::ProgramResources().StringOr(uikit::cmd::kIdleMessage, "Ready"));
    }
}

void CAPPToolBar::OnLButtonDown(unsigned, gfx::Point p)
{
    int button = ButtonAt(p);
    if (button < 0)
        return;
    SetHot(-1);
    tracking_ = button;
    trackingInside_ = true;
    SetCapture();
    InvalidateItem(button, 1);
}

void CAPPToolBar::OnLButtonUp(unsigned, gfx::Point p)
{
    if (tracking_ < 0)
        return;
    int button = tracking_;
    bool inside = ItemRect(static_cast<std::size_t>(button)).Contains(p);
    // Cleared before the capture is released, so that an OnCaptureChanged during the release finds
    // no press to drop; the index and the hit result were saved above.
    tracking_ = -1;
    trackingInside_ = false;
    ReleaseCapture();
    InvalidateItem(button, 1);
    if (inside && owner_) {
        owner_->RouteCommand(items_[static_cast<std::size_t>(button)].id);
        // The button shows the command's new state at once.
        UpdateCommandStates();
    }
}

// Losing the capture in mid-press drops the press without sending its command.
void CAPPToolBar::OnCaptureChanged()
{
    if (tracking_ >= 0) {
        InvalidateItem(tracking_, 1);
        tracking_ = -1;
        trackingInside_ = false;
    }
    SetHot(-1);
}

}  // namespace korvalin
