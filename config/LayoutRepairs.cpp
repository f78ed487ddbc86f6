/*
 * Holds repair messages in one map for the whole program, keyed by the registry's address, which
 * is compared but never read through; the first message makes a design's entry.
 */
#include "config/LayoutRepairs.h"

#include <map>

namespace korvalin {

namespace {
std::map<const ObjectRegistry*, std::vector<std::string>>& Repairs()
{
    static std::map<const ObjectRegistry*, std::vector<std::string>> repairs;
    return repairs;
}
}  // namespace

void ReportLayoutRepair(const ObjectRegistry* design, std::string message)
{
    Repairs()[design].push_back(std::move(message));
}

std::vector<std::string> TakeLayoutRepairs(const ObjectRegistry* design)
{
    auto it = Repairs().find(design);
    if (it == Repairs().end())
        return {};
    std::vector<std::string> taken = std::move(it->second);
    // Without its entry, a design taken again yields an empty list.
    Repairs().erase(it);
    return taken;
}

}  // namespace korvalin
