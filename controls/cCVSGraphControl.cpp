/*
 * Implements what the response graphs share: a control part and a binding of plain aspects and
 * per-band clusters, run side by side. Serialization and attaching do the control part first and
 * the binding second. The `broken` flag decides whether band values are refreshed, whether enables
 * are followed and whether a loaded graph gets its warning mark. Lookups walk the plain aspects,
 * then the clusters.
 */
#include "controls/cCVSGraphControl.h"

#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"
#include "model/ObjectRegistry.h"
#include "values/ValueKinds.h"

namespace korvalin::controls {

bool IsValueNotice(const PossessionNotice& notice)
{
    return notice.kind == kNoticeSetValue || notice.kind == kNoticeValueChanged;
}

void SerializeColour(platform::Archive& ar, gfx::Colour& colour)
{
    // Travels as a 32-bit integer; loading keeps the low 24 bits, so a stored 0x01FF8000 comes
    // back as 0xFF8000.
    std::int32_t v = static_cast<std::int32_t>(colour);
    if (ar.IsStoring()) {
        ar << v;
    } else {
        ar >> v;
        colour = static_cast<gfx::Colour>(v) & 0xFFFFFF;
    }
}

cCVSGraphControl::cCVSGraphControl(int aspectCount, const mapwin::AspectSpec* specs, bool hasMaster)
    : AspectClusterSet(aspectCount, specs, hasMaster)
{
}

// cCVSAttributeBase is a virtual base, so the most derived class initialises it. Left out of this
// list, it would be default-constructed instead of copied.
cCVSGraphControl::cCVSGraphControl(cCVSGraphControl& source)
    : cCVSAttributeBase(source), cCVSControl(source), AspectClusterSet(source)
{
}

void cCVSGraphControl::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    AspectClusterSet::Serialize(ar);
    if (ar.IsLoading() && broken != 0)
        warningMark = 1;
}

void cCVSGraphControl::AttachView(uikit::ScrollView* v)
{
    cCVSControl::AttachView(v);
    // The binding must be resolved before `broken` is read. An unresolved graph skips the refresh
    // and keeps its place on the page.
    Validate();
    if (broken == 0)
        RefreshClusters();
}

int cCVSGraphControl::UsesValue(const CCOMManagedAES24Link* value)
{
    if (value == nullptr)
        return 0;
    // Compares identities, not pointers, so the answer needs no registry lookup. The null test
    // above protects this dereference.
    auto uses = [&](const mapwin::CAspect& a) { return a.identity.IsEqual(*value); };
    for (const auto& a : plainAspects)
        if (uses(*a))
            return 1;
    for (const auto& c : clusters)
        for (const auto& a : c->aspects)
            if (uses(*a))
                return 1;
    return 0;
}

void cCVSGraphControl::CollectBoundValues(mapwin::BoundValueList& list)
{
    ObjectRegistry* registry = GetRegistry();
    if (registry == nullptr)
        return;
    auto add = [&](const mapwin::CAspect& a) {
        // An identity that resolves to nothing, or to an object of another type, reaches
        // AddBoundValue as null.
        mapwin::AddBoundValue(list, dynamic_cast<CCOMManagedAES24Link*>(registry->Find(a.identity)));
    };
    for (const auto& a : plainAspects)
        add(*a);
    for (const auto& c : clusters)
        for (const auto& a : c->aspects)
            add(*a);
}

void cCVSGraphControl::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    ar.WriteShort(static_cast<std::uint16_t>(kDescriptorRecordKind));
    // Framed like every descriptor record, with a 16-bit length: the class library's reader
    // takes no other frame.
    RecordLength16 length;
    // Begin and End bracket the payload: a field written outside them is not part of the measured
    // record.
    length.Begin(ar);
    ar.WriteShort(0);  // no single-value binding
    ar.WriteLong(0);
    WriteDescriptorRect(ar);
    ar.WriteLong(static_cast<std::uint32_t>(GetDescriptorCode()));
    ar.WriteShort(0);
    WriteDescriptorAttributes(builder, ar);
    ar.WriteLong(0);  // the empty value field of a macro item
    WriteMacroBindings(ar, builder);
    builder.CountRecord();
    length.End();
}

void cCVSGraphControl::LockOtherGraphs(bool lock)
{
    PossessionNotice notice(lock ? kNoticeClusterLock : kNoticeClusterUnlock);
    SendMaster(notice);
}

void cCVSGraphControl::OnEnable(int enable)
{
    // While a graph of the object changes the enables of its aspects (locked through the
    // master), the other graphs stay as they are.
    if (broken != 0 || locked != 0)
        return;
    // Stored as exactly 0 or 1, whatever non-zero number arrives.
    visible = enable != 0 ? 1 : 0;
    Invalidate();
}

}  // namespace korvalin::controls
