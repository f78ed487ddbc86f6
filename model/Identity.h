#pragma once

#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalin {

/// @brief The identity of a model object: a kind, a name and a unique number, each of the two
/// last valid or not.
///
/// Two identities are equal only when their kinds are equal; then the numbers decide when both
/// are valid, else the names (byte for byte) when both are valid; else they are not equal.
class Identity : public platform::Object {
public:
    enum : std::uint32_t { kNumberValid = 1, kNameValid = 2 };

    Identity() = default;
    /// A name-only identity of kind 0.
    explicit Identity(std::string_view name);
    Identity(const Identity&) = default;
    /// An identity with these fields exactly, as one is read from a file.
    static Identity WithFields(std::int32_t kind, std::uint32_t flags, std::uint32_t number, std::string_view name);
    /// An identity with these fields, named by the decimal text of `number`: WithFields with
    /// that text, without the text written out and read back.
    static Identity NamedByNumber(std::int32_t kind, std::uint32_t flags, std::uint32_t number);
    Identity& operator=(const Identity&) = default;
    ~Identity() override = default;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Counted-string name, 32-bit flags, 32-bit kind, 32-bit number.
    void Serialize(platform::Archive& archive) override;
    virtual bool IsEqual(const Identity& other) const;
    /// Whether kind, flags, number and name are all the same: stricter than IsEqual, for a
    /// copy that must stand for the other exactly.
    bool HasSameFields(const Identity& other) const
    {
        return kind_ == other.kind_ && flags_ == other.flags_ && number_ == other.number_ && SameName(other);
    }

    /// Becomes number-only with `number`, unless a number is valid already and force is false.
    void SetNumber(std::uint32_t number, bool force);
    /// Becomes name-only with `name`, unless a name is valid already and force is false.
    void SetName(const std::string& name, bool force);
    void SetNameAndNumber(std::uint32_t number, const std::string& name);
    void ClearName();  ///< Only tests call it.
    /// Copies kind, flags, name and number of `other` (not what a derived class adds).
    void AssignIdentity(const Identity& other) { Identity::operator=(other); }
    /// This object's identity part alone.
    Identity GetIdentity() const { return *this; }

    /// The name as a string of its own: most names are only the number's text, which is not
    /// kept apart.
    std::string GetName() const;
    /// The name without a string made: where the identity keeps it, or the number's text
    /// written into `digits`; valid while both are and the name is unchanged.
    std::string_view ViewName(char (&digits)[11]) const { return name_.View(number_, digits); }
    /// Whether the name is `text` byte for byte, without a string made.
    bool NameIs(std::string_view text) const;
    /// Whether the name is the decimal text of the number, as nearly every value's is.
    bool IsNamedByNumber() const;
    std::uint32_t GetNumber() const { return number_; }
    std::int32_t GetKind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    std::uint32_t GetFlags() const { return flags_; }
    bool HasNumber() const { return flags_ & kNumberValid; }
    bool HasName() const { return flags_ & kNameValid; }
    bool IsNameOnly() const { return flags_ == kNameValid; }

protected:
    /// Called when the name of an identity that was name-only changed (the registry finds such
    /// objects by their name), with the name it had.
    virtual void OnNameChanged(const std::string& oldName) { (void)oldName; }

private:
    /// @brief A name in one word: none, the decimal text of the identity's number (what nearly
    /// every managed value is called: a hundred thousand of them in a large design), or a
    /// block of its own holding the length and the bytes.
    class Name {
    public:
        Name() = default;
        Name(const Name& other) : word_(other.IsBlock() ? MakeBlock(other.BlockText()) : other.word_) {}
        Name& operator=(const Name& other)
        {
            if (this != &other) {
                Name copy(other);
                std::swap(word_, copy.word_);
            }
            return *this;
        }
        ~Name() { Free(); }

        /// Takes `text`, kept as the number's text when it is that of `number`.
        void Assign(std::string_view text, std::uint32_t number);
        /// Becomes the text of whatever the number is.
        void AssignNumberText()
        {
            Free();
            word_ = kNumberText;
        }
        /// The text; `digits` holds the number's text when that is the name.
        std::string_view View(std::uint32_t number, char (&digits)[11]) const;
        /// Keeps the text of `number` as a block, before the number changes.
        void Keep(std::uint32_t number);
        bool IsNumberText() const { return word_ == kNumberText; }

    private:
        static constexpr std::uintptr_t kNumberText = 1;
        bool IsBlock() const { return word_ > kNumberText; }
        std::string_view BlockText() const;
        static std::uintptr_t MakeBlock(std::string_view text);
        void Free();

        std::uintptr_t word_ = 0;
    };

    bool SameName(const Identity& other) const;
    /// Loading: reads the identity where the archive's buffer holds it, when it holds it
    /// whole; false, having read nothing, when it does not.
    bool ReadBuffered(platform::Archive& archive);
    /// Changes the name, then tells OnNameChanged when the identity was name-only and the name
    /// differs from what it was.
    void ChangeName(std::string_view name, std::uint32_t flags, std::uint32_t number);

    // The name first: the three words after it leave four bytes of padding at the end, where
    // a derived class places its first small member (every managed value is an Identity).
    Name name_;
    std::int32_t kind_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t number_ = 0;
};

}  // namespace korvalin
