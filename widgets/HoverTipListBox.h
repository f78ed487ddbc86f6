#pragma once

#include "uikit/Window.h"

#include <string>
#include <vector>

namespace korvalin {

/// @brief A list box that pops up the whole text of an item too long for it while the mouse
/// rests on the item (the options page of processing objects). The list and its tip are drawn
/// through the device context; the tip is a pop-up window placed over the item.
class HoverTipListBox : public uikit::Window {
public:
    static constexpr int kTimerId = 0;
    static constexpr int kItemHeight = 16;
    /// Longest item text the tip reads.
    static constexpr std::size_t kMaxTipText = 1023;

    /// @brief The pop-up that shows one text, selected or not.
    class Tip : public uikit::Window {
    public:
        std::string text;
        bool selected = false;
        gfx::LogFont font = gfx::DefaultGuiFont();
        void OnPaint(gfx::DeviceContext& dc) override;
    };

    HoverTipListBox() = default;
    ~HoverTipListBox() override;

    int AddString(std::string text);
    void ResetContent();
    const std::vector<std::string>& Items() const { return items_; }
    void SetCurSel(int index);
    int CurSel() const { return selection_; }
    int TopIndex() const { return top_; }
    void SetFont(const gfx::LogFont& font) { font_ = font; }

    const Tip& TipWindow() const { return tip_; }
    bool TipShown() const { return tipShown_; }
    bool TimerRunning() const { return timerRunning_; }

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnTimer(int id) override;

private:
    int ItemAt(gfx::Point p) const;
    void UpdateTip(gfx::Point p);
    void HideTip();

    std::vector<std::string> items_;
    int selection_ = -1;
    int top_ = 0;
    gfx::LogFont font_ = gfx::DefaultGuiFont();
    Tip tip_;
    bool tipShown_ = false;
    bool timerRunning_ = false;
};

}  // namespace korvalin
