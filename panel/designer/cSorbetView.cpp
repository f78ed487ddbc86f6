/*
 * Shows and edits one device page at a time on a drawn panel: tool buttons at the right, six key
 * fields with a title and a value field in the LCD, and dividers between them. ShowPage makes a
 * page current, SelectElement derives the tools' state from it, and mouse releases and commands
 * lead to the editing methods, which report changes through the services. Divider positions live
 * in the view and reach the page when the face is painted. While the simulator runs, mouse presses
 * and key strokes are ignored. ForgetDevice has to run while the device still exists.
 */
#include "panel/designer/cSorbetView.h"

#include "widgets/RenameDialog.h"
#include "network/DeviceInstance.h"
#include "panel/designer/ControlAssignment.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/PagePreview.h"
#include "platform/UiServices.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Window.h"

#include <algorithm>

namespace korvalin {

namespace {

constexpr gfx::Colour kBackground = gfx::Rgb(0xC0, 0xC0, 0xC0);
constexpr gfx::Colour kLcdColour = gfx::Rgb(0, 0x80, 0);
constexpr gfx::Colour kSelectedColour = gfx::Rgb(0, 0xFF, 0);
constexpr gfx::Colour kGreyText = gfx::Rgb(0x80, 0x80, 0x80);
/// Pure blue is the tool images' transparent colour.
constexpr gfx::Colour kImageTransparent = gfx::Rgb(0, 0, 0xFF);

/// The face: nothing above it or right of it reacts to the mouse but the tool buttons.
constexpr int kFaceTop = 50;
constexpr int kFaceRight = 380;
constexpr int kToolImageX = 400;
constexpr int kToolImageSize = 24;
constexpr int kToolRight = 515;
constexpr int kKeyRowTop = 130;
constexpr int kKeyRowBottom = 178;
constexpr int kBottomRowTop = 210;
constexpr int kLcdRight = 306;
constexpr int kKeyImageWidth = 60;
constexpr int kKeyImageHeight = 26;
// The images stand still when dividers are dragged. They are placed for the initial positions: the
// first field runs from 50 to 134, so an image from 62 to 122 leaves 12 on either side.
constexpr int kKeyImageLefts[3] = {62, 146, 230};
constexpr int kTopKeyImageTop = 60;
constexpr int kBottomKeyImageTop = 268;
constexpr int kEncoderImageSize = 60;
constexpr int kPageNameLimit = 20;

constexpr int kKeyDelete = 46;
constexpr int kKeyBackspace = 8;

struct ToolDefinition {
    const char* name;
    uikit::CommandId command;
    std::uint32_t bitmap;
    int y;
};
// The order carries meaning: SelectElement tests mask bit i for entry i of the first five, and
// kBitmapTool is the index of the Bitmap entry. A new tool put in between would shift both.
constexpr ToolDefinition kTools[cSorbetView::kToolCount] = {
    {"Page", cSorbetView::kCmdPage, 317, 80},           {"Preset", cSorbetView::kCmdPreset, 8130, 110},
    {"Password", cSorbetView::kCmdPassword, 8131, 140}, {"Action", cSorbetView::kCmdAction, 8132, 170},
    {"Text", cSorbetView::kCmdText, 8133, 200},         {"Bitmap", cSorbetView::kCmdBitmap, 357, 260},
    {"Simulate", cSorbetView::kCmdSimulate, 8134, 290},
};
/// The five tools that depend on the selected element, in PageTool bit order.
constexpr int kElementToolCount = 5;
constexpr int kBitmapTool = 5;

/// x, minimum x, maximum x, top y, height; 0 and 3 are fixed.
constexpr PanelDivider kDividers[cSorbetView::kDividerCount] = {
    {50, 93, 85, 50, 50, 4, false}, {134, 93, 85, 97, 171},  {218, 93, 85, 181, 255},
    {50, 210, 85, 50, 50, 4, false}, {134, 210, 85, 97, 171}, {218, 210, 85, 181, 255},
    {50, 178, 32, 50, 134},          {218, 178, 32, 176, 255},
};
// Positions in kDividers, not the numbers in the names: kD7 is entry 6. Entries 0 and 3, the fixed
// left borders of the two key rows, have no name here.
enum DividerIndex { kD1 = 1, kD2 = 2, kD4 = 4, kD5 = 5, kD7 = 6, kD8 = 7 };

gfx::LogFont Font(int height, bool bold, const char* face = "Arial")
{
    gfx::LogFont font;
    font.height = height;
    font.weight = bold ? gfx::kFontWeightBold : gfx::kFontWeightNormal;
    font.SetFaceName(face);
    return font;
}

gfx::Rect Offset(gfx::Rect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Left and top belong to the rectangle, right and bottom do not. Fields that share a border
// therefore never both contain a point: with a divider at 134, x = 134 hits the right-hand field.
bool Inside(const gfx::Rect& r, gfx::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

/// A tool image of the stated size when the program has none: a framed square with the tool's
/// initial, normal above and greyed below.
gfx::Bitmap DrawnToolImage()
{
    // The frame runs along pixels 3 and 20 and the filled square inside covers 7 to 16. The lower
    // half repeats this 24 rows further down, because DrawToolButton takes that half for a
    // disabled tool.
    gfx::Bitmap image(kToolImageSize, 2 * kToolImageSize, kImageTransparent);
    for (int half = 0; half < 2; ++half) {
        const gfx::Colour ink = half ? kGreyText : gfx::kBlack;
        const int top = half * kToolImageSize;
        for (int i = 3; i < kToolImageSize - 3; ++i) {
            image.SetPixel(i, top + 3, ink);
            image.SetPixel(i, top + kToolImageSize - 4, ink);
            image.SetPixel(3, top + i, ink);
            image.SetPixel(kToolImageSize - 4, top + i, ink);
        }
        for (int y = 7; y < kToolImageSize - 7; ++y)
            for (int x = 7; x < kToolImageSize - 7; ++x)
                image.SetPixel(x, top + y, half ? kBackground : gfx::Rgb(0xFF, 0xFF, 0xE0));
    }
    return image;
}

}  // namespace

cSorbetView::cSorbetView(CDEVDeviceInstance& device, PageDesignerServices services)
    : device_(device), services_(std::move(services))
{
    for (int i = 0; i < kToolCount; ++i) {
        PanelToolButton& tool = tools_[static_cast<std::size_t>(i)];
        tool.name = kTools[i].name;
        tool.commandId = static_cast<int>(kTools[i].command);
        tool.bitmapId = kTools[i].bitmap;
        // The button reaches 3 beyond the image above and below. With images 30 apart the buttons
        // meet without overlapping: Page covers 77 to 107 and Preset starts at 107.
        tool.rect = {kToolImageX - 3, kTools[i].y - 3, kToolRight, kTools[i].y + kToolImageSize + 3};
    }
    std::copy(std::begin(kDividers), std::end(kDividers), dividers_.begin());
    AddCommands();
}

// The page keeps a pointer to its view, so that pointer is cleared before the view goes. After
// ForgetDevice this has already been done and the device is no longer touched.
cSorbetView::~cSorbetView()
{
    if (simulating_)
        simulator_.Stop();
    if (!deviceGone_)
        SetPage(nullptr);
}

void cSorbetView::AddCommands()
{
    static constexpr std::pair<uikit::CommandId, unsigned> kEdits[] = {
        {kCmdPage, kToolPage}, {kCmdPreset, kToolPreset}, {kCmdPassword, kToolPassword},
        {kCmdAction, kToolAction}, {kCmdText, kToolText}, {kCmdBitmap, kToolBitmap}};
    // The value is copied into the lambda under its own name because C++17 does not let a lambda
    // capture a structured binding directly. The copy also outlives the loop, as the handler runs
    // much later.
    for (const auto& [id, what] : kEdits)
        OnCommand(id, [this, what = what] { Edit(what); });
    OnCommand(kCmdNewPage, [this] { OnNewPage(); });
    OnCommand(kCmdDeletePage, [this] { OnDeletePage(); });
    OnCommand(kCmdRenamePage, [this] { OnRenamePage(); });
    OnCommand(kCmdSimulate, [this] { OnSimulate(); });
    OnCommand(kCmdEndSimulation, [this] { OnEndSimulation(); });
    // Evaluated whenever the command's state is asked for, so a running simulation greys the
    // command without changing deleteEnabled_, which depends on the page alone.
    OnCommandUpdate(kCmdDeletePage, [this](uikit::CommandUi& ui) { ui.Enable(deleteEnabled_ && !simulating_); });
}

void cSorbetView::OnInitialUpdate()
{
    SetScrollSizes(kScrollSize);
    for (PanelToolButton& tool : tools_) {
        tool.image = uikit::LoadResourceBitmap(tool.bitmapId);
        // Two rows are the least that can be split into a normal and a disabled half, so a missing
        // or lower image is replaced by the drawn one.
        if (!tool.image || tool.image->Height() < 2)
            tool.image = DrawnToolImage();
        tool.disabled = false;
    }
    // Nothing is selected yet, so the five element tools start disabled while Bitmap and Simulate
    // stay usable. This comes before the first page is shown, since that goes through
    // SelectElement and sets the state again.
    for (int i = 0; i < kElementToolCount; ++i)
        tools_[static_cast<std::size_t>(i)].disabled = true;
    FillPageCombo(true);
}

// --- pages ----------------------------------------------------------------------------------

void cSorbetView::ForgetDevice()
{
    // The simulation ends and the page is released first, because SetPage still writes to the
    // page's View. Only then is deviceGone_ set, after which the methods that would reach for
    // device_ return early.
    OnEndSimulation();
    SetPage(nullptr);
    deviceGone_ = true;
    pageName_.clear();
    pageNames_.clear();
    deleteEnabled_ = false;
    trackedTool_ = draggedDivider_ = movedKey_ = -1;
    // With no page left this yields an empty edit mask and disables the five element tools; the
    // loop after it also covers Bitmap and Simulate.
    SelectElement(kElementNone);
    for (PanelToolButton& tool : tools_)
        tool.disabled = true;
    NotifyPageControls();
    InvalidateAll();
}

// Rebuilds the copied name list that PageSelection searches. With showFirst the view also moves to
// the first page; callers that have just chosen a page pass false to keep it.
void cSorbetView::FillPageCombo(bool showFirst)
{
    pageNames_.clear();
    if (deviceGone_)
        return;
    for (const auto& page : device_.Pages)
        pageNames_.push_back(page->Name);
    if (showFirst && !device_.Pages.empty())
        ShowPage(device_.Pages.front()->Name);
    NotifyPageControls();
}

// Gives the position of the current name in pageNames_, or -1 when no page is shown or the name is
// not listed, for instance before the list was refilled after a page was added.
int cSorbetView::PageSelection() const
{
    const auto found = std::find(pageNames_.begin(), pageNames_.end(), pageName_);
    return page_ && found != pageNames_.end() ? static_cast<int>(found - pageNames_.begin()) : -1;
}

// Returns at once if the named page is already shown, so a caller that needs a full refresh clears
// pageName_ first. An unknown name leaves the view without a page. The dividers are loaded from
// the new page before the repaint, because painting writes their positions back into whichever
// page is current.
void cSorbetView::ShowPage(const std::string& name)
{
    if (deviceGone_ || (page_ && name == pageName_))
        return;
    pageName_ = name;
    const auto found = std::find_if(device_.Pages.begin(), device_.Pages.end(),
                                    [&](const auto& page) { return page->Name == name; });
    SetPage(found != device_.Pages.end() ? found->get() : nullptr);
    // A key whose global preset was deleted would recall another one: it shows unassigned.
    if (page_ && services_.globalPresetNames && UnassignLostPresets(*page_, services_.globalPresetNames()))
        Changed();
    SetDividersFromPage();
    SelectElement(kElementNone);
    InvalidateAll();
    // The first page cannot be deleted, so a device that has pages keeps at least one.
    deleteEnabled_ = page_ && !device_.Pages.empty() && page_ != device_.Pages.front().get();
    NotifyPageControls();
}

// The view does not own the page; it only links itself into View. The old link is cleared just
// when it still points here, so another view that has since taken the page over keeps its link.
// The old page must still be alive at this call.
void cSorbetView::SetPage(CDEVPage* page)
{
    if (page_ && page_->View == this)
        page_->View = nullptr;
    page_ = page;
    if (page_)
        page_->View = this;
}

void cSorbetView::NotifyPageControls()
{
    if (pageControlsChanged)
        pageControlsChanged();
}

// Marks the device as changed through the current page, or directly when none is shown, and then
// tells the host by way of the optional designChanged service.
void cSorbetView::Changed()
{
    if (deviceGone_)
        return;
    if (page_)
        page_->MarkDeviceChanged();
    else
        device_.SetNeedsLoad(true);
    if (services_.designChanged)
        services_.designChanged();
}

// Asks again until a free name is given or one of the two boxes is cancelled. Names have to be
// unique because pages are looked up by name, here as well as for page-change keys.
void cSorbetView::OnNewPage()
{
    while (!deviceGone_) {
        RenameDialog ask("Enter Name Of Page", std::string(), kPageNameLimit);
        if (ask.DoModal() != uikit::kIdOk)
            return;
        const std::string name = ask.Text();
        const bool taken = std::any_of(device_.Pages.begin(), device_.Pages.end(),
                                       [&](const auto& page) { return page->Name == name; });
        if (!taken) {
            device_.AddPage(name, name);
            // The page has to be in the device before this call, which searches Pages by name. The
            // list is refilled afterwards without moving to the first page.
            ShowPage(name);
            FillPageCombo(false);
            Changed();
            return;
        }
        if (platform::Ui().MessageBox("There is already a page with this name. Please try again.",
                                      platform::kMbOkCancel) != platform::MessageBoxResult::Ok)
            return;
    }
}

void cSorbetView::OnRenamePage()
{
    if (!page_)
        return;
    for (;;) {
        RenameDialog ask("Enter New Name Of Page", page_->Name, kPageNameLimit);
        if (ask.DoModal() != uikit::kIdOk)
            return;
        const std::string name = ask.Text();
        // Two pages of one name would leave page changes to the second unreachable.
        const bool taken = std::any_of(device_.Pages.begin(), device_.Pages.end(), [&](const auto& page) {
            // The page itself is left out of the comparison, so confirming the unchanged name is
            // accepted.
            return page.get() != page_ && page->Name == name;
        });
        if (!taken) {
            // Keys refer to their target page by name. The old name is kept so that the keys of
            // all pages, this one included, can be pointed to the new one.
            const std::string old = page_->Name;
            for (const auto& page : device_.Pages)
                RenameTargetPage(*page, old, name);
            page_->Name = name;
            // Without this, ShowPage would return early when the name entered equals the old one.
            pageName_.clear();
            ShowPage(name);
            FillPageCombo(false);
            Changed();
            InvalidateAll();
            return;
        }
        if (platform::Ui().MessageBox("There is already a page with this name. Please try again.",
                                      platform::kMbOkCancel) != platform::MessageBoxResult::Ok)
            return;
    }
}

// The first page is refused through deleteEnabled_. The name is copied beforehand, as it is still
// needed to clear the keys that lead to the page once the page itself is gone.
void cSorbetView::OnDeletePage()
{
    if (!page_ || !deleteEnabled_)
        return;
    const std::string name = page_->Name;
    if (platform::Ui().MessageBox("This will delete page \"" + name + "\" permanently. Are you sure?",
                                  platform::kMbOkCancel) != platform::MessageBoxResult::Ok)
        return;
    auto& pages = device_.Pages;
    const auto deleted = std::find_if(pages.begin(), pages.end(), [this](const auto& page) { return page.get() == page_; });
    // The iterator is found while page_ is still set. The page is then released before the erase,
    // since releasing it writes to the page; the other way round would touch a destroyed object.
    SetPage(nullptr);
    pages.erase(deleted);
    pageName_.clear();
    for (const auto& page : pages)
        ClearKeysTargeting(*page, name);
    FillPageCombo(true);
    Changed();
    InvalidateAll();
}

// --- elements -------------------------------------------------------------------------------

bool cSorbetView::GetElementRect(int element, gfx::Rect& rect) const
{
    // Rectangles are in view coordinates and follow the dividers, so hit testing, highlighting and
    // the page's own layout agree during a drag. For an unknown element the result is false and
    // rect stays as it was.
    const auto x = [this](int divider) { return dividers_[static_cast<std::size_t>(divider)].x; };
    switch (element) {
    case 0: rect = {kLcd.left, kKeyRowTop, x(kD1), kKeyRowBottom}; return true;
    case 1: rect = {x(kD1), kKeyRowTop, x(kD2), kKeyRowBottom}; return true;
    case 2: rect = {x(kD2), kKeyRowTop, kLcdRight, kKeyRowBottom}; return true;
    case 3: rect = {kLcd.left, kBottomRowTop, x(kD4), kLcd.bottom}; return true;
    case 4: rect = {x(kD4), kBottomRowTop, x(kD5), kLcd.bottom}; return true;
    case 5: rect = {x(kD5), kBottomRowTop, kLcdRight, kLcd.bottom}; return true;
    case kElementTitle: rect = {x(kD7), kKeyRowBottom, x(kD8), kBottomRowTop}; return true;
    case kElementValue: rect = {x(kD8), kKeyRowBottom, kLcdRight, kBottomRowTop}; return true;
    default: return false;
    }
}

// Takes the horizontal divider positions from the page, whose rectangles count from the LCD's left
// edge, hence the added kLcd.left. Heights and rows are not read. The divider between the first
// two keys is set twice: from the right edge of element 0, then from the left edge of element 1.
// Without a page the positions stay as they are.
void cSorbetView::SetDividersFromPage()
{
    for (std::size_t i = 0; i < dividers_.size(); ++i) {
        dividers_[i].topY = kDividers[i].topY;
        dividers_[i].pressed = false;
    }
    if (!page_)
        return;
    // Which dividers border each element on its left and right; later settings win.
    static constexpr int kBorders[8][2] = {{-1, kD1}, {kD1, kD2}, {kD2, -1}, {-1, kD4},
                                           {kD4, kD5}, {kD5, -1}, {kD7, kD8}, {kD8, -1}};
    for (int element = 0; element < 8; ++element) {
        PageRect r{};
        ::korvalin::GetElementRect(*page_, element, r);
        if (kBorders[element][0] >= 0)
            dividers_[static_cast<std::size_t>(kBorders[element][0])].x = r[0] + kLcd.left;
        if (kBorders[element][1] >= 0)
            dividers_[static_cast<std::size_t>(kBorders[element][1])].x = r[2] + kLcd.left;
    }
}

// Tries the elements in index order and gives kElementNone for a point outside the fields, which
// also serves as the end of the loop.
int cSorbetView::ElementAt(gfx::Point p) const
{
    for (int element = 0; element < kElementNone; ++element) {
        gfx::Rect r;
        if (GetElementRect(element, r) && Inside(r, p))
            return element;
    }
    return kElementNone;
}

int cSorbetView::KeyForDropAt(gfx::Point p) const
{
    const int element = ElementAt(p);
    if (IsKeyElement(element))
        return element;
    // The user aims at the key a control is meant for as often as at its field in the LCD.
    for (int key = 0; key < 6; ++key) {
        // Keys 0 to 2 are the upper row and 3 to 5 the lower one. Key 4 gives column 1 and the
        // lower row, so its image covers 146 to 206 by 268 to 294.
        const int x = kKeyImageLefts[key % 3];
        const int y = key < 3 ? kTopKeyImageTop : kBottomKeyImageTop;
        if (Inside({x, y, x + kKeyImageWidth, y + kKeyImageHeight}, p))
            return key;
    }
    return kElementNone;
}

void cSorbetView::InvalidateElement(int element)
{
    gfx::Rect r;
    // Element rectangles are in view coordinates while the window expects client coordinates, so
    // the scroll position is taken off; ToView does the reverse for the mouse.
    if (Host() && GetElementRect(element, r))
        Host()->Invalidate(Offset(r, -ScrollPosition().x, -ScrollPosition().y));
}

// Also called with the current selection to refresh the tools after an edit, a drop or a deletion.
// A key gets its tools from two masks, what may be edited and what is set; the title offers Text
// alone, and anything else offers none of the five.
void cSorbetView::SelectElement(int element)
{
    InvalidateElement(selected_);
    selected_ = element;
    InvalidateElement(selected_);
    unsigned edit = 0;
    unsigned set = 0;
    if (page_ && IsKeyElement(element)) {
        edit = GetEditMask(*page_, element);
        set = GetSetMask(*page_, element);
    } else if (page_ && element == kElementTitle) {
        edit = kToolText;
    }
    for (int i = 0; i < kElementToolCount; ++i) {
        PanelToolButton& tool = tools_[static_cast<std::size_t>(i)];
        // Bit i stands for tool i: an edit mask of binary 10010 enables Preset (1) and Text (4)
        // and disables the other three. A disabled tool also loses its hot and pressed look.
        tool.disabled = (edit & (1u << i)) == 0;
        tool.marked = (set & (1u << i)) != 0;
        if (tool.disabled)
            tool.hot = tool.pressed = false;
    }
    // The background picture belongs to the page, so this mark does not depend on the selected
    // element.
    tools_[kBitmapTool].marked = page_ && page_->HasBitmap != 0;
    InvalidateAll();
}

// Runs the editing step for one tool on the selected element. A false result means there is
// nothing to record, so the device is not marked as changed. Otherwise the selection is set again,
// because the edit can alter which tools are available or marked.
void cSorbetView::Edit(unsigned what)
{
    if (!page_ || simulating_)
        return;
    if (!EditElement(*page_, selected_, what, services_))
        return;
    InvalidateAll();
    SelectElement(selected_);
    Changed();
}

// --- dropping map controls ------------------------------------------------------------------

bool cSorbetView::CanDropControl(gfx::Point screen, mapwin::cCVSControl& control)
{
    if (!page_ || simulating_ || !Host() || !IsControlAssignable(control))
        return false;
    const int element = KeyForDropAt(ToView(Host()->ScreenToClient(screen)));
    // Only an empty key accepts a control; an assigned one has to be deleted first.
    return IsKeyElement(element) && GetElementKind(*page_, element) == kKeyNone;
}

bool cSorbetView::DropControl(gfx::Point screen, mapwin::cCVSControl& control)
{
    if (!CanDropControl(screen, control))
        return false;
    const int element = KeyForDropAt(ToView(Host()->ScreenToClient(screen)));
    AssignControl(*page_, element, control);
    // The selection stays where it was. Setting it again updates the tools in case the control
    // landed on the selected key.
    SelectElement(selected_);
    InvalidateElement(element);
    if (services_.designChanged)
        services_.designChanged();
    return true;
}

// A key takes one control, so a drag of several is turned down as a whole.
bool cSorbetView::CanDropMapControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point screen)
{
    return controls.size() == 1 && CanDropControl(screen, *controls.front());
}

void cSorbetView::DropMapControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point screen)
{
    if (controls.size() == 1)
        DropControl(screen, *controls.front());
}

// --- simulation -----------------------------------------------------------------------------

void cSorbetView::OnSimulate()
{
    if (deviceGone_)
        return;
    simulator_.Start();
    // The simulator is given its data between Start and StartThread. simulating_, which locks the
    // editing, is set only after the service has reported success.
    if (!services_.prepareSimulation || !services_.prepareSimulation(device_, simulator_))
        return;
    simulator_.StartThread();
    simulating_ = true;
    NotifyPageControls();
    InvalidateAll();
}

void cSorbetView::OnEndSimulation()
{
    if (!simulating_)
        return;
    simulator_.Stop();
    simulating_ = false;
    NotifyPageControls();
    InvalidateAll();
}

// --- mouse and keys -------------------------------------------------------------------------

gfx::Point cSorbetView::ToView(gfx::Point client) const
{
    return {client.x + ScrollPosition().x, client.y + ScrollPosition().y};
}

// Disabled tools are passed over, so they can be neither pressed nor highlighted.
int cSorbetView::ToolAt(gfx::Point p) const
{
    for (int i = 0; i < kToolCount; ++i)
        if (!tools_[static_cast<std::size_t>(i)].disabled && Inside(tools_[static_cast<std::size_t>(i)].rect, p))
            return i;
    return -1;
}

int cSorbetView::DividerAt(gfx::Point p) const
{
    for (int i = 0; i < kDividerCount; ++i)
        if (dividers_[static_cast<std::size_t>(i)].Near(p))
            return i;
    return -1;
}

// Tools are tried first, then dividers, then elements. Dividers lie on the borders of the fields,
// so testing elements earlier would turn a drag into a selection. At most one of trackedTool_,
// draggedDivider_ and movedKey_ is set by a press; -1 means that gesture is not under way.
void cSorbetView::OnLButtonDown(unsigned, gfx::Point client)
{
    if (simulating_ || deviceGone_)
        return;
    const gfx::Point p = ToView(client);
    if (const int tool = ToolAt(p); tool >= 0) {
        trackedTool_ = tool;
        tools_[static_cast<std::size_t>(tool)].pressed = true;
        if (Host())
            Host()->SetCapture();
        InvalidateAll();
        return;
    }
    if (p.y < kFaceTop || p.x > kFaceRight)
        return;
    if (const int divider = DividerAt(p); divider >= 0) {
        draggedDivider_ = divider;
        dividers_[static_cast<std::size_t>(divider)].pressed = true;
        if (Host())
            Host()->SetCapture();
        InvalidateAll();
        return;
    }
    SelectElement(ElementAt(p));
    // A press on an assigned key selects it and also begins a move; an empty key is merely
    // selected.
    if (page_ && IsKeyElement(selected_) && GetElementKind(*page_, selected_) != kKeyNone) {
        movedKey_ = selected_;
        if (Host())
            Host()->SetCapture();
    }
}

void cSorbetView::OnMouseMove(unsigned, gfx::Point client)
{
    if (simulating_)
        return;
    const gfx::Point p = ToView(client);
    if (trackedTool_ >= 0) {
        PanelToolButton& tool = tools_[static_cast<std::size_t>(trackedTool_)];
        const bool inside = Inside(tool.rect, p);
        // The button pops up when the pointer leaves it and goes down again on return, with a
        // repaint only at the change.
        if (inside != tool.pressed) {
            tool.pressed = inside;
            InvalidateAll();
        }
        return;
    }
    if (draggedDivider_ >= 0) {
        PanelDivider& divider = dividers_[static_cast<std::size_t>(draggedDivider_)];
        // The divider jumps to the pointer and stops at its limits. std::clamp requires minX not
        // to exceed maxX, which a new table entry has to respect.
        divider.x = std::clamp(p.x, divider.minX, divider.maxX);
        InvalidateAll();
        return;
    }
    if (movedKey_ >= 0) {
        const int over = ElementAt(p);
        // The same test as on release, so the cursor shows beforehand whether the key can be put
        // down here.
        const bool empty = page_ && IsKeyElement(over) && over != movedKey_ && GetElementKind(*page_, over) == kKeyNone;
        if (Host())
            Host()->SetCursor(empty ? kCursorKeyTarget : kCursorNoDrop);
        return;
    }
    const int hot = ToolAt(p);
    bool changed = false;
    for (int i = 0; i < kToolCount; ++i) {
        PanelToolButton& tool = tools_[static_cast<std::size_t>(i)];
        // Compares before setting, so that moving within one button causes no repaint.
        if (tool.hot != (i == hot)) {
            tool.hot = i == hot;
            changed = true;
        }
    }
    if (changed)
        InvalidateAll();
    if (Host())
        Host()->SetCursor(DividerAt(p) >= 0 ? kCursorDivider : uikit::kCursorArrow);
}

void cSorbetView::OnLButtonUp(unsigned, gfx::Point client)
{
    const gfx::Point p = ToView(client);
    if (Host() && Host()->HasCapture())
        Host()->ReleaseCapture();
    if (trackedTool_ >= 0) {
        PanelToolButton& tool = tools_[static_cast<std::size_t>(trackedTool_)];
        // Releasing outside the button cancels the click. Tracking is reset before the command
        // runs, since the command may open a dialog and the view must not still believe the button
        // is held.
        const bool run = tool.pressed && Inside(tool.rect, p);
        tool.pressed = false;
        trackedTool_ = -1;
        InvalidateAll();
        if (run)
            HandleOwnCommand(static_cast<uikit::CommandId>(tool.commandId));
        return;
    }
    if (draggedDivider_ >= 0) {
        dividers_[static_cast<std::size_t>(draggedDivider_)].pressed = false;
        draggedDivider_ = -1;
        InvalidateAll();
        // The page's rectangles are brought up to date by the next painting, not here.
        Changed();
        return;
    }
    if (movedKey_ >= 0) {
        const int source = movedKey_;
        movedKey_ = -1;
        if (Host())
            Host()->SetCursor(uikit::kCursorArrow);
        const int target = ElementAt(p);
        if (page_ && IsKeyElement(target) && target != source && GetElementKind(*page_, target) == kKeyNone) {
            // The target comes before the source. The selection then follows the key to its new
            // place.
            MoveKey(*page_, target, source);
            SelectElement(target);
            if (services_.designChanged)
                services_.designChanged();
        }
    }
}

// Abandons the gesture under way: no command runs, no key moves and no change is reported. A
// divider stays at the position it had reached.
void cSorbetView::OnCaptureChanged()
{
    if (trackedTool_ >= 0)
        tools_[static_cast<std::size_t>(trackedTool_)].pressed = false;
    if (draggedDivider_ >= 0)
        dividers_[static_cast<std::size_t>(draggedDivider_)].pressed = false;
    trackedTool_ = draggedDivider_ = movedKey_ = -1;
}

// The result is true only when a key was deleted; other keys, an empty field or a running
// simulation give false.
bool cSorbetView::OnKeyDown(int key, unsigned)
{
    if (simulating_ || (key != kKeyDelete && key != kKeyBackspace))
        return false;
    if (!page_ || !IsKeyElement(selected_) || GetElementKind(*page_, selected_) == kKeyNone)
        return false;
    DeleteKey(*page_, selected_);
    SelectElement(selected_);
    InvalidateElement(selected_);
    if (services_.designChanged)
        services_.designChanged();
    return true;
}

// --- drawing --------------------------------------------------------------------------------

void cSorbetView::OnDraw(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    // Covers the larger of the scroll area and the visible part, so no strip stays unpainted when
    // the window is bigger than the view.
    const int width = std::max(kScrollSize.cx, client.right + ScrollPosition().x);
    const int height = std::max(kScrollSize.cy, client.bottom + ScrollPosition().y);
    dc.FillRect({0, 0, width, height}, gfx::Brush::Solid(kBackground));
    if (simulating_)
        return;  // the simulator's window shows the panel meanwhile
    DrawFace(dc);

    gfx::Rect line{0, kFaceTop - 1, width, kFaceTop + 1};
    dc.DrawEdge(line, gfx::kEdgeEtched, gfx::kBfTop);
    gfx::Rect column{kFaceRight, kFaceTop, kFaceRight + 2, height};
    dc.DrawEdge(column, gfx::kEdgeEtched, gfx::kBfLeft);
    gfx::Rect shelf{kFaceRight, 249, width, 251};
    dc.DrawEdge(shelf, gfx::kEdgeEtched, gfx::kBfTop);

    dc.SelectFont(Font(-13, false));
    for (const PanelToolButton& tool : tools_)
        DrawToolButton(dc, tool);
    dc.SelectFont(Font(-13, true));
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(gfx::kBlack);
    dc.TextOut({390, 55}, "Properties");
    dc.TextOut({15, 17}, "Current Page");
}

void cSorbetView::DrawFace(gfx::DeviceContext& dc)
{
    // Painting also updates the page: each element's rectangle is computed from the dividers and
    // stored relative to the LCD's corner. It has to happen before DrawPreview, which draws the
    // page, so that a dragged divider shows at once.
    if (page_)
        for (int element = 0; element < kElementNone; ++element) {
            gfx::Rect r;
            GetElementRect(element, r);
            SetElementRect(*page_, element, {r.left - kLcd.left, r.top - kLcd.top, r.right - kLcd.left, r.bottom - kLcd.top});
        }
    dc.FillRect(kLcd, gfx::Brush::Solid(kLcdColour));
    // With nothing selected the lookup fails and no field is filled. The highlight comes before
    // the preview, as it would otherwise cover the contents.
    if (gfx::Rect selected; GetElementRect(selected_, selected))
        dc.FillRect(selected, gfx::Brush::Solid(kSelectedColour));
    if (page_)
        DrawPreview(*page_, dc, kLcd.TopLeft(), simulator_);

    dc.SelectPen(gfx::Pen::Styled(gfx::PenStyle::Dot, gfx::kBlack));
    for (int y : {kKeyRowBottom, kBottomRowTop - 1}) {
        dc.MoveTo({kLcd.left, y});
        dc.LineTo({kLcdRight, y});
    }
    DrawKeyImages(dc);
    for (const PanelDivider& divider : dividers_) {
        if (!divider.movable)
            continue;
        dc.SelectPen(divider.pressed ? gfx::Pen::Solid(gfx::kBlack) : gfx::Pen::Styled(gfx::PenStyle::Dot, gfx::kBlack));
        dc.MoveTo({divider.x, divider.topY});
        dc.LineTo({divider.x, divider.topY + divider.height});
    }
    dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
    DrawKeyNumbers(dc);
}

void cSorbetView::DrawKeyImages(gfx::DeviceContext& dc) const
{
    dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
    dc.SelectBrush(gfx::Brush::Solid(gfx::Rgb(0x60, 0x60, 0x60)));
    for (int y : {kTopKeyImageTop, kBottomKeyImageTop})
        for (int x : kKeyImageLefts)
            dc.RoundRect({x, y, x + kKeyImageWidth, y + kKeyImageHeight}, {8, 8});
    dc.SelectBrush(gfx::Brush::Solid(gfx::Rgb(0x40, 0x40, 0x40)));
    dc.Ellipse({318, 164, 318 + kEncoderImageSize, 164 + kEncoderImageSize});
    dc.SelectBrush(gfx::Brush::Solid(gfx::Rgb(0x80, 0x80, 0x80)));
    // The inner disc is inset by 12 on each side: 330 to 366 inside 318 to 378 across, 176 to 212
    // inside 164 to 224 down.
    dc.Ellipse({330, 176, 318 + kEncoderImageSize - 12, 164 + kEncoderImageSize - 12});
}

void cSorbetView::DrawKeyNumbers(gfx::DeviceContext& dc) const
{
    dc.SelectFont(Font(20, true));
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(gfx::kBlack);
    static constexpr int kRowDividers[2][3] = {{0, kD1, kD2}, {3, kD4, kD5}};
    // The top row's numbers stand between its keys and the display; the bottom row's below its
    // keys (268 to 294), where nothing covers them.
    static constexpr int kBands[2][2] = {{93, 130}, {297, 330}};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 3; ++i) {
            // The numbers move with the dividers, 5 to the right of each field's left border. The
            // last field of a row has no divider at its right and ends at kLcdRight. Row 1, i = 0
            // starts at divider 3 and shows 4.
            const int left = dividers_[static_cast<std::size_t>(kRowDividers[row][i])].x + 5;
            const int right = i < 2 ? dividers_[static_cast<std::size_t>(kRowDividers[row][i + 1])].x : kLcdRight;
            gfx::Rect r{left, kBands[row][0], right, kBands[row][1]};
            dc.DrawText(std::to_string(row * 3 + i + 1), r, gfx::kDtSingleLine | gfx::kDtVCenter);
        }
}

void cSorbetView::DrawToolButton(gfx::DeviceContext& dc, const PanelToolButton& tool) const
{
    gfx::Rect edge = tool.rect;
    if (tool.pressed)
        dc.DrawEdge(edge, gfx::kEdgeSunken, gfx::kBfRect);
    else if (tool.hot)
        dc.DrawEdge(edge, gfx::kEdgeRaised, gfx::kBfRect);
    const int shift = tool.pressed ? 1 : 0;
    const gfx::Rect image{tool.rect.left + 3 + shift, tool.rect.top + 3 + shift,
                          tool.rect.left + 3 + shift + kToolImageSize, tool.rect.top + 3 + shift + kToolImageSize};
    if (tool.image) {
        // The upper half is the normal picture and the lower half the disabled one. An image 48
        // high gives source rows 0 to 24 or 24 to 48; with an odd height the last row is left out.
        const int half = tool.image->Height() / 2;
        const gfx::Rect source{0, tool.disabled ? half : 0, tool.image->Width(), tool.disabled ? 2 * half : half};
        dc.DrawTransparentBitmap(*tool.image, image, source, kImageTransparent);
    }
    if (tool.marked) {
        // The marker: a tick in the image's lower right corner.
        dc.SelectPen(gfx::Pen::Solid(gfx::Rgb(0xC0, 0, 0), 2));
        // The tick sticks out 2 beyond the image. For the unpressed Page tool, with its image at
        // 400 to 424 by 80 to 104, it runs from (414, 98) through (418, 102) to (426, 92).
        dc.MoveTo({image.right - 10, image.bottom - 6});
        dc.LineTo({image.right - 6, image.bottom - 2});
        dc.LineTo({image.right + 2, image.bottom - 12});
    }
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(tool.disabled ? kGreyText : gfx::kBlack);
    // Measured from the shifted image, so the name moves along with it when the button is pressed.
    gfx::Rect text{image.right + 10, tool.rect.top, tool.rect.right, tool.rect.bottom};
    dc.DrawText(tool.name, text, gfx::kDtSingleLine | gfx::kDtVCenter);
}

}  // namespace korvalin
