#pragma once

#include "mapwin/AspectClusterSet.h"
#include "mapwin/cCVSControl.h"

#include <cstdint>

namespace korvalin::controls {

/// @brief The base of the response graphs: a map control bound to many values of one
/// processing object at once (a few values of the whole object and a cluster per band). It
/// owns and stores that binding, writes the graph into a macro's dialog-box descriptor, hides
/// the graph while its values are disabled and takes the graph off its page when any bound
/// value is deleted. It draws no response of its own.
class cCVSGraphControl : public mapwin::cCVSControl, public mapwin::AspectClusterSet {
public:
    cCVSGraphControl(int aspectCount, const mapwin::AspectSpec* specs, bool hasMaster);
    /// Copies the control part (without its view) and the binding (aspects, bands, master).
    cCVSGraphControl(cCVSGraphControl& source);

    /// The control part, then the binding; a graph loaded without its values gets the warning
    /// mark.
    void Serialize(platform::Archive& ar) override;
    /// Resolves the binding and, once it holds every value, has the bands resent.
    void AttachView(uikit::ScrollView* view) override;
    int UsesValue(const CCOMManagedAES24Link* value) override;
    int GetContextMenuId() const override { return mapwin::kMenuZOrder; }
    /// Record kind 3 with a 32-bit length, an empty single binding, the rectangle, the code,
    /// the item's attributes, an empty value field and the aspect bindings.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    void BindClustersFromList(mapwin::IdentityCursor& cursor, int bandCount) override { BuildClusters(cursor, bandCount); }
    /// Every value the registry resolves: the plain aspects, then each band's, each once.
    void CollectBoundValues(mapwin::BoundValueList& list) override;

    /// The dialog item code of the graph: its kind's base plus the band count.
    virtual std::int32_t GetDescriptorCode() const = 0;
    int BandCount() const { return static_cast<int>(clusters.size()); }
    bool IsBound() const { return broken == 0; }

    // The binding's notices that every graph answers alike.
    /// Shows (768) or hides (769) the graph while it is bound and not locked.
    void OnEnable(int enable) override;
    /// Any bound value deleted takes the whole graph off its page.
    void OnValueGoneAfter() override { RemoveSelf(); }
    /// A notice of the selected band is the graph's band notice with that band's index.
    void OnSelectedClusterNotice(int index, PossessionNotice& notice) override
    {
        OnClusterNotice(index, GetSelectedCluster(), notice);
    }

    static constexpr std::int16_t kDescriptorRecordKind = 3;

protected:
    /// Tells the other graphs on the object (through the master) that this one is about to
    /// change (true) or has changed (false) the enables of its aspects.
    void LockOtherGraphs(bool lock);
};

/// Whether a notice carries a value's new setting (set or changed): the only kinds the graphs
/// follow.
bool IsValueNotice(const PossessionNotice& notice);

/// A graph's colour as a stored int32.
void SerializeColour(platform::Archive& ar, gfx::Colour& colour);

}  // namespace korvalin::controls
