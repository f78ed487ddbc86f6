/*
 * Implements the key kinds that open pages, recall presets and change parameters. Read takes a
 * kind's fields from the page entry, OnKey acts through the firmware and its tables and sets
 * `redraw`, and the drawing methods render the resulting state. `lit` records a press that took
 * effect, and several kinds ignore a release without it. With `deferred` set, the stepping keys
 * store a change without sending it, and Deactivate sends the stored value. While a pop-up list is
 * open, Draw stays silent and DrawOverlay paints the whole column.
 */
#include "panel/firmware/PanelKeys.h"

#include "panel/PanelIcons.h"
#include "panel/detail/ByteCursor.h"
#include "panel/firmware/PanelFirmware.h"

#include <algorithm>

namespace korvalin::panel {

// ---- PageLinkKey

bool PageLinkKey::Read(detail::ByteCursor& c)
{
    ReadHeader(c);
    // Only the low 16 bits name the page: 0x00010005 leads to page 5.
    target = c.U32() & 0xFFFF;
    c.Skip(2);
    preset = c.U32();
    passwordLength = c.U16();
    const auto bytes = c.Bytes(static_cast<std::size_t>(passwordLength));
    // A length other than 0, 6 or 8 is a damaged guard: the key is refused rather than
    // letting it open its page without a password.
    if (passwordLength != 0 && passwordLength != 6 && passwordLength != 8)
        return false;
    // The length check above keeps this copy within the eight characters of `password`.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        password[i] = static_cast<char>(bytes[i]);
    return !c.Failed();
}

void PageLinkKey::OnKey(bool pressed)
{
    if (pressed) {
        lit = true;
        redraw = true;
        fw_.KeyUsed(slot);
        if (kind == 2 && actOnPress)
            fw_.PresetRecall(preset);
        return;
    }
    // A release counts only if this object saw the press, so a key created while the button is
    // already down does not change the page.
    if (!lit)
        return;
    lit = false;
    redraw = true;
    // Either call below replaces this key object: nothing of it is touched afterwards.
    if (passwordLength != 0) {
        // The release recalls nothing on this path: the preset travels with the target to the
        // password page.
        fw_.OpenPasswordPage(passwordLength, std::string_view(password.data(), passwordLength), target, preset);
        return;
    }
    // The recall must come before GoToPage, because `preset` is gone once the page change has
    // replaced this key.
    if (kind == 2 && !actOnPress)
        fw_.PresetRecall(preset);
    fw_.GoToPage(target);
}

void PageLinkKey::Draw()
{
    BaseDraw();
    if (lit)
        InvertBand();
}

// ---- PresetKey

bool PresetKey::Read(detail::ByteCursor& c)
{
    ReadHeader(c);
    parameter = c.U32();
    c.Skip(2);
    return !c.Failed();
}

void PresetKey::OnKey(bool pressed)
{
    if (pressed) {
        lit = true;
        fw_.KeyUsed(slot);
        // The recall happens at one end of the keystroke only: here with actOnPress, otherwise on
        // the release of a lit key.
        if (actOnPress)
            fw_.PresetRecall(parameter);
    } else if (lit) {
        if (!actOnPress)
            fw_.PresetRecall(parameter);
        lit = false;
    }
    redraw = true;
}

void PresetKey::Draw()
{
    BaseDraw();
    if (lit)
        InvertBand();
}

// ---- ValueKey

void ValueKey::ReadPosition(detail::ByteCursor& c)
{
    ReadHeader(c);
    parameter = c.U32();
    valueX = c.X();
    valueY = c.Y();
}

bool ValueKey::Valid(const detail::ByteCursor& c, bool options) const
{
    // The cursor is checked once after all fields are read, so values taken from a truncated entry
    // are refused here before anything uses them.
    return !c.Failed() && CheckParameter(parameter) && (!options || CheckOptions(optionOffset));
}

bool ValueKey::ReadValue(detail::ByteCursor& c, bool options)
{
    ReadPosition(c);
    if (options) {
        optionOffset = c.U16();
        wrap = c.Flag();
        flag = c.Flag();
    }
    return Valid(c, options);
}

void ValueKey::EndPending()
{
    lit = false;
    active = false;
    // OnKey stored the steps of a deferred key with sending switched off, so this is where the
    // final value goes out, once for the whole series of presses.
    if (deferred)
        fw_.Tables().SendValue(parameter);
}

void ValueKey::DrawOptionText(int x, int y, bool rightAligned, int clipX)
{
    fw_.DrawOption(x, y, fw_.Tables().OptionIndexOf(parameter, optionOffset), optionOffset, rightAligned, clipX);
}

void ValueKey::DrawPopupList()
{
    ParameterTables& t = fw_.Tables();
    PanelDisplay& d = fw_.Display();
    // The range holds option indexes here and may be stored in either order; the code below needs
    // a <= b.
    const int a = std::min(t.RangeStart(parameter), t.RangeEnd(parameter));
    const int b = std::max(t.RangeStart(parameter), t.RangeEnd(parameter));
    const int current = t.OptionIndexOf(parameter, optionOffset);
    const long n = long(b) - a + 1;
    // A value that matches no option, or a list of fewer than two, gives nothing to choose from.
    if (current < 0 || n < 2)
        return;
    const bool top = Top();
    // The height fits the rows shown. For a top key with three options, rows start at 12, 21 and
    // 30, the closing line is at 49 - 11 = 38 and the label at 49 - 8 = 41.
    const int h = n >= 4 ? 54 : (n == 3 ? 49 : 40);
    const int y0 = top ? 0 : 63 - h, y1 = top ? h : 63;

    d.FillRect(StripLeft(), 0, StripRight(), 63, kClear);
    d.DrawVLine(left, y0, y1, kSet);
    if (right < 127)
        d.DrawVLine(right + 1, y0, y1, kSet);
    if (right < 125)
        d.DrawVLine(right + 3, y0, y1, kSet);
    if (hasIcon)
        DrawIconAt(icon, left, top ? h + 1 : 63 - h - PanelIcons::kHeight);

    d.DrawHLine(left, right, top ? 8 : 55, kSet);
    if (n < 4) {
        d.DrawHLine(left, right, top ? 10 : 53, kSet);
        d.DrawHLine(left, right, top ? h - 11 : 74 - h, kSet);
    }
    const int labelRow = top ? h - 8 : 64 - h;
    if (labelX != 255) {
        d.SetTextClip(right, 63);
        d.DrawLiteral(labelX, labelRow, label.View());
    }
    d.FillRect(left + 1, labelRow - 1, right, labelRow + 8, kInvert);

    const int x = valueX == 255 ? left + 2 : valueX;
    int row = top ? (n < 4 ? 12 : 10) : (n < 4 ? 76 - h : 20);
    const int shown = static_cast<int>(std::min<long>(n, 4));
    // Top lists run downwards from high to low index, bottom lists from low to high, so a step
    // moves the mark away from the key's own screen edge. With options 0 to 9 and 5 current, a top
    // key shows 7, 6, 5, 4 and a bottom key 4, 5, 6, 7. Without wrap the window is clamped: at 9
    // the top list starts at 9 and shows 9, 8, 7, 6.
    int first;
    if (n <= 4)
        first = top ? b : a;
    else if (wrap)
        first = top ? current + 2 : current - 1;
    else
        first = top ? std::clamp(current + 2, a + 3, b) : std::clamp(current - 1, a, b - 3);
    const int direction = top ? -1 : 1;
    for (int i = 0; i < shown; ++i, row += 9) {
        // The window reaches at most two past either end, so one correction by n is enough. With
        // wrap and 9 of 0 to 9 current, a top list starts at 11, which becomes 1, followed by 0, 9
        // and 8.
        long index = first + long(direction) * i;
        if (index > b)
            index -= n;
        else if (index < a)
            index += n;
        fw_.DrawOption(x, row, static_cast<int>(index), optionOffset, false, right);
        if (index == current)
            d.FillRect(left + 1, row - 1, right, row + 7, kInvert);
    }
}

// ---- EncoderKey

void EncoderKey::OnKey(bool pressed)
{
    // `lit` survives the release and marks the key as the encoder's choice, so pressing a key that
    // is already selected does nothing.
    if (!pressed || lit)
        return;
    fw_.Encoder().AssignKey(slot);
    lit = true;
    fw_.KeyUsed(slot);
    redraw = true;
}

void EncoderKey::DrawKeyValue()
{
    if (valueX == 255)
        return;
    if (kind == 3)
        fw_.DrawValue(valueX, valueY, parameter, false, right);
    else
        DrawOptionText(valueX, valueY, false, right);
}

void EncoderKey::Draw()
{
    BaseDraw();
    DrawKeyValue();
    if (lit)
        InvertValueLine(valueX, valueY);
}

void EncoderKey::Flush()
{
    BaseFlush();
    // The value box of DrawOverlay lies near the right edge of the screen, outside what BaseFlush
    // covers for most key positions, so it is flushed separately.
    if (active)
        fw_.Display().FlushRegion(84, 32, 127, 40);
}

void EncoderKey::DrawOverlay()
{
    if (!fw_.Encoder().lit)
        return;
    char text[40];
    if (!fw_.ValueText(parameter, kind == 4, optionOffset, text, sizeof text))
        return;
    PanelDisplay& d = fw_.Display();
    // The box is right-aligned: a text 30 columns wide gives w = 97, a filled box from 97 to 127
    // and text from 98. The clear to its left removes what a longer earlier value left behind.
    const int w = 127 - PanelDisplay::TextWidth(text);
    d.FillRect(fw_.HeaderRight(), 32, w - 1, 40, kClear);
    d.FillRect(w, 32, 127, 40, kSet);
    d.DrawLiteral(w + 1, 33, text);
}

void EncoderKey::Deactivate()
{
    // Unlike EndPending this leaves `lit` set: the pending change ends, but the key stays selected
    // for the encoder.
    active = false;
    if (deferred)
        fw_.Tables().SendValue(parameter);
}

void EncoderKey::DrawEncoderValue()
{
    PanelDisplay& d = fw_.Display();
    d.DrawLiteral(127 - PanelDisplay::TextWidth(label.View()) + 1, 24, label.View());
    // An active key has its value drawn by DrawOverlay in these same rows.
    if (active)
        return;
    if (kind == 3)
        fw_.DrawValue(127, 33, parameter, true, 127);
    else
        DrawOptionText(127, 33, true, 127);
}

// ---- ListKey

void ListKey::OnKey(bool pressed)
{
    if (pressed) {
        // StepOption fails when nothing changes, for example at the last option without wrap. The
        // key then stays unlit and its release is ignored too.
        if (!fw_.Tables().StepOption(parameter, 1, !deferred, optionOffset, wrap))
            return;
        lit = true;
        active = flag || deferred;
        fw_.KeyUsed(slot);
        redraw = true;
    } else if (lit) {
        lit = false;
        if (active)
            fw_.StartTimeout();
        redraw = true;
    }
}

void ListKey::Draw()
{
    if (active && flag)
        return;
    BaseDraw();
    if (valueX != 255)
        DrawOptionText(valueX, valueY, false, right);
}

void ListKey::Erase()
{
    fw_.Display().FillRect(left, AreaTop(), right, AreaBottom(), kClear);
}

// The whole column strip is sent because the pop-up list uses the full screen height, far more
// than the key's own area.
void ListKey::Flush()
{
    fw_.Display().FlushRegion(StripLeft(), 0, StripRight(), 63);
}

void ListKey::DrawOverlay()
{
    if (flag) {
        DrawPopupList();
        // The selection arrow at the screen edge, its band inverted while the key is held.
        const int x = left + (right - left) / 2 - 2;
        const int y = Top() ? 0 : 57;
        PanelDisplay& d = fw_.Display();
        for (int row = 0; row < PanelIcons::kHeight; ++row)
            for (int col = 0; col < 8; ++col)
                d.SetPixel(x + col, y + row, PanelIcons::Pixel(Top() ? 16 : 17, col, row) ? kSet : kClear);
        if (lit)
            d.FillRect(left + 1, Top() ? 0 : 56, right, Top() ? 7 : 63, kInvert);
    } else if (deferred) {
        // Without a pop-up, the inverted value line is what shows that the stored value has not
        // been sent yet.
        InvertValueLine(valueX, valueY);
    }
}

void ListKey::Deactivate()
{
    EndPending();
}

// ---- MomentaryKey

bool MomentaryKey::Read(detail::ByteCursor& c)
{
    ReadPosition(c);
    optionOffset = c.U16();
    flag = c.Flag();
    c.U8();
    return Valid(c, true);
}

void MomentaryKey::OnKey(bool pressed)
{
    // Held and released states go out at once whatever the deferred flag says.
    if (pressed) {
        fw_.Tables().SetOption(parameter, flag ? 0 : 1, true, optionOffset);
        lit = true;
        fw_.KeyUsed(slot);
    } else {
        // `lit` is not tested here: a release writes the released option even if the press was
        // never seen, so the parameter is not left in its held state.
        lit = false;
        fw_.Tables().SetOption(parameter, flag ? 1 : 0, true, optionOffset);
    }
    redraw = true;
}

void MomentaryKey::Draw()
{
    BaseDraw();
    if (valueX != 255)
        DrawOptionText(valueX, valueY, false, right);
    if (lit)
        InvertBand();
}

// ---- UpDownKey

bool UpDownKey::Read(detail::ByteCursor& c)
{
    ReadPosition(c);
    if (kind != 10) {
        optionOffset = c.U16();
        wrap = c.Flag();
    }
    c.U8();
    return Valid(c, kind != 10);
}

void UpDownKey::OnKey(bool pressed)
{
    if (pressed) {
        const int step = Top() ? 1 : -1;
        // Only kind 11 steps through the option list. Kinds 10 and 12 step the number itself, and
        // kind 12 uses its option offset just to show the value as text.
        const bool changed = kind == 11 ? fw_.Tables().StepOption(parameter, step, !deferred, optionOffset, wrap)
                                        : fw_.Tables().StepValue(parameter, step, !deferred);
        if (!changed)
            return;
        lit = true;
        fw_.KeyUsed(slot);
        // The partner is the other key of the column: slot 1 pairs with slot 4. It is redrawn
        // because the top key shows the value whichever of the two changed it.
        const int partner = Top() ? slot + 3 : slot - 3;
        fw_.Key(partner).redraw = true;
        if (kind == 11) {
            // Both keys turn active because the list covers both: each then skips its own Draw,
            // and the top key paints the list.
            fw_.SetActive(slot, true);
            fw_.SetActive(partner, true);
        }
        redraw = true;
    } else if (lit) {
        lit = false;
        if (kind == 11 && active)
            fw_.StartTimeout();
        redraw = true;
    }
}

void UpDownKey::DrawKeyValue()
{
    if (!Top() || valueX == 255)
        return;
    if (kind == 10)
        fw_.DrawValue(valueX, valueY, parameter, false, right);
    else
        DrawOptionText(valueX, valueY, false, right);
}

void UpDownKey::Draw()
{
    if (kind == 11 && active)
        return;
    BaseDraw();
    DrawKeyValue();
}

void UpDownKey::Erase()
{
    // The value line can lie below the key's own area. At height 10 the area ends at row 16, but a
    // value at row 20 needs clearing down to 27.
    const int bottom = Top() ? std::max(valueY + 7, AreaBottom()) : 63;
    fw_.Display().FillRect(StripLeft(), Top() ? 0 : AreaTop(), StripRight(), bottom, kClear);
}

void UpDownKey::Flush()
{
    fw_.Display().FlushRegion(StripLeft(), 0, StripRight(), 63);
}

void UpDownKey::DrawOverlay()
{
    if (Top() && kind == 11)
        DrawPopupList();
}

void UpDownKey::Deactivate()
{
    EndPending();
}

}  // namespace korvalin::panel
