#pragma once

#include "app/DesignerApp.h"
#include "netwin/GoingOnline.h"
#include "network/NetworkServices.h"
#include "platform/UiServices.h"

#include <memory>

namespace korvalin {

/// The application as the network's online side sees it: the session's link, the document's
/// modified flag and views, the search and the designer's own going offline.
class DesignerNetworkHost : public CDEVSessionHost {
public:
    explicit DesignerNetworkHost(CAPPDesignerApp& app) : CDEVSessionHost(app.Comms()), app_(app) {}
    void StopComms() override { app_.StopComms(); }
    void RunGoingOnlineDialog() override
    {
        GoingOnlineDialog::Link link;
        link.isOnline = [this] { return IsOnline(); };
        link.start = [this] { return app_.StartComms(); };
        link.broadcastSearch = [this] {
            if (app_.Services())
                app_.Services()->BroadcastSearch();
        };
        link.foundCount = [this] { return app_.FoundDevices().size(); };
        GoingOnlineDialog dialog(std::move(link), app_.Profile());
        dialog.DoModal();
    }
    void UpdateAllViews() override { app_.Document().UpdateAllViews(nullptr); }
    void SetModified() override { app_.Document().SetModifiedFlag(true); }
    void SetNetworkAlert() override
    {
        if (app_.MainFrame())
            app_.MainFrame()->SetNetworkAlert();
        // The network window moves the device to "Needs loading:" once the change that caused
        // the alert is complete: the refresh is posted, never run in the middle of it, and a
        // change that marks many devices posts one.
        if (refreshPosted_)
            return;
        refreshPosted_ = true;
        platform::Ui().PostToUiThread([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock())
                return;
            refreshPosted_ = false;
            UpdateAllViews();
        });
    }

private:
    CAPPDesignerApp& app_;
    bool refreshPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvalin
