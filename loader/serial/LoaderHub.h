#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "loader/serial/cSerial.h"

namespace korvalin::platform {
class Profile;
}

namespace korvalin {

/// @brief The program-loader dialog as the hub sees it.
class ProgramLoaderWindow {
public:
    virtual ~ProgramLoaderWindow() = default;
    /// A raw reply from a device; false when it cannot be taken now.
    virtual bool StoreReply(std::vector<std::uint8_t> reply) = 0;
    /// The found-device list changed.
    virtual void OnBoxRecord(const BoxRecord&) {}
};

/// @brief The test run as the hub sees it.
class TestRunWindow {
public:
    virtual ~TestRunWindow() = default;
    /// A value item was appended to the hub's value list.
    virtual void OnValueQueued() = 0;
    virtual void OnBoxRecord(const BoxRecord&) {}
};

/// @brief The loader's hub, without a window: it owns the one connection while a dialog needs
/// it and relays every piece of traffic between the connection and the two dialogs, which never
/// call each other. The Qt main frame hosts it; every call runs on the user-interface thread.
class LoaderHub : public cSerialHost {
public:
    /// `loaderSettings` is "Loader.ini"; `programProfile` gives the baud rate (may be null).
    LoaderHub(platform::Profile& loaderSettings, platform::Profile* programProfile, std::string commsProgram = {});
    ~LoaderHub() override;

    /// Opens the connection when none exists, with the port of "Loader.ini"; the new
    /// connection, or null when one already existed.
    cSerial* OpenConnection();
    /// Ends the connection: hands it the stop request and deletes it; while the request cannot
    /// be handed over it tries again later (a bounded number of times, then deletes it anyway).
    void EndConnection();
    /// ID request; the record named "Test harness" or null.
    const BoxRecord* RequestIds();
    /// The connection's found devices, or null without a connection.
    const std::vector<std::unique_ptr<BoxRecord>>* FoundDevices() const;
    void NumberDevices();
    int SendToDevice(std::uint16_t deviceNumber, std::uint32_t type, const std::uint8_t* payload, std::size_t length);
    /// Registers (or, with false, forgets) the test run that takes values and found devices.
    void RegisterTestRun(bool registering, TestRunWindow* window);
    void SetHandles(std::uint16_t firstAuto, std::uint16_t harness);
    /// The open program-loader dialog, or null. Replies it has not taken go with it.
    void SetLoaderWindow(ProgramLoaderWindow* window);
    /// Offers the dialog the replies it refused, oldest first, until it refuses one again;
    /// the dialog calls it once it has room.
    void OfferHeldReplies();
    /// Drops the replies waiting to be offered again (they answered an earlier request).
    void ForgetHeldReplies() { heldReplies_.clear(); }
    /// Replies the dialog refused so far, waiting to be offered again.
    std::size_t HeldReplies() const { return heldReplies_.size(); }
    cSerial* Connection() const { return serial_.get(); }
    /// The received-value list, made at the first test run and kept for the hub's life.
    cDataList& Values();
    /// The waits every new connection gets (the loader's own unless changed).
    SerialWaits serialWaits;

    /// The port index of a "Port" text: the number after its first four characters minus 1
    /// ("Com 3" gives 2) when it is longer than four characters, else 0; out of range gives 0.
    static std::uint16_t PortIndexFromText(const std::string& text);

    // cSerialHost
    void OnRawReply(std::vector<std::uint8_t> reply) override;
    void OnValue(std::unique_ptr<cData> value) override;
    void OnBoxRecord(const BoxRecord& record) override;
    void OnCommsError() override;

private:
    static constexpr int kEndRetries = 50;

    void EndConnectionTry(int triesLeft);

    platform::Profile& loaderSettings_;
    platform::Profile* programProfile_;
    std::string commsProgram_;
    std::unique_ptr<cSerial> serial_;
    std::unique_ptr<cDataList> values_;
    TestRunWindow* testRun_ = nullptr;
    ProgramLoaderWindow* loaderWindow_ = nullptr;
    std::deque<std::vector<std::uint8_t>> heldReplies_;
    std::shared_ptr<LoaderHub*> self_;
};

}  // namespace korvalin
