/*
 * Keeps network paths in two forms that share one stored format of three counted strings.
 * CAES24Path holds the full text in a single buffer and finds the parts by offsets; its setters
 * and loading rebuild everything through Assign. PackedAES24Path takes a decimal number off the
 * end of the object part and keeps the rest in a reference-counted block, which a cache per thread
 * lets consecutive paths share. Loading passes views of the parts to Assign or AssignBlock, which
 * copy what they keep. Storing and unpacking put the number back through GetObjectPart.
 */
#include "classlib/CAES24Path.h"

#include "model/ArchiveText.h"

#include <charconv>
#include <cstring>
#include <limits>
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

// The offsets are positions, not pointers, so they hold for the copied buffer as well.
CAES24Path::CAES24Path(const CAES24Path& other)
    : platform::Object(), buffer_(other.buffer_), devicePos_(other.devicePos_),
      deviceLength_(other.deviceLength_), objectPos_(other.objectPos_), separator_(other.separator_)
{
}

void CAES24Path::Assign(std::string_view network, std::string_view device, std::string_view object)
{
    std::string buffer;
    // The four extra characters are the separators: two before the network, one after it and one
    // before the object.
    buffer.reserve(network.size() + device.size() + object.size() + 4);
    if (!network.empty()) {
        buffer.append(2, separator_);
        buffer += network;
        buffer += separator_;
    }
    // For N, D and P the text is "//N/D/P", with devicePos_ 4, deviceLength_ 1 and objectPos_ 6.
    // Without an object, objectPos_ is the end of the buffer, where ObjectPart gets an empty view.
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

// In "//N/D/P" devicePos_ is 4, which leaves one character from position 2. Position 0 means that
// there is no network part, and the subtraction must not be reached then.
std::string_view CAES24Path::NetworkPart() const
{
    // A network part takes two separators before it and one after.
    return devicePos_ == 0 ? std::string_view() : std::string_view(buffer_).substr(2, devicePos_ - 3);
}

// IsSameAs compares this text, so two paths without a device count as the same whatever their
// other parts are.
const std::string& CAES24Path::GetText() const
{
    static const std::string none;
    return deviceLength_ == 0 ? none : buffer_;
}

// Assign builds the new text apart from the old, so parts of the old may be passed to it.

void CAES24Path::SetDeviceName(const std::string& name)
{
    Assign(NetworkPart(), name, ObjectPart());
}

void CAES24Path::SetObjectName(const std::string& name)
{
    Assign(NetworkPart(), DevicePart(), name);
}

void CAES24Path::SetNetworkAndDevice(const CAES24Path& other)
{
    Assign(other.NetworkPart(), other.DevicePart(), ObjectPart());
}

void CAES24Path::Serialize(platform::Archive& ar)
{
    // The same calls serve both directions: when storing they write these copies, when loading
    // they fill them, and only then is the path rebuilt.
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

namespace {

// digits10 is 9 for 32 bits, but the largest value, 4294967295, has ten digits.
constexpr std::size_t kMostDigits = std::numeric_limits<std::uint32_t>::digits10 + 1;

/// Whether `text` is the decimal text of a 32-bit number as the number prints it.
bool ReadNumber(std::string_view text, std::uint32_t& number)
{
    // Leading zeros are refused because the number is printed without them: "007" would come back
    // as "7". A single "0" is fine.
    if (text.empty() || text.size() > kMostDigits || (text.size() > 1 && text.front() == '0'))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

/// The longest decimal number (as printed) that ends `text`: its length, 0 for none.
std::size_t EndingNumberLength(std::string_view text, std::uint32_t& number)
{
    std::size_t digits = 0;
    while (digits < text.size() && digits < kMostDigits && text[text.size() - 1 - digits] >= '0' &&
           text[text.size() - 1 - digits] <= '9')
        ++digits;
    // Drops digits from the front until the rest is a number that prints the same. "V007" gives 7
    // with length 1, leaving "V00"; "4294967296" is too large, so 294967296 is taken and the "4"
    // stays in the text.
    for (; digits > 0; --digits)
        if (ReadNumber(text.substr(text.size() - digits), number))
            return digits;
    return 0;
}

}  // namespace

static_assert(sizeof(PackedAES24Path) == 12 && alignof(PackedAES24Path) == 4);

PackedAES24Path::PackedAES24Path(const CAES24Path& path)
{
    Assign(path.NetworkPart(), path.DevicePart(), path.ObjectPart(), {});
}

PackedAES24Path::PackedAES24Path(const CAES24Path& owner, std::string_view name)
{
    Assign(owner.NetworkPart(), owner.DevicePart(), owner.ObjectPart(), name);
}

PackedAES24Path::PackedAES24Path(const PackedAES24Path& other) : number_(other.number_)
{
    // The copied word brings address and flag, but not a share in the block; that is counted next.
    Set(other.GetBlock(), other.HasNumber());
    if (Block* block = GetBlock())
        block->uses.fetch_add(1, std::memory_order_relaxed);
}

PackedAES24Path& PackedAES24Path::operator=(const PackedAES24Path& other)
{
    // The new block gains its user before the old one is released. In a self-assignment the count
    // thus goes from 1 to 2 and back, and never reaches zero.
    if (Block* block = other.GetBlock())
        block->uses.fetch_add(1, std::memory_order_relaxed);
    Release(GetBlock());
    Set(other.GetBlock(), other.HasNumber());
    number_ = other.number_;
    return *this;
}

void PackedAES24Path::Release(Block* block)
{
    // The last user frees the block; acquire-release ordering makes the other threads' earlier use
    // of it complete by then. Head and bytes came from one raw allocation, so the head is
    // destroyed by hand and the memory returned with the matching operator.
    if (block && block->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}

void PackedAES24Path::Assign(std::string_view network, std::string_view device, std::string_view object,
                             std::string_view ending)
{
    std::uint32_t number = 0;
    // A numeric ending is kept apart even if the object itself ends with a digit: "Tank1" with
    // "25" keeps "Tank1" in the block, which all numbered values of that owner can share. The same
    // text without an ending would split into "Tank" and 125.
    if (ReadNumber(ending, number)) {
        AssignBlock(network, device, object);
        number_ = number;
        // AssignBlock carries the old flag over, so the flag has to be set after it.
        Set(GetBlock(), true);
        return;
    }
    thread_local std::string joined;
    if (!ending.empty()) {
        joined.assign(object);
        joined.append(ending);
        object = joined;
    }
    // An object that is nothing but a number leaves an empty text here. If network and device are
    // empty too, there is no block, and number and flag alone hold the path.
    const std::size_t digits = EndingNumberLength(object, number);
    AssignBlock(network, device, object.substr(0, object.size() - digits));
    number_ = digits > 0 ? number : 0;
    Set(GetBlock(), digits > 0);
}

void PackedAES24Path::AssignBlock(std::string_view network, std::string_view device, std::string_view object)
{
    const std::string_view parts[kPartCount] = {network, device, object};
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    Block* block = nullptr;
    // The block made last on this thread, kept for the next path with the same beginning.
    thread_local PackedAES24Path last;
    if (size == 0) {
        // No block.
    } else if (last.GetBlock() && last.GetPart(kNetwork) == network && last.GetPart(kDevice) == device &&
               last.GetPart(kObject) == object) {
        // The cached block gets one more user, this path, and nothing is allocated.
        block = last.GetBlock();
        block->uses.fetch_add(1, std::memory_order_relaxed);
    } else {
        // The lengths and the bytes of all parts share one allocation, without separators or
        // terminators. The count starts at 1 for this path.
        block = new (::operator new(sizeof(Block) + size)) Block{{1}, {}};
        char* at = reinterpret_cast<char*>(block + 1);
        for (int part = 0; part < kPartCount; ++part) {
            block->lengths[part] = static_cast<std::uint32_t>(parts[part].size());
            if (!parts[part].empty())
                std::memcpy(at, parts[part].data(), parts[part].size());
            at += parts[part].size();
        }
        // The second user is the cache itself. It keeps the block alive until this thread makes a
        // different one or ends.
        block->uses.fetch_add(1, std::memory_order_relaxed);
        Release(last.GetBlock());
        last.Set(block, false);
    }
    // Released only after the new block is counted, since both can be the same one.
    Release(GetBlock());
    Set(block, HasNumber());
}

std::string_view PackedAES24Path::GetPart(Part part) const
{
    const Block* block = GetBlock();
    if (!block)
        return {};
    const char* at = reinterpret_cast<const char*>(block + 1);
    for (int i = 0; i < part; ++i)
        at += block->lengths[i];
    return {at, block->lengths[part]};
}

std::string_view PackedAES24Path::GetObjectPart() const
{
    if (!HasNumber())
        return GetPart(kObject);
    // The buffer belongs to the thread, so the view must be used up before the next path with a
    // number is asked for. Without a number the view points into the block.
    thread_local std::string text;
    char digits[kMostDigits];
    const auto end = std::to_chars(digits, digits + kMostDigits, number_).ptr;
    text.assign(GetPart(kObject));
    text.append(digits, end);
    return text;
}

CAES24Path PackedAES24Path::Unpack() const
{
    return CAES24Path(std::string(GetPart(kNetwork)), std::string(GetPart(kDevice)), std::string(GetObjectPart()));
}

void PackedAES24Path::Serialize(platform::Archive& ar, std::string_view ending)
{
    if (ar.IsStoring()) {
        StoreCountedString(ar, GetPart(kNetwork));
        StoreCountedString(ar, GetPart(kDevice));
        StoreCountedString(ar, GetObjectPart());
        return;
    }
    std::string_view parts[kPartCount];
    LoadParts(ar, parts);
    std::string_view object = parts[kObject];
    // With the ending "25", "Tank125" is split into "Tank1" and "25". If the text does not end
    // that way, the ending is dropped and Assign looks for a number itself.
    if (!ending.empty() && object.ends_with(ending))
        object.remove_suffix(ending.size());
    else
        ending = {};
    Assign(parts[kNetwork], parts[kDevice], object, ending);
}

void PackedAES24Path::LoadEndingWithNumber(platform::Archive& ar, std::uint32_t number)
{
    std::string_view parts[kPartCount];
    LoadParts(ar, parts);
    const std::string_view object = parts[kObject];
    // The number's text ends the object part when its digits, compared from the last, do.
    std::size_t at = object.size();
    std::uint32_t rest = number;
    // Number 25 against "Tank125" matches 5, then 2, and leaves at on 5, so the block gets
    // "Tank1". The test comes last so that number 0 still compares its one digit. If the text runs
    // out or a digit differs, Assign splits the path as it does any other.
    do {
        if (at == 0 || object[--at] != static_cast<char>('0' + rest % 10)) {
            Assign(parts[kNetwork], parts[kDevice], object, {});
            return;
        }
        rest /= 10;
    } while (rest != 0);
    AssignBlock(parts[kNetwork], parts[kDevice], object.substr(0, at));
    number_ = number;
    Set(GetBlock(), true);
}

void PackedAES24Path::LoadParts(platform::Archive& ar, std::string_view (&parts)[kPartCount])
{
    // A design reads a hundred thousand paths, and most then share a block made before: the
    // parts are looked at where the archive's buffer holds them, and copied out (into buffers
    // that outlive the call) only where it does not hold them whole.
    if (ViewCountedStrings(ar, parts))
        return;
    // Reading again from the first string relies on ViewCountedStrings not having moved the
    // archive when it returns false.
    thread_local std::string copies[kPartCount];
    for (int part = 0; part < kPartCount; ++part) {
        SerializeCountedString(ar, copies[part]);
        parts[part] = copies[part];
    }
}

}  // namespace korvalin
