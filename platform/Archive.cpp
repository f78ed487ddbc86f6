/*
 * Streams numbers, strings and objects between memory and a File through a single buffer that
 * serves one direction at a time. Storing gathers small values in the buffer until FlushStore
 * writes them out; loading refills it through FillBuffer and drains it through Read and ReadExact.
 * Objects are written as a class record or tag followed by whatever their Serialize emits, and
 * ReadObjectEntry takes the same steps in reverse. Neither side stores an object's index when it
 * first appears: writer and reader each count for themselves, so storeMap_ and loadMap_ must take
 * indexes at the same steps, or later references name the wrong object.
 */
#include "platform/Archive.h"

#include <algorithm>
#include <bit>

namespace korvalin::platform {

namespace {
constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// The highest index handed out. It stays below bit 31, so an index can never be mistaken for one
// carrying kBigClassTag.
constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFEu;
}  // namespace

// The floor of 64 bytes guarantees that a number always fits in the buffer once it has been
// flushed, which StoreLittleEndian relies on.
Archive::Archive(File& file, Mode mode, std::size_t bufferSize, ArchiveDocument* document)
    : file_(file), mode_(mode), document_(document), buffer_(std::max<std::size_t>(bufferSize, 64))
{
}

Archive::~Archive()
{
    if (!closed_) {
        try {
            Flush();
        } catch (...) {
            // A destructor cannot report; writers that care call Close().
        }
    }
}

void Archive::FlushStore()
{
    if (bufferUsed_ > 0) {
        file_.Write(buffer_.data(), bufferUsed_);
        bufferUsed_ = 0;
    }
}

void Archive::Flush()
{
    // The file may be moved by its owner after a flush: ask it again next time.
    positionKnown_ = false;
    if (IsStoring()) {
        FlushStore();
        file_.Flush();
    } else if (bufferPos_ < bufferUsed_) {
        // The file is ahead of the reader by the unread bytes, so it moves back by that many: with
        // 4096 filled and 100 handed out, the seek is -3996.
        file_.Seek(-static_cast<std::int64_t>(bufferUsed_ - bufferPos_), File::SeekFrom::Current);
        bufferPos_ = bufferUsed_ = 0;
    } else {
        bufferPos_ = bufferUsed_ = 0;
    }
}

void Archive::Close()
{
    if (!closed_) {
        Flush();
        // Set only after Flush returns, so when Flush throws the destructor still makes another
        // attempt.
        closed_ = true;
    }
}

std::uint64_t Archive::GetPosition()
{
    // While loading, this drops the buffer and the next read fills it again, so asking for the
    // position between small reads is costly.
    Flush();
    return file_.GetPosition();
}

std::uint64_t Archive::BytesRemaining() const
{
    // A file being loaded does not change length, and asking a disk file is a system call.
    if (!lengthKnown_) {
        fileLength_ = file_.GetLength();
        lengthKnown_ = IsLoading();
    }
    if (!positionKnown_) {
        filePosition_ = file_.GetPosition();
        positionKnown_ = IsLoading();
    }
    // While loading, filePosition_ is where the file stands, past the bytes still in the buffer.
    // With the file at 8192 and 1000 bytes unread, the logical position is 7192.
    std::uint64_t logical = filePosition_ - (bufferUsed_ - bufferPos_);
    return fileLength_ > logical ? fileLength_ - logical : 0;
}

void Archive::RequireAvailable(std::uint64_t n) const
{
    // What the buffer holds is in the file: most stored lengths are short, and asked for
    // once per text of a design file.
    if (IsLoading() && n <= bufferUsed_ - bufferPos_)
        return;
    if (n > BytesRemaining())
        throw ArchiveException(ArchiveException::Cause::BadFormat,
                               "stored length of " + std::to_string(n) + " bytes runs past the end of the file");
}

void Archive::Write(const void* data, std::size_t n)
{
    if (n == 0)
        return;
    // A block as large as the buffer bypasses it. What is already buffered must go out first, or
    // the bytes would land in the wrong order.
    if (n >= buffer_.size()) {
        FlushStore();
        file_.Write(data, n);
        return;
    }
    StoreLittleEndian(data, n);
}

// Overwrites the buffer from its start, so it may be called only when all of it has been handed
// out. Returns false at the end of the file.
bool Archive::FillBuffer()
{
    bufferPos_ = 0;
    bufferUsed_ = file_.Read(buffer_.data(), buffer_.size());
    filePosition_ += bufferUsed_;
    return bufferUsed_ > 0;
}

void Archive::Seek(std::int64_t offset, File::SeekFrom from)
{
    // Flushing first makes an offset from Current count from the logical position, not from where
    // read-ahead left the file.
    Flush();
    file_.Seek(offset, from);
}

std::size_t Archive::Read(void* data, std::size_t n)
{
    auto* out = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < n) {
        if (bufferPos_ == bufferUsed_) {
            std::size_t rest = n - done;
            // With a 4096-byte buffer holding 100 unread bytes, a read of 10000 copies those 100
            // and then takes 9900 directly. One direct read ends the loop, and a short count is
            // passed on to the caller.
            if (rest >= buffer_.size()) {
                // Large reads go straight to the file, past the buffer.
                std::size_t got = file_.Read(out + done, rest);
                filePosition_ += got;
                done += got;
                break;
            }
            if (!FillBuffer())
                break;
        }
        std::size_t take = std::min(n - done, bufferUsed_ - bufferPos_);
        std::memcpy(out + done, buffer_.data() + bufferPos_, take);
        bufferPos_ += take;
        done += take;
    }
    return done;
}

void Archive::ReadExact(void* data, std::size_t n)
{
    // Fast path for values wholly in the buffer. Otherwise Read crosses the refill, and a short
    // result has already consumed the bytes it got before the exception is thrown.
    if (n > 0 && n <= bufferUsed_ - bufferPos_) {
        std::memcpy(data, buffer_.data() + bufferPos_, n);
        bufferPos_ += n;
        return;
    }
    if (Read(data, n) != n)
        throw ArchiveException(ArchiveException::Cause::EndOfFile, "unexpected end of file");
}

void Archive::WriteString(const std::string& text)
{
    std::size_t n = text.size();
    // 254 bytes take a one-byte length, and 255 needs the 16-bit form because 0xFF is the escape.
    // Length 300 is stored as FF 2C 01. From 0xFFFE on the 32-bit form is used, though ReadString
    // treats only 0xFFFF as the second escape.
    if (n < 0xFF) {
        *this << static_cast<std::uint8_t>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(n);
    } else {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(0xFFFF)
              << static_cast<std::uint32_t>(n);
    }
    Write(text.data(), n);
}

std::string Archive::ReadString()
{
    std::uint8_t b = 0;
    *this >> b;
    std::uint32_t n = b;
    if (b == 0xFF) {
        std::uint16_t w = 0;
        *this >> w;
        n = w;
        if (w == 0xFFFF)
            *this >> n;
    }
    // Checked before the string is allocated, so a corrupt length fails as BadFormat instead of
    // asking for up to 4 GB.
    RequireAvailable(n);
    std::string text(n, '\0');
    ReadExact(text.data(), n);
    return text;
}

std::uint64_t Archive::StoredIndexes::Hash(const void* key)
{
    // Objects lie at least 16 bytes apart: the low bits say nothing. Fibonacci hashing: the
    // top bits pick the slot, bits from the middle make the mark.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 4;
    return bits * 0x9E3779B97F4A7C15ull;
}

// Probes slot after slot from the key's home slot until the key or an empty slot turns up. It ends
// because Insert and Reserve keep a quarter of the slots free, and the wrap by mask needs a
// power-of-two table size.
std::uint32_t Archive::StoredIndexes::Find(const void* key) const
{
    if (marks_.empty())
        return 0;
    const std::uint64_t hash = Hash(key);
    const std::uint8_t mark = MarkOf(hash);
    for (std::size_t i = SlotOf(hash);; i = (i + 1) & (marks_.size() - 1)) {
        const std::uint8_t found = marks_[i];
        if (found == 0)
            return 0;
        if (found == mark && keys_[slots_[i] - 1] == key)
            return slots_[i];
    }
}

// With 1024 slots the 768th key still fits and the 769th doubles the table. Rehash must run before
// the key is appended, since it places every key in keys_ and Place would then enter the new one
// twice.
void Archive::StoredIndexes::Insert(const void* key)
{
    // At most three quarters full: with the marks, a search reads few slots and fewer keys.
    if (4 * (placed_ + 1) > 3 * marks_.size())
        Rehash(std::max<std::size_t>(marks_.size() * 2, 1024));
    keys_.push_back(key);
    Place(static_cast<std::uint32_t>(keys_.size()));
}

void Archive::StoredIndexes::Place(std::uint32_t index)
{
    const std::uint64_t hash = Hash(keys_[index - 1]);
    std::size_t i = SlotOf(hash);
    while (marks_[i] != 0)
        i = (i + 1) & (marks_.size() - 1);
    marks_[i] = MarkOf(hash);
    slots_[i] = index;
    ++placed_;
}

// For 1000 keys, 4000 exceeds 3 * 1024, so the table gets bit_ceil(1334) = 2048 slots. A smaller
// count than the table already holds leaves it alone.
void Archive::StoredIndexes::Reserve(std::size_t count)
{
    keys_.reserve(count);
    if (4 * count > 3 * marks_.size())
        Rehash(std::bit_ceil(std::max<std::size_t>((4 * count + 2) / 3, 1024)));
}

void Archive::StoredIndexes::Rehash(std::size_t slots)
{
    marks_.assign(slots, 0);
    slots_.assign(slots, 0);
    // SlotOf keeps the top bits of the hash: 1024 slots give a shift of 54, leaving 10 bits.
    // `slots` must be a power of two.
    shift_ = 64 - std::countr_zero(slots);
    placed_ = 0;
    // Place counts placed_ up again from zero. Skipped indexes hold null and get no slot, but keep
    // their number.
    for (std::size_t index = 1; index <= keys_.size(); ++index)
        if (keys_[index - 1])
            Place(static_cast<std::uint32_t>(index));
}

void Archive::MapStoredIndex(const void* key)
{
    if (storeMap_.Size() + 1 > kMaxMapCount)
        throw ArchiveException(ArchiveException::Cause::BadIndex, "too many objects in one archive");
    if (key)
        storeMap_.Insert(key);
    else
        storeMap_.Skip();
}

void Archive::LoadedIndexes::AddClass(const RuntimeClass* cls, std::uint16_t schema)
{
    // The low bit marks a class record: the first class becomes word 1, the second 3, the third 5.
    // The word is built before the record is appended, while the size is still the new record's
    // place.
    words_.push_back(static_cast<std::uintptr_t>(classes_.size()) << 1 | 1);
    classes_.push_back(ClassRecord{cls, schema});
}

std::size_t Archive::LoadedIndexes::AddObject(Object* object)
{
    words_.push_back(reinterpret_cast<std::uintptr_t>(object));
    return words_.size() - 1;
}

// A class seen before is written as its index alone; a new one is spelled out and takes the next
// index. The last class is kept aside to spare a table search when objects of one class follow
// each other.
void Archive::WriteClass(const RuntimeClass& c)
{
    const std::uint32_t index = &c == lastClass_ ? lastClassIndex_ : storeMap_.Find(&c);
    if (index != 0) {
        lastClass_ = &c;
        lastClassIndex_ = index;
        // Index 5 becomes 0x8005. Index 0x7FFF must already use the long form, because 0x8000 |
        // 0x7FFF would read as the new-class tag.
        if (index < kBigObjectTag)
            *this << static_cast<std::uint16_t>(kClassTag | index);
        else
            *this << kBigObjectTag << (kBigClassTag | index);
        return;
    }
    *this << kNewClassTag << c.schema << static_cast<std::uint16_t>(c.name.size());
    Write(c.name.data(), c.name.size());
    MapStoredIndex(&c);
}

// The first object of a class takes index 2 after its class record's 1, a second object of that
// class is tag 0x8001 and takes 3, and writing the first again emits just 2.
void Archive::WriteObject(const Object* object)
{
    if (!object) {
        *this << kNullTag;
        return;
    }
    if (const std::uint32_t index = storeMap_.Find(object)) {
        if (index < kBigObjectTag)
            *this << static_cast<std::uint16_t>(index);
        else
            *this << kBigObjectTag << index;
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // Recorded before Serialize, so that an object reached again from its own contents is written
    // as a reference instead of recursing forever.
    MapStoredIndex(object);
    // Serialize is logically const for a storing archive.
    const_cast<Object*>(object)->Serialize(*this);
}

void Archive::WriteUnreferencedObject(const Object& object)
{
    WriteClass(object.GetRuntimeClass());
    // The reader numbers this object like any other, so an index must be used up here too.
    MapStoredIndex(nullptr);
    const_cast<Object&>(object).Serialize(*this);
}

namespace {
const RuntimeClass* CheckExpected(const RuntimeClass* c, const RuntimeClass* expected)
{
    if (expected && !c->IsDerivedFrom(*expected))
        throw ArchiveException(ArchiveException::Cause::BadClass,
                               "found an object of class " + c->name + " where " + expected->name + " belongs");
    return c;
}
}  // namespace

const RuntimeClass* Archive::ReadNewClassRecord(std::uint16_t& schema)
{
    std::uint16_t nameLength = 0;
    *this >> schema >> nameLength;
    RequireAvailable(nameLength);
    std::string name(nameLength, '\0');
    ReadExact(name.data(), nameLength);
    const RuntimeClass* c = ClassRegistry::Instance().Find(name);
    // A class without a create function cannot be instantiated, so it counts as unknown. Older
    // schemas are accepted and reach Serialize through GetObjectSchema.
    if (!c || !c->create)
        throw ArchiveException(ArchiveException::Cause::BadClass, "unknown class \"" + name + "\"");
    if (schema > c->schema)
        throw ArchiveException(ArchiveException::Cause::BadSchema,
                               "class " + name + " stored with a newer schema " + std::to_string(schema));
    // Size() counts the null entry at index 0, so it equals the next index; the limit is thus the
    // same as in MapStoredIndex.
    if (loadMap_.Size() > kMaxMapCount)
        throw ArchiveException(ArchiveException::Cause::BadIndex, "too many objects in one archive");
    loadMap_.AddClass(c, schema);
    return c;
}

Object* Archive::ReadObject(const RuntimeClass* expected)
{
    bool created = false;
    return ReadObjectEntry(expected, created);
}

Object* Archive::TakeObject(const RuntimeClass* expected)
{
    bool created = false;
    return ReadObjectEntry(expected, created, true);
}

std::unique_ptr<Object> Archive::TakeObjectToCopy(const RuntimeClass* expected)
{
    bool created = false;
    std::size_t slot = 0;
    std::unique_ptr<Object> object(ReadObjectEntry(expected, created, true, &slot));
    // For the null tag slot is still 0, and forgetting from there would wipe every object read so
    // far, hence the test.
    if (object)
        loadMap_.ForgetObjectsSince(slot);
    return object;
}

Object* Archive::TakeObjectToCopy(const RuntimeClass* expected, Object& scratch,
                                  std::unique_ptr<Object>& made)
{
    bool created = false;
    std::size_t slot = 0;
    Object* object = ReadObjectEntry(expected, created, true, &slot, &scratch);
    if (!object)
        return nullptr;
    loadMap_.ForgetObjectsSince(slot);
    // `made` is touched only when a new object was created, so callers must go by the returned
    // pointer and not by `made`.
    if (object != &scratch)
        made.reset(object);
    return object;
}

Object* Archive::ReadObjectForContents(const RuntimeClass* expected)
{
    bool created = false;
    Object* object = ReadObjectEntry(expected, created);
    // Only a newly created object is kept; a repeated one already has an owner and would be freed
    // twice.
    if (object && created)
        kept_.emplace_back(object);
    return object;
}

// Common path of all object reads. It decodes the tag into a null, a repeated object or a new one;
// a new one is created, entered in loadMap_ and then filled by its own Serialize, which may come
// back here for nested objects.
Object* Archive::ReadObjectEntry(const RuntimeClass* expected, bool& created, bool taking,
                                 std::size_t* slotOut, Object* scratch)
{
    created = false;
    // Peek at the tag: objects seen before are answered from the map.
    std::uint16_t tag = 0;
    *this >> tag;
    if (tag == kNullTag)
        return nullptr;
    bool repeated = false;
    std::uint32_t index = 0;
    if (tag == kBigObjectTag) {
        std::uint32_t big = 0;
        *this >> big;
        if (!(big & kBigClassTag)) {
            repeated = true;
            index = big;
        } else {
            index = big & ~kBigClassTag;
        }
    } else if (tag != kNewClassTag && !(tag & kClassTag)) {
        repeated = true;
        index = tag;
    }
    if (repeated) {
        // Also null for an index that names a class record, or an object that was forgotten or
        // failed to load.
        Object* seen = loadMap_.ObjectAt(index);
        if (!seen)
            throw ArchiveException(ArchiveException::Cause::BadIndex, "reference to an unknown object");
        // Refused before the object is looked at: its owner may have freed it already.
        if (taking)
            throw ArchiveException(ArchiveException::Cause::BadFormat, kCorruptFileText);
        CheckExpected(&seen->GetRuntimeClass(), expected);
        return seen;
    }

    const RuntimeClass* c = nullptr;
    std::uint16_t schema = 0;
    if (tag == kNewClassTag) {
        c = ReadNewClassRecord(schema);
    } else {
        // 0x8005 gives 5. The long form already had its class bit removed above.
        if (tag != kBigObjectTag)
            index = tag & ~kClassTag;
        const LoadedIndexes::ClassRecord* record = loadMap_.ClassAt(index);
        if (!record)
            throw ArchiveException(ArchiveException::Cause::BadIndex, "reference to an unknown class record");
        c = record->cls;
        schema = record->schema;
    }
    CheckExpected(c, expected);

    // Objects inside objects are read by recursion: a file nesting them without end must not
    // exhaust the stack.
    if (depth_ >= kMaxObjectDepth)
        throw ArchiveException(ArchiveException::Cause::BadFormat, "objects nested too deeply");
    // The class must match exactly: a derived object would not fit in the scratch object.
    const bool inScratch = scratch && &scratch->GetRuntimeClass() == c;
    Object* object = inScratch ? scratch : c->create();
    // Entered before its contents are read, as the writer does, so that references back to it from
    // inside resolve and nested objects get matching indexes.
    const std::size_t slot = loadMap_.AddObject(object);
    if (slotOut)
        *slotOut = slot;
    // Nested objects overwrite currentSchema_, so the outer value is put back for whatever the
    // enclosing Serialize still has to read.
    std::uint16_t outerSchema = currentSchema_;
    currentSchema_ = schema;
    ++depth_;
    try {
        object->Serialize(*this);
    } catch (...) {
        // What it read inside goes with it.
        loadMap_.ForgetObjectsSince(slot);
        if (!inScratch)
            delete object;
        currentSchema_ = outerSchema;
        --depth_;
        throw;
    }
    --depth_;
    currentSchema_ = outerSchema;
    created = true;
    return object;
}

}  // namespace korvalin::platform
