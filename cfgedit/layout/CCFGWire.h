#pragma once

// The wire of a configuration layout: it shows whether it makes one valid connection and
// carries the signal tag the compiler fills in.

#include "config/ConfigurationLayout.h"
#include "diagram/CDiagramWire.h"

namespace korvalin {

class CCFGWire final : public diagram::CDiagramWire, public CCFGSignalTag {
public:
    /// The design-file version from which the signal tag is stored.
    static constexpr int kSignalTagVersion = 43;
    static constexpr gfx::Colour kValidLine = 0x000000;
    static constexpr gfx::Colour kValidSelection = 0x808080;
    static constexpr gfx::Colour kInvalidLine = 0x0000FF;
    static constexpr gfx::Colour kInvalidSelection = 0x4040FF;

    CCFGWire();
    void Serialize(platform::Archive& ar) override;
    /// Recomputes the validity and its colours; true when the validity changed.
    bool Update() override;
    /// A copy of the paths with the default signal tag.
    CDiagramWire* Clone() override;

    /// Exactly one output pin over all path ends, every other end on an input pin that holds
    /// no other wire end or on a branch of this wire.
    bool IsValid() const;

    bool Valid = true;
};

}  // namespace korvalin
