/*
 * Builds the page images for entering a password and for the hidden game, and runs their keys.
 * OpenPasswordPage loads the letter page for length 8 and the digit page otherwise, then fills
 * password_, which the keys and ChangeLetter share. Letters are changed under a movable cursor and
 * checked by Enter, while digits advance the cursor themselves and are checked when the sixth is
 * released. Keys reach each other by fixed slot, so the slot numbers in the images and in OnKey
 * must change together.
 */
#include "panel/PanelDataWriter.h"
#include "panel/PanelIcons.h"
#include "panel/detail/ByteCursor.h"
#include "panel/firmware/PanelFirmware.h"
#include "panel/firmware/PasswordKey.h"

#include <algorithm>

namespace korvalin::panel {

namespace {

// Exactly eight letters, since OnKey compares it with all eight entered positions.
constexpr std::string_view kHiddenWord = "QUIBBLED";
constexpr std::string_view kWrongPassword = "Wrong Password!";
constexpr char kBlank = ' ';
// Marks a position not filled yet and, in the expected code, a character outside 1 to 6. No digit
// key enters it, so a code with it among its first six positions cannot be matched.
constexpr char kNoDigit = '_';

KeyEntry PasswordKeyEntry(int type, int x1, int x2, bool framed)
{
    KeyEntry k;
    k.type = type;
    k.framed = framed;
    k.x1 = x1;
    k.x2 = x2;
    return k;
}

// Built on first use and then kept, so the reference stays valid. The slots matter: slot 3 draws
// the entry field, and ChangeLetter redraws that slot.
const Bytes& LetterPage()
{
    static const Bytes image = [] {
        PageEntry p;
        p.title = "Enter Password:";
        p.titleX = 1, p.titleY = 1;
        p.valueX = 2, p.valueY = 12;
        p.frame = true;
        KeyEntry cancel = PasswordKeyEntry(17, 91, 127, true);
        cancel.hasBar = true, cancel.label = "Cancel", cancel.labelX = 95, cancel.labelY = 4;
        KeyEntry enter = PasswordKeyEntry(18, 91, 127, true);
        enter.hasBar = true, enter.label = "Enter", enter.labelX = 95, enter.labelY = 52;
        p.keys[2] = cancel;
        p.keys[3] = PasswordKeyEntry(19, 0, 42, false);
        p.keys[3].icon = 20;
        p.keys[4] = PasswordKeyEntry(20, 43, 90, true);
        p.keys[4].icon = 21;
        p.keys[5] = enter;
        p.encoder.kind = 22;
        p.encoder.label = "Alphabet";
        p.encoder.labelX = 87, p.encoder.labelY = 28;
        p.encoder.valueX = 255;
        return PanelDataWriter::PageImage(p);
    }();
    return image;
}

// Slot s carries the digit s + 1, the same sum OnKey uses when it stores '1' + slot.
const Bytes& DigitPage()
{
    static const Bytes image = [] {
        PageEntry p;
        p.title = "Enter Security Code For:";
        p.titleX = 2, p.titleY = 12;
        p.valueX = 3, p.valueY = 23;
        p.frame = true;
        const int lefts[3] = {0, 43, 85}, rights[3] = {42, 84, 127}, labels[3] = {19, 62, 104};
        for (int s = 0; s < 6; ++s) {
            KeyEntry k = PasswordKeyEntry(21, lefts[s % 3], rights[s % 3], true);
            k.hasBar = true;
            k.label = std::string(1, static_cast<char>('1' + s));
            k.labelX = labels[s % 3];
            k.labelY = s < 3 ? 1 : 56;
            p.keys[s] = k;
        }
        p.encoder.kind = 0;
        return PanelDataWriter::PageImage(p);
    }();
    return image;
}

const Bytes& GamePage()
{
    static const Bytes image = [] {
        PageEntry p;
        p.title = "";
        p.titleX = 255;
        // Every slot is a zero-width, unframed cancel key, so any of the six stops the game and
        // leaves the page.
        for (int s = 0; s < 6; ++s)
            p.keys[s] = PasswordKeyEntry(17, 0, 0, false);
        p.encoder.kind = 23;
        p.encoder.labelX = 255;
        p.encoder.valueX = 255;
        return PanelDataWriter::PageImage(p);
    }();
    return image;
}

/// The title of a page image, or nothing when the image cannot be read.
void ImageTitle(std::span<const std::uint8_t> image, PanelText& title)
{
    title.Clear();
    detail::ByteCursor c(image);
    if (!c.Tag("pf"))
        return;
    c.Skip(6);
    if (!c.Tag("sd"))
        return;
    // Passes over the four-byte word and the two title position bytes that BuildImage writes after
    // the tag.
    c.Skip(6);
    c.CountedText(title);
    if (c.Failed())
        title.Clear();
}

}  // namespace

void PanelFirmware::OpenPasswordPage(int length, std::string_view password, std::uint32_t target,
                                     std::uint32_t preset)
{
    // The password is copied before LoadPage runs, so the caller's view needs to stay valid only
    // until then.
    std::array<char, 8> copy{};
    const std::size_t kept = std::min<std::size_t>(password.size(), 8);
    std::copy_n(password.begin(), kept, copy.begin());
    SavePageMemory(currentPage_);
    const bool letters = length == 8;
    LoadPage(letters ? LetterPage() : DigitPage());
    password_ = PasswordEntry{};
    password_.length = letters ? 8 : 6;
    password_.target = target;
    password_.preset = preset;
    // All eight positions are filled because OnKey compares the arrays whole. A six-digit code
    // leaves positions 6 and 7 as '_' on both sides; a lower-case letter in a text password
    // becomes a blank.
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = i < kept ? copy[i] : 0;
        if (letters)
            password_.expected[i] = (c >= 'A' && c <= 'Z') ? c : kBlank;
        else
            password_.expected[i] = (c >= '1' && c <= '6') ? c : kNoDigit;
        password_.entered[i] = letters ? kBlank : kNoDigit;
    }
    if (target < kReservedPages && target < data_.pages.size())
        ImageTitle(data_.pages[target], secondText_);
    else
        secondText_.Clear();
    redrawAll_ = true;
}

void PanelFirmware::StartGame()
{
    if (LoadPage(GamePage()) != 0)
        return;
    game_.Start(now_);
}

// Letters run on a scale where 64, one below 'A', stands for the blank. Blank plus 1 gives 'A',
// 'B' minus 3 gives 63 and is held at the blank, and 'Z' does not wrap round. The step is clamped
// first so that the sum cannot overflow.
void PanelFirmware::ChangeLetter(int d)
{
    if (password_.length != 8)
        return;
    char& c = password_.entered[static_cast<std::size_t>(password_.cursor)];
    int code = c == kBlank ? 64 : c;
    code = std::clamp(code + std::clamp(d, -100, 100), 64, int('Z'));
    c = code <= 64 ? kBlank : static_cast<char>(code);
    Key(3).redraw = true;
}

bool PasswordKey::Read(detail::ByteCursor& c)
{
    ReadHeader(c);
    parameter = c.U32();
    c.Skip(2);
    return !c.Failed();
}

bool PasswordKey::LetterPage() const
{
    return fw_.Password().length == 8;
}

// Cancel and enter light on the press and act on the release. Cursor and digit keys act on the
// press, and only the check of a full code waits for the release.
void PasswordKey::OnKey(bool pressed)
{
    PanelFirmware::PasswordEntry& entry = fw_.Password();
    switch (kind) {
    case 17:
    case 18:
        if (pressed) {
            lit = true;
            redraw = true;
            return;
        }
        if (!lit)
            return;
        lit = false;
        redraw = true;
        // Each branch that changes page replaces this key: nothing of it is touched afterwards.
        if (kind == 17) {
            fw_.Game().Stop();
            fw_.ReturnToPage(fw_.CurrentPage());
            return;
        }
        // The expected password is tested before the hidden word, so a password equal to that word
        // still opens its page.
        if (entry.entered == entry.expected) {
            fw_.ReturnToPage(entry.target);
            return;
        }
        if (std::string_view(entry.entered.data(), 8) == kHiddenWord) {
            fw_.StartGame();
            return;
        }
        // No match: the message goes up and the entered letters stay for another try.
        active = true;
        fw_.StartTimeout();
        return;
    case 19:
    case 20:
        if (pressed) {
            bool moved = false;
            if (kind == 19 && entry.cursor > 0) {
                // Leaving position 7 brings back the right arrow, which slot 4 draws.
                if (entry.cursor == 7)
                    fw_.Key(4).redraw = true;
                --entry.cursor;
                moved = true;
            } else if (kind == 20 && entry.cursor <= 6) {
                ++entry.cursor;
                // Slot 3 draws the entry field and the left arrow, so it must follow a move made
                // by this key.
                fw_.Key(3).redraw = true;
                moved = true;
            }
            if (moved) {
                lit = true;
                fw_.KeyUsed(slot);
                redraw = true;
            }
        } else if (lit) {
            lit = false;
            redraw = true;
        }
        return;
    case 21:
        if (pressed) {
            if (fw_.Key(5).active) {
                fw_.Key(5).Deactivate();  // may return to the page of origin: this key is gone
                return;
            }
            // Once six digits are in, a further press stores nothing and does not light its key.
            if (entry.cursor < 6) {
                entry.entered[static_cast<std::size_t>(entry.cursor)] = static_cast<char>('1' + slot);
                ++entry.cursor;
                fw_.Key(0).redraw = true;
                redraw = true;
                lit = true;
                fw_.KeyUsed(slot);
            }
            return;
        }
        if (!lit)
            return;
        lit = false;
        redraw = true;
        if (entry.cursor >= 6) {
            if (entry.entered == entry.expected) {
                fw_.ReturnToPage(entry.target);
                return;
            }
            // Slot 5 carries the message whichever digit key was released, so the press branch
            // needs to look only there.
            fw_.SetActive(5, true);
            fw_.StartTimeout();
        }
        return;
    default:
        return;
    }
}

// Only the cursor position shows its character. On the letter page the others are all '*', blanks
// included; on the digit page two entered digits give "**" followed by four '_'.
void PasswordKey::DrawEntryField()
{
    const PanelFirmware::PasswordEntry& entry = fw_.Password();
    PanelDisplay& d = fw_.Display();
    const bool letters = LetterPage();
    const int x0 = letters ? 12 : 41, y = letters ? 38 : 44;
    for (int i = 0; i < entry.length; ++i) {
        const int x = x0 + 8 * i;
        const char own = entry.entered[static_cast<std::size_t>(i)];
        if (i == entry.cursor) {
            d.FillRect(x - 1, y - 1, x + 7, y + 8, kSet);
            d.DrawText(x, y, "%c", {int(static_cast<unsigned char>(own))});
        } else if (letters || i < entry.cursor) {
            d.DrawText(x, y, "*");
        } else {
            d.DrawText(x, y, "%c", {int(static_cast<unsigned char>(own))});
        }
    }
}

void PasswordKey::Draw()
{
    if (kind >= 19 && kind <= 20) {
        const int cursor = fw_.Password().cursor;
        // An arrow is left out when its move is impossible: left at position 0, right at position
        // 7.
        if ((kind == 19 && cursor != 0) || (kind == 20 && cursor != 7)) {
            PanelDisplay& d = fw_.Display();
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 16; ++col)
                    d.SetPixel(left + 15 + col, 53 + row, PanelIcons::Pixel(icon, col, row) ? kSet : kClear);
        }
    }
    BaseDraw();
    if (HasEntryField())
        DrawEntryField();
    if (lit)
        InvertBand();
    if (active)
        redraw = true;
}

// The rectangles cover what Draw paints: the 16 by 7 icon and the entry field with the one-pixel
// margin of the cursor cell. Flush uses the same ones, so the three methods must change together.
void PasswordKey::Erase()
{
    BaseErase();
    PanelDisplay& d = fw_.Display();
    if (kind == 19 || kind == 20)
        d.FillRect(left + 15, 53, left + 30, 59, kClear);
    if (HasEntryField()) {
        if (LetterPage())
            d.FillRect(11, 37, 77, 47, kClear);
        else
            d.FillRect(40, 43, 106, 53, kClear);
    }
}

void PasswordKey::Flush()
{
    BaseFlush();
    PanelDisplay& d = fw_.Display();
    if (kind == 19 || kind == 20)
        d.FlushRegion(left + 15, 53, left + 30, 59);
    if (HasEntryField()) {
        if (LetterPage())
            d.FlushRegion(11, 37, 77, 47);
        else
            d.FlushRegion(40, 43, 106, 53);
    }
    // The message box reaches beyond this key's own area, so its rows are sent separately.
    if (active)
        d.FlushRegion(0, 24, 127, 39);
}

// Centres the text inside a double frame. For a text 90 pixels wide m is 15, the box runs from 15
// to 112 and the text starts at 19.
void PasswordKey::DrawOverlay()
{
    PanelDisplay& d = fw_.Display();
    const int w = PanelDisplay::TextWidth(kWrongPassword);
    const int m = (128 - w) / 2 - 4;
    d.FillRect(m, 24, 127 - m, 39, kSet);
    d.DrawHLine(m + 1, 127 - m - 1, 25, kClear);
    d.DrawHLine(m + 1, 127 - m - 1, 38, kClear);
    d.DrawVLine(m + 1, 25, 38, kClear);
    d.DrawVLine(127 - m - 1, 25, 38, kClear);
    d.FillRect(m + 3, 27, 124 - m, 36, kClear);
    d.DrawLiteral((128 - w) / 2, 28, kWrongPassword);
}

// On the letter page this clears the message and keeps the entry. On the digit page the page
// change replaces this key, so that call has to stay last.
void PasswordKey::Deactivate()
{
    lit = false;
    active = false;
    if (!LetterPage())
        fw_.ReturnToPage(fw_.CurrentPage());  // a wrong code sends the panel back
}

}  // namespace korvalin::panel
