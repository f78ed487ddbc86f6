// Guards method descriptors and value packets: a wrong unit, default or key here gives every
// device a wrong initial value.
#include "RecordReader.h"

#include "classlib/ClassLibClasses.h"
#include "classlib/MethodDescriptorRecord.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

using testing::ErrorOf;
using testing::ReadBack;

// Writes the record with its own Write and reads it back through the static ReadMethod, which
// picks the concrete class from the stored data. Callers therefore get the base type and cast it,
// and a value they check on the result has been through the stored form.
std::unique_ptr<MethodDescriptorRecord> RoundTrip(const MethodDescriptorRecord& method)
{
    std::unique_ptr<MethodDescriptorRecord> back;
    ReadBack([&](ClassLibWriter& out) { method.Write(out); },
             [&](ClassLibReader& in) { back = MethodDescriptorRecord::ReadMethod(in); });
    return back;
}

// Builds the input record for the continuous cases. Law 3 is one the reader accepts, so a case
// that wants a refusal has to overwrite it, as the bad-law case does with 9.
ContinuousMethodDescriptorRecord Continuous(std::int32_t dataType, double min, double max, double def, double step)
{
    ContinuousMethodDescriptorRecord m;
    m.MethodCode = 0x12;
    m.NameId = 40;
    m.DataType = dataType;
    m.Minimum = min, m.Maximum = max, m.Default = def, m.Step = step;
    m.Law = 3;
    return m;
}

TEST(MethodTest, TimesAreHeldInSecondsAndDefaultsTruncate)
{
    // Written in seconds, stored in milliseconds: 0, 2000, 500, 1.
    auto time = RoundTrip(Continuous(129, 0, 2.0, 0.5, 0.001));
    // Casting to a reference makes a wrong record class throw at once, so the checks below can't
    // run on a null pointer.
    auto& t = dynamic_cast<ContinuousMethodDescriptorRecord&>(*time);
    EXPECT_DOUBLE_EQ(t.Maximum, 2.0);
    EXPECT_DOUBLE_EQ(t.Default, 0.5);
    EXPECT_DOUBLE_EQ(t.Step, 0.001);
    // The integer forms come from the value in seconds, not from the stored milliseconds: a
    // maximum of 2.0 s gives 2, and a default of 0.5 s gives 0 while Default itself still holds
    // 0.5.
    EXPECT_EQ(t.MinimumInt, 0);
    EXPECT_EQ(t.MaximumInt, 2);
    EXPECT_EQ(t.DefaultInt, 0);
    EXPECT_EQ(t.Law, 3);
    EXPECT_EQ(t.NameId, 40);
    EXPECT_EQ(t.MethodCode, 0x12);

    // The negative case tells truncation from rounding down: -3.7 must become -3, where a floor
    // would give -4.
    for (auto [def, expected] : {std::pair{3.7, 3}, {-3.7, -3}}) {
        auto m = RoundTrip(Continuous(131, -10, 10, def, 0));
        // The getter hands back 16 unsigned bits, so -3 arrives as 0xFFFD and the cast below
        // restores the sign.
        std::uint16_t s = 0;
        m->GetDefaultAsShort(s);
        EXPECT_EQ(static_cast<std::int16_t>(s), expected);
        EXPECT_EQ(dynamic_cast<ContinuousMethodDescriptorRecord&>(*m).DefaultInt, expected);
    }
}

TEST(MethodTest, DiscreteCountFromMetric)
{
    DiscreteMethodDescriptorRecord fixed;
    fixed.MethodKind = MethodDescriptorRecord::kDiscrete;
    fixed.Count = 4;
    fixed.DefaultState = 2;
    auto a = RoundTrip(fixed);
    auto& da = dynamic_cast<DiscreteMethodDescriptorRecord&>(*a);
    EXPECT_EQ(da.Count, 4);
    EXPECT_FALSE(da.CountFromMetric);
    EXPECT_EQ(da.DefaultState, 2);

    // Copied from the fixed case, so the kind and the default state of 2 carry over, and a
    // difference in the result can come only from the count and its flag.
    DiscreteMethodDescriptorRecord metric = fixed;
    metric.CountFromMetric = 1;
    metric.Count = 7;
    auto b = RoundTrip(metric);
    auto& db = dynamic_cast<DiscreteMethodDescriptorRecord&>(*b);
    EXPECT_TRUE(db.CountFromMetric);
    EXPECT_EQ(db.Count, 7);
    EXPECT_EQ(db.DefaultState, 2);
    // Starts at a value other than the expected 2.0, so a getter that wrote nothing would be
    // noticed.
    double d = 0;
    b->GetDefaultAsDouble(d);
    EXPECT_EQ(d, 2.0);
}

TEST(MethodTest, BadMethodRecordsAreRefused)
{
    auto read = [](ClassLibReader& in) { MethodDescriptorRecord::ReadMethod(in); };
    // Writes the fields that come before the method's own record. A last field of 2 is refused
    // with nothing after it, while 1 gets as far as the record, where kind 2 is refused instead.
    auto header = [](ClassLibWriter& out, std::uint16_t count) {
        out.WriteI16(1), out.WriteU16(2), out.WriteI16(0), out.WriteU16(count);
    };
    std::string module;
    EXPECT_EQ(ErrorOf([&](ClassLibWriter& out) { header(out, 2); }, read, &module), kPrsUnrecognisedBlock);
    EXPECT_EQ(module, "MethodDescriptor");
    EXPECT_EQ(ErrorOf(
                  [&](ClassLibWriter& out) {
                      header(out, 1);
                      out.EmptyRecord(2);
                  },
                  read),
              kPrsUnrecognisedBlock);
    ContinuousMethodDescriptorRecord badLaw = Continuous(128, 0, 1, 0, 0);
    badLaw.Law = 9;
    EXPECT_EQ(ErrorOf([&](ClassLibWriter& out) { badLaw.Write(out); }, read), kPrsUnrecognisedBlock);
}

TEST(MethodTest, ValuePackets)
{
    // Direction keeps its initial value here, which is what lets a packet be made; the loop
    // further down sets 1, 2 and 3 on copies and gets none.
    ContinuousMethodDescriptorRecord gain = Continuous(128, -60, 10, -6, 0);
    gain.Condition = OptionCondition{7, 1};
    gain.MethodCode = 0x0123;
    auto packet = gain.MakeValuePacket();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Condition, (OptionCondition{7, 1}));
    EXPECT_EQ(packet->IsContinuous, 1);
    platform::MemFile file;
    {
        ByteOrderArchive ar(file, platform::Archive::Mode::Store);
        ar.SetSwap(true);
        packet->WriteItem(ar);
        ar.Close();
    }
    // The first four bytes are the packet's code, high byte first: 1 in the top byte and the
    // method code 0x0123 below. Then comes -6 times 256, which is -1536 or 0xFA00 in 16 bits, and
    // two zero bytes.
    EXPECT_EQ(file.Data(), (std::vector<std::uint8_t>{0x01, 0x00, 0x01, 0x23, 0xFA, 0x00, 0x00, 0x00}));
    EXPECT_EQ(packet->Code, 0x01000123u);

    // The top byte of the key follows the data type: 2 for types 132 and 129, whose codes need 32
    // bits, against 1 for type 128 above.
    EXPECT_EQ(Continuous(132, 0, 1, 0.5, 0).MakeValuePacket()->GetKey() >> 24, 2u);
    EXPECT_EQ(Continuous(129, 0, 1, 0.5, 0).MakeValuePacket()->GetKey() >> 24, 2u);
    for (std::int32_t direction : {1, 2, 3}) {
        ContinuousMethodDescriptorRecord out = gain;
        out.Direction = direction;
        EXPECT_EQ(out.MakeValuePacket(), nullptr) << direction;
    }
    DiscreteMethodDescriptorRecord sw;
    sw.DefaultState = 3;
    sw.MethodCode = 5;
    auto discrete = sw.MakeValuePacket();
    EXPECT_EQ(discrete->DataType, 255);
    EXPECT_EQ(discrete->IsContinuous, 0);
    EXPECT_EQ(dynamic_cast<CWordValuePacket&>(*discrete).Value, 3);

    // The design-data form round-trips through the object archive.
    RegisterClassLibraryClasses();
    platform::MemFile data;
    {
        platform::Archive out(data, platform::Archive::Mode::Store);
        // Set just before storing, so the check after loading compares a value other than the
        // initial one.
        discrete->Group = 77;
        out.WriteObject(discrete.get());
        out.Close();
    }
    data.SeekToBegin();
    platform::Archive in(data, platform::Archive::Mode::Load);
    // The read asks for the base class, yet the object must come back as the word packet that was
    // stored. The pointer returned is owned by the caller.
    std::unique_ptr<platform::Object> back(in.ReadObject(&CValuePacket::Class()));
    auto& word = dynamic_cast<CWordValuePacket&>(*back);
    EXPECT_EQ(word.Group, 77u);
    EXPECT_EQ(word.Value, 3);
    EXPECT_EQ(word.Code, 5u);
}

TEST(MethodTest, APacketTakesItsDataTypesEncodingAndNothingForAnUnknownType)
{
    // Each packet holds 0x1234 or 0x12345678 before: a data type without an encoding produces
    // nothing, and the packet keeps that, rather than a truncation of the real.
    struct Case {
        std::int32_t dataType;
        double real;
        std::uint16_t word;
        std::uint32_t dword;
    };
    // Worked codes: type 129 turns 0.5 into 500000, or 0x7A120, of which a word keeps 0xA120. Type
    // 132 is the bit pattern of a 32-bit float, so the low word of 1.0 is 0. Type 133 cuts -3.7 to
    // -3, or 0xFFFD, and the 32-bit packet holds it without sign extension.
    const Case cases[] = {
        {128, -6.0, 0xFA00, 0xFA00},
        {129, 0.5, 0xA120, 500000},  // a word packet keeps the low 16 bits of the 32-bit code
        {130, 20.0, 13010, 13010},
        {131, 1.0, 0x0100, 0x0100},
        {132, 1.0, 0x0000, 0x3F800000},
        {133, -3.7, 0xFFFD, 0xFFFD},
        {134, 3.7, 0x1234, 0x12345678},
        {127, -3.7, 0x1234, 0x12345678},
        {CValuePacket::kNoDataType, 9, 0x1234, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        CWordValuePacket word;
        // The data type has to be in place before SetFromDouble, which chooses the encoding by it.
        word.DataType = c.dataType;
        word.Value = 0x1234;
        word.SetFromDouble(c.real);
        EXPECT_EQ(word.Value, c.word);
        CDwordValuePacket dword;
        dword.DataType = c.dataType;
        dword.Value = 0x12345678;
        dword.SetFromDouble(c.real);
        EXPECT_EQ(dword.Value, c.dword);
    }
    // A method of an unknown data type: its packet carries no code made up from the default.
    auto packet = Continuous(134, 0, 10, 3.7, 0).MakeValuePacket();
    // An unknown type does not stop the packet from being made; its value just stays 0 instead of
    // becoming 3.
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(dynamic_cast<CWordValuePacket&>(*packet).Value, 0);
}

}  // namespace
}  // namespace korvalin
