#pragma once

// What reading a design had to repair or hold in range (stored wire ends whose pins are gone,
// stored numbers that are not finite or lie beyond what can be drawn), kept per design until
// the document reports it with the other errors found.

#include <string>
#include <vector>

namespace korvalin {

class ObjectRegistry;

/// Notes a repair made while reading the design whose registry is `design`.
void ReportLoadRepair(const ObjectRegistry* design, std::string message);
/// The repairs noted for the design, in the order noted; the design's list is emptied.
std::vector<std::string> TakeLoadRepairs(const ObjectRegistry* design);

}  // namespace korvalin
