/*
 * Runs a device's control port window, which joins a view of the ports, a lower view of the
 * current configuration's map page and a view of the device's serial page. The constructor builds
 * the views and then hooks up the device watch; from then on a change of configurations goes
 * through Refresh, which reattaches the port items and moves the lower view to the right page. A
 * click on the lower page selects the port items bound to the same value. The views show pages
 * that belong to the device and its configurations, so they must let go of them when the device
 * goes. That sets gone_, after which refreshes, clicks and commands do nothing.
 */
#include "cfgedit/ports/ControlPortFrame.h"

#include "cfgedit/ports/ControlSystemExport.h"
#include "classlib/BoxDescriptorRecord.h"
#include "config/ConfigurationInstance.h"
#include "controls/cCVSParamPresetBar.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "network/DeviceInstance.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/UiServices.h"

namespace korvalin::ports {

void cAMXView::OnMouseMove(unsigned flags, gfx::Point p)
{
    std::string text;
    if (mapwin::cCVSObjectList* page = Container())
        if (auto* control = dynamic_cast<mapwin::cCVSControl*>(page->HitTestItem(ClientToDocument(p))))
            if (std::optional<ExportedControl> described = DescribeControl(*control))
                text = ControlCodeStatusText(*described);
    // Set on every move, even when empty, so the text of a control disappears once the pointer has
    // left it.
    platform::Ui().SetStatusText(text);
    CCVSView::OnMouseMove(flags, p);
}

namespace {

// Returns the stored page as a map page, replacing it if it is not one yet. A replacement destroys
// the old object, so no reference to it may be kept across this call. An empty pointer ends up
// holding a new, blank page.
mapwin::CCVSDataSet& PageOf(std::unique_ptr<CCVSDataSet>& stored)
{
    if (auto* page = dynamic_cast<mapwin::CCVSDataSet*>(stored.get()))
        return *page;
    // A page made before the map view's class was installed (a new configuration's) is the
    // stored form alone: it becomes a map page with the same fields, read from its own bytes.
    auto page = std::make_unique<mapwin::CCVSDataSet>();
    if (stored) {
        // The inner block ends the storing archive before the file is rewound and read.
        platform::MemFile file;
        {
            platform::Archive out(file, platform::Archive::Mode::Store);
            stored->Serialize(out);
        }
        file.SeekToBegin();
        platform::Archive in(file, platform::Archive::Mode::Load);
        page->Serialize(in);
    }
    stored = std::move(page);
    return static_cast<mapwin::CCVSDataSet&>(*stored);
}

}  // namespace

bool cCCPFrame::CanOpenFor(const CDEVDeviceInstance& device)
{
    return !HasButtonSetup(device) && device.GetCurrentConfiguration() != nullptr;
}

bool cCCPFrame::HasButtonSetup(const CDEVDeviceInstance& device)
{
    // The type flag of devices with pages of keys set up in the designer.
    constexpr std::uint16_t kTypeFlagButtonSetup = 0x2;
    // A device without a type counts as having no button setup.
    return device.GetType() && (device.GetType()->DescriptorFlags & kTypeFlagButtonSetup);
}

std::string cCCPFrame::TitleFor(const CDEVDeviceInstance& device, bool buttonSetup)
{
    return device.GetPath().GetText() + (buttonSetup ? " Button Setup" : " Control Ports, Serial Input/Output");
}

cCCPFrame::cCCPFrame(CAPPKorvalinDoc& document, CDEVDeviceInstance& device)
    : document_(document), watch_(device), device_(device)
{
    ports_ = std::make_unique<cCCPView>(device);
    // Needs ports_ to exist already, since it links the page to that view.
    ShowCurrentPage();
    if (!device.AmxDataSet)
        device.AmxDataSet = std::make_unique<mapwin::CCVSDataSet>();
    serial_ = std::make_unique<cAMXView>(document, PageOf(device.AmxDataSet));
    serial_->OnInitialUpdate();
    watch_.gone = [this] { DeviceGone(); };
    watch_.renamed = [this] {
        if (titleChanged)
            titleChanged();
    };
    watch_.configurationsChanged = [this] { Refresh(); };
}

cCCPFrame::~cCCPFrame()
{
    ports_->LinkLowerPage(nullptr);
}

// Lets go of everything that belongs to the device. The flag is set first, so a second call
// returns at once, and the owner is told last, when no view refers to the device's pages any more.
void cCCPFrame::DeviceGone()
{
    if (gone_)
        return;
    gone_ = true;
    ports_->LinkLowerPage(nullptr);
    ports_->ForgetDevice();
    if (lower_)
        lower_->ForgetPage();
    serial_->ForgetPage();
    if (deviceGone)
        deviceGone();
}

void cCCPFrame::ShowCurrentPage()
{
    // The link is cut first because PageOf may replace the page, and because without a
    // configuration there is none to link to.
    ports_->LinkLowerPage(nullptr);
    CDEVConfigurationInstance* configuration = device_.GetCurrentConfiguration();
    if (!configuration) {
        if (lower_)
            lower_->ForgetPage();
        return;
    }
    mapwin::CCVSDataSet& page = PageOf(configuration->ContactClosureMap);
    // The page of the controls the ports drive holds no device blocks.
    page.Container().acceptsDeviceBlocks = 0;
    // One view for the window's life: it moves from page to page, letting go of the one it
    // showed while that still exists.
    if (!lower_) {
        lower_ = std::make_unique<mapwin::CCVSView>(document_, page);
        lower_->OnInitialUpdate();
    } else if (lower_->DataSet() != &page) {
        lower_->ShowPage(&page);
    }
    ports_->LinkLowerPage(&page.Container());
}

std::string cCCPFrame::Title() const
{
    return TitleFor(device_, false);
}

void cCCPFrame::Refresh()
{
    if (gone_)
        return;
    // A device left without a current configuration is treated like one that is gone, because the
    // window has nothing to show.
    if (!device_.GetCurrentConfiguration()) {
        DeviceGone();
        return;
    }
    ports_->ForgetLostConfigurations();
    ports_->AttachItems();
    ShowCurrentPage();
    if (refreshed)
        refreshed();
}

void cCCPFrame::LowerPageClicked()
{
    if (gone_ || !lower_ || !lower_->Container())
        return;
    mapwin::cCVSObjectList& page = *lower_->Container();
    // Only a single selected control counts: with none or several selected, the port selection is
    // cleared.
    auto* control = dynamic_cast<mapwin::cCVSControl*>(page.CountSelected() == 1 ? page.GetSingleSelectedItem() : nullptr);
    if (!control) {
        ports_->SelectItemsBoundTo(nullptr);
        return;
    }
    const int kind = control->GetKind();
    if (kind < mapwin::kMapBitmapImage || kind > mapwin::kMapGraphicEqGraph)
        return;  // not a control of a page's kinds: the selection stays
    switch (kind) {
    case mapwin::kMapFader:
    case mapwin::kMapRotary:
    case mapwin::kMapSpinButton:
    case mapwin::kMapLed:
    case mapwin::kMapComboBox:
    case mapwin::kMapSwitch:
    case mapwin::kMapPresetButton:
        if (auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(control)) {
            const Identity bound = *ref;
            ports_->SelectItemsBoundTo(&bound);
            return;
        }
        break;
    case mapwin::kMapParamPresetBar:
        // A preset bar is matched by its store, because PlaceScriptCommands gives its items the
        // store's identity as their value.
        if (const auto* bar = dynamic_cast<controls::cCVSParamPresetBar*>(control); bar && bar->Store()) {
            const Identity store = bar->Store()->GetIdentity();
            ports_->SelectItemsBoundTo(&store);
            return;
        }
        break;
    default:
        break;
    }
    ports_->SelectItemsBoundTo(nullptr);
}

// Returns true only for the three commands handled here. Paste goes to the lower page and relies
// on lower_, which ShowCurrentPage creates once the device has a current configuration.
bool cCCPFrame::RunCommand(uikit::CommandId id)
{
    if (gone_)
        return false;
    if (id == uikit::cmd::kEditPaste)
        lower_->OnPaste();
    else if (id == kCmdAmxExport)
        ExportControlSystemFile(device_, ExportKind::Axcess);
    else if (id == kCmdSerialExport)
        ExportControlSystemFile(device_, ExportKind::CodeList);
    else
        return false;
    return true;
}

}  // namespace korvalin::ports
