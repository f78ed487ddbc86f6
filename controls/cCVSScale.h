#pragma once

#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSTextAttributes.h"

#include <string>
#include <vector>

namespace korvalin::controls {

/// Where a scale puts its marks: the law, its range and the margins at the two ends.
struct ScaleGeometry {
    std::int32_t lawType = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    int marginBottomRight = 10;
    int marginTopLeft = 10;
};

/// The pixel of `value` between the extent's ends `a` (bottom or left) and `b` (top or right),
/// placed by the law between the margins, truncated to a whole pixel.
int ScaleMarkPosition(const ScaleGeometry& g, double value, int a, int b);
/// A mark's label: the value with an SI suffix ("M", "k", "m", "u") and `places` decimals.
std::string ScaleLabel(double value, int places);
/// Whether a mark is drawn: within the range, or for the gain laws anywhere below its top.
bool ScaleShowsMark(std::int32_t lawType, double minimum, double maximum, double value);

/// @brief A printed scale placed beside a fader or rotary (object type 19): etched ticks with
/// SI-labelled values, placed by a position law between a minimum and a maximum. It binds no
/// value; in Design mode a double click on a label edits it, on empty space adds a mark, and
/// clearing a label's text deletes its mark.
class cCVSScale : public mapwin::cCVSControl, public mapwin::cCVSTextAttributes {
public:
    /// 20 by 20, vertical, ticks on the top/left side, no marks.
    cCVSScale();
    /// Copies every setting and the marks; the copy edits nothing.
    cCVSScale(cCVSScale& source);

    int GetKind() const override { return mapwin::kMapScale; }
    std::uint32_t GetPropertyPageMask() const override { return 0x811; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
    diagram::CDiagramItem* Duplicate() override { return new cCVSScale(*this); }

    /// Control, text attributes, double maximum and minimum, eight int32 (vertical, mark count,
    /// top/left and bottom/right flags, type, places, bottom/right and top/left margins), marks.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Record 20: rectangle, range as floats, type, attributes, each mark keyed, a 32-bit 0.
    void WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    void ApplyDescriptor(const mapwin::DialogBoxElement& element) override;
    mapwin::DialogBoxElement& FillDescriptor(mapwin::DialogBoxElement& element) const override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;

    /// Edits the mark whose label is under the point, or a new one (Design mode only).
    void OnOperateDblClk(unsigned, gfx::Point p, gfx::Point offset) override { EditMark(p, offset); }
    void EditMark(gfx::Point client, gfx::Point scrollOffset);
    /// The edit ended: a number replaces the mark (or is added), no text deletes it.
    void EndEditMark(const std::string& typed);

    /// Each mark's label rectangle, in mark order; none for a mark not drawn. `measure` gives a
    /// label's size in the scale's font.
    std::vector<std::optional<gfx::Rect>> LabelRects(const std::function<gfx::Size(const std::string&)>& measure) const;
    ScaleGeometry Geometry() const;

    double maximum = 0.0;
    double minimum = 0.0;
    std::int32_t vertical = 1;
    std::vector<double> marks;
    std::int32_t marksTopLeft = 1;
    std::int32_t marksBottomRight = 0;
    std::int32_t scaleType = 0;
    std::int32_t decimalPlaces = 0;
    std::int32_t marginBottomRight = 10;
    std::int32_t marginTopLeft = 10;
    std::int32_t editedMark = -1;
    std::int32_t editFinished = 1;

private:
    gfx::Size Measure(const std::string& text) const;
};

}  // namespace korvalin::controls
