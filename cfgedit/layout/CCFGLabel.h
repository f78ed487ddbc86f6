#pragma once

// Named rectangles of a configuration layout and the two port blocks that stand for the
// configuration's own inputs and outputs.

#include "cfgedit/layout/CCFGObjectBox.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

/// @brief A named rectangle: the base of the port blocks. Neither deletable nor copyable.
class CCFGLabel : public diagram::CDiagramRectItem {
public:
    static constexpr int kKind = 3;
    /// The design-file version from which the panel index is stored.
    static constexpr int kPanelIndexVersion = 33;

    CCFGLabel();
    CCFGLabel(std::string name, const gfx::Rect& r);

    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kKind; }
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override;
    void GetDisplayRect(gfx::Rect& r) override;
    CDiagramItem* Duplicate() override { return nullptr; }
    /// The same element for the undo records.
    CDiagramItem* Clone() override;

    std::int32_t PanelIndex = 0;
    std::string Name;
    std::int32_t ShowName = 1;
    /// The id of the macro port a block becomes (macro feed).
    std::int32_t MacroPortId = -1;
    /// Set from construction until stored, loaded or merged.
    bool Fresh = true;

protected:
    virtual CCFGLabel* MakeEmpty() const { return new CCFGLabel; }
};

/// @brief A port block: a label with pins, one per configuration port signal.
class CCFGPortBlock : public CCFGLabel {
public:
    using CCFGLabel::CCFGLabel;
    void Serialize(platform::Archive& ar) override;
    void SetRect(const gfx::Rect& r) override;
    /// Appends a pin 10 pixels below the last.
    CCFGPin* AddPin(const std::string& name);
    bool HasPinNamed(const std::string& name) const;
    /// Fits the rectangle to the pin names with the layout's grid step, 10 pixels wider, and
    /// makes the result the minimum size.
    void FitToPins(gfx::DeviceContext& dc, gfx::Rect& r, int step);
    /// The compile graph's index of each pin (compiler feed), by pin position.
    std::vector<std::int32_t> CompilePinIndexes;

protected:
    /// An output pin on the right edge (input block) or an input pin on the left (output block).
    virtual CCFGPin* MakePin(const std::string& name, int y) = 0;
    virtual bool PinsOnRight() const = 0;
    void DrawBlock(gfx::DeviceContext& dc, gfx::Point offset);
};

/// @brief The signals the configuration receives: output pins on the right edge.
class CCFGInputBlock final : public CCFGPortBlock {
public:
    static constexpr int kKind = 4;
    using CCFGPortBlock::CCFGPortBlock;
    int GetKind() const override { return kKind; }
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override { DrawBlock(dc, offset); }

protected:
    CCFGPin* MakePin(const std::string& name, int y) override;
    bool PinsOnRight() const override { return true; }
    CCFGLabel* MakeEmpty() const override { return new CCFGInputBlock; }
};

/// @brief The signals the configuration sends out: input pins on the left edge.
class CCFGOutputBlock final : public CCFGPortBlock {
public:
    static constexpr int kKind = 5;
    using CCFGPortBlock::CCFGPortBlock;
    int GetKind() const override { return kKind; }
    void Draw(gfx::DeviceContext& dc, gfx::Point offset) override { DrawBlock(dc, offset); }

protected:
    CCFGPin* MakePin(const std::string& name, int y) override;
    bool PinsOnRight() const override { return false; }
    CCFGLabel* MakeEmpty() const override { return new CCFGOutputBlock; }
};

}  // namespace korvalin
