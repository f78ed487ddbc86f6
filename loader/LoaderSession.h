#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "loader/DistributionInfo.h"
#include "loader/DownloadProgram.h"
#include "loader/serial/LoaderHub.h"

namespace korvalin::platform {
class Profile;
}

namespace korvalin {

/// @brief The program loader without its window: it finds the devices, takes a distribution
/// file, and loads its image into the chosen devices one after another, as the host of
/// `DownloadProgram`. The loader dialog shows what it holds (device lines, file details,
/// status lines, progress) and hands it the user's choices.
///
/// It reaches the devices only through the hub, which must outlive it. Every call runs on the
/// user-interface thread; waits pump that thread's messages.
class LoaderSession : public DownloadHost, public ProgramLoaderWindow {
public:
    /// Replies kept for the download while it has not asked for them yet.
    static constexpr std::size_t kHeldReplies = 8;

    /// `loaderSettings` is "Loader.ini" ([Misc] "Clear mem").
    LoaderSession(LoaderHub& hub, platform::Profile& loaderSettings);
    ~LoaderSession() override;
    LoaderSession(const LoaderSession&) = delete;
    LoaderSession& operator=(const LoaderSession&) = delete;

    /// The dialog opens: reads the clear-memory setting and runs Refresh.
    void Open();
    /// Opens the connection when none is open and runs an ID request.
    void Refresh();
    /// The dialog closes: the hub ends the connection.
    void Close();

    /// Reads the header of a distribution file; on failure "Error reading info from
    /// distribution file" ("Loader Error") and the earlier choice stays.
    bool ChooseFile(const std::string& path);
    bool FileChosen() const { return fileChosen_; }
    const DistributionInfo& FileInfo() const { return info_; }
    /// "1.23" for version 123.
    std::string FileVersionText() const;
    std::string FileUnitText() const;

    /// Loads the chosen file into the devices with these numbers (1-based positions in the
    /// found list), in order; a failed device stops the transfer. True when every device was
    /// loaded.
    bool Transfer(const std::vector<std::uint16_t>& deviceNumbers);
    /// The user confirmed the abort of a running transfer.
    void Abort() { abort_ = true; }
    bool Transferring() const { return transferring_; }
    bool ClearMemory() const { return clearMemory_; }

    /// The found devices as the device list shows them: the name only, or four lines each.
    std::vector<std::string> DeviceLines(bool details) const;
    /// The status lines of the running (or last) transfer.
    const std::vector<std::string>& StatusLines() const { return statusLines_; }
    const std::string& PercentText() const { return percentText_; }
    const std::string& TimeLeftText() const { return timeLeftText_; }
    int DevicesLoaded() const { return loaded_; }

    /// Longest wait for a device's reply (about 10 seconds).
    std::chrono::milliseconds receiveWait{10000};
    /// The clock the time left is estimated with.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

    // DownloadHost
    std::string DistributionPath() const override { return info_.path; }
    std::string RecordFilePath() const override { return recordPath_; }
    void Send(const std::uint8_t* bytes, std::size_t count) override;
    std::size_t Receive(std::uint8_t* buffer, std::size_t capacity) override;
    void Progress(int percent) override;
    void Status(const std::string& text) override;

    // ProgramLoaderWindow
    bool StoreReply(std::vector<std::uint8_t> reply) override;

    /// The frame length of a reply's bytes: up to and including the last 0xF7 after the
    /// first byte (a 0xF7 inside a serial number or a unit type does not cut the frame);
    /// all the bytes when there is none.
    static std::size_t FrameLength(const std::uint8_t* bytes, std::size_t count);

private:
    void ResetProgress();
    /// Before a new frame goes: the replies the current frame still owes are waited for (one
    /// receive wait at most) and thrown away, so that none passes for the new frame's.
    void DrainOwedReplies();
    /// Forgets every reply held and owed.
    void ForgetReplies();

    LoaderHub& hub_;
    platform::Profile& loaderSettings_;
    DistributionInfo info_;
    bool fileChosen_ = false;
    bool clearMemory_ = false;
    bool transferring_ = false;
    bool abort_ = false;
    bool refreshing_ = false;
    std::uint16_t currentDevice_ = 0;
    std::string recordPath_;
    std::deque<std::vector<std::uint8_t>> replies_;
    /// The frame of the current exchange. A reply does not say which frame it answers, but
    /// the device answers each frame it gets once and in order. Tries of one frame are
    /// answered alike, so a late reply to an earlier try still answers the frame; a reply to
    /// an earlier frame never does.
    std::vector<std::uint8_t> frame_;
    /// Replies still to come for the tries of the current frame that reached the link.
    int owed_ = 0;
    std::vector<std::string> statusLines_;
    int lastPercent_ = 255;
    std::chrono::steady_clock::time_point progressStart_;
    std::string percentText_ = "0:00";
    std::string timeLeftText_ = "0:00";
    int loaded_ = 0;
};

}  // namespace korvalin
