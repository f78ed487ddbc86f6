#pragma once

#include <cstdint>
#include <span>

namespace korvalin {

class DeviceMessage;

/// Network handle that addresses every device.
inline constexpr std::uint32_t kBroadcastHandle = 0xFFFFFFFFu;
/// The designer's own stop address (-3): only a stop-link message goes there.
inline constexpr std::uint32_t kStopAddress = 0xFFFFFFFDu;

// Device message types. Some numbers mean one thing going out and another coming in.
inline constexpr std::uint32_t kMsgSearch = 0;             // out: every device announces itself
inline constexpr std::uint32_t kMsgAnnouncement = 0;       // in: a device found on the network
inline constexpr std::uint32_t kMsgSetHandle = 1;          // out: device id, then its handle
inline constexpr std::uint32_t kMsgValueReport = 1;        // in: handle, key, value bytes
inline constexpr std::uint32_t kMsgHandleAck = 2;          // in: answer to set handle/name, loader steps
inline constexpr std::uint32_t kMsgSubscribe = 5;          // out: 1, value handle, value key
inline constexpr std::uint32_t kMsgLoadAck = 5;            // in: the device's data check word
inline constexpr std::uint32_t kMsgUnsubscribe = 6;        // out
inline constexpr std::uint32_t kMsgSetName = 7;            // out: device id, then a 32-byte name field
inline constexpr std::uint32_t kMsgSelectConfiguration = 8;  // out: 16-bit configuration index
inline constexpr std::uint32_t kMsgNotResponding = 8;      // in
inline constexpr std::uint32_t kMsgRespondingAgain = 9;    // in
inline constexpr std::uint32_t kMsgNetworkChanged = 10;    // in
inline constexpr std::uint32_t kMsgPresetRecall = 11;      // out and in: group << 16 | index
inline constexpr std::uint32_t kMsgLoaderAck = 12;         // in
inline constexpr std::uint32_t kMsgIdentify = 13;          // out, source -1: device id
inline constexpr std::uint32_t kMsgAfterLoadSecond = 17;   // out, after type 31
inline constexpr std::uint32_t kMsgLoaderSelect = 22;      // out
inline constexpr std::uint32_t kMsgLoaderData = 23;        // out
inline constexpr std::uint32_t kMsgAfterLoadFirst = 31;    // out, before type 17
inline constexpr std::uint32_t kMsgRebootAll = 32;         // out, source -1
inline constexpr std::uint32_t kMsgFileTransferFirst = 34;  // 34-53: file transfer, both ways
inline constexpr std::uint32_t kMsgFileTransferLast = 53;
inline constexpr std::uint32_t kMsgEndOfLoad = 64;         // out
inline constexpr std::uint32_t kMsgConfigurationView = 65;  // out: 4 bytes
inline constexpr std::uint32_t kMsgClock = 100;            // out: OLE date, host byte order
inline constexpr std::uint32_t kMsgStopLink = 256;         // in, to the stop address

/// Whether a message is a value set: its type is a value key, whose width code (1 to 3) sits
/// in the top byte, or a virtual method's key with bit 31 set.
bool IsValueKeyType(std::uint32_t type);

/// Direction of a message type in the table.
enum class MessageDirection { Out, In };

/// One row of the table of device message types the designer sends or handles.
struct DeviceMessageTypeInfo {
    std::uint32_t type;
    MessageDirection direction;
    const char* meaning;
};

/// Every device message type of the network, both directions, value sets excepted. Only tests call it.
std::span<const DeviceMessageTypeInfo> DeviceMessageTypeTable();

/// Whether an incoming message is for the designer with PC handle `pcHandle`: addressed to
/// the PC or to every device, except that an announcement counts only when addressed to the
/// PC and a stop-link message only when addressed to the stop address.
bool IsForDesigner(const DeviceMessage& message, std::uint32_t pcHandle);

}  // namespace korvalin
