#pragma once

#include "panel/PanelText.h"

#include <cstdint>

namespace korvalin::panel {

class PanelFirmware;
namespace detail {
class ByteCursor;
}

/// @brief A key of the panel: its label band on the LCD, its entry in the page image and what
/// it does when pressed, released and drawn. Kinds derive from it; the base is the key of kind
/// none, which does and draws nothing.
class PanelKey {
public:
    PanelKey(PanelFirmware& firmware, int kind, int slot);
    virtual ~PanelKey();
    PanelKey(const PanelKey&) = delete;
    PanelKey& operator=(const PanelKey&) = delete;

    virtual void SetMode(bool off);
    /// Reads the rest of the entry after its type byte; false when the entry is malformed
    /// (a reference outside the tables, a damaged password).
    virtual bool Read(detail::ByteCursor& cursor);
    virtual void Subscribe() {}
    virtual void OnKey(bool) {}
    virtual void Draw() {}
    virtual void Flush() {}
    virtual void Erase() {}
    virtual void DrawKeyValue() {}
    virtual void DrawOverlay() {}
    virtual void Deactivate() { active = false; }
    virtual void DrawEncoderValue() {}

    bool Top() const { return slot < 3; }
    int BandTop() const { return Top() ? 0 : 64 - height; }
    int BandBottom() const { return Top() ? height - 1 : 63; }
    /// Rows the key's band, separator and icon cover.
    int AreaTop() const { return Top() ? 0 : 57 - height; }
    int AreaBottom() const { return Top() ? height + 6 : 63; }

    int kind;
    int slot;
    bool framed = false;
    int left = 0, right = 0;
    int height = 17;
    bool hasIcon = false, hasBar = false;
    int icon = 0;
    int labelX = 255, labelY = 0;
    PanelText label;
    bool autoRepeat = false, deferred = false, actOnPress = false;
    std::uint32_t parameter = 0;

    bool redraw = false, lit = false, active = false;

protected:
    /// Reads the header fields common to every kind.
    void ReadHeader(detail::ByteCursor& cursor);
    bool CheckParameter(std::uint32_t p) const;
    bool CheckOptions(std::uint32_t offset) const;

    // The shared drawing of the kinds.
    void BaseDraw();
    void BaseErase();
    void BaseFlush();
    void DrawIconAt(int icon, int x, int y);
    void InvertBand();
    void InvertValueLine(int valueX, int valueY);
    /// The column strip of the key and the pop-up list: left - 1 .. right + 4 within the screen.
    int StripLeft() const { return left > 0 ? left - 1 : 0; }
    int StripRight() const { return right > 122 ? 127 : right + 4; }

    PanelFirmware& fw_;
};

}  // namespace korvalin::panel
