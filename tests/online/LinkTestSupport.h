#pragma once

// Shared pieces of the link tests: an application stand-in, a scratch folder and a bounded
// wait that runs the work posted to the user-interface thread.
#include "online/CommsSession.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvalin::test {

/// A scratch folder removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-online-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

/// The application as the link sees it: a profile in a scratch folder, an open design with
/// PC handle 0x100000, and a record of what the link told it. Device messages posted to it
/// are collected.
class TestHost : public CommsSessionHost {
public:
    TestHost() : profile_(scratch_.Path() + "/Korvalin.INI") {}

    platform::Profile& Profile() override { return profile_; }
    std::optional<std::uint32_t> PcHandle() override { return pcHandle; }
    std::string LogDirectory() override { return scratch_.Path(); }
    void OnCommsStarted() override { ++started; }
    void OnCommsStopped() override { ++stopped; }
    void UpdateAllViews() override { ++viewUpdates; }
    void OnDeviceMessagesPosted() override
    {
        ++posts;
        if (session && autoDrain)
            session->DrainDeviceMessages(
                [this](const DeviceMessage& message) {
                    received.push_back(message);
                    return true;
                },
                false);
    }

    std::optional<std::uint32_t> pcHandle = 0x100000;
    CommsSession* session = nullptr;
    bool autoDrain = true;  // hand every posted message over at once
    std::vector<DeviceMessage> received;
    int started = 0;
    int stopped = 0;
    int viewUpdates = 0;
    int posts = 0;

private:
    ScratchFolder scratch_;
    platform::Profile profile_;
};

/// Installs recording UI services for the life of the object.
class InstalledUi {
public:
    InstalledUi() { platform::SetUi(&ui); }
    ~InstalledUi() { platform::SetUi(nullptr); }
    platform::RecordingUiServices ui;
};

/// How long a test waits for a state before it fails: ample for a slow, loaded machine.
inline constexpr std::chrono::seconds kStateWait{30};

/// Waits until `done` holds or the time is up, running nothing; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + kStateWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// Runs posted work until `done` holds or the time is up; returns `done()`.
inline bool PumpUntil(platform::RecordingUiServices& ui, const std::function<bool()>& done)
{
    return WaitUntil([&] {
        ui.RunPosted();
        return done();
    });
}

/// True once no process with this id is left (not even a zombie).
inline bool ProcessGone(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0;
}

}  // namespace korvalin::test
