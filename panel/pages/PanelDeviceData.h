#pragma once

#include "network/LoadDevice.h"
#include "panel/PanelData.h"

#include <cstdint>
#include <string>

namespace korvalin
{

class CDEVDeviceInstance;
class CDEVInfo;
class CDEVOptionList;
class CDEVParameterTable;
namespace panel
{
class PanelSimulator;
}

/// The bytes of the panel's parameter memory the tables take: the "PB" and "OL" bodies and
/// the "TI" records the device sends with them.
std::size_t PanelMemoryNeeded(const CDEVParameterTable& table, const CDEVOptionList& list);
/// What the panel says when its pages need more memory than it has.
std::string PanelMemoryText(const CDEVDeviceInstance& device, std::size_t needed);

/// Compiles a panel device's pages for a load: the table and list are filled by compiling
/// every page once (with the device's own values 4096 to 4105 first), then each page is
/// compiled again for the image that is sent, so every index it holds is final. False, with
/// `error` set and nothing in `out`, when a key recalls a global preset the design no longer
/// has or the tables would not fit the panel's memory.
bool CompileDevicePages(CDEVInfo& network, CDEVDeviceInstance& device, PanelPagesData& out,
                        std::string& error);

/// @brief What the simulator runs: the compiled pages with the device's "TI" block, and the
/// parameter numbers of the panel's backlight and contrast (-1: no key acts on them).
struct PanelSimulation {
    panel::PanelData data;
    std::int64_t backlightParameter = -1;
    std::int64_t contrastParameter = -1;
};

/// Compiles the device's pages into fresh tables for the simulator, every target a parameter
/// of one object numbered by name. False, with `error` set, when a key recalls a global preset
/// the design no longer has or they need more memory than the panel has. The design's pages keep no image afterwards.
bool CompilePagesForSimulation(CDEVInfo& network, CDEVDeviceInstance& device, PanelSimulation& out,
                               std::string& error);
/// Hands a compiled simulation to the simulator (a running one ends first); the caller
/// starts its thread.
void LoadSimulation(panel::PanelSimulator& simulator, const PanelSimulation& simulation);

/// Installs the page compiler that device loads use.
void RegisterPanelPageCompiler();

} // namespace korvalin
