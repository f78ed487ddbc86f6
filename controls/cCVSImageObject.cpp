/*
 * Ties a picture on a page to a shared image in the object registry. Attaching asks the derived
 * class for the image, HoldImage keeps it, and the image's notices then drive redrawing, renaming
 * and removal. `image_` is either null or a registered image that has this picture as holder, and
 * it is given back through ReleaseImage. The identity outlives the pointer and is what gets
 * stored.
 */
#include "controls/cCVSImageObject.h"

#include "classlib/PRSInfo.h"
#include "config/ProcessingObjectInstance.h"
#include "images/ManagedImages.h"
#include "mapwin/DialogBoxElement.h"
#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionNotice.h"

namespace korvalin::controls {

namespace {
constexpr std::int16_t kImageRecord = 2;
}

CCOMManagedResource* ImportDescriptorImage(const mapwin::DialogBoxElement& e, Possessor& holder, int kind)
{
    ObjectRegistry* registry = holder.GetRegistry();
    const PRSInfo* library = GetDesignLibrary();
    if (e.imageResourceId == 0 || registry == nullptr || library == nullptr)
        return nullptr;
    // The lookup takes a 16-bit id, so only the low 16 bits of the element's id count.
    const ResourceDescriptorRecord* resource = library->FindResource(static_cast<std::uint16_t>(e.imageResourceId));
    if (resource == nullptr)
        return nullptr;
    CCOMManagedResource* image = ImportLibraryImage(*registry, library, *resource, kind);
    // The caller gets what Register returns, not the imported pointer, already held on behalf of
    // `holder`.
    return image != nullptr ? dynamic_cast<CCOMManagedResource*>(registry->Register(image, &holder)) : nullptr;
}

cCVSImageObject::cCVSImageObject()
{
    operateDisabled = 1;
    sides = 0;
    transparent = 1;
}

cCVSImageObject::cCVSImageObject(const std::string& imageName) : cCVSImageObject()
{
    imageIdentity.SetName(imageName, true);
}

// `image_` stays null in the copy: the source's reference is the source's own, and sharing the
// pointer would release it twice.
cCVSImageObject::cCVSImageObject(cCVSImageObject& source)
    : cCVSAttributeBase(source), cCVSControl(source), imageIdentity(source.imageIdentity)
{
}

cCVSImageObject::~cCVSImageObject() { ReleaseImage(); }

void cCVSImageObject::ReleaseImage()
{
    // During shutdown, or without a registry, the pointer is dropped with no call to the registry.
    // It is cleared in every case, so a second call does nothing.
    if (image_ != nullptr && GetRegistry() != nullptr && !ObjectRegistry::IsShuttingDown())
        GetRegistry()->Release(image_, this);
    image_ = nullptr;
}

void cCVSImageObject::HoldImage(CCOMManagedResource* image)
{
    // Attaching again passes in the image already held. Releasing it first could let go of the
    // very object about to be kept.
    if (image == image_)
        return;
    ReleaseImage();
    image_ = image;
    // Null leaves the identity as it was, so a picture without its image still stores which one it
    // wants.
    if (image_ != nullptr)
        imageIdentity = image_->GetIdentity();
}

// Takes ownership of `fresh`: it is deleted when it is not needed, otherwise handed to the
// registry. Callers must not use their pointer afterwards.
CCOMManagedResource* cCVSImageObject::TakeImage(CCOMManagedResource* fresh)
{
    ObjectRegistry* registry = GetRegistry();
    if (registry == nullptr || (!imageIdentity.HasName() && !imageIdentity.HasNumber())) {
        delete fresh;
        return nullptr;
    }
    // An image already registered is returned even if it has no picture; only a new one is tested
    // for that below.
    if (auto* found = dynamic_cast<CCOMManagedResource*>(registry->Lookup(imageIdentity, this))) {
        delete fresh;
        return found;
    }
    auto* registered = dynamic_cast<CCOMManagedResource*>(registry->Register(fresh, this));
    if (registered != nullptr && !registered->HasPicture()) {
        registry->Release(registered, this);  // its file is missing or unreadable
        return nullptr;
    }
    return registered;
}

bool cCVSImageObject::HasPicture() const { return image_ != nullptr && image_->HasPicture(); }

void cCVSImageObject::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    imageIdentity.Serialize(ar);
}

void cCVSImageObject::AttachView(uikit::ScrollView* v)
{
    cCVSControl::AttachView(v);
    HoldImage(GetOrCreateImage());
    if (image_ == nullptr) {
        RemoveSelf();  // nothing may touch the picture now
        return;
    }
    ApplyImage();
}

bool cCVSImageObject::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // The null test matters while no image is held: a null possession would then equal `image_`,
    // and the rename case would dereference it.
    if (possession == nullptr || possession != image_)
        return Possessor::OnNotify(possession, notice);
    switch (notice.kind) {
    case kNoticeGoingAway:
        // Cleared before RemoveSelf, so that a destructor run from there does not release an image
        // that is already leaving.
        image_ = nullptr;  // the registry lets it go
        RemoveSelf();
        return true;
    case kNoticeImageChanged:
        Invalidate();
        return true;
    case kNoticeImageRenamed:
        imageIdentity = image_->GetIdentity();
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

void cCVSImageObject::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    ar.WriteShort(kImageRecord);
    RecordLength16 length;
    length.Begin(ar);
    // The image is otherwise taken on attach, so a picture that was never shown has to fetch it
    // here.
    if (image_ == nullptr)
        HoldImage(GetOrCreateImage());
    if (image_ != nullptr) {
        ar.WriteShort(builder.AddMacroString(image_->GetName()));
        builder.AddMacroImage(*image_);
        WriteDescriptorRect(ar);
        ar.WriteLong(static_cast<std::uint32_t>(GetDescriptorCode()));
        WriteDescriptorAttributes(builder, ar);
        ar.WriteLong(0);
        builder.CountRecord();
    }
    length.End();
}

}  // namespace korvalin::controls
