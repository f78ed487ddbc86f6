#include "classlib/CAES24Path.h"

#include "model/ArchiveText.h"

#include <cstring>
#include <new>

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

PackedAES24Path::PackedAES24Path(const PackedAES24Path& other) : block_(other.block_)
{
    if (block_)
        block_->uses.fetch_add(1, std::memory_order_relaxed);
}

PackedAES24Path& PackedAES24Path::operator=(const PackedAES24Path& other)
{
    if (other.block_)
        other.block_->uses.fetch_add(1, std::memory_order_relaxed);
    Release(block_);
    block_ = other.block_;
    return *this;
}

void PackedAES24Path::Release(Block* block)
{
    if (block && block->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}

void PackedAES24Path::Assign(std::string_view network, std::string_view device, std::string_view object)
{
    const std::string_view parts[kPartCount] = {network, device, object};
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    if (size == 0) {
        *this = PackedAES24Path();
        return;
    }
    // The path made last on this thread.
    thread_local PackedAES24Path last;
    if (last.block_ && last.GetPart(kNetwork) == network && last.GetPart(kDevice) == device &&
        last.GetPart(kObject) == object) {
        *this = last;
        return;
    }
    Block* block = new (::operator new(sizeof(Block) + size)) Block{{1}, {}};
    char* at = reinterpret_cast<char*>(block + 1);
    for (int part = 0; part < kPartCount; ++part) {
        block->lengths[part] = static_cast<std::uint32_t>(parts[part].size());
        std::memcpy(at, parts[part].data(), parts[part].size());
        at += parts[part].size();
    }
    Release(block_);
    block_ = block;
    last = *this;
}

std::string_view PackedAES24Path::GetPart(Part part) const
{
    if (!block_)
        return {};
    const char* at = reinterpret_cast<const char*>(block_ + 1);
    for (int i = 0; i < part; ++i)
        at += block_->lengths[i];
    return {at, block_->lengths[part]};
}

CAES24Path PackedAES24Path::Unpack() const
{
    return CAES24Path(std::string(GetPart(kNetwork)), std::string(GetPart(kDevice)), std::string(GetPart(kObject)));
}

void PackedAES24Path::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        for (Part part : {kNetwork, kDevice, kObject})
            StoreCountedString(ar, GetPart(part));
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
