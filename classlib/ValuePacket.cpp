/*
 * Holds values and writes them as 8-byte items: a key, then the value padded to 4 bytes. DataType
 * must be set before SetFromDouble, since it picks the encoding. Serialize is a separate form that
 * stores the fields one by one, including the Code that WriteItem may have replaced by the key.
 */
#include "classlib/ValuePacket.h"

#include "model/WireEncoding.h"
#include "platform/Archive.h"

namespace korvalin {

namespace {
/// The device encoding of `real` for the data type, as the packet's value (a 32-bit code cut to
/// a word packet's 16 bits). A data type without an encoding produces nothing: the packet keeps
/// the value it has.
template <class Value>
void StoreEncoding(Value& value, int dataType, double real)
{
    std::uint16_t code16 = 0;
    std::uint32_t code32 = 0;
    const int produced = ConvertPacketValue(real, dataType, code16, code32);
    // The result tells which code was filled in: 1 widens 0xFFFF to 0x0000FFFF in a 32-bit packet,
    // 2 cuts 0x12345678 to 0x5678 in a word packet.
    if (produced == 1)
        value = code16;
    else if (produced == 2)
        value = static_cast<Value>(code32);
}
}  // namespace

const platform::RuntimeClass& CValuePacket::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CValuePacket>("CValuePacket", 1);
    return c;
}

const platform::RuntimeClass& CWordValuePacket::Class()
{
    // Calling the base's Class() here builds the base entry first, whichever class is used first.
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CWordValuePacket>("CWordValuePacket", 1, &CValuePacket::Class());
    return c;
}

const platform::RuntimeClass& CDwordValuePacket::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CDwordValuePacket>("CDwordValuePacket", 1, &CValuePacket::Class());
    return c;
}

void CValuePacket::WriteItem(ByteOrderArchive& ar)
{
    ar.WriteLong(Code);
    ar.WriteLong(0);
}

void CValuePacket::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring())
        ar << Group << IsContinuous << DataType << Code;
    else
        ar >> Group >> IsContinuous >> DataType >> Code;
}

void CWordValuePacket::WriteItem(ByteOrderArchive& ar)
{
    // GetKey keeps the low 16 bits, so code 0x0123 becomes 0x01000123 and writing the item again
    // gives the same key.
    Code = GetKey();
    ar.WriteLong(Code);
    ar.WriteShort(Value);
    ar.WriteShort(0);
}

void CWordValuePacket::SetFromDouble(double value)
{
    StoreEncoding(Value, DataType, value);
}

void CWordValuePacket::Serialize(platform::Archive& ar)
{
    // The base fields come first in both directions; loading relies on that order.
    CValuePacket::Serialize(ar);
    if (ar.IsStoring())
        ar << Value;
    else
        ar >> Value;
}

void CDwordValuePacket::WriteItem(ByteOrderArchive& ar)
{
    Code = GetKey();
    ar.WriteLong(Code);
    ar.WriteLong(Value);
}

void CDwordValuePacket::SetFromDouble(double value)
{
    StoreEncoding(Value, DataType, value);
}

void CDwordValuePacket::Serialize(platform::Archive& ar)
{
    CValuePacket::Serialize(ar);
    if (ar.IsStoring())
        ar << Value;
    else
        ar >> Value;
}

}  // namespace korvalin
