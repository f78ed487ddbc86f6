/*
 * The default poller factory returns null; it is defined here because unique_ptr needs
 * CDEVLogPolling complete.
 */
#include "network/EventLogHook.h"

#include "network/NetworkServices.h"

namespace korvalin {

std::unique_ptr<CDEVLogPolling> DesignerEventLog::MakeLogPoller(CDEVNetworkServices& services, LogPollingDesign design)
{
    (void)services, (void)design;
    return nullptr;
}

}  // namespace korvalin
