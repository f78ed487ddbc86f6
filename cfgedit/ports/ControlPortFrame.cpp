#include "cfgedit/ports/ControlPortFrame.h"

#include "cfgedit/ports/ControlSystemExport.h"
#include "config/ConfigurationInstance.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "network/DeviceInstance.h"
#include "model/ObjectRegistry.h"
#include "model/Possessor.h"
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
    platform::Ui().SetStatusText(text);
    CCVSView::OnMouseMove(flags, p);
}

/// The frame's part as a holder of its device: it hears the device leave the design while the
/// device and its pages still exist, and of the device switching configurations.
class cCCPFrame::Holder : public Possessor {
public:
    Holder(cCCPFrame& frame, ObjectRegistry* registry) : Possessor(registry), frame_(frame) {}

    bool OnNotify(Possession* possession, PossessionNotice& notice) override
    {
        switch (notice.kind) {
        case kNoticeGoingAway:
            if (!frame_.gone_ && possession == static_cast<Possession*>(&frame_.device_))
                frame_.DeviceGone();
            return true;
        case kNoticeDeviceDeleting:
            if (!frame_.gone_ && static_cast<PossessionPointerNotice&>(notice).pointer == &frame_.device_) {
                GetRegistry()->Release(&frame_.device_, this);
                frame_.DeviceGone();
            }
            return true;
        default:
            return Possessor::OnNotify(possession, notice);
        }
    }

private:
    cCCPFrame& frame_;
};

namespace {

mapwin::CCVSDataSet& PageOf(std::unique_ptr<CCVSDataSet>& stored)
{
    if (auto* page = dynamic_cast<mapwin::CCVSDataSet*>(stored.get()))
        return *page;
    // A page made before the map view's class was installed (a new configuration's) is the
    // stored form alone: it becomes a map page with the same fields, read from its own bytes.
    auto page = std::make_unique<mapwin::CCVSDataSet>();
    if (stored) {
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
    return device.GetCurrentConfiguration() != nullptr;
}

cCCPFrame::cCCPFrame(CAPPKorvalinDoc& document, CDEVDeviceInstance& device) : document_(document), device_(device)
{
    ports_ = std::make_unique<cCCPView>(device);
    MakeLowerView();
    if (!device.AmxDataSet)
        device.AmxDataSet = std::make_unique<mapwin::CCVSDataSet>();
    serial_ = std::make_unique<cAMXView>(document, PageOf(device.AmxDataSet));
    serial_->OnInitialUpdate();
    if (ObjectRegistry* registry = device.GetRegistry()) {
        holder_ = std::make_unique<Holder>(*this, registry);
        registry->Register(&device, holder_.get());
        if (Possession* network = registry->Lookup(Identity("DEVICE INFO"), holder_.get()))
            (void)network;  // held to hear the device being deleted
    }
}

cCCPFrame::~cCCPFrame()
{
    ports_->LinkLowerPage(nullptr);
}

void cCCPFrame::DeviceGone()
{
    gone_ = true;
    ports_->LinkLowerPage(nullptr);
    ports_->ForgetDevice();
    if (lower_)
        lower_->ForgetPage();
    serial_->ForgetPage();
    if (deviceGone)
        deviceGone();
}

void cCCPFrame::MakeLowerView()
{
    CDEVConfigurationInstance* configuration = device_.GetCurrentConfiguration();
    ports_->LinkLowerPage(nullptr);
    lower_.reset();
    if (!configuration)
        return;
    mapwin::CCVSDataSet& page = PageOf(configuration->ContactClosureMap);
    // The page of the controls the ports drive holds no device blocks.
    page.Container().acceptsDeviceBlocks = 0;
    lower_ = std::make_unique<mapwin::CCVSView>(document_, page);
    lower_->OnInitialUpdate();
    ports_->LinkLowerPage(&page.Container());
}

std::string cCCPFrame::Title() const
{
    return device_.GetPath().GetText() + " Control Ports, Serial Input/Output";
}

void cCCPFrame::Refresh()
{
    if (gone_)
        return;
    ports_->AttachItems();
    MakeLowerView();
    if (lowerReplaced)
        lowerReplaced();
}

void cCCPFrame::LowerPageClicked()
{
    if (gone_ || !lower_ || !lower_->Container())
        return;
    mapwin::cCVSObjectList& page = *lower_->Container();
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
    default:
        break;
    }
    ports_->SelectItemsBoundTo(nullptr);
}

bool cCCPFrame::RunCommand(uikit::CommandId id)
{
    if (gone_)
        return false;
    if (id == kCmdAmxExport)
        ExportControlSystemFile(device_, ExportKind::Axcess);
    else if (id == kCmdSerialExport)
        ExportControlSystemFile(device_, ExportKind::CodeList);
    else
        return false;
    return true;
}

}  // namespace korvalin::ports
