#pragma once

#include "platform/RuntimeClass.h"

#include <atomic>
#include <cstdint>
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

    std::string GetNetworkName() const;
    std::string GetDeviceName() const { return buffer_.substr(devicePos_, deviceLength_); }
    std::string GetObjectName() const { return buffer_.substr(objectPos_); }
    void SetDeviceName(const std::string& name);
    void SetObjectName(const std::string& name);
    void SetNetworkAndDevice(const CAES24Path& other);
    const std::string& GetText() const;
    bool IsSameAs(const CAES24Path& other) const { return GetText() == other.GetText(); }
    char GetSeparator() const { return separator_; }

private:
    void Assign(const std::string& network, const std::string& device, const std::string& object);

    // "[sep sep network sep] device [sep object]": the full text whenever the device part is
    // not empty; without a device the same layout still keeps the other parts.
    std::string buffer_;
    std::uint32_t devicePos_ = 0;
    std::uint32_t deviceLength_ = 0;
    std::uint32_t objectPos_ = 0;
    char separator_ = '/';
};

/// @brief A path kept to be stored again rather than read: the three parts in one block of
/// their exact size, without separators or full text, and nothing at all while every part is
/// empty. A network keeps one per managed value. Copies share the block, which counts its
/// users, and so does a path made or read equal to the one made or read just before on the
/// same thread (a value's path ends with the value's own name, so values do not share).
class PackedAES24Path {
public:
    PackedAES24Path() = default;
    explicit PackedAES24Path(const CAES24Path& path);
    PackedAES24Path(const PackedAES24Path& other);
    PackedAES24Path& operator=(const PackedAES24Path& other);
    ~PackedAES24Path() { Release(block_); }

    CAES24Path Unpack() const;
    /// The form of CAES24Path: the three parts as design-file counted strings.
    void Serialize(platform::Archive& ar);
    /// Whether the two share one block. Only tests call it.
    bool SharesBlockWith(const PackedAES24Path& other) const { return block_ && block_ == other.block_; }

private:
    enum Part { kNetwork, kDevice, kObject, kPartCount };
    /// The head of a block: its users and the parts' lengths; the parts' bytes follow it.
    struct Block {
        std::atomic<std::uint32_t> uses;
        std::uint32_t lengths[kPartCount];
    };

    void Assign(std::string_view network, std::string_view device, std::string_view object);
    std::string_view GetPart(Part part) const;
    static void Release(Block* block);

    Block* block_ = nullptr;
};

}  // namespace korvalin
