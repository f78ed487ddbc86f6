/*
 * Builds a text report of the devices and cables a design needs, and shows, prints or copies it.
 * Rebuild() turns the network's devices and the cables from the collectCables callback into styled
 * lines; the base view measures, draws, paginates and copies those lines without knowing their
 * meaning. After a rebuild the base OnUpdate has to run, because the scroll sizes come from the
 * new lines. PreparePrinting has to run before PrintPage, which finds its lines by the page
 * numbers set there.
 */
#include "shell/KitList.h"

#include "classlib/BoxDescriptorRecord.h"
#include "gfx/DeviceContext.h"
#include "model/ObjectRegistry.h"
#include "network/NetworkInfo.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "uikit/MenuTable.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace korvalin {

namespace {

// Null until SetTextClipboard is called, and nothing here deletes it, so whoever installs it keeps
// ownership.
TextClipboard* clipboard = nullptr;

gfx::LogFont MakeFont(int points, bool bold, bool italic)
{
    gfx::LogFont font = gfx::LogFont::FromPoints("Arial", points, bold ? gfx::kFontWeightBold : gfx::kFontWeightNormal);
    font.italic = italic ? 1 : 0;
    font.quality = 1;  // draft
    return font;
}

/// The first option of a type whose mask has bit 0 set: the one a kit list counts devices by.
const OptionDescriptorRecord* LevelOption(const BoxDescriptorRecord& type)
{
    for (const auto& option : type.Options)
        if (option->Flags & 1)
            return option.get();
    return nullptr;
}

std::string ValueName(const BoxDescriptorRecord& type, const OptionDescriptorRecord& option, std::uint16_t value)
{
    // A value beyond the named ones is shown as its number: with three names, value 5 reads "5".
    return value < option.ValueNames.size() ? type.Text(option.ValueNames[value]) : std::to_string(value);
}

/// The name of the device's class that applies to its options: the first conditional name that
/// holds, else the type's name.
std::string DisplayClassName(const CDEVDeviceInstance& device)
{
    // The device must have a type. Rebuild() leaves out devices without one before it calls this.
    const BoxDescriptorRecord& type = *device.GetType();
    for (const auto& name : type.ConditionalNames)
        if (device.IsApplicable(*name))
            return type.Text(name->NameId);
    return type.GetName();
}

}  // namespace

cKITLine::cKITLine(std::string lineText, int lineStyle) : text(std::move(lineText)), style(lineStyle)
{
    // The breaks are counted in the member, as lineText has already been moved from. A style 1
    // text with one break is 2 x 17 = 34 high, and a style 0 text without any is 20.
    const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (style == 0)
        height = 20 * (1 + breaks);
    else if (style >= 1 && style <= 4)
        height = 17 * (1 + breaks);
}

TextClipboard* GetTextClipboard()
{
    return clipboard;
}

void SetTextClipboard(TextClipboard* c)
{
    clipboard = c;
}

// ---------------------------------------------------------------------------------------------

cKITView::cKITView()
{
    OnCommand(kCopyCommand, [this] { Copy(); });
}

const gfx::LogFont& cKITView::StyleFont(int style)
{
    // Made once for every report view and shared.
    static const gfx::LogFont fonts[5] = {MakeFont(12, true, true), MakeFont(10, true, true), MakeFont(10, false, false),
                                          MakeFont(10, true, false), MakeFont(10, false, true)};
    // The style is the index into the table; one outside 0 to 4 takes the nearest font instead of
    // reading past the array.
    return fonts[std::clamp(style, 0, 4)];
}

std::vector<std::string> cKITView::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& line : lines_)
        texts.push_back(line->text);
    return texts;
}

void cKITView::OnUpdate(uikit::View*, std::intptr_t, void*)
{
    int total = 0;
    int width = 0;
    for (const auto& line : lines_) {
        // Lines of an unknown style add to the height although they are not drawn, because
        // DrawLines moves down past them as well.
        total += line->height;
        if (line->style < 0 || line->style > 4)
            continue;
        int textWidth = 0;
        // Without a host there is nothing to measure with, so the width comes from the indents
        // alone.
        if (uikit::WindowHost* host = Host()) {
            std::size_t start = 0;
            // The widest of the text's visual lines.
            while (start <= line->text.size()) {
                std::size_t end = line->text.find('\n', start);
                std::string part = line->text.substr(start, end == std::string::npos ? std::string::npos : end - start);
                // Breaks may be "\r\n", and the carriage return must not be measured. "\r\nYou
                // will need" splits into an empty part and "You will need".
                if (!part.empty() && part.back() == '\r')
                    part.pop_back();
                textWidth = std::max(textWidth, host->MeasureText(part, StyleFont(line->style)).cx);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        width = std::max(width, kIndents[line->style] + textWidth);
    }
    SetScrollSizes({width, total});
    InvalidateAll();
}

void cKITView::DrawLines(gfx::DeviceContext& dc, std::size_t first, int bottom, int page)
{
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
    dc.SelectBrush(gfx::Brush::Solid(gfx::kBlack));
    dc.SetTextColour(gfx::kBlack);
    int y = 0;
    for (std::size_t i = first; i < lines_.size(); ++i) {
        const cKITLine& line = *lines_[i];
        // When printing, the first line of another page ends the loop and `bottom` is not looked
        // at. On screen, page is 0 and the loop ends at the first line starting below `bottom`.
        if (page > 0 ? line.page != page : y > bottom)
            break;
        if (line.style >= 0 && line.style <= 4) {
            dc.SelectFont(StyleFont(line.style));
            const int left = kIndents[line.style];
            if (line.style == 4) {
                // The bullet: a filled circle of 6 just left of the text, centred on its first line.
                const int middle = y + dc.GetTextMetrics().height / 2;
                dc.Ellipse({left - 10, middle - 3, left - 4, middle + 3});
            }
            gfx::Rect r{left, y, kScreenWidth, y + line.height};
            // Without the single-line flag the breaks inside the text take effect, and kDtNoClip
            // lets a long line run past the rectangle instead of being cut.
            dc.DrawText(line.text, r, gfx::kDtNoClip);
        }
        y += line.height;
    }
}

void cKITView::OnDraw(gfx::DeviceContext& dc)
{
    const gfx::Rect client = Host() ? Host()->ClientRect() : gfx::Rect{0, 0, kScreenWidth, 0};
    // The report is black text on the window's white, whatever the surface held before.
    const gfx::Point at = ScrollPosition();
    dc.FillSolidRect({at.x, at.y, client.right + at.x, client.bottom + at.y}, gfx::kWhite);
    DrawLines(dc, 0, client.bottom + ScrollPosition().y, 0);
}

int cKITView::PreparePrinting(int pageHeight)
{
    int page = 1;
    int total = 0;
    for (const auto& line : lines_) {
        total += line->height;
        // The last 20 units are kept for the footer that PrintPage draws. With a page height of
        // 100, lines of 20, 34 and 17 make 71 and fit in the 80 left; another 17 makes 88, so that
        // line opens page 2 and the sum restarts at 17. A report without lines still counts as one
        // page.
        if (pageHeight - 20 < total) {
            ++page;
            total = line->height;
        }
        line->page = page;
    }
    return page;
}

void cKITView::PrintPage(gfx::DeviceContext& dc, int page, gfx::Size devicePixels, gfx::Size pixelsPerInch,
                         int pageWidth, int pageHeight)
{
    // A logical unit is a hundredth of an inch.
    gfx::Mapping mapping;
    // Multiplying before dividing keeps the precision: 4800 pixels at 600 per inch give 800 units.
    // The lower bounds of 1 prevent a division by zero and an empty extent. The page height passed
    // in is in these units and has to be the one PreparePrinting was given, or the lines and the
    // footer no longer agree.
    mapping.windowExtent = {std::max(1, devicePixels.cx * 100 / std::max(1, pixelsPerInch.cx)),
                            std::max(1, devicePixels.cy * 100 / std::max(1, pixelsPerInch.cy))};
    mapping.viewportExtent = {std::max(1, devicePixels.cx), std::max(1, devicePixels.cy)};
    const int state = dc.SaveState();
    dc.SetMapping(mapping);
    printPage_ = page;
    std::size_t first = 0;
    // Page numbers never fall along the lines, so a page is one unbroken run from here. If no line
    // has this page, only the footer is drawn.
    while (first < lines_.size() && lines_[first]->page != page)
        ++first;
    DrawLines(dc, first, pageHeight, page);
    // DrawLines leaves the font of its last line selected, so the footer chooses its own.
    dc.SelectFont(StyleFont(2));
    gfx::Rect footer{0, pageHeight - 20, pageWidth, pageHeight};
    dc.DrawText(Format("Page %d", page), footer, gfx::kDtCenter | gfx::kDtSingleLine | gfx::kDtNoClip);
    dc.RestoreState(state);
}

std::string cKITView::CopyText() const
{
    std::string text;
    for (const auto& line : lines_)
        text += line->text + "\r\n";
    return text;
}

void cKITView::Copy()
{
    TextClipboard* board = GetTextClipboard();
    // With no clipboard, or one that will not open, the command ends silently. Once it is open,
    // Close() is reached even when setting the text fails.
    if (!board || !board->Open())
        return;
    if (!board->SetText(CopyText()))
        platform::Ui().MessageBox("Unable to set Clipboard data");
    board->Close();
}

// ---------------------------------------------------------------------------------------------

cKITListView::cKITListView(ObjectRegistry& registry, std::string documentTitle)
    : Possessor(&registry), registry_(registry), documentTitle_(std::move(documentTitle))
{
    // The cast is unchecked, so whatever is registered under this identity has to be a CDEVInfo.
    // Rebuild() copes with a null network by listing no devices.
    network_ = static_cast<CDEVInfo*>(registry.Lookup(Identity("DEVICE INFO"), this));
}

cKITListView::~cKITListView() = default;

bool cKITListView::OnNotify(Possession* possession, PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeDeviceCreated:
    case kNoticeDeviceDeleting:
    case kNoticeDeviceRenamed:
    case kNoticeMapObjectsChanged:  // a device changed
        Rebuild();
        // The base version is called by name: the lines are already rebuilt and only need
        // measuring and repainting.
        cKITView::OnUpdate(nullptr, 0, nullptr);
        return true;
    case kNoticeGoingAway:
        // The view belongs to its window: it forgets the network rather than queue itself for
        // deletion as a plain holder would.
        if (possession == network_)
            network_ = nullptr;
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

bool cKITListView::OnKeyDown(int key, unsigned)
{
    // Four keys after F1 is F5, which refreshes the report; the answer is false for this key too.
    if (key == uikit::key::kF1 + 4)
        OnUpdate(nullptr, 0, nullptr);
    return false;
}

void cKITListView::OnUpdate(uikit::View* sender, std::intptr_t hint, void* object)
{
    Rebuild();
    cKITView::OnUpdate(sender, hint, object);
}

void cKITListView::Rebuild()
{
    if (setCaption)
        setCaption(kCaption);
    DeleteLines();
    AddLine("\"Kit List\" for Korvalin project '" + documentTitle_ + "'", 0);

    std::vector<CDEVDeviceInstance*> devices;
    // A device without a type is left out here, because all that follows reads its descriptor.
    if (network_)
        for (CDEVDeviceInstance* device : network_->GetDevices())
            if (device && device->GetType())
                devices.push_back(device);
    std::vector<CableConnection> cables = collectCables ? collectCables() : std::vector<CableConnection>{};

    AddLine("\r\nYou will need", 1);
    // Types are compared by address and keep the order in which they first occur, so devices are
    // counted together only when they share one descriptor.
    std::vector<const BoxDescriptorRecord*> types;
    for (CDEVDeviceInstance* device : devices)
        if (std::find(types.begin(), types.end(), device->GetType()) == types.end())
            types.push_back(device->GetType());
    for (const BoxDescriptorRecord* type : types) {
        int count = 0;
        std::map<std::uint16_t, int> byLevel;
        const OptionDescriptorRecord* level = LevelOption(*type);
        for (CDEVDeviceInstance* device : devices)
            if (device->GetType() == type) {
                ++count;
                if (level)
                    ++byLevel[device->GetOptionValueFor(*level)];
            }
        std::string text = std::to_string(count) + " " + type->GetName();
        if (level)
            for (std::uint16_t value = 0; value < level->ValueNames.size(); ++value) {
                auto it = byLevel.find(value);
                // Only named values other than the default are spelled out, and only if some
                // device has them. Five devices of type "Mixer", two of them with the option
                // "Version" at the non-default value "2", read "5 Mixer (2 with version 2 or
                // later)".
                if (value == level->DefaultValue || it == byLevel.end())
                    continue;
                text += " (" + std::to_string(it->second) + " with " + Lower(type->Text(level->NameId)) + " " +
                        ValueName(*type, *level, value) + " or later)";
            }
        AddLine(text, 2);
    }
    if (devices.empty())
        AddLine("No devices", 2);
    if (!cables.empty())
        AddLine(Format(cables.size() == 1 ? "and %d network cable" : "and %d network cables",
                       static_cast<int>(cables.size())),
                2);

    AddLine("\r\nList Of Devices", 1);
    for (CDEVDeviceInstance* device : devices) {
        const BoxDescriptorRecord& type = *device->GetType();
        AddLine("Name : " + device->GetPath().GetText() + "    Type : " + DisplayClassName(*device), 4);
        for (const auto& option : type.Options) {
            // The level option belongs to the counts under "You will need" and is not repeated as
            // a setting of the device.
            if (option->Flags & 1)
                continue;
            AddLine("'" + type.Text(option->NameId) + "' should be set up as '" +
                        ValueName(type, *option, device->GetOptionValueFor(*option)) + "'",
                    2);
        }
        if (!device->Description.empty())
            AddLine(device->Description, 3);
        AddLine(" ", 2);
    }
    if (devices.empty())
        AddLine("None", 2);

    AddLine("List Of Connections", 1);
    // Sorting brings cables with the same start together, which the comparison with the previous
    // entry below relies on; being stable, it keeps their collected order.
    std::stable_sort(cables.begin(), cables.end(),
                     [](const CableConnection& a, const CableConnection& b) { return a.from < b.from; });
    for (std::size_t i = 0; i < cables.size(); ++i) {
        std::string text = "From " + cables[i].from + " to " + cables[i].to;
        // Of three cables from the same place, the first is listed plainly and the other two are
        // marked.
        if (i > 0 && cables[i].from == cables[i - 1].from)
            text = "Potential ERROR : " + text;
        AddLine(text, 2);
    }
    if (cables.empty())
        AddLine("None", 2);
    AddLine(" ", 2);
}

}  // namespace korvalin
