#include "classlib/ValuePacket.h"

#include "model/WireEncoding.h"
#include "platform/Archive.h"

namespace korvalin {

const platform::RuntimeClass& CValuePacket::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CValuePacket>("CValuePacket", 1);
    return c;
}

const platform::RuntimeClass& CWordValuePacket::Class()
{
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
    Code = GetKey();
    ar.WriteLong(Code);
    ar.WriteShort(Value);
    ar.WriteShort(0);
}

void CWordValuePacket::SetFromDouble(double value)
{
    Value = static_cast<std::uint16_t>(EncodeWireValue(DataType, value));
}

void CWordValuePacket::Serialize(platform::Archive& ar)
{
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
    Value = EncodeWireValue(DataType, value);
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
