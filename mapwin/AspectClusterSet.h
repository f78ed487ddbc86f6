#pragma once

#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapPossessor.h"
#include "model/Identity.h"
#include "platform/RuntimeClass.h"

#include <memory>
#include <vector>

namespace korvalin {
class ByteOrderArchive;
class CCOMManagedAES24Link;
}  // namespace korvalin

namespace korvalin::mapwin {

class MapMacroBuilder;

/// @brief One value a response graph binds: discrete (a state) or continuous (a real, read
/// and written as the law's position or as the value).
class CAspect : public platform::Object {
public:
    CAspect() = default;
    CAspect(std::int32_t isDiscrete, std::int32_t isByPosition) : discrete(isDiscrete), byPosition(isByPosition) {}
    /// Copies the flags and the identity; the copy is unresolved.
    CAspect(const CAspect& other) : platform::Object(), discrete(other.discrete), byPosition(other.byPosition), identity(other.identity) {}

    /// Run-time class "CAspect", schema 1.
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The identity, int32 by position, int32 discrete.
    void Serialize(platform::Archive& ar) override;

    std::int32_t discrete = 0;
    std::int32_t byPosition = 0;
    Identity identity;
    /// The value while the set holds it (not stored).
    CCOMManagedAES24Link* value = nullptr;
};

/// @brief The aspects of one band of a response graph.
class CCluster : public platform::Object {
public:
    CCluster() = default;
    /// Run-time class "CCluster", schema 1.
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// int32 count, each aspect as an archived object, int32 in use.
    void Serialize(platform::Archive& ar) override;

    std::int32_t number = 0;  // the band, from the values' parameter keys (not stored)
    std::vector<std::unique_ptr<CAspect>> aspects;
    std::int32_t inUse = 0;
};

/// @brief How a graph control describes one of its aspects: shared by the whole object (else
/// one per band), discrete, by position.
struct AspectSpec {
    std::int32_t shared = 0;
    std::int32_t discrete = 0;
    std::int32_t byPosition = 0;
};

/// @brief A response graph's binding to many values of one processing object: aspects of the
/// whole object, and per band a cluster of the same aspects, one band selected for editing.
/// Any value that cannot be resolved makes the whole set inert ("broken").
class AspectClusterSet : public virtual MapPossessor {
public:
    AspectClusterSet(int count, const AspectSpec* specs, bool hasMaster);
    /// Deep copies of every list; no selection.
    AspectClusterSet(const AspectClusterSet& other);
    AspectClusterSet& operator=(const AspectClusterSet&) = delete;
    ~AspectClusterSet() override;

    /// Master identity, row identities, plain, template and cluster lists (counts and archived
    /// objects), int32 has-master, broken, cluster count; Validate after reading.
    void Serialize(platform::Archive& ar);

    /// 1 value gone, 768/769 enable, 771 refresh; other notices go to the aspect they concern.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;
    virtual void RefreshClusters();
    virtual void OnValueGone() {}
    virtual void ResetClusterValues();
    virtual void OnEnable(int) {}
    /// Resolves and holds every value; numbers the bands from 0.
    virtual void Validate();
    /// Takes master, plain and then row by row the band identities from a descriptor's list.
    virtual void BuildClusters(IdentityCursor& cursor, int count);
    /// The first band not in use, marked; -1 when all are, -2 while broken.
    virtual int AllocateCluster();
    virtual void ReleaseCluster(int position, bool moveToEnd);
    virtual void OnClusterNotice(int, int, PossessionNotice&) {}
    virtual void OnSelectedClusterNotice(int, PossessionNotice&) {}
    virtual void OnAspectNotice(int, PossessionNotice&) {}
    /// 577 locks, 578 unlocks.
    virtual void OnMasterNotice(PossessionNotice& notice);
    virtual void OnValueGoneAfter() {}

    void SelectCluster(int position);
    void DeselectCluster();
    int GetSelectedCluster() const;
    void GetAspectReal(double& out, int index) const;
    void SetAspectReal(double real, int index, bool propagate);
    void GetAspectState(int& out, int index) const;
    void SetAspectState(int state, int index, bool propagate);
    void GetClusterAspectReal(double& out, int index, int cluster) const;
    void SetClusterAspectReal(double real, int index, int cluster, bool propagate);
    void GetClusterAspectState(int& out, int index, int cluster) const;
    void SetClusterAspectState(int state, int index, int cluster, bool propagate);
    void GetAspectRange(double& minimum, double& maximum, int index) const;
    CCOMManagedAES24Link* GetAspectValue(int index) const;
    CCOMManagedAES24Link* GetClusterAspectValue(int index, int cluster) const;
    /// The law type of a continuous aspect (of the first band); 9 otherwise.
    std::int32_t GetAspectLawType(int index) const;
    void NotifyAspect(std::int32_t kind, int index);
    void EnableAspect(int index, bool enable);
    void EnableClusterAspect(int index, int cluster, bool enable);
    void SnapAspectToStep(int index, bool propagate);
    void CopyAspectLaw(int to, int from);
    void SendMaster(PossessionNotice& notice);
    CCluster* NextUsedCluster(CCluster* cluster) const;
    /// Count, then per binding (the master first when there is one, then as BuildClusters takes
    /// them) the value's reference and name id as two kind-4 sub-records.
    void WriteMacroBindings(ByteOrderArchive& ar, MapMacroBuilder& builder);

    std::int32_t clusterCount = 0;
    std::int32_t broken = 1;
    std::int32_t locked = 0;
    std::vector<Identity> rowIdentities;
    std::vector<std::unique_ptr<CAspect>> plainAspects;
    std::vector<std::unique_ptr<CAspect>> templateAspects;
    std::vector<std::unique_ptr<CCluster>> clusters;
    CCluster* selectedCluster = nullptr;
    Identity masterIdentity;
    std::int32_t hasMaster = 0;

private:
    CAspect* AspectAt(int index, const CCluster* cluster) const;
    CAspect* ClusterAspect(int index, int cluster) const;
    void SetReal(CAspect* aspect, double real, bool propagate);
    void SetState(CAspect* aspect, int state, bool propagate);
    void SendToValue(CCOMManagedAES24Link* value, std::int32_t kind);
    void Hold(CAspect& aspect);
    void ReleaseValues();
    CCOMManagedAES24Link* masterValue_ = nullptr;
};

}  // namespace korvalin::mapwin
