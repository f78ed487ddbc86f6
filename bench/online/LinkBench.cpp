// Device messages per second through the link to our comms process and back (a device that
// answers each value set with a value report), beside a plain pipe ping-pong between two
// processes; prints the ratio. This is the road of a fader moved live.
#include "online/CommsSession.h"
#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"
#include "platform/ChildProcess.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {
// Stays zero until BM_PlainPipePingPong has finished a run. BM_LinkValueEcho divides by it, so the
// pipe benchmark has to run first for a ratio to be printed.
double g_pipeRate = 0;

// Runs posted work at once on the posting thread, so the benchmark need not pump.
class ImmediateUi : public platform::RecordingUiServices {
public:
    // The task has finished by the time this returns, and it runs on whichever thread posted it.
    void PostToUiThread(std::function<void()> task) override { task(); }
};

class BenchHost : public CommsSessionHost {
public:
    explicit BenchHost(const std::string& folder) : folder_(folder), profile_(folder + "/Korvalin.INI")
    {
        // Written while the host is being built, so the profile already names the comms program
        // when a session is made from this host.
        profile_.WriteString("Communications", "Port1", KORVALIN_COMMS_PATH);
    }
    platform::Profile& Profile() override { return profile_; }
    std::optional<std::uint32_t> PcHandle() override { return 0x100000; }
    std::string LogDirectory() override { return folder_; }
    void OnDeviceMessagesPosted() override
    {
        {
            // The inner scope gives the mutex back before the notify, so the woken waiter does not
            // run straight into a held lock.
            std::lock_guard lock(mutex_);
            posted_ = true;
        }
        changed_.notify_one();
    }
    /// Waits for the queue's consumer call; false after a second without one.
    bool WaitPosted()
    {
        std::unique_lock lock(mutex_);
        // The predicate also catches a post made before the wait began. Several posts collapse
        // into one flag, so the caller must drain the queue rather than take one message per wake.
        bool got = changed_.wait_for(lock, 1s, [this] { return posted_; });
        posted_ = false;
        return got;
    }

private:
    std::string folder_;
    platform::Profile profile_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool posted_ = false;
};

// Sends and waits for the first reply of `type`; false when none came.
bool RoundTrip(CommsSession& session, BenchHost& host, const DeviceMessage& message, std::uint32_t type)
{
    CommsEndpoint::Route(CommsEndpoint::kLinkId, message);
    for (;;) {
        // Waits only on an empty queue. A flag left over from messages already popped ends the
        // wait at once; the loop then finds nothing and comes back here to wait again. The
        // one-second limit holds for each wait, not for the whole round trip.
        if (session.Queue() && session.Queue()->Count() == 0 && !host.WaitPosted())
            return false;
        // Replies of other types are popped and dropped; whatever follows the match stays queued
        // for the next call.
        while (auto reply = session.Queue()->Pop())
            if (reply->Type() == type)
                return true;
    }
}

void BM_PlainPipePingPong(benchmark::State& state)
{
    platform::ChildProcess cat;
    std::string error;
    if (!cat.Start({"/bin/cat", {"cat"}, {}, {}}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint8_t message[24] = {};
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        platform::WritePipeFully(cat.InputFd(), message, sizeof message, 1000ms);
        std::size_t got = 0;
        // A pipe may hand back fewer bytes than asked for, so reads add up until all 24 are in:
        // after a read of 10, the next asks for 14 at offset 10.
        while (got < sizeof message) {
            long count = platform::ReadPipe(cat.OutputFd(), message + got, sizeof message - got, nullptr);
            if (count <= 0)
                break;
            got += static_cast<std::size_t>(count);
        }
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The library may call this function several times with growing iteration counts; the last
    // call's rate is the one kept.
    g_pipeRate = static_cast<double>(state.iterations()) / elapsed.count();
    state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    cat.Stop(1000ms);
}

void BM_LinkValueEcho(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "korvalin-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer and creates the folder, so each
    // run has its own.
    folder = ::mkdtemp(folder.data());
    // The temporary stream closes at the end of this statement, so the file is complete before
    // comms starts.
    std::ofstream(folder + "/network.txt") << "[device]\ntype = 4760\nname = Echo\nid = 0000000000000001\necho = 1\n";
    ::setenv("KORVALIN_COMMS_NETWORK", (folder + "/network.txt").c_str(), 1);

    ImmediateUi ui;
    platform::SetUi(&ui);
    BenchHost host(folder);
    CommsSession session(host);
    // The first eight bytes match the id given to the device in network.txt.
    const std::uint8_t setHandle[12] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    if (!session.StartComms() ||
        !RoundTrip(session, host, DeviceMessage(kBroadcastHandle, 0x100000, kMsgSetHandle, setHandle, 12), kMsgHandleAck)) {
        state.SkipWithError("comms did not answer");
        platform::SetUi(nullptr);
        return;
    }
    std::uint8_t value[2] = {};
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        wire::PutBe16(value, static_cast<std::uint16_t>(state.iterations()));
        if (!RoundTrip(session, host, DeviceMessage(5, 0x100000, 0x01000010, value, 2), kMsgValueReport)) {
            // Leaves the loop but not the function, so comms is still stopped and the folder
            // removed below.
            state.SkipWithError("value report lost");
            break;
        }
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    double rate = static_cast<double>(state.iterations()) / elapsed.count();
    state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The rate is zero when the pipe benchmark was filtered out or could not start; then no ratio
    // is given.
    if (g_pipeRate > 0) {
        state.counters["vs_pipe"] = rate / g_pipeRate;
        std::printf("link echo %.0f msgs/s, plain pipe %.0f msgs/s, ratio %.2f (aim: at least 0.33)\n", rate, g_pipeRate,
                    rate / g_pipeRate);
    }
    // Comms stops before the UI pointer is cleared and before its log folder is deleted.
    session.StopComms();
    platform::SetUi(nullptr);
    std::filesystem::remove_all(folder);
}
}  // namespace

// Wall time is the measure for both, since much of each round trip is spent in the other process.
// Registration order puts the pipe first.
BENCHMARK(BM_PlainPipePingPong)->UseRealTime();
BENCHMARK(BM_LinkValueEcho)->UseRealTime();
