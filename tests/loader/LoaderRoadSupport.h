#pragma once

// Shared pieces of the loader's tests against our own comms process: UI services that run
// posted work when pumped, a scripted operator, a hub over a network description of the test's
// own, and a test-run stand-in that hands received values to the parameters.
#include "loader/script/cParam.h"
#include "loader/script/cTestList.h"
#include "loader/script/cTestPrompter.h"
#include "loader/serial/LoaderHub.h"
#include "online/CommsEndpoint.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"
#include "tests/loader/TestFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace korvalin::testing {

/// Pumping UI services that also pick out the boxes of one title.
class PumpingUi : public platform::PumpingUiServices {
public:
    /// Runs at every pump, after the posted work: a test's hand inside a connection's wait.
    std::function<void()> onPump;
    void PumpPendingMessages() override
    {
        PumpingUiServices::PumpPendingMessages();
        if (onPump)
            onPump();
    }

    /// The boxes shown with this title.
    std::vector<std::string> TextsTitled(const std::string& title) const
    {
        std::vector<std::string> texts;
        for (const auto& box : Boxes())
            if (box.title == title)
                texts.push_back(box.text);
        return texts;
    }
};

class InstalledPumpingUi {
public:
    InstalledPumpingUi() { platform::SetUi(&ui); }
    ~InstalledPumpingUi() { platform::SetUi(nullptr); }
    PumpingUi ui;
};

/// The operator, scripted: answers boxes and prompts from queues (OK and "no choice" when
/// empty) and records what was shown.
class ScriptedPrompter : public cTestPrompter {
public:
    struct Shown {
        std::string text;
        std::string title;
        unsigned style;
    };

    platform::MessageBoxResult Box(const std::string& text, const std::string& title, unsigned style) override
    {
        shown.push_back({text, title, style});
        if (answers.empty())
            return platform::MessageBoxResult::Ok;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::uint16_t Prompt(const std::string& commandLine, cParamList&) override
    {
        prompts.push_back(commandLine);
        if (choices.empty())
            return kNoChoice;
        auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
    void Beep() override { ++beeps; }

    std::deque<platform::MessageBoxResult> answers;
    std::deque<std::uint16_t> choices;
    std::vector<Shown> shown;
    std::vector<std::string> prompts;
    int beeps = 0;
};

/// A hub on the loader's settings in a test folder, starting our comms with a network
/// description of the test's own.
class RoadFixture {
public:
    explicit RoadFixture(const std::string& network)
        : loaderIni_(folder.File("Loader.ini")), hub(loaderIni_, nullptr, KORVALIN_COMMS_PATH)
    {
        // Endpoints leave the registry at once: nothing here waits for a slow process.
        CommsEndpoint::SetRetirePause(std::chrono::milliseconds(0));
        // A loaded machine may start comms slowly: the connection waits until it is ready, so
        // that an ID request never ends before every device could answer.
        hub.serialWaits.readyWait = std::chrono::seconds(10);
        ::setenv("KORVALIN_COMMS_NETWORK", folder.Write("network.txt", network).c_str(), 1);
    }
    ~RoadFixture()
    {
        hub.EndConnection();
        ::unsetenv("KORVALIN_COMMS_NETWORK");
    }

    platform::Profile& LoaderIni() { return loaderIni_; }

    InstalledPumpingUi installed;
    TestFolder folder;

private:
    platform::Profile loaderIni_;

public:
    LoaderHub hub;
};

/// The test run as the hub sees it: received values go straight to the parameters.
class TestRunStandIn : public TestRunWindow {
public:
    explicit TestRunStandIn(cParamList& params) : params_(params) {}
    void OnValueQueued() override { params_.UpdateFromValue(); }

private:
    cParamList& params_;
};

/// Runs the tests from the first as the test-run dialog's timer does: a step at every tick (or
/// after the pause a step asks for), received values offered while a parameter is pending. A
/// receive waits for the device's answer itself, however long a loaded machine takes to pass it
/// on, rather than the engine's ticks counting out its time-out meanwhile; a deadline of minutes
/// only ends a run whose answer never comes (-1). Returns the list step result that ended the run.
inline int RunTests(cTestList& tests, cParamList& params, cSerial& serial)
{
    constexpr auto kTick = std::chrono::milliseconds(10);
    tests.ResetAll();
    for (int step = 0; step < 100000; ++step) {
        const int result = tests.Step();
        if (result == cTestList::kTerminated || result == cTestList::kAllDone || result == cTestList::kError)
            return result;
        if (result == cTestList::kWait && params.AnyPending()) {
            // The answer may already wait in the queue, having come before the receive began.
            const auto answered = [&] {
                params.UpdateFromValue();
                return !params.AnyPending();
            };
            if (!serial.PumpUntil(cSerial::Clock::now() + std::chrono::minutes(2), answered))
                return -1;
            continue;
        }
        const auto wait = result == cTestList::kWait
                              ? std::max<std::chrono::milliseconds>(kTick, std::chrono::milliseconds(tests.GetCurrentWait()))
                              : kTick;
        serial.PumpUntil(cSerial::Clock::now() + wait, [] { return false; });
    }
    return -1;
}

}  // namespace korvalin::testing
