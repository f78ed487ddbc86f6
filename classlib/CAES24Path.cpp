#include "classlib/CAES24Path.h"

#include "model/ArchiveText.h"

#include <cstring>

namespace korvalin {

const platform::RuntimeClass& CAES24Path::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CAES24Path>("CAES24Path", 1);
    return c;
}

CAES24Path::CAES24Path(std::string network, std::string device, std::string object)
{
    Assign(network, device, object);
}

CAES24Path::CAES24Path(const CAES24Path& other)
    : platform::Object(), buffer_(other.buffer_), devicePos_(other.devicePos_),
      deviceLength_(other.deviceLength_), objectPos_(other.objectPos_), separator_(other.separator_)
{
}

void CAES24Path::Assign(const std::string& network, const std::string& device, const std::string& object)
{
    std::string buffer;
    buffer.reserve(network.size() + device.size() + object.size() + 4);
    if (!network.empty()) {
        buffer.append(2, separator_);
        buffer += network;
        buffer += separator_;
    }
    const auto devicePos = static_cast<std::uint32_t>(buffer.size());
    buffer += device;
    if (!object.empty())
        buffer += separator_;
    const auto objectPos = static_cast<std::uint32_t>(buffer.size());
    buffer += object;
    buffer_ = std::move(buffer);
    devicePos_ = devicePos;
    deviceLength_ = static_cast<std::uint32_t>(device.size());
    objectPos_ = objectPos;
}

std::string CAES24Path::GetNetworkName() const
{
    // A network part takes two separators before it and one after.
    return devicePos_ == 0 ? std::string() : buffer_.substr(2, devicePos_ - 3);
}

const std::string& CAES24Path::GetText() const
{
    static const std::string none;
    return deviceLength_ == 0 ? none : buffer_;
}

void CAES24Path::SetDeviceName(const std::string& name)
{
    Assign(GetNetworkName(), name, GetObjectName());
}

void CAES24Path::SetObjectName(const std::string& name)
{
    Assign(GetNetworkName(), GetDeviceName(), name);
}

void CAES24Path::SetNetworkAndDevice(const CAES24Path& other)
{
    Assign(other.GetNetworkName(), other.GetDeviceName(), GetObjectName());
}

void CAES24Path::Serialize(platform::Archive& ar)
{
    std::string network = GetNetworkName();
    std::string device = GetDeviceName();
    std::string object = GetObjectName();
    SerializeCountedString(ar, network);
    SerializeCountedString(ar, device);
    SerializeCountedString(ar, object);
    if (ar.IsLoading())
        Assign(network, device, object);
}

// PackedAES24Path

PackedAES24Path::PackedAES24Path(const CAES24Path& path)
{
    Assign(path.GetNetworkName(), path.GetDeviceName(), path.GetObjectName());
}

void PackedAES24Path::Assign(std::string_view network, std::string_view device, std::string_view object)
{
    const std::string_view parts[kPartCount] = {network, device, object};
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    if (size == 0) {
        block_.reset();
        return;
    }
    auto block = std::make_unique_for_overwrite<char[]>(kPartCount * sizeof(std::uint32_t) + size);
    char* at = block.get();
    for (std::string_view part : parts) {
        const auto length = static_cast<std::uint32_t>(part.size());
        std::memcpy(at, &length, sizeof length);
        at += sizeof length;
    }
    for (std::string_view part : parts) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    block_ = std::move(block);
}

std::string_view PackedAES24Path::GetPart(Part part) const
{
    if (!block_)
        return {};
    std::uint32_t lengths[kPartCount];
    std::memcpy(lengths, block_.get(), sizeof lengths);
    const char* at = block_.get() + sizeof lengths;
    for (int i = 0; i < part; ++i)
        at += lengths[i];
    return {at, lengths[part]};
}

CAES24Path PackedAES24Path::Unpack() const
{
    return CAES24Path(std::string(GetPart(kNetwork)), std::string(GetPart(kDevice)), std::string(GetPart(kObject)));
}

void PackedAES24Path::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        for (Part part : {kNetwork, kDevice, kObject}) {
            std::string text(GetPart(part));
            SerializeCountedString(ar, text);
        }
        return;
    }
    // Read into buffers that outlive the call: a design reads a hundred thousand paths, and
    // the block is then the only allocation each makes.
    thread_local std::string parts[kPartCount];
    for (std::string& text : parts)
        SerializeCountedString(ar, text);
    Assign(parts[kNetwork], parts[kDevice], parts[kObject]);
}

}  // namespace korvalin
