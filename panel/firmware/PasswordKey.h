#pragma once

#include "panel/firmware/PanelKey.h"

namespace korvalin::panel {

/// @brief The keys of the built-in password pages and of the game page: cancel (17), enter
/// (18), cursor left and right (19, 20) and the digit keys (21).
class PasswordKey : public PanelKey {
public:
    PasswordKey(PanelFirmware& firmware, int kind, int slot) : PanelKey(firmware, kind, slot)
    {
        height = kind == 21 ? 9 : 15;
    }
    bool Read(detail::ByteCursor& cursor) override;
    void OnKey(bool pressed) override;
    void Draw() override;
    void Erase() override;
    void Flush() override;
    void DrawOverlay() override;
    void Deactivate() override;

private:
    bool LetterPage() const;
    bool HasEntryField() const { return kind == 19 || (kind == 21 && slot == 0); }
    void DrawEntryField();
};

}  // namespace korvalin::panel
