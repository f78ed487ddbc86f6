/*
 * Ties the controls of a response graph to values in the object registry and carries reads, writes
 * and notices between them. The constructor sorts the specs into plain and template aspects,
 * BuildClusters clones the templates once per band and hands out identities, and Validate turns
 * identities into held value pointers; a set read by Serialize goes on to Validate itself. After
 * that, setters write into a value and notify, while OnNotify routes incoming notices to virtual
 * hooks. They share one aspect numbering, plain aspects first and then the rows of a band, and one
 * broken flag that closes the getters and setters of reals and states.
 */
#include "mapwin/AspectClusterSet.h"

#include "mapwin/MapMacroBuilder.h"
#include "model/ByteOrderArchive.h"
#include "model/ObjectRegistry.h"
#include "model/OwnedObjects.h"
#include "model/StoredList.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <limits>

namespace korvalin::mapwin {
namespace {

// What GetAspectLawType answers when Continuous finds no continuous value behind the index.
constexpr std::int32_t kNoLaw = 9;

/// A list of owned entries, replaced when read.
template <class T>
void SerializeList(platform::Archive& ar, std::vector<std::unique_ptr<T>>& list)
{
    if (ar.IsLoading())
        list.clear();
    SerializeOwnedObjects(ar, list, "response-graph entry");
}

// Folds four tests into one null answer: no aspect, an aspect flagged discrete, a value not
// resolved, and a value of another class. Callers need to check only the result before touching
// the law.
CCOMManagedContinuous* Continuous(const CAspect* aspect)
{
    return aspect != nullptr && aspect->discrete == 0 ? dynamic_cast<CCOMManagedContinuous*>(aspect->value) : nullptr;
}

// The mirror of Continuous for aspects flagged discrete; an aspect can pass at most one of the
// two, whatever class its value has.
CCOMManagedDiscrete* Discrete(const CAspect* aspect)
{
    return aspect != nullptr && aspect->discrete != 0 ? dynamic_cast<CCOMManagedDiscrete*>(aspect->value) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ aspect and cluster

const platform::RuntimeClass& CAspect::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CAspect>("CAspect", 1);
    return c;
}

// The field order is the stored format: by position comes before discrete, the reverse of the
// constructor's arguments. The value pointer is left out, so a loaded aspect has only an identity
// until Hold looks it up.
void CAspect::Serialize(platform::Archive& ar)
{
    identity.Serialize(ar);
    if (ar.IsStoring())
        ar << byPosition << discrete;
    else
        ar >> byPosition >> discrete;
}

const platform::RuntimeClass& CCluster::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCluster>("CCluster", 1);
    return c;
}

// The band number is not written; Validate works it out again from the values it holds.
void CCluster::Serialize(platform::Archive& ar)
{
    SerializeList(ar, aspects);
    if (ar.IsStoring())
        ar << inUse;
    else
        ar >> inUse;
}

// --------------------------------------------------------------------------- the set

AspectClusterSet::AspectClusterSet(int count, const AspectSpec* specs, bool master) : hasMaster(master ? 1 : 0)
{
    // Each list keeps the order of the specs, and that order fixes the aspect numbers. Specs
    // marked shared, per band, shared give plain aspects 0 and 1, and the per-band one becomes row
    // 0, reached as index 2. No band exists yet, and broken stays 1 until BuildClusters or a load
    // clears it.
    for (int i = 0; i < count; ++i)
        (specs[i].shared != 0 ? plainAspects : templateAspects).push_back(std::make_unique<CAspect>(specs[i].discrete, specs[i].byPosition));
}

// The broken flag is copied but the value pointers are not, so a copy of a working set has flag 0
// and nothing behind its aspects. Validate has to run on the copy before its getters and setters
// reach a value.
AspectClusterSet::AspectClusterSet(const AspectClusterSet& other)
    : MapPossessor(), clusterCount(other.clusterCount), broken(other.broken), locked(other.locked),
      rowIdentities(other.rowIdentities), masterIdentity(other.masterIdentity), hasMaster(other.hasMaster)
{
    for (const auto& a : other.plainAspects)
        plainAspects.push_back(std::make_unique<CAspect>(*a));
    for (const auto& a : other.templateAspects)
        templateAspects.push_back(std::make_unique<CAspect>(*a));
    for (const auto& c : other.clusters) {
        // Copied member by member because a vector of unique_ptr cannot be copied; the aspects'
        // own copy constructor leaves each value pointer null.
        auto copy = std::make_unique<CCluster>();
        copy->number = c->number;
        copy->inUse = c->inUse;
        for (const auto& a : c->aspects)
            copy->aspects.push_back(std::make_unique<CAspect>(*a));
        clusters.push_back(std::move(copy));
    }
}

AspectClusterSet::~AspectClusterSet() { ReleaseValues(); }

// Clears the pointers before ReleaseAll gives up the holds, so that no aspect still points at a
// value the set no longer holds. Identities stay, which lets Validate bind the set again.
void AspectClusterSet::ReleaseValues()
{
    auto drop = [](const std::unique_ptr<CAspect>& a) {
        if (a != nullptr)
            a->value = nullptr;
    };
    // Template aspects are passed over because Hold is never called on them; they are only
    // patterns that BuildClusters copies.
    for (auto& a : plainAspects)
        drop(a);
    for (auto& c : clusters)
        if (c != nullptr)
            for (auto& a : c->aspects)
                drop(a);
    masterValue_ = nullptr;
    ReleaseAll();
}

void AspectClusterSet::Serialize(platform::Archive& ar)
{
    masterIdentity.Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(rowIdentities.size());
        for (const Identity& id : rowIdentities)
            ar.WriteObject(&id);
    } else {
        // The holds and the selection belong to the bands about to be replaced, so both go before
        // anything new is taken in; otherwise selectedCluster would point into a destroyed band.
        ReleaseValues();
        selectedCluster = nullptr;
        rowIdentities.clear();
        StoredListReader(ar, "row identity").CopyEach<Identity>([this](const Identity& row) { rowIdentities.push_back(row); });
    }
    if (ar.IsStoring()) {
        SerializeList(ar, plainAspects);
        SerializeList(ar, templateAspects);
        SerializeList(ar, clusters);
        ar << hasMaster << broken << clusterCount;
        return;
    }
    // Read aside and taken only once checked: a refused set keeps lists it can walk and
    // release, never the null entries or bands it was refused for.
    std::vector<std::unique_ptr<CAspect>> plain, templates;
    std::vector<std::unique_ptr<CCluster>> bands;
    SerializeList(ar, plain);
    SerializeList(ar, templates);
    SerializeList(ar, bands);
    std::int32_t master = 0, wasBroken = 0, count = 0;
    ar >> master >> wasBroken >> count;
    // Every band holds one aspect per template row; anything else would index past a band.
    // (A null entry was refused as the lists were read.)
    const bool bandsFit = std::all_of(bands.begin(), bands.end(),
                                      [&](const auto& c) { return c->aspects.size() == templates.size(); });
    // With 4 template rows and a stored count of 3, there must be exactly 3 bands of 4 aspects
    // each. AspectAt and WriteMacroBindings rely on this shape.
    if (count != static_cast<std::int32_t>(bands.size()) || !bandsFit)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "Response graph with bands that do not match");
    // The move destroys the old aspects. Their value pointers were already cleared and released
    // above, so nothing is left held on their behalf.
    plainAspects = std::move(plain);
    templateAspects = std::move(templates);
    clusters = std::move(bands);
    hasMaster = master;
    broken = wasBroken;
    clusterCount = count;
    // Returns at once if the set was stored broken, so such a set loads inert and holds nothing.
    Validate();
}

// Passes this set to Lookup along with the identity, and marks the set broken when there is no
// registry, no such object or one of another class. It never clears the flag, so one failure
// outlasts later successes.
void AspectClusterSet::Hold(CAspect& aspect)
{
    ObjectRegistry* registry = GetRegistry();
    aspect.value = registry ? dynamic_cast<CCOMManagedAES24Link*>(registry->Lookup(aspect.identity, this)) : nullptr;
    if (aspect.value == nullptr)
        broken = 1;
}

// Needs broken to be 0 on entry. A failure midway does not stop the loops: the remaining aspects
// are still looked up, but the flag then closes the set.
void AspectClusterSet::Validate()
{
    if (broken != 0)
        return;
    for (auto& a : plainAspects)
        Hold(*a);
    std::int32_t smallest = std::numeric_limits<std::int32_t>::max();
    for (auto& c : clusters)
        for (auto& a : c->aspects) {
            Hold(*a);
            if (a->value != nullptr) {
                // The upper 16 bits of the code carry the band. Codes 0x00050001 and 0x00060001
                // give 5 and 6, which become 0 and 1 once the smallest is taken off below.
                c->number = static_cast<std::int32_t>(a->value->methodCode >> 16);
                smallest = std::min(smallest, c->number);
            }
        }
    // The limit value means that no aspect resolved, and then nothing is subtracted.
    for (auto& c : clusters)
        c->number -= smallest == std::numeric_limits<std::int32_t>::max() ? 0 : smallest;
    // Values whose codes carry no band (every band alike) are numbered in the binding's order,
    // so that no two bands show the same number.
    const bool alike = clusters.size() > 1 && std::all_of(clusters.begin(), clusters.end(), [&](const auto& c) {
                           return c->number == clusters.front()->number;
                       });
    // Three bands that all came out as 0 become 0, 1 and 2. A single band is left alone, since it
    // has nothing to clash with.
    if (alike)
        for (std::size_t i = 0; i < clusters.size(); ++i)
            clusters[i]->number = static_cast<std::int32_t>(i);
    // The master is resolved like an aspect but kept in masterValue_, and a missing one breaks the
    // whole set too.
    if (hasMaster != 0) {
        ObjectRegistry* registry = GetRegistry();
        masterValue_ = registry ? dynamic_cast<CCOMManagedAES24Link*>(registry->Lookup(masterIdentity, this)) : nullptr;
        if (masterValue_ == nullptr)
            broken = 1;
    }
    if (broken == 0) {
        DeselectCluster();
        selectedCluster = nullptr;
    }
}

// Consumes identities in a fixed order that WriteMacroBindings must match. It appends to the bands
// and row identities, so it expects a set that has neither. Nothing is looked up here; Validate
// does that afterwards.
void AspectClusterSet::BuildClusters(IdentityCursor& cursor, int count)
{
    clusterCount = count;
    // With no bands the broken flag is left as it was, which for a new set means inert.
    if (count > 0) {
        broken = 0;
        for (int i = 0; i < count; ++i) {
            auto cluster = std::make_unique<CCluster>();
            for (const auto& a : templateAspects)
                cluster->aspects.push_back(std::make_unique<CAspect>(*a));
            clusters.push_back(std::move(cluster));
        }
    }
    if (hasMaster != 0)
        masterIdentity = cursor.Take();
    for (auto& a : plainAspects)
        a->identity = cursor.Take();
    // Row by row, not band by band. One master, 2 plain aspects, 3 rows and 4 bands take 1 + 2 + 3
    // * (1 + 4) = 18 identities; with one band there is no row identity and the total is 1 + 2 + 3
    // = 6.
    for (std::size_t row = 0; row < templateAspects.size(); ++row) {
        if (clusters.size() >= 2)
            rowIdentities.push_back(cursor.Take());
        for (auto& c : clusters)
            c->aspects[row]->identity = cursor.Take();
    }
}

// ---------------------------------------------------------------------------- notices

bool AspectClusterSet::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // The kinds handled in this switch return without asking whose notice it is; only the others
    // are matched to an aspect by identity.
    switch (notice.kind) {
    case kNoticeGoingAway: {
        // Forget the value first: the registry is deleting it, and the set becomes inert.
        auto forget = [&](CAspect& a) {
            if (a.value == possession) {
                a.value = nullptr;
                broken = 1;
            }
        };
        // The search does not stop at the first match, because the same value may be bound in more
        // than one place and every pointer to it has to go.
        for (auto& a : plainAspects)
            forget(*a);
        for (auto& c : clusters)
            for (auto& a : c->aspects)
                forget(*a);
        if (masterValue_ == possession) {
            masterValue_ = nullptr;
            broken = 1;
        }
        // Releases only a value this set really holds; the notice may concern some other object.
        if (possession != nullptr && Holds(possession))
            possession->ReleaseBy(this);
        OnValueGone();
        OnValueGoneAfter();
        return true;
    }
    case kNoticeValueInUse: OnEnable(1); return true;
    case kNoticeValueNotInUse: OnEnable(0); return true;
    case kNoticeStateFromPreset: RefreshClusters(); return true;
    default: break;
    }
    // Everything below compares identities with the sender, so a notice without one cannot be
    // routed.
    if (possession == nullptr)
        return false;
    if (hasMaster != 0 && masterIdentity.IsEqual(*possession)) {
        OnMasterNotice(notice);
        return true;
    }
    // The first match wins, in the order master, plain aspects, selected band, then the remaining
    // bands. The hooks get the common aspect number: with 2 plain aspects, row 1 arrives as index
    // 3.
    const int plain = static_cast<int>(plainAspects.size());
    for (int i = 0; i < plain; ++i)
        if (plainAspects[static_cast<std::size_t>(i)]->identity.IsEqual(*possession)) {
            OnAspectNotice(i, notice);
            return true;
        }
    auto indexIn = [&](const CCluster& c) {
        for (std::size_t i = 0; i < c.aspects.size(); ++i)
            if (c.aspects[i]->identity.IsEqual(*possession))
                return static_cast<int>(i);
        return -1;
    };
    // Tried before the general search, so that a change in the selected band reaches
    // OnSelectedClusterNotice and not OnClusterNotice.
    if (selectedCluster != nullptr)
        if (int i = indexIn(*selectedCluster); i >= 0) {
            OnSelectedClusterNotice(plain + i, notice);
            return true;
        }
    for (std::size_t c = 0; c < clusters.size(); ++c)
        if (int i = indexIn(*clusters[c]); i >= 0) {
            OnClusterNotice(plain + i, static_cast<int>(c), notice);
            return true;
        }
    return false;
}

void AspectClusterSet::OnMasterNotice(PossessionNotice& notice)
{
    if (notice.kind == kNoticeClusterLock)
        locked = 1;
    else if (notice.kind == kNoticeClusterUnlock)
        locked = 0;
}

// Plays a value-changed notice into OnClusterNotice for every row of every band, the selected one
// included, so an override can rebuild its picture from the values. Each call gets a fresh notice,
// so changes made by a handler do not carry over.
void AspectClusterSet::RefreshClusters()
{
    const int plain = static_cast<int>(plainAspects.size());
    for (std::size_t c = 0; c < clusters.size(); ++c)
        for (std::size_t row = 0; row < templateAspects.size(); ++row) {
            PossessionNotice changed(kNoticeValueChanged);
            OnClusterNotice(plain + static_cast<int>(row), static_cast<int>(c), changed);
        }
}

// Puts every bound band value back to its default and notifies it, then refreshes once at the end.
// Plain aspects and the master keep their values.
void AspectClusterSet::ResetClusterValues()
{
    for (auto& c : clusters)
        for (auto& a : c->aspects)
            if (a->value != nullptr) {
                a->value->LoadDefaultValue();
                SendToValue(a->value, kNoticeValueChanged);
            }
    RefreshClusters();
}

// ---------------------------------------------------------------------- bands in use

int AspectClusterSet::AllocateCluster()
{
    // A broken set gets its own answer, so callers can tell it from a set whose bands are all
    // taken.
    if (broken != 0)
        return -2;
    for (std::size_t i = 0; i < clusters.size(); ++i)
        if (clusters[i]->inUse == 0) {
            clusters[i]->inUse = 1;
            return static_cast<int>(i);
        }
    return -1;
}

// A position out of range or a band not in use is ignored, so releasing twice does no harm to the
// order.
void AspectClusterSet::ReleaseCluster(int position, bool moveToEnd)
{
    if (position < 0 || position >= static_cast<int>(clusters.size()) || clusters[static_cast<std::size_t>(position)]->inUse == 0)
        return;
    clusters[static_cast<std::size_t>(position)]->inUse = 0;
    // Releasing position 1 of A B C D leaves A C D B, so positions above it drop by one. Pointers
    // to bands, selectedCluster among them, stay valid because only the unique_ptrs move.
    if (moveToEnd)
        std::rotate(clusters.begin() + position, clusters.begin() + position + 1, clusters.end());
}

// Searches from the band after the given one and wraps round. With bands 0 and 2 of four in use,
// asking after 2 looks at 3 and then finds 0. A null or unknown band starts the search at 0.
CCluster* AspectClusterSet::NextUsedCluster(CCluster* cluster) const
{
    const auto n = clusters.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (clusters[i].get() == cluster)
            start = i + 1;
    for (std::size_t k = 0; k < n; ++k) {
        CCluster* c = clusters[(start + k) % n].get();
        if (c != cluster && c->inUse != 0)
            return c;
    }
    // No other band is in use: the given one is its own successor if it is in use, otherwise the
    // answer is null.
    return cluster != nullptr && cluster->inUse != 0 ? cluster : nullptr;
}

// ---------------------------------------------------------------- selection and values

void AspectClusterSet::SendToValue(CCOMManagedAES24Link* value, std::int32_t kind)
{
    if (value == nullptr)
        return;
    PossessionNotice notice(kind);
    value->Notify(notice, this, true);
}

// The old band is told it is no longer the target before the new one is told it is. A position out
// of range, such as -1, therefore just clears the selection.
void AspectClusterSet::SelectCluster(int position)
{
    if (broken != 0)
        return;
    DeselectCluster();
    if (position < 0 || position >= static_cast<int>(clusters.size()))
        return;
    selectedCluster = clusters[static_cast<std::size_t>(position)].get();
    for (auto& a : selectedCluster->aspects)
        SendToValue(a->value, kNoticeMakeTarget);
}

// Does nothing while broken, so the selection pointer then stays as it was.
void AspectClusterSet::DeselectCluster()
{
    if (broken != 0 || selectedCluster == nullptr)
        return;
    for (auto& a : selectedCluster->aspects)
        SendToValue(a->value, kNoticeNoTarget);
    selectedCluster = nullptr;
}

// Searched anew on each call because ReleaseCluster can move bands; with no selection nothing
// matches and the answer is -1.
int AspectClusterSet::GetSelectedCluster() const
{
    for (std::size_t i = 0; i < clusters.size(); ++i)
        if (clusters[i].get() == selectedCluster)
            return static_cast<int>(i);
    return -1;
}

// Resolves the common numbering: with 3 plain aspects, index 4 is row 1 of the given band. Plain
// aspects need no band, so they are found even when cluster is null, while a row index then gives
// null.
CAspect* AspectClusterSet::AspectAt(int index, const CCluster* cluster) const
{
    const int plain = static_cast<int>(plainAspects.size());
    if (index < 0)
        return nullptr;
    if (index < plain)
        return plainAspects[static_cast<std::size_t>(index)].get();
    if (cluster == nullptr || index - plain >= static_cast<int>(cluster->aspects.size()))
        return nullptr;
    return cluster->aspects[static_cast<std::size_t>(index - plain)].get();
}

CAspect* AspectClusterSet::ClusterAspect(int index, int cluster) const
{
    const CCluster* c = cluster >= 0 && cluster < static_cast<int>(clusters.size()) ? clusters[static_cast<std::size_t>(cluster)].get() : nullptr;
    return AspectAt(index, c);
}

// Leaves out untouched when the set is broken or the index has no continuous value, so the caller
// should set a default first.
void AspectClusterSet::GetAspectReal(double& out, int index) const
{
    if (broken == 0)
        if (CCOMManagedContinuous* v = Continuous(AspectAt(index, selectedCluster)))
            out = AspectAt(index, selectedCluster)->byPosition != 0 ? v->law.GetPosition() : v->law.GetValue();
}

void AspectClusterSet::GetClusterAspectReal(double& out, int index, int cluster) const
{
    if (broken == 0)
        if (CCOMManagedContinuous* v = Continuous(ClusterAspect(index, cluster)))
            out = ClusterAspect(index, cluster)->byPosition != 0 ? v->law.GetPosition() : v->law.GetValue();
}

// The shared path of both real setters. An equal number is dropped before any notice goes out,
// which also ends a loop where a handler writes back what it was just told.
void AspectClusterSet::SetReal(CAspect* aspect, double real, bool propagate)
{
    CCOMManagedContinuous* v = broken == 0 ? Continuous(aspect) : nullptr;
    if (v == nullptr)
        return;
    if (aspect->byPosition != 0) {
        if (real == v->law.GetPosition())
            return;
        v->law.SetPosition(real);
    } else {
        if (real == v->law.GetValue())
            return;
        v->law.SetValue(real);
    }
    // Sent after the write, so handlers read the new number. The propagate flag chooses between
    // notifying through the value itself and notifying its holders directly.
    PossessionNotice changed(kNoticeValueChanged);
    if (propagate)
        v->Notify(changed, this, true);
    else
        v->NotifyHolders(changed, this, true, false);
}

// Unlike SetReal it has no test for an unchanged state, so writing the same state again still
// sends a notice.
void AspectClusterSet::SetState(CAspect* aspect, int state, bool propagate)
{
    CCOMManagedDiscrete* v = broken == 0 ? Discrete(aspect) : nullptr;
    if (v == nullptr)
        return;
    v->intValue = state;
    PossessionValueNotice changed(kNoticeValueChanged, state);
    if (propagate)
        v->Notify(changed, this, true);
    else
        v->NotifyHolders(changed, this, true, false);
}

void AspectClusterSet::SetAspectReal(double real, int index, bool propagate) { SetReal(AspectAt(index, selectedCluster), real, propagate); }
void AspectClusterSet::SetClusterAspectReal(double real, int index, int cluster, bool propagate)
{
    SetReal(ClusterAspect(index, cluster), real, propagate);
}
void AspectClusterSet::SetAspectState(int state, int index, bool propagate) { SetState(AspectAt(index, selectedCluster), state, propagate); }
void AspectClusterSet::SetClusterAspectState(int state, int index, int cluster, bool propagate)
{
    SetState(ClusterAspect(index, cluster), state, propagate);
}

void AspectClusterSet::GetAspectState(int& out, int index) const
{
    if (broken == 0)
        if (CCOMManagedDiscrete* v = Discrete(AspectAt(index, selectedCluster)))
            out = v->intValue;
}

void AspectClusterSet::GetClusterAspectState(int& out, int index, int cluster) const
{
    if (broken == 0)
        if (CCOMManagedDiscrete* v = Discrete(ClusterAspect(index, cluster)))
            out = v->intValue;
}

// Reads the range from band 0 whatever is selected, so it works without a selection and takes the
// first band to speak for all of them. Without a continuous value both outputs are left alone.
void AspectClusterSet::GetAspectRange(double& minimum, double& maximum, int index) const
{
    const CAspect* aspect = ClusterAspect(index, 0);
    if (broken != 0 || aspect == nullptr)
        return;
    if (CCOMManagedContinuous* v = Continuous(aspect)) {
        if (aspect->byPosition != 0)
            v->law.GetPositionRange(minimum, maximum);
        else
            v->law.GetValueRange(minimum, maximum);
    }
}

// A row index needs a selected band and gives null without one; a plain index does not depend on
// the selection.
CCOMManagedAES24Link* AspectClusterSet::GetAspectValue(int index) const
{
    const CAspect* a = AspectAt(index, selectedCluster);
    return a != nullptr ? a->value : nullptr;
}

CCOMManagedAES24Link* AspectClusterSet::GetClusterAspectValue(int index, int cluster) const
{
    const CAspect* a = ClusterAspect(index, cluster);
    return a != nullptr ? a->value : nullptr;
}

std::int32_t AspectClusterSet::GetAspectLawType(int index) const
{
    const CCOMManagedContinuous* v = Continuous(ClusterAspect(index, 0));
    return v != nullptr ? v->law.GetLawType() : kNoLaw;
}

void AspectClusterSet::NotifyAspect(std::int32_t kind, int index)
{
    if (broken == 0)
        SendToValue(GetAspectValue(index), kind);
}

void AspectClusterSet::EnableAspect(int index, bool enable)
{
    if (broken != 0)
        return;
    const std::int32_t kind = enable ? kNoticeValueInUse : kNoticeValueNotInUse;
    const int plain = static_cast<int>(plainAspects.size());
    // With a single band BuildClusters took no row identities, so the notice goes straight to the
    // band's own value.
    if (index < plain || clusters.size() == 1) {
        SendToValue(GetClusterAspectValue(index, 0), kind);
        return;
    }
    const int row = index - plain;
    if (row < 0 || row >= static_cast<int>(rowIdentities.size()))
        return;
    // With several bands the notice goes to the one value that stands for the whole row. The set
    // keeps no pointer to it and looks it up on each call.
    ObjectRegistry* registry = GetRegistry();
    SendToValue(registry ? dynamic_cast<CCOMManagedAES24Link*>(registry->Find(rowIdentities[static_cast<std::size_t>(row)])) : nullptr, kind);
}

void AspectClusterSet::EnableClusterAspect(int index, int cluster, bool enable)
{
    if (broken == 0)
        SendToValue(GetClusterAspectValue(index, cluster), enable ? kNoticeValueInUse : kNoticeValueNotInUse);
}

void AspectClusterSet::SnapAspectToStep(int index, bool propagate)
{
    CCOMManagedContinuous* v = broken == 0 ? Continuous(AspectAt(index, selectedCluster)) : nullptr;
    if (v == nullptr)
        return;
    const double before = v->law.GetValue();
    v->law.SnapToStep();
    // Snapping a value that already lies on a step changes nothing, and then no notice is sent.
    if (v->law.GetValue() == before)
        return;
    PossessionNotice changed(kNoticeValueChanged);
    // Passes null where SetReal passes this set.
    if (propagate)
        v->Notify(changed, nullptr, true);
    else
        v->NotifyHolders(changed, nullptr, true, false);
}

// Replaces the whole law, not just the current value, and sends no notice; a caller whose
// listeners must know has to send one.
void AspectClusterSet::CopyAspectLaw(int to, int from)
{
    CCOMManagedContinuous* target = broken == 0 ? Continuous(AspectAt(to, selectedCluster)) : nullptr;
    CCOMManagedContinuous* source = broken == 0 ? Continuous(AspectAt(from, selectedCluster)) : nullptr;
    if (target != nullptr && source != nullptr)
        target->law = source->law;
}

void AspectClusterSet::SendMaster(PossessionNotice& notice)
{
    if (broken == 0 && hasMaster != 0 && masterValue_ != nullptr)
        masterValue_->Notify(notice, this, true);
}

// ------------------------------------------------------------------------- macro form

void AspectClusterSet::WriteMacroBindings(ByteOrderArchive& ar, MapMacroBuilder& builder)
{
    // In the order BuildClusters takes them back: the master first when the set has one, or
    // a graph built from the record would bind every value one place off.
    std::vector<const Identity*> bindings;
    if (hasMaster != 0)
        bindings.push_back(&masterIdentity);
    for (const auto& a : plainAspects)
        bindings.push_back(&a->identity);
    if (!rowIdentities.empty()) {
        // The row's own identity goes before its bands, matching the order in which BuildClusters
        // takes them.
        for (std::size_t row = 0; row < rowIdentities.size() && row < templateAspects.size(); ++row) {
            bindings.push_back(&rowIdentities[row]);
            for (const auto& c : clusters)
                bindings.push_back(&c->aspects[row]->identity);
        }
    } else if (!clusters.empty()) {
        // Without row identities there is at most one band in a built set, so the first band
        // covers every row.
        for (const auto& a : clusters.front()->aspects)
            bindings.push_back(&a->identity);
    }
    // Counts words, not bindings, since each binding writes a reference and a name id: 18 bindings
    // give 36.
    ar.WriteShort(static_cast<std::uint16_t>(2 * bindings.size()));
    ObjectRegistry* registry = GetRegistry();
    for (const Identity* id : bindings) {
        // An unresolved binding still writes two zeros. Leaving it out would contradict the count
        // and shift every binding after it.
        auto* value = registry ? dynamic_cast<CCOMManagedAES24Link*>(registry->Find(*id)) : nullptr;
        const std::uint32_t words[2] = {value ? builder.MapValueReference(*value) : 0u, value ? builder.MapValueNameId(*value) : 0u};
        for (std::uint32_t word : words) {
            ar.WriteShort(4);
            RecordLength16 length;
            length.Begin(ar);
            ar.WriteLong(word);
            length.End();
        }
    }
}

}  // namespace korvalin::mapwin
