#include "app/AboutDialog.h"

#include "classlib/PRSInfo.h"
#include "gfx/DeviceContext.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace korvalin {

using namespace uikit;

namespace {

constexpr gfx::Colour kHeaderFace = gfx::Rgb(192, 192, 192);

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
        if (top >= client.bottom)
            break;
        drawRow(top, row.first, row.second);
        top += kRowHeight;
    }
}

// ---------------------------------------------------------------------------------------------

CAPPAboutDialog::CAPPAboutDialog(std::string version, std::vector<CAPPComponentList::Row> components,
                                 std::vector<CAPPComponentList::Row> macros)
    : Dialog(Layout()), version_(std::move(version)), components_(std::move(components)), macros_(std::move(macros))
{
}

DialogTemplate CAPPAboutDialog::Layout()
{
    return {kTemplateId,
            "About Korvalin Designer",
            260,
            190,
            {{0, ControlKind::Static, "Korvalin Designer", 10, 10, 180, 10},
             {kVersionId, ControlKind::Static, "", 10, 24, 180, 10},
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
    for (const auto& record : library.GeneralInfoList)
        if (Lower(record->Name) != "korvalin")
            rows.emplace_back(record->Name, std::to_string(record->Version));
    return rows;
}

bool CAPPAboutDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetItemText(kVersionId, version_ + "  (Build " + std::to_string(kBuild) + ")");
    std::vector<CAPPComponentList::Row> rows = {{"Components", ""}, {"----------", ""}};
    rows.insert(rows.end(), components_.begin(), components_.end());
    rows.insert(rows.end(), {{"", ""}, {"Macros", ""}, {"------", ""}});
    rows.insert(rows.end(), macros_.begin(), macros_.end());
    list_.SetRows(std::move(rows));
    return true;
}

Window* CAPPAboutDialog::CustomControl(int id)
{
    return id == kListId ? &list_ : nullptr;
}

}  // namespace korvalin
