#pragma once

#include "panel/PanelText.h"

#include <cstdint>

namespace korvalin::panel {

class PanelFirmware;
namespace detail {
class ByteCursor;
}

/// @brief The rotary encoder of a page: it adjusts its own parameter (kinds 13 to 15), follows
/// the selected key (16), enters letters on the password page (22) or moves the game's paddle
/// (23); kind 0 does nothing.
class PanelEncoder {
public:
    static constexpr int kNoKey = 255;

    explicit PanelEncoder(PanelFirmware& firmware) : fw_(firmware) {}

    void Reset();
    /// Reads the "ed" entry; false when it is malformed. Another tag gives kind 0.
    bool Read(detail::ByteCursor& cursor);
    void AssignKey(int slot);
    void Turn(int d);
    void Draw();
    void Erase();
    void Flush();
    void Deactivate();

    struct Area {
        bool present = false;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    Area Region() const;

    int kind = 0;
    PanelText label;
    int labelX = 255, labelY = 0;
    bool deferred = false;
    std::uint32_t parameter = 0;
    int valueX = 255, valueY = 0;
    std::uint16_t optionOffset = 0;
    bool wrap = false;
    int assigned = kNoKey;
    bool redraw = false, lit = false, active = false;

private:
    PanelFirmware& fw_;
};

}  // namespace korvalin::panel
