#pragma once

#include "platform/File.h"
#include "platform/LargeTableAllocator.h"
#include "platform/RuntimeClass.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace korvalin::platform {

/// @brief Failure while reading or writing an archive.
class ArchiveException : public std::runtime_error {
public:
    enum class Cause {
        EndOfFile,   ///< the stream ended inside a value
        BadFormat,   ///< bytes that cannot be what the reader expects
        BadClass,    ///< an object of an unknown or unexpected class
        BadSchema,   ///< a class stored with a schema this program does not read
        BadIndex,    ///< a back reference to an object or class never seen
    };
    ArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
    Cause GetCause() const { return cause_; }

private:
    Cause cause_;
};

/// The text of an archive exception for a file whose objects contradict each other.
inline constexpr const char* kCorruptFileText = "File has become corrupted\n";

/// @brief What a reader may ask of the document being read or written.
class ArchiveDocument {
public:
    virtual ~ArchiveDocument() = default;
    /// The version of the file being read (or the current one when writing).
    virtual int GetFileVersion() const = 0;
};

/// @brief The framework archive: a buffered, one-direction stream over a File, numbers stored
/// little-endian, with the framework's string form and object tagging.
///
/// Object tagging (16-bit words unless said): 0 is a null object; 0xFFFF introduces a class not
/// yet seen (schema, name length, name bytes); 0x8000 | index names a class seen before; a plain
/// index (< 0x7FFF) names an object seen before; 0x7FFF escapes to a 32-bit value for large
/// indexes (0x80000000 | index for classes). Classes and objects share one index sequence
/// counting from 1 in order of first appearance, the class before its object.
class Archive {
public:
    enum class Mode { Load, Store };

    Archive(File& file, Mode mode, std::size_t bufferSize = 4096, ArchiveDocument* document = nullptr);
    /// A storing archive writes what it buffered; errors there are lost, so call Close.
    virtual ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsLoading() const { return mode_ == Mode::Load; }
    bool IsStoring() const { return mode_ == Mode::Store; }
    File& GetFile() { return file_; }
    ArchiveDocument* GetDocument() const { return document_; }
    void SetDocument(ArchiveDocument* document) { document_ = document; }

    /// Storing: writes the buffer out. Loading: gives unread buffered bytes back to the file,
    /// so that the file position is the archive's logical position.
    void Flush();
    /// Flushes and detaches from the file; the archive is unusable afterwards.
    void Close();
    /// The logical position (the file's position after Flush).
    std::uint64_t GetPosition();
    /// Empties the buffer and moves the file.
    void Seek(std::int64_t offset, File::SeekFrom from);
    /// Bytes between the logical position and the end of the file (loading).
    std::uint64_t BytesRemaining() const;
    /// Throws BadFormat when fewer than n bytes remain: call before trusting a stored length.
    void RequireAvailable(std::uint64_t n) const;

    void Write(const void* data, std::size_t n);
    /// Reads up to n bytes; returns how many were read.
    std::size_t Read(void* data, std::size_t n);
    /// Reads exactly n bytes or throws EndOfFile.
    void ReadExact(void* data, std::size_t n);
    /// Loading: the bytes read from the file but not yet handed out, so that a reader of many
    /// short records can look at them where they lie instead of copying each one out; valid
    /// until the archive next reads. Storing: none.
    std::string_view PeekBuffered() const
    {
        if (!IsLoading())
            return {};
        return {reinterpret_cast<const char*>(buffer_.data()) + bufferPos_, bufferUsed_ - bufferPos_};
    }
    /// Loading: hands out the first n bytes of PeekBuffered (n at most its size) as read.
    void SkipBuffered(std::size_t n) { bufferPos_ += std::min(n, bufferUsed_ - bufferPos_); }

    template <class T>
        requires std::is_arithmetic_v<T>
    Archive& operator<<(T value)
    {
        StoreLittleEndian(&value, sizeof value);
        return *this;
    }
    template <class T>
        requires std::is_arithmetic_v<T>
    Archive& operator>>(T& value)
    {
        LoadLittleEndian(&value, sizeof value);
        return *this;
    }

    /// The framework string form: one length byte, or 0xFF + 16 bits, or 0xFF 0xFFFF + 32 bits.
    void WriteString(const std::string& text);
    std::string ReadString();

    void WriteObject(const Object* object);
    /// Writes `object` as a new object that nothing else in the archive refers to, such as a
    /// copy made only to be written (identities a list keeps in a compact form): it takes the
    /// next index, as WriteObject does, but its address is not remembered, so that another
    /// object written later at the same address is written whole.
    void WriteUnreferencedObject(const Object& object);
    /// Storing: makes room for the indexes of about `count` objects and class records at once,
    /// so that a large save does not rebuild its table of written objects as it grows. A hint:
    /// more or fewer may be written.
    void ReserveObjects(std::size_t count) { storeMap_.Reserve(count); }
    /// Every object the archive creates has one owner from the moment it is read: the caller
    /// of the read that created it, or the archive itself for `ReadObjectForContents`. A later
    /// reference to it in the file is only a reference, never a second owner.
    ///
    /// Reads an object. A new object is created and belongs to the caller; a repeated one is
    /// the pointer returned before, still owned where it was first read (whose owner must keep
    /// it while the archive reads). When `expected` is given, an object of another class is
    /// BadClass. Returns null for the null tag.
    Object* ReadObject(const RuntimeClass* expected = nullptr);
    /// Reads an object that the caller will own. Since every object read before has its owner
    /// already, a reference to one is a corrupt file (BadFormat, `kCorruptFileText`): the
    /// writer never stores one object in two owning places.
    Object* TakeObject(const RuntimeClass* expected = nullptr);
    /// Reads an object that the caller copies from and then frees, as TakeObject reads it; the
    /// archive forgets it at once, with every object read inside it (which its owner frees with
    /// it), so that a later reference to any of them is a corrupt file rather than a pointer to
    /// freed memory. Null for the null tag.
    std::unique_ptr<Object> TakeObjectToCopy(const RuntimeClass* expected = nullptr);
    /// As TakeObjectToCopy, but an object of `scratch`'s class exactly is read into `scratch`
    /// instead of a new object, so that a list of hundreds of thousands of identities read one
    /// by one makes none on the heap; that class's Serialize must set every field it reads. An
    /// object of another class is made as TakeObjectToCopy makes it and kept in `made`. Returns
    /// the object read (`scratch` or `made`'s), or null for the null tag.
    Object* TakeObjectToCopy(const RuntimeClass* expected, Object& scratch, std::unique_ptr<Object>& made);
    /// Loading: a mark of how far the archive has read, for ForgetObjectsSince.
    std::size_t ReadMark() const { return loadMap_.Size(); }
    /// Loading: forgets every object read since `mark` (the class records stay known), for a
    /// reader that frees what it read while the archive reads on: an object freed with its
    /// owner leaves nothing behind that a later reference could reach, which is then a corrupt
    /// file.
    void ForgetObjectsSince(std::size_t mark) { loadMap_.ForgetObjectsSince(mark); }
    /// Reads an object only for what it holds: a new object is kept by the archive until the
    /// archive ends, so that a later reference to it still finds a live object; a repeated one
    /// is read where it is owned. The pointer is valid until the archive ends.
    Object* ReadObjectForContents(const RuntimeClass* expected = nullptr);
    /// The schema of the class of the object being read (valid inside its Serialize).
    std::uint16_t GetObjectSchema() const { return currentSchema_; }

    void WriteClass(const RuntimeClass& c);

private:
    void StoreLittleEndian(const void* value, std::size_t n)
    {
        if (bufferUsed_ + n > buffer_.size())
            FlushStore();
        std::memcpy(buffer_.data() + bufferUsed_, value, n);  // the hosts are little-endian
        bufferUsed_ += n;
    }
    void LoadLittleEndian(void* value, std::size_t n)
    {
        if (bufferPos_ + n <= bufferUsed_) {
            std::memcpy(value, buffer_.data() + bufferPos_, n);
            bufferPos_ += n;
        } else {
            ReadExact(value, n);
        }
    }
    void FlushStore();
    bool FillBuffer();
    /// Takes the next index for `key`; null: for an object no search will ask for.
    void MapStoredIndex(const void* key);
    const RuntimeClass* ReadNewClassRecord(std::uint16_t& schema);
    /// `taking`: a repeated object is refused as a corrupt file.
    /// `slot`, when given, receives the table index of a newly created object; `scratch`, when
    /// given, is read into in place of a new object of its class.
    Object* ReadObjectEntry(const RuntimeClass* expected, bool& created, bool taking = false,
                            std::size_t* slot = nullptr, Object* scratch = nullptr);

    File& file_;
    Mode mode_;
    ArchiveDocument* document_;
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferUsed_ = 0;  // bytes in the buffer (storing: written; loading: filled)
    std::size_t bufferPos_ = 0;   // loading: next byte to hand out
    bool closed_ = false;
    mutable bool lengthKnown_ = false;
    mutable std::uint64_t fileLength_ = 0;
    mutable bool positionKnown_ = false;
    mutable std::uint64_t filePosition_ = 0;  // loading: the file's position while known

    /// @brief Storing: the index written for each class record and object, by address. A save
    /// of a large design writes hundreds of thousands of objects, nearly all new, so a search
    /// nearly always ends at an empty slot: the table is open addressing in which a slot is one
    /// byte (taken, and seven bits of the key's hash) beside a second array of the slots'
    /// indexes, so that a miss reads only the small array, where a wider slot had the save wait
    /// on memory for every object. The keys lie in one array in index order, read only when a
    /// mark matches.
    class StoredIndexes {
    public:
        /// The index written for `key`, or 0 when there is none.
        std::uint32_t Find(const void* key) const;
        /// Records `key` under the next index (Size() + 1): a key not recorded yet.
        void Insert(const void* key);
        /// Takes the next index for an object no search will ask for.
        void Skip() { keys_.push_back(nullptr); }
        /// Makes room for `count` keys in all without growing again.
        void Reserve(std::size_t count);
        std::size_t Size() const { return keys_.size(); }

    private:
        static constexpr std::uint8_t kTaken = 0x80;
        static std::uint64_t Hash(const void* key);
        static std::uint8_t MarkOf(std::uint64_t hash) { return static_cast<std::uint8_t>(kTaken | (hash >> 32 & 0x7F)); }
        std::size_t SlotOf(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }
        /// Puts the key of `index` in a free slot.
        void Place(std::uint32_t index);
        void Rehash(std::size_t slots);

        std::vector<std::uint8_t, LargeTableAllocator<std::uint8_t>> marks_;     // 0: an empty slot
        std::vector<std::uint32_t, LargeTableAllocator<std::uint32_t>> slots_;  // the slot's index
        std::vector<const void*, LargeTableAllocator<const void*>> keys_;       // keys_[index - 1]
        std::size_t placed_ = 0;  // keys in the slots (skipped indexes have none)
        int shift_ = 64;
    };

    // Storing: index of each class record and object written.
    StoredIndexes storeMap_;
    // Storing: the class written last and its index: objects of one class mostly come together.
    const RuntimeClass* lastClass_ = nullptr;
    std::uint32_t lastClassIndex_ = 0;
    /// @brief Loading: what each index names, one word per index, since a design file names
    /// hundreds of thousands of objects and only a few dozen classes. A word is an object's
    /// address, or a class record's place among `classes_` shifted left with the low bit set
    /// (objects lie at even addresses), or 0 for the null object and an object whose reading
    /// failed.
    class LoadedIndexes {
    public:
        struct ClassRecord {
            const RuntimeClass* cls;
            std::uint16_t schema;
        };
        std::size_t Size() const { return words_.size(); }
        void AddClass(const RuntimeClass* cls, std::uint16_t schema);
        /// Adds the object and returns its index.
        std::size_t AddObject(Object* object);
        /// Forgets the objects from `index` on; class records stay.
        void ForgetObjectsSince(std::size_t index)
        {
            for (std::size_t i = index; i < words_.size(); ++i)
                if (!(words_[i] & 1))
                    words_[i] = 0;
        }
        /// The object at `index`, or null when there is none (or a class record).
        Object* ObjectAt(std::size_t index) const
        {
            const std::uintptr_t word = index < words_.size() ? words_[index] : 0;
            return word & 1 ? nullptr : reinterpret_cast<Object*>(word);
        }
        /// The class record at `index`, or null when there is none (or an object).
        const ClassRecord* ClassAt(std::size_t index) const
        {
            const std::uintptr_t word = index < words_.size() ? words_[index] : 0;
            return word & 1 ? &classes_[word >> 1] : nullptr;
        }

    private:
        std::vector<std::uintptr_t> words_{0};  // index 0 is the null object
        std::vector<ClassRecord> classes_;
    };
    LoadedIndexes loadMap_;
    std::uint16_t currentSchema_ = 0;
    // Loading: how many objects are being read one inside another, and the most allowed.
    static constexpr int kMaxObjectDepth = 200;
    int depth_ = 0;
    std::vector<std::unique_ptr<Object>> kept_;  // objects read only for their contents
};

}  // namespace korvalin::platform
