#pragma once

#include "mapwin/MapObjectFactory.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSTextAttributes.h"
#include "mapwin/linking/MapLinking.h"

#include <string>

namespace korvalin::controls {

/// @brief A stand-in on a network page for a port of a device drawn elsewhere (object type
/// 16): a small labelled box with one port of the same kind, so wires drawn to it count as
/// cables to "<device path>.<port>". It can be deleted but not copied.
class cCVSPortConnector : public mapwin::cCVSControl,
                          public mapwin::cCVSTextAttributes,
                          public mapwin::MapPortConnector {
public:
    cCVSPortConnector();
    /// The view's connector for a port dragged out: its kind (1, 2, 4 or 5) and label, sized to
    /// the label (`labelSize`, measured in the connector's font) and the port handle.
    cCVSPortConnector(int portKind, std::string portLabel, gfx::Size labelSize);
    /// The connector for a port dragged out of a device block, its label measured by `measure`
    /// in the connector's font.
    static cCVSPortConnector* ForPort(int portKind, const std::string& portLabel, const mapwin::TextMeasure& measure);

    int GetKind() const override { return mapwin::kMapPortConnector; }
    std::uint32_t GetPropertyPageMask() const override { return 0x11; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    /// The settings, label and kind, without a port: the page never copies a connector.
    cCVSPortConnector(cCVSPortConnector& source);

    diagram::CDiagramItem* Duplicate() override { return new cCVSPortConnector(*this); }

    /// Control, text attributes, the label (framework string), int32 kind; loading makes the
    /// port again.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Inputs sit on the left side, outputs on the right.
    void SetRect(const gfx::Rect& r) override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    std::string GetLabel() const override { return label; }

    std::string label;
    std::int32_t portKind = 1;

private:
    void MakePort();
};

}  // namespace korvalin::controls
