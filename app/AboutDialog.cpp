/*
 * Shows the program's version, a moving level meter and a two-column list of components and macro
 * libraries. ComponentsOf and MacrosOf turn the profile and the class library into rows of the
 * kind the dialog's constructor takes and stores. On initialisation the dialog joins both sets
 * under headings, hands the result to the list and starts the meter. From then on a timer advances
 * the frame counter and asks for a repaint, and painting only reads the stored state.
 */
#include "app/AboutDialog.h"

#include "classlib/PRSInfo.h"
#include "gfx/DeviceContext.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace korvalin {

using namespace uikit;

namespace {

constexpr gfx::Colour kHeaderFace = gfx::Rgb(192, 192, 192);
constexpr gfx::Colour kMeterBack = gfx::Rgb(0, 0, 0);
constexpr gfx::Colour kMeterUnlit = gfx::Rgb(0, 48, 0);
constexpr gfx::Colour kMeterGreen = gfx::Rgb(0, 208, 0);
constexpr gfx::Colour kMeterYellow = gfx::Rgb(240, 208, 0);
constexpr gfx::Colour kMeterRed = gfx::Rgb(224, 0, 0);

// Cuts by bytes: a 300-byte text keeps its first 256, a shorter one comes back unchanged.
std::string Bounded(std::string text)
{
    if (text.size() > CAPPAboutDialog::kMostBytes)
        text.resize(CAPPAboutDialog::kMostBytes);
    return text;
}

}  // namespace

void CAPPComponentList::SetRows(std::vector<Row> rows)
{
    rows_ = std::move(rows);
    InvalidateAll();
}

void CAPPComponentList::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    dc.FillSolidRect(client, gfx::kWhite);
    const int split = client.left + client.Width() * 3 / 4;
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(gfx::kBlack);
    const unsigned flags = gfx::kDtLeft | gfx::kDtVCenter | gfx::kDtSingleLine | gfx::kDtNoPrefix | gfx::kDtEndEllipsis;
    // The header titles and the rows share this lambda, so both columns line up; the gaps beside
    // split keep a long name, ended with an ellipsis, off the version.
    auto drawRow = [&](int top, const std::string& name, const std::string& version) {
        gfx::Rect left{client.left + 4, top, split - 2, top + kRowHeight};
        gfx::Rect right{split + 4, top, client.right - 2, top + kRowHeight};
        dc.DrawText(name, left, flags);
        dc.DrawText(version, right, flags);
    };

    gfx::Rect header{client.left, client.top, split, client.top + kRowHeight};
    dc.FillSolidRect(header, kHeaderFace);
    dc.DrawEdge(header, gfx::kEdgeRaised, gfx::kBfRect);
    header = {split, client.top, client.right, client.top + kRowHeight};
    dc.FillSolidRect(header, kHeaderFace);
    dc.DrawEdge(header, gfx::kEdgeRaised, gfx::kBfRect);
    drawRow(client.top, "Name", "Version");

    int top = client.top + kRowHeight;
    for (const Row& row : rows_) {
        // A row that starts above the bottom edge is drawn even when only part of it fits.
        if (top >= client.bottom)
            break;
        drawRow(top, row.first, row.second);
        top += kRowHeight;
    }
}

// ---------------------------------------------------------------------------------------------

void CAPPAboutAnimation::Play()
{
    frame_ = 0;
    SetTimer(kTimerId, kFrameMs);
    InvalidateAll();
}

// Each bar runs two steps ahead of its left neighbour, so 8 bars spread over the whole 16-frame
// cycle. Frame 15, bar 3 gives step 21 % 16 = 5, rise 5 and 1 + 35 / 8 = 5 lit segments; rise 0
// still lights one, and rise 8 lights all 8.
int CAPPAboutAnimation::LitSegments(int frame, int bar)
{
    // Up from 1 to a full bar in half the frames, down again in the other half.
    const int step = (frame + bar * 2) % kFrames;
    const int half = kFrames / 2;
    const int rise = step <= half ? step : kFrames - step;
    return 1 + rise * (kSegments - 1) / half;
}

void CAPPAboutAnimation::OnTimer(int id)
{
    if (id != kTimerId)
        return;
    frame_ = (frame_ + 1) % kFrames;
    InvalidateAll();
}

void CAPPAboutAnimation::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect r = ClientRect();
    dc.FillSolidRect(r, kMeterBack);
    const int barWidth = (r.Width() - 2) / kBars;
    const int segmentHeight = (r.Height() - 2) / kSegments;
    // A cell is two pixels narrower and one pixel lower than its slot, so smaller slots would
    // leave nothing to fill; the meter then stays plain black.
    if (barWidth < 3 || segmentHeight < 2)
        return;
    for (int bar = 0; bar < kBars; ++bar) {
        const int lit = LitSegments(frame_, bar);
        const int left = r.left + 2 + bar * barWidth;
        for (int segment = 0; segment < kSegments; ++segment) {
            const int bottom = r.bottom - 1 - segment * segmentHeight;
            const gfx::Rect cell{left, bottom - segmentHeight + 1, left + barWidth - 2, bottom};
            gfx::Colour colour = kMeterUnlit;
            if (segment < lit)
                colour = segment == kSegments - 1 ? kMeterRed : segment == kSegments - 2 ? kMeterYellow : kMeterGreen;
            dc.FillSolidRect(cell, colour);
        }
    }
}

// ---------------------------------------------------------------------------------------------

CAPPAboutDialog::CAPPAboutDialog(std::string version, std::vector<CAPPComponentList::Row> components,
                                 std::vector<CAPPComponentList::Row> macros)
    : Dialog(Layout()), version_(std::move(version)), components_(std::move(components)), macros_(std::move(macros))
{
}

// The version text starts empty and is filled in by OnInitDialog; the two Custom entries get their
// windows from CustomControl by id.
DialogTemplate CAPPAboutDialog::Layout()
{
    return {kTemplateId,
            "About Korvalin Designer",
            260,
            190,
            {{kAnimationId, ControlKind::Custom, "", 10, 8, 28, 28},
             {0, ControlKind::Static, "Korvalin Designer", 46, 10, 180, 10},
             {kVersionId, ControlKind::Static, "", 46, 24, 180, 10},
             {kListId, ControlKind::Custom, "", 10, 42, 240, 120},
             {kIdOk, ControlKind::DefPushButton, "OK", 200, 168, 50, 14}}};
}

std::vector<CAPPComponentList::Row> CAPPAboutDialog::ComponentsOf(const platform::Profile& profile)
{
    std::vector<CAPPComponentList::Row> rows;
    for (const std::string& key : profile.GetKeys(kComponentsSection))
        rows.emplace_back(Bounded(key), Bounded(profile.GetString(kComponentsSection, key, "")));
    return rows;
}

std::vector<CAPPComponentList::Row> CAPPAboutDialog::MacrosOf(const PRSInfo& library)
{
    std::vector<CAPPComponentList::Row> rows;
    // The name is lowercased before the comparison, so the literal must stay in lower case.
    for (const auto& record : library.GeneralInfoList)
        if (Lower(record->Name) != "korvalin")
            rows.emplace_back(record->Name, std::to_string(record->Version));
    return rows;
}

bool CAPPAboutDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetItemText(kVersionId, version_ + "  (Build " + std::to_string(kBuild) + ")");
    // Headings, underlines and the blank line are ordinary rows with an empty version. Two
    // components and three macros make 2 + 2 + 3 + 3 = 10 rows.
    std::vector<CAPPComponentList::Row> rows = {{"Components", ""}, {"----------", ""}};
    rows.insert(rows.end(), components_.begin(), components_.end());
    rows.insert(rows.end(), {{"", ""}, {"Macros", ""}, {"------", ""}});
    rows.insert(rows.end(), macros_.begin(), macros_.end());
    list_.SetRows(std::move(rows));
    animation_.Play();
    return true;
}

// Hands out pointers to members, so the windows live exactly as long as the dialog; an id without
// a custom window gives null.
Window* CAPPAboutDialog::CustomControl(int id)
{
    if (id == kAnimationId)
        return &animation_;
    return id == kListId ? &list_ : nullptr;
}

}  // namespace korvalin
