/*
 * Sorts device messages by type number and destination. A value set is recognised by the bits of
 * its type alone, while an incoming message is accepted by testing its destination together with
 * the few types that have rules of their own. The table plays no part in either decision.
 */
#include "online/DeviceMessageTypes.h"

#include "online/DeviceMessage.h"

namespace korvalin {

namespace {
// A number can stand in two rows, so a row is identified by type and direction together. The rows
// are not in rising order throughout: incoming 34 follows outgoing 53.
constexpr DeviceMessageTypeInfo kTable[] = {
    {0, MessageDirection::Out, "search"},
    {0, MessageDirection::In, "announcement"},
    {1, MessageDirection::Out, "set handle"},
    {1, MessageDirection::In, "value report"},
    {2, MessageDirection::In, "handle acknowledged"},
    {5, MessageDirection::Out, "subscribe"},
    {5, MessageDirection::In, "load acknowledged"},
    {6, MessageDirection::Out, "unsubscribe"},
    {7, MessageDirection::Out, "set name"},
    {8, MessageDirection::Out, "select configuration"},
    {8, MessageDirection::In, "not responding"},
    {9, MessageDirection::In, "responding again"},
    {10, MessageDirection::In, "network changed"},
    {11, MessageDirection::Out, "recall preset"},
    {11, MessageDirection::In, "preset recalled"},
    {12, MessageDirection::In, "loader acknowledgement"},
    {13, MessageDirection::Out, "identify"},
    {17, MessageDirection::Out, "after load (second)"},
    {22, MessageDirection::Out, "loader select"},
    {23, MessageDirection::Out, "loader data"},
    {31, MessageDirection::Out, "after load (first)"},
    {32, MessageDirection::Out, "reboot all"},
    {34, MessageDirection::Out, "file size"},
    {38, MessageDirection::Out, "open file by name"},
    {39, MessageDirection::Out, "close file"},
    {40, MessageDirection::Out, "abort transfer"},
    {41, MessageDirection::Out, "file data"},
    {43, MessageDirection::Out, "erase all files"},
    {46, MessageDirection::Out, "open file for reading"},
    {48, MessageDirection::Out, "read file data"},
    {52, MessageDirection::Out, "open system file"},
    {53, MessageDirection::Out, "close file (alternate)"},
    {34, MessageDirection::In, "file size reply"},
    {35, MessageDirection::In, "file transfer reply"},
    {36, MessageDirection::In, "file transfer reply"},
    {37, MessageDirection::In, "file transfer reply"},
    {38, MessageDirection::In, "file transfer reply"},
    {39, MessageDirection::In, "file transfer reply"},
    {40, MessageDirection::In, "file transfer reply"},
    {41, MessageDirection::In, "file data"},
    {42, MessageDirection::In, "file transfer reply"},
    {43, MessageDirection::In, "file transfer reply"},
    {44, MessageDirection::In, "erase reply"},
    {45, MessageDirection::In, "file transfer reply"},
    {46, MessageDirection::In, "file transfer reply"},
    {47, MessageDirection::In, "open for reading reply"},
    {48, MessageDirection::In, "file transfer reply"},
    {51, MessageDirection::In, "file transfer reply"},
    {64, MessageDirection::Out, "end of load"},
    {65, MessageDirection::Out, "configuration view"},
    {100, MessageDirection::Out, "set clock"},
    {256, MessageDirection::In, "stop link"},
};
}  // namespace

bool IsValueKeyType(std::uint32_t type)
{
    // The mask drops bits 30 and 31 of the type, leaving a six-bit width. Type 0x02000010 gives
    // width 2 and is a value key; 256 (0x100) gives 0 and is not, which keeps the small message
    // numbers apart from keys.
    std::uint32_t width = (type >> 24) & 0x3F;
    return (type & 0x80000000u) != 0 || (width >= 1 && width <= 3);
}

std::span<const DeviceMessageTypeInfo> DeviceMessageTypeTable()
{
    return kTable;
}

bool IsForDesigner(const DeviceMessage& message, std::uint32_t pcHandle)
{
    // Both conditions must hold: another type sent to the stop address goes on to the tests below.
    if (message.Type() == kMsgStopLink && message.Destination() == kStopAddress)
        return true;
    // An announcement sent straight to the PC is accepted here, before the broadcast rule can turn
    // it away.
    if (message.Destination() == pcHandle)
        return true;
    // Broadcast type 8 passes, but broadcast type 0 does not.
    return message.Destination() == kBroadcastHandle && message.Type() != kMsgAnnouncement;
}

}  // namespace korvalin
