#include "panel/firmware/PanelEncoder.h"

#include "panel/detail/ByteCursor.h"
#include "panel/firmware/PanelFirmware.h"
#include "panel/firmware/PanelKeys.h"

#include <algorithm>

namespace korvalin::panel {

namespace {

bool FollowsKey(const PanelKey& key)
{
    return key.kind >= 3 && key.kind <= 5;
}

}  // namespace

void PanelEncoder::Reset()
{
    kind = 0;
    label.Clear();
    labelX = valueX = 255;
    labelY = valueY = 0;
    deferred = wrap = false;
    parameter = 0;
    optionOffset = 0;
    assigned = kNoKey;
    redraw = lit = active = false;
}

bool PanelEncoder::Read(detail::ByteCursor& c)
{
    Reset();
    const bool tagged = c.Tag("ed");
    c.U32();
    if (!tagged)
        return !c.Failed();
    const int k = c.U8();
    deferred = c.Flag();
    if (c.Failed())
        return false;
    if (k != 13 && k != 14 && k != 15 && k != 16 && k != 22 && k != 23)
        return true;  // kind 0 (and anything unknown) does nothing
    kind = k;
    if (kind == 16)
        return true;  // follows the selected key; the rest of the entry is not used
    labelX = c.X();
    labelY = c.Y();
    c.CountedText(label);
    c.U16();
    parameter = c.U32();
    valueX = c.X();
    valueY = c.Y();
    if (kind == 14 || kind == 15) {
        optionOffset = c.U16();
        wrap = c.Flag();
        c.U8();
    }
    if (c.Failed())
        return false;
    const ParameterTables& t = fw_.Tables();
    if ((kind >= 13 && kind <= 15) && t.TablesPresent() &&
        (!t.ValidParameter(parameter) || ((kind != 13) && !t.ValidOptionOffset(optionOffset))))
        return false;
    return true;
}

void PanelEncoder::AssignKey(int slot)
{
    assigned = slot;
    redraw = true;
}

void PanelEncoder::Turn(int d)
{
    ParameterTables& t = fw_.Tables();
    switch (kind) {
    case 23:
        fw_.Game().MovePaddle(d);
        break;
    case 13:
    case 14:
    case 15: {
        const bool changed = ((kind == 14 || kind == 15) && wrap) ? t.StepValueWrapping(parameter, d, !deferred)
                                                                   : t.StepValue(parameter, d, !deferred);
        if (!changed)
            break;
        redraw = true;
        if (deferred) {
            if (!active && fw_.TimeoutPending())
                fw_.ExpireAll();
            lit = true;
            active = true;
            fw_.StartTimeout();
        }
        break;
    }
    case 16: {
        if (assigned >= PanelFirmware::kSlots || !FollowsKey(fw_.Key(assigned)))
            break;
        auto& key = static_cast<EncoderKey&>(fw_.Key(assigned));
        const bool changed = key.kind == 4
                                 ? t.StepOption(key.parameter, d, !key.deferred, key.optionOffset, key.wrap)
                                 : t.StepValue(key.parameter, d, !key.deferred);
        if (!changed)
            break;
        redraw = true;
        if (!key.active)
            fw_.ExpireAllBut(assigned);
        if (key.deferred) {
            lit = true;
            key.active = true;
            fw_.StartTimeout();
        }
        key.redraw = true;
        break;
    }
    case 22:
        if (!active && fw_.TimeoutPending())
            fw_.ExpireAll();
        fw_.ChangeLetter(d);
        break;
    default:
        break;
    }
}

void PanelEncoder::Draw()
{
    PanelDisplay& disp = fw_.Display();
    if (kind == 16) {
        if (assigned < PanelFirmware::kSlots && FollowsKey(fw_.Key(assigned)))
            fw_.Key(assigned).DrawEncoderValue();
        return;
    }
    if (kind == 0)
        return;
    if (labelX != 255)
        disp.DrawLiteral(labelX, labelY, label.View());
    if (kind == 22)
        return;
    if (kind == 23) {
        fw_.Game().Draw();
        return;
    }
    if (valueX == 255)
        return;
    if (kind == 13) {
        fw_.DrawValue(valueX, valueY, parameter, false, 127);
    } else {
        fw_.DrawOption(valueX, valueY, fw_.Tables().OptionIndexOf(parameter, optionOffset), optionOffset, false,
                       127);
    }
    if (lit)
        disp.FillRect(valueX == 0 ? 0 : valueX - 1, std::max(valueY - 1, 0), 127, std::min(valueY + 8, 63), kInvert);
}

PanelEncoder::Area PanelEncoder::Region() const
{
    if (kind == 0)
        return {};
    if (kind == 16) {
        const bool keyActive = assigned < PanelFirmware::kSlots && fw_.Key(assigned).active;
        return {true, fw_.HeaderRight(), 23, 127, keyActive ? 31 : 40};
    }
    if (valueX == 255 && labelX == 255)
        return {};
    const int y0 = labelX != 255 ? labelY : valueY;
    const int y1 = (valueX != 255 ? valueY : labelY) + 7;
    return {true, std::min(valueX, labelX), y0, 127, y1};
}

void PanelEncoder::Erase()
{
    if (kind == 23) {
        fw_.Game().RequestIncremental();
        return;
    }
    const Area a = Region();
    if (a.present)
        fw_.Display().FillRect(a.x0, a.y0, a.x1, a.y1, kClear);
}

void PanelEncoder::Flush()
{
    const Area a = Region();
    if (a.present)
        fw_.Display().FlushRegion(a.x0, a.y0, a.x1, a.y1);
}

void PanelEncoder::Deactivate()
{
    active = false;
    lit = false;
    if (kind == 16) {
        if (assigned < PanelFirmware::kSlots && fw_.Key(assigned).active)
            fw_.Key(assigned).Deactivate();
    } else if (deferred) {
        fw_.Tables().SendValue(parameter);
    }
}

}  // namespace korvalin::panel
