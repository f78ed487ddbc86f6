#include "panel/firmware/PanelFirmware.h"

#include "panel/detail/ByteCursor.h"
#include "panel/firmware/PanelKeys.h"
#include "panel/firmware/PasswordKey.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvalin::panel {

namespace {

bool Clears(int a, int b)
{
    auto in = [b](int lo, int hi) { return b >= lo && b <= hi; };
    switch (a) {
    case 1:
    case 2:
        return in(1, 2) || in(6, 15);
    case 3:
    case 4:
    case 5:
        return in(3, 7) || in(9, 15);
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
        return in(6, 7) || in(9, 16);
    case 8:
    case 9:
        return b == 9 || in(13, 16);
    default:
        return false;
    }
}

}  // namespace

PanelFirmware::PanelFirmware(FirmwareHost& host, LcdBus& bus, const PanelData& data)
    : host_(host), data_(data), display_(bus), encoder_(*this), game_(*this)
{
    static_assert(sizeof(PageLinkKey) <= kBlockSize && sizeof(EncoderKey) <= kBlockSize &&
                  sizeof(ListKey) <= kBlockSize && sizeof(MomentaryKey) <= kBlockSize &&
                  sizeof(PresetKey) <= kBlockSize && sizeof(UpDownKey) <= kBlockSize &&
                  sizeof(PasswordKey) <= kBlockSize);
    for (auto& m : memory_)
        m = {PanelEncoder::kNoKey, 0, 0, 0, 0, 0, 0};
}

PanelFirmware::~PanelFirmware()
{
    for (int s = 0; s < kSlots; ++s)
        DestroyKey(s);
}

PanelKey* PanelFirmware::CreateKey(int kind, int slot)
{
    Block* block = nullptr;
    for (Block& b : pool_)
        if (!b.inUse) {
            block = &b;
            break;
        }
    if (!block)
        return nullptr;
    block->inUse = true;
    std::memset(block->bytes, 0x55, kBlockSize);
    void* at = block->bytes;
    switch (kind) {
    case 1:
    case 2:
        return new (at) PageLinkKey(*this, kind, slot);
    case 3:
    case 4:
    case 5:
        return new (at) EncoderKey(*this, kind, slot);
    case 6:
    case 7:
        return new (at) ListKey(*this, kind, slot);
    case 8:
        return new (at) MomentaryKey(*this, kind, slot);
    case 9:
        return new (at) PresetKey(*this, kind, slot);
    case 10:
    case 11:
    case 12:
        return new (at) UpDownKey(*this, kind, slot);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return new (at) PasswordKey(*this, kind, slot);
    default:
        return new (at) PanelKey(*this, kind, slot);
    }
}

void PanelFirmware::DestroyKey(int slot)
{
    PanelKey* key = keys_[slot];
    if (!key)
        return;
    keys_[slot] = nullptr;
    key->~PanelKey();
    for (Block& b : pool_)
        if (static_cast<void*>(b.bytes) == static_cast<void*>(key))
            b.inUse = false;
}

void PanelFirmware::FillEmptySlots()
{
    for (int s = 0; s < kSlots; ++s)
        if (!keys_[s])
            keys_[s] = CreateKey(0, s);
}

void PanelFirmware::Start()
{
    FillEmptySlots();
    tables_.LoadParameterTable(data_.parameterBlock);
    tables_.LoadTypeTable(data_.typeBlock);
    tables_.LoadOptionList(data_.optionBlock);
    for (auto& m : memory_)
        m = {PanelEncoder::kNoKey, 0, 0, 0, 0, 0, 0};
    display_.ClearDisplay();
    currentPage_ = 0;
    if (!data_.pages.empty())
        LoadPage(data_.pages[0]);
    redrawAll_ = true;
}

void PanelFirmware::FirmwareTick(std::uint32_t now, bool first)
{
    now_ = now;
    if (first)
        startPending_ = true;
    if (startPending_) {
        startPending_ = false;
        Start();
    }
    if (now > nextRepeat_) {
        nextRepeat_ = now + kRepeatMs;
        for (int s = 0; s < kSlots; ++s)
            if (modes_[s] == 3 && (host_.KeyState(s) & 0xFF)) {
                lastSeen_[s] = 1;
                keys_[s]->OnKey(true);
            }
    }
    for (int s = 0; s < kSlots; ++s) {
        const std::uint8_t state = static_cast<std::uint8_t>(host_.KeyState(s) & 0xFF);
        if (state != lastSeen_[s]) {
            lastSeen_[s] = state;
            keys_[s]->OnKey(state != 0);
        }
    }
    if (const std::int32_t d = host_.TakeEncoderDelta())
        encoder_.Turn(d);
    if (game_.running)
        game_.Tick(now);
    else if (deadline_ != 0 && now > deadline_)
        ExpireAll();
    UpdateScreen();
}

int PanelFirmware::LoadPage(std::span<const std::uint8_t> image)
{
    detail::ByteCursor c(image);
    if (image.size() < 8 || !c.Tag("pf") || c.U32() != image.size() - 6 || c.U16() != 0)
        return kLoadFailed;

    redrawAll_ = false;
    for (int s = 0; s < kSlots; ++s)
        DestroyKey(s);
    encoder_.Reset();
    game_.Stop();
    bool failed = false;

    // Title block.
    if (!c.Tag("sd"))
        failed = true;
    c.U32();
    titleX_ = c.X();
    titleY_ = c.Y();
    c.CountedText(title_);
    valueX_ = c.X();
    valueY_ = c.Y();
    valueSource_ = c.U32();
    frame_ = c.U16() == 1;
    c.CountedText(secondText_);
    hasBitmap_ = c.U16() == 1;
    if (hasBitmap_) {
        const auto bits = c.Bytes(bitmap_.size());
        if (bits.size() == bitmap_.size())
            std::copy(bits.begin(), bits.end(), bitmap_.begin());
        else
            hasBitmap_ = false;
    }
    if (valueSource_ < kSecondTextSource && tables_.TablesPresent() && !tables_.ValidParameter(valueSource_))
        failed = true, valueX_ = 255;
    if (c.Failed()) {
        title_.Clear();
        valueX_ = 255;
        hasBitmap_ = false;
    }

    for (int s = 0; s < kSlots && !c.Failed(); ++s) {
        const bool tagged = c.Tag("bd");
        c.U32();
        const int type = c.U8();
        c.U8();
        if (c.Failed() || !tagged) {
            failed = true;
            break;
        }
        PanelKey* key = CreateKey(type, s);
        if (!key)
            continue;
        keys_[s] = key;
        if (!key->Read(c) || c.Failed()) {
            // The entry is cut short or refers outside the tables: the slot does nothing.
            failed = true;
            DestroyKey(s);
        }
    }
    if (!c.Failed()) {
        if (!encoder_.Read(c) || c.Failed()) {
            failed = true;
            encoder_.Reset();
        }
    }
    if (c.Failed())
        failed = true;
    FillEmptySlots();
    for (int s = 0; s < kSlots; ++s) {
        keys_[s]->SetMode(false);
        keys_[s]->Subscribe();
    }
    return failed ? kLoadFailed : 0;
}

void PanelFirmware::GoToPage(std::uint32_t n)
{
    SavePageMemory(currentPage_);
    if (n < kReservedPages && n < data_.pages.size())
        LoadPage(data_.pages[n]);
    RestorePageMemory(n);
    currentPage_ = n;
    redrawAll_ = true;
}

bool PanelFirmware::ReturnToPage(std::uint32_t n)
{
    if (n >= kReservedPages || n >= data_.pages.size() || LoadPage(data_.pages[n]) != 0)
        return false;
    RestorePageMemory(n);
    currentPage_ = n;
    redrawAll_ = true;
    return true;
}

void PanelFirmware::SavePageMemory(std::uint32_t n)
{
    if (n >= kMemoryPages)
        return;
    memory_[n][0] = static_cast<std::uint8_t>(encoder_.assigned);
    for (int s = 0; s < kSlots; ++s)
        memory_[n][1 + s] = keys_[s] && keys_[s]->lit;
}

void PanelFirmware::RestorePageMemory(std::uint32_t n)
{
    if (n >= kMemoryPages)
        return;
    encoder_.AssignKey(memory_[n][0]);
    for (int s = 0; s < kSlots; ++s)
        if (keys_[s])
            keys_[s]->lit = memory_[n][1 + s] != 0;
}

void PanelFirmware::KeyUsed(int slot)
{
    const int a = keys_[slot]->kind;
    if (Clears(a, encoder_.kind) && encoder_.lit) {
        encoder_.lit = false;
        encoder_.redraw = true;
    }
    if (encoder_.active) {
        encoder_.Deactivate();
        redrawAll_ = true;
    }
    CancelTimeout();
    for (int s = 0; s < kSlots; ++s) {
        if (s == slot)
            continue;
        PanelKey& k = *keys_[s];
        if (Clears(a, k.kind) && k.lit) {
            k.lit = false;
            k.redraw = true;
        }
        if (k.active) {
            k.Deactivate();
            redrawAll_ = true;
        }
    }
}

void PanelFirmware::ExpireAllBut(int slot)
{
    CancelTimeout();
    bool any = false;
    for (int s = 0; s < kSlots; ++s)
        if (s != slot && keys_[s] && keys_[s]->active) {
            keys_[s]->Deactivate();
            any = true;
        }
    if (slot != kEncoderSlot && encoder_.active) {
        encoder_.Deactivate();
        any = true;
    }
    if (any)
        redrawAll_ = true;
}

void PanelFirmware::SetActive(int slot, bool on)
{
    if (slot == kEncoderSlot) {
        encoder_.active = on;
        encoder_.redraw = true;
    } else if (slot >= 0 && slot < kSlots) {
        keys_[slot]->active = on;
        keys_[slot]->redraw = true;
    }
}

void PanelFirmware::UpdateScreen()
{
    // Every key handler and redraw runs under the key's lock on the panel; here there is one
    // thread, so the locks are plain scopes.
    for (int s = 0; s < kSlots && !redrawAll_; ++s) {
        PanelKey& k = *keys_[s];
        if (!k.redraw)
            continue;
        k.redraw = false;
        k.Erase();
        k.Draw();
        if (!k.active)
            k.Flush();
    }
    if (!redrawAll_ && encoder_.redraw) {
        encoder_.redraw = false;
        encoder_.Erase();
        encoder_.Draw();
        encoder_.Flush();
    }
    for (int s = 0; s < kSlots && !redrawAll_; ++s)
        if (keys_[s]->active) {
            keys_[s]->DrawOverlay();
            keys_[s]->Flush();
        }
    if (redrawAll_) {
        redrawAll_ = false;
        RedrawAll();
    }
}

void PanelFirmware::RedrawAll()
{
    display_.ClearFrame();
    if (hasBitmap_)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                display_.SetPixel(x, y, (bitmap_[y * 16 + x / 8] >> (x % 8)) & 1 ? kSet : kClear);
    DrawHeader();
    for (int s = 0; s < kSlots && !redrawAll_; ++s) {
        keys_[s]->redraw = false;
        keys_[s]->Draw();
    }
    if (!redrawAll_) {
        encoder_.redraw = false;
        encoder_.Draw();
    }
    for (int s = 0; s < kSlots && !redrawAll_; ++s)
        if (keys_[s]->active)
            keys_[s]->DrawOverlay();
    display_.FlushRegion(0, 0, 127, 63);
}

namespace {

/// Width of the widest line of a text split at line breaks, and the number of lines.
int WidestLine(std::string_view text, int* lineCount = nullptr)
{
    int widest = 0, lines = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            widest = std::max(widest, PanelDisplay::TextWidth(text.substr(start, i - start)));
            start = i + 1;
            if (i < text.size())
                ++lines;
        }
    if (lineCount)
        *lineCount = lines;
    return widest;
}

}  // namespace

void PanelFirmware::DrawBoxedText(int x, int y, std::string_view text)
{
    int lines = 1;
    const int widest = WidestLine(text, &lines);
    const int x0 = x == 0 ? 0 : x - 1;
    const int y0 = y == 0 ? 0 : y - 1;
    display_.FillRect(x0, y0, std::min(x0 + widest + 1, 127), y0 + 9 * lines, kSet);
    display_.DrawLiteral(x, y, text);
}

int PanelFirmware::HeaderRight() const
{
    if (!HasTitleOrValue())
        return 0;
    return std::min(titleX_ + WidestLine(title_.View()) + 1, 127);
}

void PanelFirmware::DrawHeader()
{
    if (title_.Empty() || titleX_ == 255)
        return;
    DrawBoxedText(titleX_, titleY_, title_.View());
    if (valueX_ == 255)
        return;
    if (valueSource_ < kSecondTextSource) {
        if (tables_.ValueFormat(valueSource_) != 7) {
            display_.SetTextClip(127, 63);
            DrawValue(valueX_, valueY_, valueSource_, false, 127);
        }
    } else if (valueSource_ == kSecondTextSource) {
        if (frame_)
            DrawBoxedText(valueX_, valueY_, secondText_.View());
        else
            display_.DrawLiteral(valueX_, valueY_, secondText_.View());
    }
}

bool PanelFirmware::ValueText(std::uint32_t p, bool asOption, std::uint32_t offset, char* out, std::size_t size) const
{
    if (!asOption)
        return tables_.FormatValue(p, out, size);
    std::string_view text = "???";
    const int index = tables_.OptionIndexOf(p, offset);
    if (index >= 0 && !tables_.OptionText(index, offset, text))
        text = "???";
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return true;
}

void PanelFirmware::DrawValue(int x, int y, std::uint32_t p, bool rightAligned, int clipX)
{
    char text[40];
    if (!tables_.FormatValue(p, text, sizeof text))
        return;
    if (rightAligned)
        x = x - PanelDisplay::TextWidth(text) + 1;
    display_.SetTextClip(clipX, 63);
    display_.DrawLiteral(x, y, text);
}

void PanelFirmware::DrawOption(int x, int y, int index, std::uint32_t offset, bool rightAligned, int clipX)
{
    std::string_view text = "???";
    if (index >= 0 && !tables_.OptionText(index, offset, text))
        text = "???";
    if (rightAligned)
        x = x - PanelDisplay::TextWidth(text) + 1;
    display_.SetTextClip(clipX, 63);
    display_.DrawLiteral(x, y, text);
}

}  // namespace korvalin::panel
