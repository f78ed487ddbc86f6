/*
 * Keeps a map page in two sets of fields, the document's lower-case ones and the capitalised ones
 * that the archive code works on, and moves values between them. Writing first copies the
 * document's fields over; reading fills the stored fields, copies them back and then applies the
 * limits of the page type. The background image is shared through the design registry, so the page
 * holds it by way of a holder that hears when the image goes.
 */
#include "mapwin/view/CCVSDataSet.h"

#include "mapwin/linking/MapLinking.h"
#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"
#include "model/Identity.h"
#include "model/ObjectRegistry.h"
#include "model/Possession.h"
#include "values/NetworkObject.h"

namespace korvalin::mapwin {

namespace {
/// The first design-file version whose pages store the shown flag.
constexpr int kShownFlagVersion = 36;
}  // namespace

CCVSDataSet::CCVSDataSet(std::string type)
    : CCOMDataSet(std::move(type)), holder_(*this, GetDesignRegistry())
{
    pageKind = kKindMapWindow;
    PutStoredFields();
    ApplyTypeRules();
}

CCVSDataSet::~CCVSDataSet()
{
    // The objects go before the image holder lets go of the background.
    container_.Clear();
}

// The accept flags are only cleared here; for any other type they stay as the container has them.
void CCVSDataSet::ApplyTypeRules()
{
    container_.mapWindow = IsMapWindow();
    if (typeName == kMacroWindowType) {
        container_.acceptsDeviceBlocks = 0;
        container_.acceptsGlobalControls = 0;
        container_.acceptsLinkButtons = 0;
    }
}

void CCVSDataSet::PutStoredFields()
{
    TypeName = typeName, UserTitle = title, TitleSuffix = suffix, Number = number;
    WindowOpen = windowOpen ? 1 : 0;
    X = x, Y = y, Width = width, Height = height, ExtentX = extentX, ExtentY = extentY;
    DesignLevel = designLevel, ViewLevel = viewLevel;
}

void CCVSDataSet::TakeStoredFields()
{
    typeName = TypeName, title = UserTitle, suffix = TitleSuffix, number = Number;
    windowOpen = WindowOpen != 0;
    x = X, y = Y, width = Width, height = Height, extentX = ExtentX, extentY = ExtentY;
    designLevel = DesignLevel, viewLevel = ViewLevel;
    // pageKind is not copied back by PutStoredFields; on reading it follows from ControlPanel
    // alone.
    pageKind = ControlPanel ? kKindControlPanel : kKindMapWindow;
}

bool CCVSDataSet::ImageHolder::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // The background image is going away: the page forgets it rather than keep a pointer to it.
    if (notice.kind == 1 && possession == page_.image_) {
        page_.image_ = nullptr;
        // With HasImage false the next write leaves out the old identity still in Image, and with
        // ImageFlag at 0 the view paints a plain colour.
        page_.HasImage = false;
        page_.ImageFlag = 0;
        return true;
    }
    return Possessor::OnNotify(possession, notice);
}

void CCVSDataSet::SetBackgroundImage(Possession* image)
{
    // Without this test the same image would be released and then read again through its pointer.
    if (image_ == image)
        return;
    if (image_ && holder_.GetRegistry())
        holder_.GetRegistry()->Release(image_, &holder_);
    image_ = nullptr;
    // The image is fetched by identity in the holder's name; if the lookup finds none, HasImage
    // becomes false. ImageFlag is left alone.
    if (image && holder_.GetRegistry())
        image_ = holder_.GetRegistry()->Lookup(image->GetIdentity(), &holder_);
    HasImage = image_ != nullptr;
    if (image_)
        Image = image_->GetIdentity();
}

void CCVSDataSet::ConvertToMapWindow()
{
    if (!ControlPanel)
        return;
    ControlPanel = 0;
    pageKind = kKindMapWindow;
    // Taken before typeName changes: an untitled page numbered 3 keeps its old type name and 3 as
    // its title, where the other order would give "Map Window 3".
    title = GetTitle(false);
    typeName = kMapWindowType;
    MapWindowFlag = 1;
    container_.mapWindow = true;
    // Copy is the highest mode the view starts a control panel in, and Design is that of a map
    // window.
    if (container_.mode == kModeCopy)
        container_.SetMode(kModeDesign, {-1, -1});
}

void CCVSDataSet::FoldSuffixIntoTitle()
{
    // The links find their targets while the page still carries its panel's suffix.
    RefreshWindowLinkButtons(container_);
    // GetTitle(true) would leave the suffix off an untitled page; this way "Map Window 2" with
    // suffix " B" becomes "Map Window 2 B".
    title = GetTitle(false) + suffix;
    // Left in place, the suffix would show twice in GetTitle(true).
    suffix.clear();
}

void CCVSDataSet::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        // The caption is set again from the title after the next load.
        titleApplied = false;
        PutStoredFields();
    }
    SerializeCountedString(archive, TypeName);
    SerializeCountedString(archive, UserTitle);
    if (archive.IsStoring())
        archive << Number << WindowOpen << NoWindow << X << Y << Width << Height << ExtentX << ExtentY << Maximised
                << Minimised << DesignLevel << CopyLevel << MoveLevel << ViewLevel;
    else
        archive >> Number >> WindowOpen >> NoWindow >> X >> Y >> Width >> Height >> ExtentX >> ExtentY >>
            Maximised >> Minimised >> DesignLevel >> CopyLevel >> MoveLevel >> ViewLevel;
    container_.Serialize(archive);
    SerializeTransformedString(archive, ReservedText);
    if (archive.IsStoring()) {
        // Written strictly as 0 or 1, because reading refuses any other value; the identity
        // follows only after a 1.
        archive << static_cast<std::uint8_t>(HasImage ? 1 : 0);
        if (HasImage)
            Image.Serialize(archive);
        archive << ImageFlag << BackgroundColour << SolidColour << Reserved1 << Reserved2 << ShowTitleBlock << Shown;
        return;
    }
    std::uint8_t referenced = 0;
    archive >> referenced;
    if (referenced > 1)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "a map page's image flag is neither 0 nor 1");
    // Lets go of the image held before the read, as image_ may be overwritten below. It can also
    // reset HasImage, so that is set afterwards.
    SetBackgroundImage(nullptr);
    HasImage = referenced != 0;
    if (HasImage) {
        Image.Serialize(archive);
        // An image that is not registered leaves the page without one; its flag stays as read.
        if (holder_.GetRegistry())
            image_ = holder_.GetRegistry()->Lookup(Image, &holder_);
    }
    archive >> ImageFlag >> BackgroundColour >> SolidColour >> Reserved1 >> Reserved2 >> ShowTitleBlock;
    // A version 35 file ends the page at ShowTitleBlock and leaves 0 here; from version 36 on the
    // value is read.
    Shown = 0;
    if (DesignFileVersion(archive) >= kShownFlagVersion)
        archive >> Shown;
    // Must come before ApplyTypeRules, which tests the typeName filled in here.
    TakeStoredFields();
    ApplyTypeRules();
}

void CCVSDataSet::CollectCables(std::vector<DesignCable>& cables)
{
    AppendDesignCables(container_, cables);
}

}  // namespace korvalin::mapwin
