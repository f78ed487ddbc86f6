#pragma once

// Twenty devices from the shipped library whose managed values the map benchmarks' controls
// are bound to, split into continuous and discrete ones, and the pages of controls bound to them.

#include "classlib/LoadClassLibrary.h"
#include "mapwin/cCVSObjectList.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"

#include <string>
#include <vector>

namespace korvalin {

struct BoundNetwork {
    BoundNetwork()
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
        SetDesignRegistry(&registry);
        network = new CDEVInfo(registry, &library);
        registry.AddOwned(network, nullptr);
        for (int d = 0; d < 20; ++d)
            network->CreateDevice(773, CAES24Path("", "D" + std::to_string(d), ""));
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (auto* c = dynamic_cast<CCOMManagedContinuous*>(v))
                continuous.push_back(c);
            else
                discrete.push_back(v);
    }
    ~BoundNetwork()
    {
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
        platform::SetUi(nullptr);
    }
    BoundNetwork(const BoundNetwork&) = delete;
    BoundNetwork& operator=(const BoundNetwork&) = delete;

    /// Fills `page` with `count` controls in rows of `columns`, `pitch` apart and `size` large:
    /// faders on continuous values and switches on discrete ones, taking turns.
    template <class Fader, class Switch>
    void FillPage(mapwin::cCVSObjectList& page, int count, int columns, gfx::Size pitch, gfx::Size size) const
    {
        page.snapToGrid = 0;
        for (int i = 0; i < count; ++i) {
            const auto n = static_cast<std::size_t>(i);
            mapwin::cCVSControl* c = nullptr;
            if (i % 2 == 0) {
                auto* fader = new Fader;
                fader->AssignIdentity(continuous[n % continuous.size()]->GetIdentity());
                c = fader;
            } else {
                auto* button = new Switch;
                button->AssignIdentity(discrete[n % discrete.size()]->GetIdentity());
                c = button;
            }
            const int x = (i % columns) * pitch.cx, y = (i / columns) * pitch.cy;
            c->SetRect({x, y, x + size.cx, y + size.cy});
            page.AddItem(c, {});
        }
    }

    platform::RecordingUiServices ui;
    PRSInfo library;
    ObjectRegistry registry;
    CDEVInfo* network = nullptr;
    std::vector<CCOMManagedContinuous*> continuous;
    std::vector<CCOMManagedAES24Link*> discrete;
};

}  // namespace korvalin
