#pragma once

#include "classlib/PRSRecord.h"
#include "model/ByteOrderArchive.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <memory>

namespace korvalin {

/// @brief The initial value of one input method for a device image: an 8-byte item of the
/// image's value block, keyed by width code and method code. The base carries no value.
class CValuePacket : public PRSRecord, public platform::Object {
public:
    static constexpr std::int32_t kNoDataType = 255;

    CValuePacket() = default;
    explicit CValuePacket(const OptionCondition& condition) : PRSRecord(condition) {}

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<CValuePacket>(*this); }
    /// Writes the 8-byte item through the byte-swapping archive; `Code` becomes the key written.
    virtual void WriteItem(ByteOrderArchive& ar);
    /// Stores the device encoding of the value for the packet's data type; a data type without
    /// one leaves the value as it is.
    virtual void SetFromDouble(double value) { (void)value; }
    virtual void SetFromShort(std::uint16_t value) { (void)value; }
    virtual std::uint32_t GetKey() const { return 0; }
    /// The design-data form, little-endian: group, continuous flag, data type, code.
    void Serialize(platform::Archive& ar) override;

    std::int32_t IsContinuous = 0;
    std::int32_t DataType = kNoDataType;
    std::uint32_t Group = 0;
    std::uint32_t Code = 0;
};

/// @brief A value packet holding a 16-bit value.
class CWordValuePacket : public CValuePacket {
public:
    using CValuePacket::CValuePacket;
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<CWordValuePacket>(*this); }
    void WriteItem(ByteOrderArchive& ar) override;
    void SetFromDouble(double value) override;
    void SetFromShort(std::uint16_t value) override { Value = value; }
    std::uint32_t GetKey() const override { return 0x01000000u | (Code & 0xFFFF); }
    void Serialize(platform::Archive& ar) override;

    std::uint16_t Value = 0;
};

/// @brief A value packet holding a 32-bit value (times and coefficients).
class CDwordValuePacket : public CValuePacket {
public:
    using CValuePacket::CValuePacket;
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<CDwordValuePacket>(*this); }
    void WriteItem(ByteOrderArchive& ar) override;
    void SetFromDouble(double value) override;
    std::uint32_t GetKey() const override { return 0x02000000u | (Code & 0xFFFF); }
    void Serialize(platform::Archive& ar) override;

    std::uint32_t Value = 0;
};

}  // namespace korvalin
