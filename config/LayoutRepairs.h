#pragma once

// What the configurations' layouts had to repair while a design was read (stored wire ends
// whose pins are gone), kept per design until the document reports it.

#include <string>
#include <vector>

namespace korvalin {

class ObjectRegistry;

/// Notes a repair of a layout of the design whose registry is `design`.
void ReportLayoutRepair(const ObjectRegistry* design, std::string message);
/// The repairs noted for the design, in the order noted; the design's list is emptied.
std::vector<std::string> TakeLayoutRepairs(const ObjectRegistry* design);

}  // namespace korvalin
