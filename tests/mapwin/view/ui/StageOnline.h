#pragma once

// The one device `comms` simulates for the map windows operated online: a 4780 called
// "Stage", and the search that finds it and gives it and its values their handles.

#include "../../../network/OnlineRoadSupport.h"

#include "network/NetworkDeviceEntry.h"

#include <gtest/gtest.h>

namespace korvalin::test {

inline constexpr char kStageDescription[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110
option1 = 1
option2 = 1
check = 0x55
reportms = 100
)";

/// Searches, matches the stage and gives it and its values their handles.
inline void GoOnline(OnlineSide& online, CDEVDeviceInstance& stage)
{
    using namespace std::chrono_literals;
    online.services.ClearFoundDevices();
    online.services.BroadcastSearch();
    ASSERT_TRUE(online.services.PumpUntil([&] { return !online.services.FoundDevices().empty(); }, kOnlineWait));
    RefreshDeviceLists(online.services.Network(), online.services.FoundDevices(), true, true);
    ASSERT_EQ(stage.Live, 1);
    ASSERT_TRUE(SetHandle(online.services, 1, stage.BaseHandle));
    online.services.Network().RecomputeValueHandles();
}

}  // namespace korvalin::test
