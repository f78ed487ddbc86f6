/*
 * Collects repair messages in one process-wide map keyed by registry address, under a mutex, until
 * the design's list is taken. The address is only compared, never followed.
 */
#include "model/LoadRepairs.h"

#include <map>
#include <mutex>

namespace korvalin {

namespace {
struct Repairs {
    std::mutex lock;
    std::map<const ObjectRegistry*, std::vector<std::string>> byDesign;
};

Repairs& AllRepairs()
{
    static Repairs repairs;
    return repairs;
}
}  // namespace

void ReportLoadRepair(const ObjectRegistry* design, std::string message)
{
    Repairs& repairs = AllRepairs();
    const std::lock_guard hold(repairs.lock);
    repairs.byDesign[design].push_back(std::move(message));
}

std::vector<std::string> TakeLoadRepairs(const ObjectRegistry* design)
{
    Repairs& repairs = AllRepairs();
    const std::lock_guard hold(repairs.lock);
    auto it = repairs.byDesign.find(design);
    if (it == repairs.byDesign.end())
        return {};
    // Moved out first, since erasing the entry destroys the list it holds.
    std::vector<std::string> taken = std::move(it->second);
    repairs.byDesign.erase(it);
    return taken;
}

}  // namespace korvalin
