/*
 * Serialises pages, parameter groups, type records and option lists into tagged big-endian
 * sections. Each block builder fills a local Out: BeginSection writes the tag with a blank length,
 * the fields follow in a fixed order, and EndSection adds the end mark and fills the length in.
 * Key and encoder entries store the parameter numbers and option offsets that ParameterBlock and
 * OptionBlock report, so a caller needs those results before it builds the pages that use them.
 */
#include "panel/PanelDataWriter.h"

#include "platform/WireBytes.h"

#include <map>

namespace korvalin::panel {

namespace {

class Out {
public:
    // Keeps only the low byte, which U16 relies on: for 0x1234 it passes 0x12, then 0x1234, which
    // is stored as 0x34.
    void U8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(std::uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Chars(std::string_view s)
    {
        for (char c : s)
            U8(static_cast<unsigned char>(c));
    }
    /// u16 n, the text, NUL, and a pad byte when the text length plus 1 is odd.
    void Counted(std::string_view s, bool emptyAsZero = false)
    {
        // Without this form an empty text still takes four bytes: the count 2 and two zeros.
        if (s.empty() && emptyAsZero) {
            U16(0);
            return;
        }
        // Rounds the text plus its NUL up to an even count: 3 characters give 4, 4 characters give
        // 6.
        const std::size_t n = (s.size() + 2) & ~std::size_t(1);
        U16(static_cast<std::uint32_t>(n));
        Chars(s);
        for (std::size_t i = s.size(); i < n; ++i)
            U8(0);
    }
    // Returns the position of the length field as an index, because a pointer would dangle once
    // the vector grows.
    std::size_t BeginSection(const char* tag)
    {
        Chars(std::string_view(tag, 2));
        const std::size_t at = bytes.size();
        U32(0);
        U16(0);
        return at;
    }
    void EndSection(std::size_t at)
    {
        Chars("**");
        // The length leaves out the tag and its own four bytes but takes in the zero word and end
        // mark, as SectionBody expects.
        wire::PutBe32(bytes.data() + at, static_cast<std::uint32_t>(bytes.size() - at - 4));
    }

    Bytes bytes;
};

// Writes a common header and then a body whose shape depends on the type, so a reader must know
// the type to find the next item. A type without a case gets the header alone.
void WriteKey(Out& o, const KeyEntry& k)
{
    o.Chars("bd0010");
    o.U8(k.type);
    o.U8('0');
    if (k.type == 0)
        return;
    o.U8(k.framed);
    o.U8(k.x1);
    o.U8(k.x2);
    o.U8(k.hasIcon);
    o.U8(k.hasBar);
    o.U8(k.icon);
    o.U8(k.labelX);
    o.U8(k.labelY);
    o.Counted(k.label);
    o.U8(k.autoRepeat);
    o.U8(k.type == 8);
    o.U8(k.deferred);
    o.U8(k.actOnPress);
    auto position = [&] {
        o.U32(k.parameter);
        o.U8(k.valueX);
        o.U8(k.valueY);
    };
    switch (k.type) {
    case 1:
    case 2:
        o.U32(k.parameter);
        o.U16(0);
        o.U32(k.preset);
        // Unlike Counted, the password goes out with its exact length, without NUL or padding.
        o.U16(static_cast<std::uint32_t>(k.password.size()));
        o.Chars(k.password);
        break;
    case 3:
        position();
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        // Kind 8 puts its inverted flag where the others keep wrap.
        position();
        o.U16(k.optionOffset);
        o.U8(k.type == 8 ? k.flag : k.wrap);
        o.U8(k.type == 8 ? false : k.flag);
        break;
    case 9:
        // Same six-byte shape as position(), but the coordinate bytes are fixed at 0xFF whatever
        // the entry holds.
        o.U32(k.parameter);
        o.U8(0xFF);
        o.U8(0xFF);
        break;
    case 10:
        position();
        o.U8(0);
        break;
    case 11:
    case 12:
        position();
        o.U16(k.optionOffset);
        o.U8(k.wrap);
        o.U8(0);
        break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        o.U32(k.parameter);
        o.U16(0);
        break;
    default:
        break;
    }
}

// Kinds 14 and 15 alone carry the option offset and wrap; for the others the entry ends after the
// value position.
void WriteEncoder(Out& o, const EncoderEntry& e)
{
    o.Chars("ed");
    o.U32(0x00000100);
    o.U8(e.kind);
    o.U8(e.deferred);
    o.U8(e.labelX);
    o.U8(e.labelY);
    o.Counted(e.label, true);
    o.U16(0);
    o.U32(e.parameter);
    o.U8(e.valueX);
    o.U8(e.valueY);
    if (e.kind == 14 || e.kind == 15) {
        o.U16(e.optionOffset);
        o.U8(e.wrap);
        o.U8(0);
    }
}

}  // namespace

Bytes PanelDataWriter::PageImage(const PageEntry& page)
{
    Out o;
    const std::size_t section = o.BeginSection("pf");
    o.Chars("sd");
    o.U32(0x0000FF00);
    o.U8(page.titleX);
    o.U8(page.titleY);
    o.Counted(page.title);
    o.U8(page.valueX);
    o.U8(page.valueY);
    o.U32(page.valueSource);
    o.U16(page.frame);
    o.Counted(page.secondText, true);
    // Tells the reader whether 1024 raw bitmap bytes come before the first key.
    o.U16(page.bitmap ? 1 : 0);
    if (page.bitmap)
        o.bytes.insert(o.bytes.end(), page.bitmap->begin(), page.bitmap->end());
    // Six items are written in slot order; an unused slot holds a type 0 item, so later keys keep
    // their place.
    for (const KeyEntry& k : page.keys)
        WriteKey(o, k);
    WriteEncoder(o, page.encoder);
    o.Chars("EF");
    o.EndSection(section);
    // The vector is a member of a local object, which a plain return would copy, so the move is
    // spelled out.
    return std::move(o.bytes);
}

// Lays out 32-bit words: the object count, then for each object a three-word header followed by
// seven words a group, the first pointing back to the header. Groups of objects 5, 7, 5 put header
// 5 at word 1, its groups at 4 and 11, header 7 at 18 and its group at 21, so the numbers come
// back as 4, 21, 11.
Bytes PanelDataWriter::ParameterBlock(const std::vector<ParameterGroup>& groups, std::vector<std::uint32_t>* numbers)
{
    // Entries by object in order of first appearance; groups appended to their entry.
    std::vector<std::uint32_t> order;
    std::map<std::uint32_t, std::vector<std::size_t>> byObject;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The map sorts by object, so the order of first appearance is kept separately.
        if (!byObject.count(groups[i].object))
            order.push_back(groups[i].object);
        byObject[groups[i].object].push_back(i);
    }
    std::vector<std::uint32_t> words{static_cast<std::uint32_t>(order.size())};
    std::vector<std::uint32_t> index(groups.size());
    for (std::uint32_t object : order) {
        const auto& members = byObject[object];
        words.push_back(object);
        // One handle is stored per object, taken from its first group; handles in later groups of
        // that object are not written.
        words.push_back(groups[members.front()].handle);
        words.push_back(static_cast<std::uint32_t>(members.size()));
        const std::uint32_t backPointer = static_cast<std::uint32_t>(words.size() - 3);
        for (std::size_t i : members) {
            const ParameterGroup& g = groups[i];
            index[i] = static_cast<std::uint32_t>(words.size());
            words.insert(words.end(), {backPointer, g.address, static_cast<std::uint32_t>(g.current),
                                       static_cast<std::uint32_t>(g.rangeStart),
                                       static_cast<std::uint32_t>(g.rangeEnd), static_cast<std::uint32_t>(g.step),
                                       g.typeIndex});
        }
    }
    if (numbers)
        *numbers = index;
    Out o;
    const std::size_t section = o.BeginSection("PB");
    for (std::uint32_t w : words)
        o.U32(w);
    o.EndSection(section);
    return std::move(o.bytes);
}

Bytes PanelDataWriter::TypeBlock(const std::vector<TypeRecord>& records)
{
    Out o;
    const std::size_t section = o.BeginSection("TI");
    // Pads with zeros to six bytes and cuts longer text; a text of exactly six has no NUL.
    auto fixed6 = [&](const std::string& s) {
        for (std::size_t i = 0; i < 6; ++i)
            o.U8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    };
    // A record takes 44 bytes and no count is written, so record n starts 44 * n bytes into the
    // body.
    for (const TypeRecord& r : records) {
        fixed6(r.unit);
        fixed6(r.unitThousands);
        o.U8(r.decimals);
        o.U8(r.showPlus);
        o.U16(static_cast<std::uint32_t>(r.format));
        o.U32(static_cast<std::uint32_t>(r.lowSpecial));
        o.U32(static_cast<std::uint32_t>(r.lowestRegular));
        o.U32(static_cast<std::uint32_t>(r.highestRegular));
        o.U32(static_cast<std::uint32_t>(r.highSpecial));
        fixed6(r.lowText);
        fixed6(r.highText);
    }
    o.EndSection(section);
    return std::move(o.bytes);
}

void PanelDataWriter::AppendOption(Bytes& out, std::int32_t value, std::string_view text)
{
    Out o;
    o.U32(static_cast<std::uint32_t>(value));
    o.Chars(text);
    o.U8(0);
    // Keeps entries at even lengths: "Off" needs 4 + 3 + 1 bytes, "On" needs 4 + 2 + 1 and one
    // pad, 8 either way.
    if ((text.size() + 1) % 2)
        o.U8(0);
    out.insert(out.end(), o.bytes.begin(), o.bytes.end());
}

Bytes PanelDataWriter::OptionBlock(const std::vector<std::vector<std::pair<std::int32_t, std::string>>>& lists,
                                   std::vector<std::uint16_t>* offsets)
{
    Bytes body;
    if (offsets)
        offsets->clear();
    for (const auto& list : lists) {
        // Offsets count from the start of the body, not of the section, and have to fit 16 bits.
        // If the first list fills 16 bytes, the second gets offset 16.
        if (offsets)
            offsets->push_back(static_cast<std::uint16_t>(body.size()));
        for (const auto& [value, text] : list)
            AppendOption(body, value, text);
    }
    Out o;
    const std::size_t section = o.BeginSection("OL");
    o.bytes.insert(o.bytes.end(), body.begin(), body.end());
    o.EndSection(section);
    return std::move(o.bytes);
}

}  // namespace korvalin::panel
