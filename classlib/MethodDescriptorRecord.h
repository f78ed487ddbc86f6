#pragma once

#include "classlib/PRSRecord.h"
#include "classlib/ValuePacket.h"

#include <cstdint>
#include <memory>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// Directions of a method.
enum MethodDirection : std::int32_t { kMethodInput = 0, kMethodOutput = 1, kMethodBidirectional = 2, kMethodMeter = 3 };

/// @brief One controllable or observable parameter of a class or device type: its code, name,
/// direction and, in the derived kinds, its continuous range and law or its discrete states.
class MethodDescriptorRecord : public PRSRecord {
public:
    enum Kind : std::int32_t { kContinuous = 0, kDiscrete = 1 };

    using PRSRecord::PRSRecord;
    std::unique_ptr<PRSRecord> Clone() const override { return std::make_unique<MethodDescriptorRecord>(*this); }
    /// The initial value of an input method for a device image; null for other directions.
    virtual std::unique_ptr<CValuePacket> MakeValuePacket() const { return nullptr; }
    virtual void GetDefaultAsDouble(double& out) const { (void)out; }
    virtual void GetDefaultAsShort(std::uint16_t& out) const { (void)out; }
    /// Reads the description body (the derived kinds).
    virtual void Read(ClassLibReader& in) { (void)in; }
    /// Writes the whole method record body: header, count 1 and the description sub-record.
    void Write(ClassLibWriter& out) const;

    /// Reads a method record body (kind 11 of classes and boxes) and returns the continuous or
    /// discrete descriptor it describes, with the current condition.
    static std::unique_ptr<MethodDescriptorRecord> ReadMethod(ClassLibReader& in);

    std::int32_t MethodCode = 0;
    std::uint16_t NameId = 0;
    std::int32_t Direction = kMethodInput;
    std::int32_t MethodKind = kContinuous;

protected:
    virtual void WriteDescription(ClassLibWriter& out) const { (void)out; }
};

/// @brief A method with a continuous range, default, step, law and data type.
class ContinuousMethodDescriptorRecord : public MethodDescriptorRecord {
public:
    using MethodDescriptorRecord::MethodDescriptorRecord;
    std::unique_ptr<PRSRecord> Clone() const override
    {
        return std::make_unique<ContinuousMethodDescriptorRecord>(*this);
    }
    std::unique_ptr<CValuePacket> MakeValuePacket() const override;
    void GetDefaultAsDouble(double& out) const override { out = Default; }
    void GetDefaultAsShort(std::uint16_t& out) const override { out = static_cast<std::uint16_t>(DefaultInt); }
    /// Times are stored in milliseconds and held in seconds.
    void Read(ClassLibReader& in) override;

    std::int32_t DataType = 0;
    double Minimum = 0, Maximum = 0, Default = 0, Step = 0;
    std::int32_t MinimumInt = 0, MaximumInt = 0, DefaultInt = 0;
    std::uint16_t Law = 0;

protected:
    void WriteDescription(ClassLibWriter& out) const override;
};

/// @brief A method with a number of states (or a device metric giving it) and a default state.
class DiscreteMethodDescriptorRecord : public MethodDescriptorRecord {
public:
    using MethodDescriptorRecord::MethodDescriptorRecord;
    std::unique_ptr<PRSRecord> Clone() const override
    {
        return std::make_unique<DiscreteMethodDescriptorRecord>(*this);
    }
    std::unique_ptr<CValuePacket> MakeValuePacket() const override;
    void GetDefaultAsDouble(double& out) const override { out = DefaultState; }
    void GetDefaultAsShort(std::uint16_t& out) const override { out = DefaultState; }
    void Read(ClassLibReader& in) override;

    std::int32_t CountFromMetric = 0;
    std::uint16_t Count = 0;
    std::uint16_t DefaultState = 0;

protected:
    void WriteDescription(ClassLibWriter& out) const override;
};

}  // namespace korvalin
