#pragma once

#include "platform/RuntimeClass.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace korvalin {

/// @brief The name of a device or processing object on the network: network, device and
/// object parts and the full text "//N/D/P" built from them (empty while the device part is).
/// A network holds one of these per managed value, so the parts live inside one buffer laid
/// out as the full text, found again by their offsets.
class CAES24Path : public platform::Object {
public:
    CAES24Path() = default;
    CAES24Path(std::string network, std::string device, std::string object);
    CAES24Path(const CAES24Path& other);
    CAES24Path& operator=(const CAES24Path& other) = default;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The three parts as design-file counted strings; the full text is rebuilt on loading.
    void Serialize(platform::Archive& ar) override;

    std::string GetNetworkName() const { return std::string(NetworkPart()); }
    std::string GetDeviceName() const { return std::string(DevicePart()); }
    std::string GetObjectName() const { return std::string(ObjectPart()); }
    /// The parts where the path keeps them, valid while it is unchanged.
    std::string_view NetworkPart() const;
    std::string_view DevicePart() const { return std::string_view(buffer_).substr(devicePos_, deviceLength_); }
    std::string_view ObjectPart() const { return std::string_view(buffer_).substr(objectPos_); }
    void SetDeviceName(const std::string& name);
    void SetObjectName(const std::string& name);
    void SetNetworkAndDevice(const CAES24Path& other);
    const std::string& GetText() const;
    bool IsSameAs(const CAES24Path& other) const { return GetText() == other.GetText(); }
    char GetSeparator() const { return separator_; }

private:
    void Assign(std::string_view network, std::string_view device, std::string_view object);

    // "[sep sep network sep] device [sep object]": the full text whenever the device part is
    // not empty; without a device the same layout still keeps the other parts.
    std::string buffer_;
    std::uint32_t devicePos_ = 0;
    std::uint32_t deviceLength_ = 0;
    std::uint32_t objectPos_ = 0;
    char separator_ = '/';
};

/// @brief A path kept to be stored again rather than read. A network keeps one per managed
/// value, and a value's path is its owner's with the value's number appended to the object
/// part. So a decimal number ending the object part is kept beside the block of the parts
/// before it, and that block (without separators or full text) is shared by the paths made or
/// read one after another on a thread with the same beginning: the values of one device or
/// object follow each other. Nothing at all is allocated while every part is empty.
class PackedAES24Path {
public:
    PackedAES24Path() = default;
    /// Only tests call it: the program makes a value's path from its owner's (below) or reads it.
    explicit PackedAES24Path(const CAES24Path& path);
    /// `owner` with `name` appended to its object part.
    PackedAES24Path(const CAES24Path& owner, std::string_view name);
    PackedAES24Path(const PackedAES24Path& other);
    PackedAES24Path& operator=(const PackedAES24Path& other);
    ~PackedAES24Path() { Release(GetBlock()); }

    CAES24Path Unpack() const;
    /// The form of CAES24Path: the three parts as design-file counted strings. Reading, a
    /// path whose object part ends with `ending` (the value's name) splits there.
    void Serialize(platform::Archive& ar, std::string_view ending = {});
    /// Loading, as Serialize with the decimal text of `number` for the ending (the name of
    /// nearly every value), without that text written out.
    void LoadEndingWithNumber(platform::Archive& ar, std::uint32_t number);
    /// Whether the two share one block. Only tests call it.
    bool SharesBlockWith(const PackedAES24Path& other) const
    {
        return GetBlock() && GetBlock() == other.GetBlock();
    }

private:
    enum Part { kNetwork, kDevice, kObject, kPartCount };
    /// The head of a block: its users and the parts' lengths; the parts' bytes follow it.
    struct Block {
        std::atomic<std::uint32_t> uses;
        std::uint32_t lengths[kPartCount];
    };

    /// The object part is `object` followed by `ending`.
    void Assign(std::string_view network, std::string_view device, std::string_view object,
                std::string_view ending);
    /// Loading: the three parts, valid until the archive next reads.
    static void LoadParts(platform::Archive& ar, std::string_view (&parts)[kPartCount]);
    /// Shares or makes the block of the parts before the number.
    void AssignBlock(std::string_view network, std::string_view device, std::string_view object);
    std::string_view GetPart(Part part) const;
    /// The object part whole, in a buffer of the thread's that the next call reuses.
    std::string_view GetObjectPart() const;
    static void Release(Block* block);

    Block* GetBlock() const
    {
        std::uintptr_t word = 0;
        std::memcpy(&word, blockWord_, sizeof word);
        return reinterpret_cast<Block*>(word & ~kHasNumber);
    }
    /// Whether the object part ends with `number_` in decimal.
    bool HasNumber() const
    {
        std::uintptr_t word = 0;
        std::memcpy(&word, blockWord_, sizeof word);
        return (word & kHasNumber) != 0;
    }
    void Set(Block* block, bool hasNumber)
    {
        const std::uintptr_t word = reinterpret_cast<std::uintptr_t>(block) | (hasNumber ? kHasNumber : 0);
        std::memcpy(blockWord_, &word, sizeof word);
    }

    /// A block is aligned to four at least, so the lowest bit of its address is free.
    static constexpr std::uintptr_t kHasNumber = 1;
    // The block's address as two 32-bit words: a path takes twelve bytes aligned to four, and
    // a value places its small fields right after it (a large design keeps two hundred thousand).
    std::uint32_t blockWord_[2] = {};
    std::uint32_t number_ = 0;
};

}  // namespace korvalin
