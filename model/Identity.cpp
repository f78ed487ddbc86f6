#include "model/Identity.h"

#include "model/ArchiveText.h"
#include "platform/WireBytes.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace korvalin {

namespace {

/// The decimal text of `number` in `digits`.
std::string_view NumberText(std::uint32_t number, char (&digits)[11])
{
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return {digits, static_cast<std::size_t>(end - digits)};
}

/// Whether all eight bytes of `word` are decimal digits.
bool AllDigits(std::uint64_t word)
{
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kDigitHigh = 0x3030303030303030ull;
    // A digit's high half is 3, and stays 3 with six added (a byte above '9' does not).
    return (word & kHigh) == kDigitHigh && ((word + 0x0606060606060606ull) & kHigh) == kDigitHigh;
}

/// The value of eight digits, the first in the lowest byte: pairs, then fours, then all eight
/// combined by a few multiplications instead of eight that wait on each other.
std::uint32_t EightDigits(std::uint64_t word)
{
    word -= 0x3030303030303030ull;
    word = word * 10 + (word >> 8);
    constexpr std::uint64_t kMask = 0x000000FF000000FFull;
    constexpr std::uint64_t kHundreds = 100 + (1000000ull << 32), kOnes = 1 + (10000ull << 32);
    return static_cast<std::uint32_t>(((word & kMask) * kHundreds + ((word >> 16) & kMask) * kOnes) >> 32);
}

/// Whether `text` is the decimal text of `number` (no sign, no leading zero): read rather than
/// written out, since nearly every name an identity takes is asked (a million as a design
/// opens, most of nine or ten digits).
bool IsTextOf(std::string_view text, std::uint32_t number)
{
    const std::size_t size = text.size();
    if (size == 0 || size > 10 || (size > 1 && text.front() == '0'))
        return false;
    // The digits before the last eight one by one; the last eight (when there are) at once.
    const std::size_t single = size >= 8 ? size - 8 : size;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < single; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (size >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + single, sizeof word);  // the hosts are little-endian
        if (!AllDigits(word))
            return false;
        value = value * 100000000u + EightDigits(word);
    }
    return value == number;
}

/// The longest name a save writes in one record with the identity's fields.
constexpr std::size_t kShortName = 15;

}  // namespace

// A block is the 32-bit length, then the bytes.
std::uintptr_t Identity::Name::MakeBlock(std::string_view text)
{
    const auto size = static_cast<std::uint32_t>(text.size());
    char* block = new char[sizeof size + size];
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + sizeof size, text.data(), size);
    return reinterpret_cast<std::uintptr_t>(block);
}

void Identity::Name::Free()
{
    if (IsBlock())
        delete[] reinterpret_cast<char*>(word_);
    word_ = 0;
}

void Identity::Name::Assign(std::string_view text, std::uint32_t number)
{
    std::uintptr_t word = 0;
    if (text.empty()) {
        word = 0;
    } else if (IsTextOf(text, number)) {
        word = kNumberText;
    } else if (IsBlock() && BlockText().size() == text.size()) {
        // A name read again and again into one identity (the owners named by each value of a
        // file) takes no new block.
        std::memmove(reinterpret_cast<char*>(word_) + sizeof(std::uint32_t), text.data(), text.size());
        return;
    } else {
        word = MakeBlock(text);
    }
    Free();
    word_ = word;
}

std::string_view Identity::Name::View(std::uint32_t number, char (&digits)[11]) const
{
    if (IsNumberText())
        return NumberText(number, digits);
    return IsBlock() ? BlockText() : std::string_view();
}

std::string_view Identity::Name::BlockText() const
{
    const char* block = reinterpret_cast<const char*>(word_);
    std::uint32_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return {block + sizeof size, size};
}

void Identity::Name::Keep(std::uint32_t number)
{
    char digits[11];
    if (IsNumberText())
        word_ = MakeBlock(NumberText(number, digits));
}

Identity::Identity(std::string_view name) : flags_(kNameValid)
{
    name_.Assign(name, number_);
}

Identity Identity::WithFields(std::int32_t kind, std::uint32_t flags, std::uint32_t number, std::string_view name)
{
    Identity identity;
    identity.kind_ = kind;
    identity.flags_ = flags;
    identity.number_ = number;
    identity.name_.Assign(name, number);
    return identity;
}

Identity Identity::NamedByNumber(std::int32_t kind, std::uint32_t flags, std::uint32_t number)
{
    Identity identity;
    identity.kind_ = kind;
    identity.flags_ = flags;
    identity.number_ = number;
    identity.name_.AssignNumberText();
    return identity;
}

std::string Identity::GetName() const
{
    char digits[11];
    return std::string(name_.View(number_, digits));
}

bool Identity::NameIs(std::string_view text) const
{
    if (name_.IsNumberText())
        return IsTextOf(text, number_);
    char digits[11];
    return name_.View(number_, digits) == text;
}

bool Identity::IsNamedByNumber() const
{
    if (name_.IsNumberText())
        return true;
    char digits[11];
    return IsTextOf(name_.View(number_, digits), number_);
}

bool Identity::SameName(const Identity& other) const
{
    if (name_.IsNumberText() && other.name_.IsNumberText())
        return number_ == other.number_;
    char digits[11];
    return other.NameIs(name_.View(number_, digits));
}

const platform::RuntimeClass& Identity::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<Identity>("Identity", 1);
    return c;
}

void Identity::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        char digits[11];
        std::string_view name = name_.View(number_, digits);
        name = name.substr(0, name.find('\0'));
        if (name.size() > kShortName) {
            StoreCountedString(archive, name);
            archive << flags_ << kind_ << number_;
            return;
        }
        // A save writes a few hundred thousand identities, nearly all named by their number:
        // each goes out as one record of the bytes the counted name and the fields make.
        std::uint8_t record[4 + kShortName + 1 + 12];
        std::uint8_t* at = record;
        wire::PutLe32(at, name.empty() ? 0 : static_cast<std::uint32_t>(name.size() + 1));
        at += 4;
        if (!name.empty()) {
            std::memcpy(at, name.data(), name.size());
            at += name.size();
            *at++ = 0;
        }
        wire::PutLe32(at, flags_);
        wire::PutLe32(at + 4, static_cast<std::uint32_t>(kind_));
        wire::PutLe32(at + 8, number_);
        archive.Write(record, static_cast<std::size_t>(at + 12 - record));
    } else {
        // An open reads a million identities: one the archive's buffer holds whole is read
        // where it lies.
        if (ReadBuffered(archive))
            return;
        // The counted name as SerializeCountedString reads it, but a short one (nearly every
        // name, the number's text) is read into the stack.
        std::int32_t length = 0;
        archive >> length;
        char near[kShortName + 1];
        std::string_view name;
        if (length > 0) {
            archive.RequireAvailable(static_cast<std::uint32_t>(length));
            const auto size = static_cast<std::size_t>(length);
            thread_local std::string far;
            char* bytes = near;
            if (size > sizeof near) {
                far.resize(size);
                bytes = far.data();
            }
            archive.ReadExact(bytes, size);
            name = {bytes, strnlen(bytes, size)};
        }
        archive >> flags_ >> kind_ >> number_;
        name_.Assign(name, number_);
    }
}

bool Identity::ReadBuffered(platform::Archive& archive)
{
    const std::string_view buffered = archive.PeekBuffered();
    std::int32_t length = 0;
    if (buffered.size() < sizeof length)
        return false;
    std::memcpy(&length, buffered.data(), sizeof length);  // the hosts are little-endian
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    constexpr std::size_t kFields = 3 * sizeof(std::uint32_t);
    if (buffered.size() - sizeof length < size + kFields)
        return false;
    const char* fields = buffered.data() + sizeof length + size;
    std::memcpy(&flags_, fields, sizeof flags_);
    std::memcpy(&kind_, fields + 4, sizeof kind_);
    std::memcpy(&number_, fields + 8, sizeof number_);
    std::string_view name = buffered.substr(sizeof length, size);
    if (!name.empty() && name.back() == '\0' && IsTextOf(name.substr(0, size - 1), number_)) {
        // The number's text and its NUL, as a save writes nearly every name.
        name_.AssignNumberText();
    } else {
        // The name ends at its first NUL, as SerializeCountedString takes it.
        name = name.substr(0, name.find('\0'));
        name_.Assign(name, number_);
    }
    archive.SkipBuffered(sizeof length + size + kFields);
    return true;
}

bool Identity::IsEqual(const Identity& other) const
{
    if (kind_ != other.kind_)
        return false;
    if (HasNumber() && other.HasNumber())
        return number_ == other.number_;
    if (HasName() && other.HasName())
        return SameName(other);
    return false;
}

void Identity::SetNumber(std::uint32_t number, bool force)
{
    if (HasNumber() && !force)
        return;
    // The name stays as it was, valid or not: it is stored and compared all the same.
    if (number != number_)
        name_.Keep(number_);
    flags_ = kNumberValid;
    number_ = number;
}

void Identity::ChangeName(std::string_view name, std::uint32_t flags, std::uint32_t number)
{
    const bool wasNameOnly = IsNameOnly();
    std::string old = wasNameOnly ? GetName() : std::string();
    flags_ = flags;
    number_ = number;
    name_.Assign(name, number_);
    if (wasNameOnly && !NameIs(old))
        OnNameChanged(old);
}

void Identity::SetName(const std::string& name, bool force)
{
    if (HasName() && !force)
        return;
    ChangeName(name, kNameValid, number_);
}

void Identity::SetNameAndNumber(std::uint32_t number, const std::string& name)
{
    ChangeName(name, kNumberValid | kNameValid, number);
}

void Identity::ClearName()
{
    ChangeName({}, 0, number_);
}

}  // namespace korvalin
