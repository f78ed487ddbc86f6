// Processing-object boxes and the pins of layout elements.
#include "cfgedit/layout/CCFGObjectBox.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/LayoutFeeds.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "classlib/PortDescriptorRecord.h"
#include "config/ProcessingObjectInstance.h"
#include "model/ArchiveText.h"
#include "model/ObjectRegistry.h"
#include "model/Possessor.h"

#include <algorithm>

namespace korvalin {

using gfx::Point;
using gfx::Rect;

namespace {
constexpr int kPinHandleWidth = 8;
constexpr int kTextBand = 10;
constexpr gfx::Colour kDimmedInk = 0x808080;
}  // namespace

const gfx::LogFont& LayoutFont()
{
    static const gfx::LogFont font = gfx::LogFont::FromPoints("Arial", 7);
    return font;
}

void CCFGInputPin::DrawHandle(gfx::DeviceContext& dc, Point p)
{
    Rect r = diagram::HandleSquare(p, diagram::kPortHandleSize);
    dc.FillSolidRect(r, gfx::kWhite);
    dc.DrawEdge(r, gfx::kEdgeBump, gfx::kBfRect);
}

CCFGPin* CopyPin(const CCFGPin& pin)
{
    if (pin.GetKind() == CCFGPin::kOutput)
        return new CCFGOutputPin(pin.Name, pin.xOffset, pin.yOffset);
    return new CCFGInputPin(pin.Name, pin.xOffset, pin.yOffset);
}

void CopyPins(const diagram::CDiagramItem& from, diagram::CDiagramItem& to)
{
    for (const auto& port : from.ports)
        if (const CCFGPin* pin = AsPin(port.get())) {
            CCFGPin* copy = CopyPin(*pin);
            copy->x = pin->x;
            copy->y = pin->y;
            to.AddPort(copy);
        }
}

const CCFGPin* AsPin(const diagram::CDiagramPort* port) { return dynamic_cast<const CCFGPin*>(port); }

CCFGPin* FindPin(const diagram::CDiagramItem& item, int kind, const std::string& name)
{
    for (const auto& port : item.ports)
        if (auto* pin = dynamic_cast<CCFGPin*>(port.get()); pin && pin->GetKind() == kind && pin->Name == name)
            return pin;
    return nullptr;
}

void FitItemToPinNames(const diagram::CDiagramItem& item, gfx::DeviceContext& dc, Rect& r, int step,
                       const gfx::LogFont& font)
{
    gfx::LogFont old = dc.SelectFont(font);
    int inputs = 0, outputs = 0, widestIn = 0, widestOut = 0;
    for (const auto& port : item.ports) {
        const CCFGPin* pin = AsPin(port.get());
        if (!pin)
            continue;
        const int width = dc.GetTextExtent(pin->Name).cx;
        if (pin->GetKind() == CCFGPin::kOutput) {
            ++outputs;
            widestOut = std::max(widestOut, width);
        } else {
            ++inputs;
            widestIn = std::max(widestIn, width);
        }
    }
    dc.SelectFont(old);
    r.bottom = r.top + step * (std::max(inputs, outputs) + 1);
    r.right = r.left + kPinHandleWidth + widestIn + widestOut + 5;
}

// ---- the box ----

/// The box's holder in the registry. A separate holder rather than a base of the box: the box
/// may be made before the design's registry is known, and copies in undo records and the
/// clipboard hold the same object each with a reference of its own.
class CCFGObjectBox::ObjectHold final : public Possessor {
public:
    ObjectHold(CCFGObjectBox& box, ObjectRegistry* registry) : Possessor(registry), box_(box) {}
    bool OnNotify(Possession* possession, PossessionNotice& notice) override
    {
        if (notice.kind == kNoticeGoingAway) {
            // The registry deletes the object: the box must not point at it any more.
            if (possession == box_.object_)
                box_.object_ = nullptr;
            return true;
        }
        if (notice.kind == kNoticeObjectPathChanged && box_.object_) {
            box_.Path = box_.object_->GetPath();
            return true;
        }
        return Possessor::OnNotify(possession, notice);
    }

private:
    CCFGObjectBox& box_;
};

CCFGObjectBox::CCFGObjectBox() = default;

CCFGObjectBox::~CCFGObjectBox()
{
    // The layout's own destructor (its base part) deletes the elements too; the configuration
    // that goes with it has let go of its objects by then, and the cast gives no layout.
    CCFGLayoutModel* layout = Layout();
    if (object_ && layout && !ObjectRegistry::IsShuttingDown() && IsLastBoxOfObject())
        layout->RemoveObjectFromDesign(object_);
}

bool CCFGObjectBox::IsLastBoxOfObject() const
{
    for (CCFGObjectBox* other : Layout()->Boxes())
        if (other != this && other->object_ == object_)
            return false;
    return true;
}

CCFGObjectBox::CCFGObjectBox(const CAES24Path& path, std::uint32_t classId, const Rect& r)
    : Path(path), ClassId(classId)
{
    ShowName = path.GetDeviceName() == "User Macro" ? 1 : 0;
    TakeClassName();
    SetRect(r);
    tracker.minSize = {r.Width(), r.Height()};
}

void CCFGObjectBox::TakeClassName()
{
    const PRSInfo* library = GetDesignLibrary();
    const ClassDescriptor* cls = library ? library->FindClass(ClassId) : nullptr;
    ClassName = cls ? cls->GetName() : std::string{};
}

CCFGLayoutModel* CCFGObjectBox::Layout() const { return dynamic_cast<CCFGLayoutModel*>(owner); }

void CCFGObjectBox::Serialize(platform::Archive& ar)
{
    CDiagramRectItem::Serialize(ar);
    Path.Serialize(ar);
    if (ar.IsStoring()) {
        if (ClassId >= kFirstMacroClassId) {
            // A macro is named, so that a renumbered macro library still finds it.
            ar << std::int32_t{0};
            std::string name = ClassName;
            SerializeCountedString(ar, name);
        } else {
            ar << static_cast<std::int32_t>(ClassId);
        }
        ar << InputsOnLeft << ShowName << Dimmed;
        return;
    }
    std::int32_t id = 0;
    ar >> id;
    ClassId = static_cast<std::uint32_t>(id);
    if (ClassId >= kFirstMacroClassId) {
        // Never written so: the box has no known class and goes after the load.
        ClassName.clear();
        return;
    }
    if (id == 0) {
        std::string name;
        SerializeCountedString(ar, name);
        const PRSInfo* library = GetDesignLibrary();
        ClassId = library ? library->FindMacroIdByName(name) : 0;
    }
    ar >> InputsOnLeft >> ShowName >> Dimmed;
    TakeClassName();
}

void CCFGObjectBox::SetObject(CDEVProcessingObjectInstance* object)
{
    if (object == object_)
        return;
    // The new reference first: letting go of the old object may delete it.
    std::unique_ptr<ObjectHold> previous = std::move(hold_);
    object_ = object;
    if (!object)
        return;
    Path = object->GetPath();
    if (ObjectRegistry* registry = object->GetRegistry()) {
        hold_ = std::make_unique<ObjectHold>(*this, registry);
        if (registry->Lookup(*object, hold_.get()) != object)
            hold_.reset();  // not registered (yet): nothing can delete it under the box
    }
}

std::string CCFGObjectBox::DisplayName() const
{
    if (object_ && !object_->Label.empty())
        return object_->Label;
    return Path.GetObjectName();
}

void CCFGObjectBox::RebuildPins()
{
    const ClassDescriptor* cls = object_ ? object_->GetClass() : nullptr;
    if (!cls)
        return;
    const PRSInfo* library = GetDesignLibrary();
    std::vector<std::unique_ptr<diagram::CDiagramPort>> old = std::move(ports);
    ports.clear();
    for (const auto& port : object_->GetPorts()) {
        const std::string name = library ? library->GetString(port->NameId) : std::string{};
        std::unique_ptr<CCFGPin> pin;
        if (port->IsOutput)
            pin = std::make_unique<CCFGOutputPin>(name, 0, 0);
        else
            pin = std::make_unique<CCFGInputPin>(name, 0, 0);
        // A pin of the same kind and name hands its wire ends to the new one.
        for (auto& previous : old) {
            const CCFGPin* match = AsPin(previous.get());
            if (match && match->GetKind() == pin->GetKind() && match->Name == name) {
                if (owner)
                    owner->ReplacePortInWires(this, previous.get(), pin.get());
                previous.reset();
                break;
            }
        }
        ports.push_back(std::move(pin));
    }
    if (ports.empty()) {
        // An object without ports keeps the pins it showed.
        ports = std::move(old);
        return;
    }
    for (auto& previous : old)
        if (previous && owner)
            owner->ReplacePortInWires(this, previous.get(), nullptr);
    SetRect(tracker.rect);
}

void CCFGObjectBox::SetRect(const Rect& rect)
{
    const int step = owner ? owner->gridY : 0;
    int inputs = 0, outputs = 0;
    Rect r = rect;
    for (auto& port : ports) {
        const CCFGPin* pin = AsPin(port.get());
        const bool output = pin && pin->GetKind() == CCFGPin::kOutput;
        const int n = output ? ++outputs : ++inputs;
        port->yOffset = n * step;
        const bool left = output ? InputsOnLeft == 0 : InputsOnLeft != 0;
        port->xOffset = left ? 0 : r.Width();
    }
    tracker.minSize.cy = (std::max(inputs, outputs) + 1) * step;
    if (r.Width() < tracker.minSize.cx)
        r.right = r.left + tracker.minSize.cx;
    if (r.Height() < tracker.minSize.cy)
        r.bottom = r.top + tracker.minSize.cy;
    // The pins on the right edge follow a widened rectangle.
    for (auto& port : ports)
        if (port->xOffset != 0)
            port->xOffset = r.Width();
    tracker.rect = r;
    if (owner)
        owner->UpdatePortPositions(this);
}

void CCFGObjectBox::GetDisplayRect(Rect& r)
{
    UpdateTrackerStyle();
    r = tracker.rect;
    if (selected)
        r = r.Inflate(tracker.handleSize, tracker.handleSize);
    else
        r = r.Inflate(kPinHandleWidth, 0);
    r.top -= kTextBand * (ShowName ? 2 : 1);
}

void CCFGObjectBox::FitToText(gfx::DeviceContext& dc, Rect& r, int step)
{
    FitItemToPinNames(*this, dc, r, step, LayoutFont());
    gfx::LogFont old = dc.SelectFont(LayoutFont());
    const int title = dc.GetTextExtent(ClassName).cx;
    dc.SelectFont(old);
    if (r.Width() < title)
        r.right = r.left + title;
}

diagram::CDiagramItem* CCFGObjectBox::Duplicate()
{
    auto* copy = new CCFGObjectBox(CAES24Path(), ClassId, tracker.rect);
    copy->InputsOnLeft = InputsOnLeft;
    copy->ShowName = ShowName;
    copy->tracker.minSize = tracker.minSize;
    copy->CopySource = object_;
    // The copy carries the pins, so the wires copied with it keep their ends; attaching gives
    // it an object and pins of its own.
    CopyPins(*this, *copy);
    return copy;
}

void CCFGObjectBox::CopyInto(CCFGObjectBox& copy) const
{
    copy.tracker = tracker;
    copy.selectedStyle = selectedStyle;
    copy.highlightedStyle = highlightedStyle;
    copy.baseStyle = baseStyle;
    copy.FillColour = FillColour;
    copy.ClassName = ClassName;
    copy.Path = Path;
    copy.ClassId = ClassId;
    copy.InputsOnLeft = InputsOnLeft;
    copy.ShowName = ShowName;
    copy.Dimmed = Dimmed;
    copy.SetObject(object_);
    copy.Path = Path;
    CopyPins(*this, copy);
}

diagram::CDiagramItem* CCFGObjectBox::Clone()
{
    auto* copy = new CCFGObjectBox;
    CopyInto(*copy);
    return copy;
}

diagram::CDiagramItem* CCFGFixedObjectBox::Clone()
{
    auto* copy = new CCFGFixedObjectBox;
    CopyInto(*copy);
    return copy;
}

void CCFGObjectBox::AttachView(uikit::ScrollView*)
{
    CCFGLayoutModel* layout = Layout();
    if (!layout)
        return;
    // A box pasted or dragged in from another configuration's window still shows that
    // configuration's object, and a box put back by an undo may show an object that left the
    // design meanwhile: either gets a new object of its own with the same options. Sharing the
    // other's object would leave this configuration holding it after the original box deleted it.
    if (object_ && !CopySource && !layout->ListsObject(*object_))
        CopySource = object_;
    if (!object_ || object_ == CopySource)
        if (CDEVProcessingObjectInstance* found = layout->FindObject(Path.GetText()))
            SetObject(found);
    if (!object_ || object_ == CopySource) {
        CDEVProcessingObjectInstance* made = layout->CreateObject(ClassId);
        if (made && CopySource) {
            made->CopyOptionSettings(*CopySource);
            CopyControlValues(*CopySource, *made, layout->Configuration());
        }
        SetObject(made);
        CopySource = nullptr;
    }
    if (object_) {
        object_->NotifyValuesOn();
        layout->AdoptObject(object_);
    }
    RebuildPins();
    if (gfx::DeviceContext* dc = layout->MeasuringContext()) {
        Rect fitted = tracker.rect;
        FitToText(*dc, fitted, layout->gridY);
        tracker.minSize = {fitted.Width(), fitted.Height()};
    }
    SetRect(tracker.rect);
    const PRSInfo* library = GetDesignLibrary();
    const ClassDescriptor* cls = library ? library->FindClass(ClassId) : nullptr;
    FillColour = cls ? gfx::RgbOnly(cls->ExtraValue) : gfx::kWhite;
}

void CCFGObjectBox::AssignMacroNumber(MacroConnectionSink& builder)
{
    MacroNumber = object_ ? builder.AddObject(*object_) : -1;
}

void CCFGObjectBox::Draw(gfx::DeviceContext& dc, Point offset)
{
    const gfx::Colour ink = Dimmed ? kDimmedInk : gfx::kBlack;
    const Rect r = tracker.rect.Offset(-offset.x, -offset.y);
    const Point oldOrigin = dc.SetBrushOrigin({-offset.x, -offset.y});
    if (dc.BitsPerPixel() < 9 || dc.IsPrinting())
        dc.FillSolidRect(r, FillColour);
    else
        diagram::DrawGradientBar(dc, r, FillColour, 100, 80);
    dc.SetBrushOrigin(oldOrigin);
    CDiagramRectItem::Draw(dc, offset);
    Rect edge = r;
    dc.DrawEdge(edge, gfx::kEdgeBump, gfx::kBfRect);

    const gfx::LogFont oldFont = dc.SelectFont(LayoutFont());
    const gfx::Colour oldInk = dc.SetTextColour(ink);
    const gfx::BackgroundMode oldMode = dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    const unsigned line = gfx::kDtSingleLine | gfx::kDtVCenter | gfx::kDtNoPrefix;
    Rect title{r.left, r.top - kTextBand, r.right, r.top};
    dc.DrawText(ClassName, title, line | gfx::kDtLeft);
    if (ShowName) {
        Rect name{r.left, r.top - 2 * kTextBand, r.right, r.top - kTextBand};
        dc.DrawText(DisplayName(), name, line | gfx::kDtLeft);
    }
    for (const auto& port : ports) {
        const CCFGPin* pin = AsPin(port.get());
        if (!pin)
            continue;
        const int y = r.top + pin->yOffset;
        Rect band{r.left + 4, y - kTextBand / 2, r.right - 4, y + kTextBand / 2};
        const bool input = pin->GetKind() != CCFGPin::kOutput;
        const bool leftAligned = input == (InputsOnLeft != 0);
        dc.DrawText(pin->Name, band, line | (leftAligned ? gfx::kDtLeft : gfx::kDtRight));
    }
    dc.SetBackgroundMode(oldMode);
    dc.SetTextColour(oldInk);
    dc.SelectFont(oldFont);
}

// ---- the fixed box ----

CCFGFixedObjectBox::CCFGFixedObjectBox()
{
    deletable = 0;
    copyable = 0;
}

void CCFGFixedObjectBox::Serialize(platform::Archive& ar)
{
    CCFGObjectBox::Serialize(ar);
    ports.clear();
}

}  // namespace korvalin
