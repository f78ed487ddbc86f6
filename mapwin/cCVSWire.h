#pragma once

#include "diagram/CDiagramPort.h"
#include "diagram/CDiagramWire.h"

#include <string>

namespace korvalin::mapwin {

/// @brief A port of a map object with its kind: 1 and 4 on a device block's left side, 2 and
/// 5 on its right (4 and 5: cross-map connections).
class cCVSPort : public diagram::CDiagramPort {
public:
    cCVSPort(int xOffset, int yOffset, int portKind, std::string portName = {})
        : CDiagramPort(xOffset, yOffset), kind(portKind), name(std::move(portName))
    {
    }
    int kind = 0;
    /// The device's port it stands for (the kit list names cables by it).
    std::string name;
};

/// @brief A wire of a map page: it checks its ends whenever it is updated and is drawn red
/// when they make no sense (two outputs joined, a cross-map wire that branches or dangles).
class cCVSWire : public diagram::CDiagramWire {
public:
    static constexpr gfx::Colour kInvalidLine = 0x0000FF;
    static constexpr gfx::Colour kInvalidSelection = 0x4040FF;

    bool Update() override { return UpdateColours(); }
    diagram::CDiagramWire* Clone() override;
    /// Re-checks the ends and takes the colours; true when the validity changed.
    bool UpdateColours();

    int valid = 1;
    gfx::Colour validLine = 0;
    gfx::Colour validSelection = 0x808080;
};

}  // namespace korvalin::mapwin
