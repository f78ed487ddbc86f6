// Placing a new object on a map page: the one object waiting to be placed, program-wide, the
// click that puts it down, and the commands that pick a device block, an image or a control.
#include "mapwin/view/CCVSView.h"

#include "document/KorvalinDoc.h"
#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/view/detail/MapViewState.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"
#include "uikit/CommonDialogs.h"

#include <functional>

namespace korvalin::mapwin {

namespace detail {

std::unique_ptr<cCVSControl>& Placing()
{
    static std::unique_ptr<cCVSControl> object;
    return object;
}

}  // namespace detail

using detail::Placing;

bool CCVSView::PlaceAt(gfx::Point client)
{
    std::unique_ptr<cCVSControl>& placing = Placing();
    if (!placing)
        return false;
    if (container_->mode != kModeDesign) {
        placing.reset();
        return false;
    }
    if (page_->IsControlPanel())
        return false;
    // A device block the page does not take stays pending; the click does nothing else.
    if (container_->AcceptsItem(placing.get()) == 0)
        return true;
    const gfx::Point doc = ClientToDocument(client);
    gfx::Rect r;
    placing->GetRect(r);
    r = {r.left + doc.x, r.top + doc.y, r.right + doc.x, r.bottom + doc.y};
    if (container_->snapToGrid) {
        gfx::Rect snapped = container_->SnapRect(r, 0);
        // A side that snapping shrank grows by one grid step.
        if (snapped.Width() < r.Width())
            snapped.right += container_->gridX;
        if (snapped.Height() < r.Height())
            snapped.bottom += container_->gridY;
        r = snapped;
    }
    placing->SetRect(r);
    cCVSControl* object = placing.release();
    container_->AddItem(object, ScrollPosition());
    UndoHistory::Instance().Commit();
    container_->InvalidateItem(object, ScrollPosition());
    if (object->GetKind() == kMapTextObject)
        object->OnOperateDblClk(0, client, ScrollPosition());  // a new label opens for typing
    return true;
}

cCVSControl* CCVSView::ObjectBeingPlaced() { return Placing().get(); }
void CCVSView::CancelPlacing() { Placing().reset(); }

void CCVSView::DiscardPlacing()
{
    DropPlacing(true);
}

void CCVSView::DropPlacing(bool withItsDevice)
{
    std::shared_ptr<cCVSControl> pending = std::move(Placing());
    if (!pending)
        return;
    const auto* block = dynamic_cast<const MapDeviceBlock*>(pending.get());
    const CAES24Path* path = block && withItsDevice ? block->DevicePath() : nullptr;
    const std::string device = path ? path->GetText() : std::string();
    if (!device.empty())
        pending->deletable = 1;
    // The object goes after its device. Nothing a loop runs holds the object itself: alone, it
    // waits for the loops to return and ends none.
    std::function<void()> drop = [&document = document_, pending, device] {
        if (CDEVInfo* network = document.Network(); network && !device.empty())
            network->DeleteDevice(network->FindDeviceByPath(device));
    };
    if (device.empty())
        platform::WhenLoopsReturn(uikit::WatchKey(document_), std::move(drop));
    else
        platform::WhenLoopsEnd(uikit::WatchKey(document_), std::move(drop));
}

void CCVSView::OnPlaceDevice()
{
    if (!container_ || container_->mode != kModeDesign || !MayDesign())
        return;
    DiscardPlacing();
    CDEVDeviceInstance* device = document_.AddDevice();
    if (!device)
        return;
    if (cCVSControl* block = MakeDeviceBlock(CAES24Path(device->Path))) {
        gfx::Rect r{0, 0, 10, 10};
        // Sized to its labels as this window draws them, its ports spaced for the page's grid.
        if (const auto* sized = dynamic_cast<const MapDeviceBlock*>(block); sized && Host())
            r = sized->LayoutPorts([host = Host()](std::string_view text,
                                                   const gfx::LogFont& font) { return host->MeasureText(text, font); },
                                   r, container_->gridX);
        block->SetRect(r);
        Placing().reset(block);
    }
}

void CCVSView::OnPlaceImage()
{
    if (!container_ || container_->mode != kModeDesign || !MayDesign())
        return;
    DiscardPlacing();
    uikit::FileDialogRequest request;
    request.open = true;
    request.filter = kImageFileFilter;
    const std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return;
    // The kind follows the file's extension; a file of another kind places nothing.
    std::unique_ptr<CCOMManagedResource> probe(MakeImageForFile(*path));
    if (!probe)
        return;
    const std::int32_t type = probe->GetImageKind() == kImageBitmap ? kMapBitmapImage : kMapMetafileImage;
    Placing().reset(MakeImageObject(type, *path));
}

void CCVSView::OnObjectCommand(uikit::CommandId command)
{
    DiscardPlacing();
    const std::int32_t type = view_cmd::ObjectTypeOf(command);
    if (type < 0 || !container_)
        return;
    Placing().reset(dynamic_cast<cCVSControl*>(container_->CreateItem(type)));
}

}  // namespace korvalin::mapwin
