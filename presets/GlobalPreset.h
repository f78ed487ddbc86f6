#pragma once

// A global preset: a named snapshot of the whole design (every managed value that is sent, every
// link's enabled state, each device's configuration) that the designer and the devices recall.

#include "classlib/CAES24Path.h"
#include "document/DocumentWindows.h"
#include "model/Possessor.h"
#include "platform/LoopAge.h"
#include "values/NetworkObject.h"
#include "values/Stores.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVInfo;
class CDEVNetworkServices;

/// @brief The configuration a device runs in a preset.
class CCOMPresetRecord : public platform::Object {
public:
    CCOMPresetRecord() = default;
    CCOMPresetRecord(CDEVDeviceInstance& device, std::string configuration);

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The device's path (refreshed from the device first) and the configuration name; on
    /// loading the device is found by its path.
    void Serialize(platform::Archive& archive) override;

    CAES24Path path;
    CDEVDeviceInstance* device = nullptr;
    std::string configurationName = "Default";
};

/// @brief A global preset of the design. It holds the network object ("DEVICE INFO") and hears
/// of devices, configurations and values coming and going.
class CCOMPreset : public DesignPreset, public Possessor {
public:
    /// The holder's class id.
    static constexpr std::int32_t kHolderClassId = 2;
    /// The highest security level (the least privileged).
    static constexpr std::int32_t kLowestLevel = 10;

    CCOMPreset();
    explicit CCOMPreset(std::string presetName, ObjectRegistry* registry = GetDesignRegistry());
    ~CCOMPreset() override;
    CCOMPreset(const CCOMPreset&) = delete;
    CCOMPreset& operator=(const CCOMPreset&) = delete;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Name, records, stores, both levels and the excluded devices (read from version 18).
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kHolderClassId : Possessor::GetClassIdAt(level - 1);
    }
    /// Device notices of the network object (64, 65, 68, 81, 86, 257, 258); always true.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    // What the document asks.
    void DeviceAdded(CDEVDeviceInstance& device) override { AddRecordForDevice(device); }
    void Store() override;
    void Recall() override { Recall(true); }
    void RecallFromDevice() override { Recall(false); }
    void DiscardImage() override { cachedPackets_.reset(); }
    std::int64_t DataSizeFor(const CDEVDeviceInstance& device) const override;
    DesignPresetImage DeviceBlockFor(const CDEVDeviceInstance& device) const override;
    std::vector<CDEVDeviceInstance*> SendToDevices(CDEVNetworkServices& services) override;

    /// Switches every recorded device to its configuration and puts the stored values back
    /// without sending them; `send` tells the devices themselves (else only their holders).
    /// Stores that no longer apply are dropped and the user is told.
    void Recall(bool send);
    /// The preset's value packets, from the cache or built (and cached).
    ValuePacketList GetValuePackets() const;
    /// Drops stores of objects that are no longer registered; true when any went.
    bool PurgeStores() override;
    /// The configuration the device runs in the preset: "Default" without a record.
    std::string GetRecordName(const CDEVDeviceInstance& device) const;
    void AddRecordForDevice(CDEVDeviceInstance& device);
    bool Excludes(const CDEVDeviceInstance& device) const;
    /// Editing the devices taken part: Begin moves the excluded devices aside, the caller adds
    /// the devices left out to `excludedDevices`, Apply drops and takes values accordingly.
    void BeginDeviceSelection();
    void ApplyDeviceSelection();

    std::int32_t editLevel = 1;
    std::vector<CDEVDeviceInstance*> previousExcludedDevices;
    std::vector<CDEVDeviceInstance*> excludedDevices;
    /// One per device taking part.
    std::vector<std::unique_ptr<CCOMPresetRecord>> records;
    /// The stored values and link states.
    std::vector<std::unique_ptr<CCOMStore>> stores;

private:
    CCOMPresetRecord* RecordOf(const CDEVDeviceInstance* device) const;
    /// Deletes every store; devices not excluded must load again unless the preset was empty.
    void Clear();
    void RebuildCache();
    bool StoreBelongsTo(CCOMStore& store, const CDEVDeviceInstance& device) const;

    CDEVInfo* deviceInfo_ = nullptr;
    /// The stores' value packets, and their places ordered by group: a device's block takes
    /// its own handles' packets without looking at every other device's.
    struct PacketCache {
        ValuePacketList packets;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byGroup;
    };
    mutable std::unique_ptr<PacketCache> cachedPackets_;
    /// The object the last recall applied each store to, in the stores' order, and the
    /// registry's stamp from before it looked them up: while the stamp stands, the send that
    /// follows takes them rather than look each value up again.
    struct Recalled {
        std::pair<std::uint64_t, std::uint64_t> stamp{};
        std::vector<Possession*> objects;
    };
    Recalled recalled_;
    platform::LoopAge loopAge_;
};

/// The stores of a device in the preset's value packets: those in the handles of the device's
/// configuration `index` or at the device's own parameter address.
bool PacketBelongsToConfiguration(const CValuePacket& packet, const CDEVDeviceInstance& device, std::uint16_t index);

}  // namespace korvalin
