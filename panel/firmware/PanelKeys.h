#pragma once

#include "panel/firmware/PanelKey.h"

#include <array>
#include <cstdint>

namespace korvalin::panel {

/// @brief Kinds 1 and 2: go to a page on release, optionally through a password page; kind 2
/// also recalls a preset.
class PageLinkKey : public PanelKey {
public:
    using PanelKey::PanelKey;
    bool Read(detail::ByteCursor& cursor) override;
    void OnKey(bool pressed) override;
    void Draw() override;
    void Erase() override { BaseErase(); }
    void Flush() override { BaseFlush(); }

    std::uint32_t target = 0;
    std::uint32_t preset = 0;
    int passwordLength = 0;
    std::array<char, 8> password{};
};

/// @brief Kind 9: recalls a preset on press or on release.
class PresetKey : public PanelKey {
public:
    using PanelKey::PanelKey;
    bool Read(detail::ByteCursor& cursor) override;
    void OnKey(bool pressed) override;
    void Draw() override;
    void Erase() override { BaseErase(); }
    void Flush() override { BaseFlush(); }
};

/// @brief Fields shared by the kinds that show and change a parameter.
class ValueKey : public PanelKey {
public:
    using PanelKey::PanelKey;
    int valueX = 255, valueY = 0;
    std::uint16_t optionOffset = 0;
    bool wrap = false;
    bool flag = false;  ///< pop-up (list keys) or inverted (momentary keys)

protected:
    /// Parameter, value position and, when `options`, option offset, wrap and one more byte.
    bool ReadValue(detail::ByteCursor& cursor, bool options);
    /// The common header, the parameter number and the value position.
    void ReadPosition(detail::ByteCursor& cursor);
    bool Valid(const detail::ByteCursor& cursor, bool options) const;
    /// Ends a pending change: not lit, not active, and the value sent when it was held back.
    void EndPending();
    void DrawOptionText(int x, int y, bool rightAligned, int clipX);
    void DrawPopupList();
};

/// @brief Kinds 3, 4 and 5: selects itself for the encoder; the value is shown formatted (3)
/// or by option text (4, 5).
class EncoderKey : public ValueKey {
public:
    using ValueKey::ValueKey;
    bool Read(detail::ByteCursor& cursor) override { return ReadValue(cursor, kind != 3); }
    void OnKey(bool pressed) override;
    void Draw() override;
    void Erase() override { BaseErase(); }
    void Flush() override;
    void DrawKeyValue() override;
    void DrawOverlay() override;
    void Deactivate() override;
    void DrawEncoderValue() override;
};

/// @brief Kinds 6 and 7: each press steps to the next option, optionally shown in a pop-up list.
class ListKey : public ValueKey {
public:
    using ValueKey::ValueKey;
    bool Read(detail::ByteCursor& cursor) override { return ReadValue(cursor, true); }
    void OnKey(bool pressed) override;
    void Draw() override;
    void Erase() override;
    void Flush() override;
    void DrawOverlay() override;
    void Deactivate() override;
};

/// @brief Kind 8: option 1 while held and option 0 when released (swapped when inverted),
/// always sent at once.
class MomentaryKey : public ValueKey {
public:
    using ValueKey::ValueKey;
    bool Read(detail::ByteCursor& cursor) override;
    void OnKey(bool pressed) override;
    void Draw() override;
    void Erase() override { BaseErase(); }
    void Flush() override { BaseFlush(); }
};

/// @brief Kinds 10, 11 and 12: the top key of a column steps its parameter up, the bottom key
/// down; only the top key shows the value.
class UpDownKey : public ValueKey {
public:
    UpDownKey(PanelFirmware& firmware, int kind, int slot) : ValueKey(firmware, kind, slot) { height = 10; }
    bool Read(detail::ByteCursor& cursor) override;
    void OnKey(bool pressed) override;
    void Draw() override;
    void Erase() override;
    void Flush() override;
    void DrawKeyValue() override;
    void DrawOverlay() override;
    void Deactivate() override;
};

}  // namespace korvalin::panel
