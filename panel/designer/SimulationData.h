#pragma once

namespace korvalin {

class CDEVDeviceInstance;
namespace panel {
class PanelSimulator;
}

/// Hands the simulator what the device's pages show without the page compiler: each page's
/// title and its page-change keys (other keys come out empty), with empty tables. True when
/// the device has a page.
bool PreparePageLinksForSimulation(CDEVDeviceInstance& device, panel::PanelSimulator& simulator);

}  // namespace korvalin
