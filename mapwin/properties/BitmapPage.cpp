// The Bitmap page: width, height and percentage follow each other, a second after the user
// stops typing, in proportion to the image's own size.
#include "mapwin/ValueText.h"
#include "mapwin/cCVSImageAttributes.h"
#include "mapwin/properties/AppearancePages.h"
#include "platform/NumberCast.h"
#include "platform/UiServices.h"

#include <chrono>

namespace korvalin::mapwin {

using uikit::ControlKind;

namespace {

constexpr std::chrono::milliseconds kRescaleDelay{1000};
constexpr int kEditIds[3] = {cPRPPropPageBitmap::kPercentageId, cPRPPropPageBitmap::kWidthId,
                             cPRPPropPageBitmap::kHeightId};

}  // namespace

uikit::DialogTemplate cPRPPropPageBitmap::Layout()
{
    return {kTemplateId,
            "Bitmap",
            250,
            150,
            {{0, ControlKind::GroupBox, "Size", 7, 7, 130, 34},
             {kWidthId, ControlKind::Edit, "", 14, 20, 48, 12},
             {0, ControlKind::Static, "X", 67, 22, 10, 10},
             {kHeightId, ControlKind::Edit, "", 80, 20, 48, 12},
             {0, ControlKind::GroupBox, "Scale", 144, 7, 99, 34},
             {kPercentageId, ControlKind::Edit, "", 151, 20, 48, 12},
             {0, ControlKind::Static, "%", 204, 22, 12, 10},
             {0, ControlKind::GroupBox, "Style", 7, 48, 130, 34},
             {kStyleId, ControlKind::ComboDropList, "", 14, 61, 100, 60}}};
}

cPRPPropPageBitmap::cPRPPropPageBitmap(BitmapPage& fields) : ControlPropertyPage(Layout()), fields_(fields)
{
    BindInt(kWidthId, fields.width, 1, kMaxSize);
    BindInt(kHeightId, fields.height, 1, kMaxSize);
    BindInt(kPercentageId, fields.percentage, 1, kMaxPercentage);
    BindList(kStyleId, fields.style, {"Stretch", "Tile", "Frame"});
}

cPRPPropPageBitmap::~cPRPPropPageBitmap()
{
    StopTimers();
}

PageField<std::int32_t>& cPRPPropPageBitmap::FieldOf(int id)
{
    return id == kWidthId ? fields_.width : id == kHeightId ? fields_.height : fields_.percentage;
}

bool cPRPPropPageBitmap::OnInitDialog()
{
    // An image without a size of its own is shown at 100 percent rather than divided by.
    const std::int32_t own = fields_.naturalWidth.value;
    fields_.percentage.value = own != 0 ? platform::TruncateTo<std::int32_t>(fields_.width.value * 100.0 / own) : 100;
    ControlPropertyPage::OnInitDialog();
    SetItemText(kPercentageId, NumericEditTextOfInt(fields_.percentage.value));
    return true;
}

void cPRPPropPageBitmap::StopTimers()
{
    for (const auto& [id, timer] : timers_)
        platform::Ui().StopTimer(timer);
    timers_.clear();
}

void cPRPPropPageBitmap::OnControlChanged(int id)
{
    if (id == kStyleId) {
        ControlPropertyPage::OnControlChanged(id);
        return;
    }
    if (id != kWidthId && id != kHeightId && id != kPercentageId)
        return;
    StopTimers();
    waiting_[id] = true;
    if (id == kPercentageId || fields_.style.value == kImageStretch) {
        timers_[id] = platform::Ui().StartTimer(kRescaleDelay, [this, id] {
            StopTimers();
            Take(id);
        });
    } else {
        FieldOf(id).count = -1;
    }
}

void cPRPPropPageBitmap::Take(int id)
{
    waiting_[id] = false;
    PageField<std::int32_t>& field = FieldOf(id);
    const std::int32_t typed = NumericEditIntOfText(ItemText(id));
    const std::int32_t previous = field.value;
    field.Set(typed);
    if (typed != previous && (id == kPercentageId || fields_.style.value == kImageStretch))
        Rescale(id);
}

void cPRPPropPageBitmap::Rescale(int from)
{
    const std::int32_t ownWidth = fields_.naturalWidth.value;
    const std::int32_t ownHeight = fields_.naturalHeight.value;
    if (ownWidth == 0 || ownHeight == 0)
        return;  // nothing to keep in proportion to
    float factor = 0.0f;
    if (from == kPercentageId)
        factor = static_cast<float>(fields_.percentage.value) / 100.0f;
    else if (from == kWidthId)
        factor = static_cast<float>(fields_.width.value) / static_cast<float>(ownWidth);
    else
        factor = static_cast<float>(fields_.height.value) / static_cast<float>(ownHeight);
    // What was typed is not range-checked before the page is left: a large number scales past
    // every int and is held to the ends, for the range check to refuse.
    const std::int32_t values[3] = {platform::TruncateTo<std::int32_t>(factor * 100.0f),
                                    platform::TruncateTo<std::int32_t>(static_cast<float>(ownWidth) * factor),
                                    platform::TruncateTo<std::int32_t>(static_cast<float>(ownHeight) * factor)};
    for (int i = 0; i < 3; ++i) {
        if (kEditIds[i] == from)
            continue;  // the edit the user typed in keeps what was typed
        FieldOf(kEditIds[i]).Set(values[i]);
        SetItemText(kEditIds[i], NumericEditTextOfInt(values[i]));
    }
}

bool cPRPPropPageBitmap::OnKillActive()
{
    StopTimers();
    for (int id : kEditIds)
        if (waiting_[id])
            Take(id);
    return ControlPropertyPage::OnKillActive();
}

}  // namespace korvalin::mapwin
