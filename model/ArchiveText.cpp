#include "model/ArchiveText.h"

#include "model/CStringList.h"
#include "model/String.h"


#include <cstring>

namespace korvalin {

namespace {

/// The bytes of a counted frame as stored, NUL included; none for a length of 0 or below.
void LoadCountedBytes(platform::Archive& archive, std::string& bytes)
{
    bytes.clear();
    std::int32_t length = 0;
    archive >> length;
    if (length <= 0)
        return;
    archive.RequireAvailable(static_cast<std::uint32_t>(length));
    bytes.resize(static_cast<std::size_t>(length));
    archive.ReadExact(bytes.data(), bytes.size());
}

}  // namespace

void StoreCountedString(platform::Archive& archive, std::string_view text)
{
    // A text that holds a NUL is stored up to it: the reader could not give back more.
    text = text.substr(0, text.find('\0'));
    if (text.empty()) {
        archive << std::int32_t{0};
        return;
    }
    archive << static_cast<std::int32_t>(text.size() + 1);
    archive.Write(text.data(), text.size());
    archive << std::uint8_t{0};
}

void SerializeCountedString(platform::Archive& archive, std::string& text)
{
    if (archive.IsStoring()) {
        StoreCountedString(archive, text);
        return;
    }
    LoadCountedBytes(archive, text);
    text.resize(strnlen(text.data(), text.size()));
}

bool ViewCountedStrings(platform::Archive& archive, std::span<std::string_view> texts)
{
    const std::string_view buffered = archive.PeekBuffered();
    std::size_t at = 0;
    for (std::string_view& text : texts) {
        std::int32_t length = 0;
        if (buffered.size() - at < sizeof length)
            return false;
        std::memcpy(&length, buffered.data() + at, sizeof length);  // the hosts are little-endian
        at += sizeof length;
        text = {};
        if (length <= 0)
            continue;
        const auto size = static_cast<std::size_t>(length);
        if (buffered.size() - at < size)
            return false;
        text = buffered.substr(at, size);
        text = text.substr(0, text.find('\0'));
        at += size;
    }
    archive.SkipBuffered(at);
    return true;
}

void SerializeTransformedString(platform::Archive& archive, std::string& text)
{
    // The transform is its own inverse: (K - (K - b)) = b.
    auto transform = [](std::string& bytes) {
        for (char& c : bytes)
            c = static_cast<char>(static_cast<std::uint8_t>(kTransformKey - static_cast<std::uint8_t>(c)));
    };
    if (archive.IsStoring()) {
        std::string stored(text.c_str(), std::strlen(text.c_str()));
        if (stored.empty()) {
            archive << std::int32_t{0};
            return;
        }
        stored.push_back('\0');
        transform(stored);
        archive << static_cast<std::int32_t>(stored.size());
        archive.Write(stored.data(), stored.size());
        return;
    }
    LoadCountedBytes(archive, text);
    transform(text);
    text.resize(strnlen(text.data(), text.size()));
}

namespace {

int DesignVersion(const platform::Archive& archive)
{
    // Without a document the archive is one of ours in memory: the current form.
    return archive.GetDocument() ? archive.GetDocument()->GetFileVersion() : kFirstCountedStringListVersion;
}

// The old form: an object list whose objects are texts. With onlyStrings, any other class is a
// format error; otherwise another class reads as an empty text (it has none to give).
void LoadOldStringList(CStringList& list, platform::Archive& archive, bool onlyStrings)
{
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "negative text count");
    // Only the texts are kept: a new object is the archive's until it ends (later parts of the
    // file may refer to it), and one read before stays with its owner.
    for (std::int32_t i = 0; i < count; ++i) {
        platform::Object* object = archive.ReadObjectForContents(onlyStrings ? &String::Class() : nullptr);
        auto* text = dynamic_cast<String*>(object);
        list.AddTail(text ? text->Text() : std::string());
    }
}

void SerializeTexts(CStringList& list, platform::Archive& archive, bool onlyStrings)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(list.GetCount());
        CListNode* saved = list.GetCurrentNode();
        for (list.First(); list.IsValid(); list.Next()) {
            std::string text = list.GetCurrent();
            SerializeCountedString(archive, text);
        }
        list.SetCurrentNode(saved);
        return;
    }
    list.RemoveAll(kListFree);
    if (DesignVersion(archive) < kFirstCountedStringListVersion) {
        LoadOldStringList(list, archive, onlyStrings);
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "negative text count");
    // Each text takes at least its 4-byte length: a count beyond that is corrupt.
    archive.RequireAvailable(static_cast<std::uint64_t>(count) * 4);
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        SerializeCountedString(archive, text);
        list.AddTail(text);
    }
}

}  // namespace

void SerializeStringList(CStringList& list, platform::Archive& archive)
{
    SerializeTexts(list, archive, false);
}

void SerializeTextList(CStringList& list, platform::Archive& archive)
{
    SerializeTexts(list, archive, true);
}

}  // namespace korvalin
