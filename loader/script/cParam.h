#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin {

class cData;
class cDataList;

/// @brief One parameter of a running test: declared by a receive line of a script and filled
/// from the values the devices send, or made for a value report nobody asked for ("Unknown").
class cParam {
public:
    enum Type : std::int32_t { kNone = 0, kInt = 1, kWord = 2, kDword = 3, kByte = 4, kBool = 5, kCounter = 6, kMonitor = 7 };
    /// Most elements a receive line may ask for: the count comes from the script.
    static constexpr std::uint16_t kMaxElements = 1000;
    /// Longest display text kept (the text is cut there).
    static constexpr std::size_t kMaxText = 499;

    /// The engine's error for a receive line without "param", or with a number that does not
    /// fit its field (parameter number, scale, handle, method): refused, never wrapped.
    static constexpr int kErrorNumber = 9;

    /// Declares the parameter from a receive line: 0, or the engine's error 9, 11 or 12.
    int Parse(std::string_view line);
    /// 1 when the parameter takes the value item.
    int Update(const cData& item);
    /// Element `index`, scaled; 1 when a value was delivered.
    int GetValue(std::int32_t& out, std::uint16_t index);
    /// Selector 0 current, 1 maximum, 2 minimum, 3 mean (scaled), 5 update count; monitors only.
    int GetFloat(float& out, int selector) const;
    /// Fills a new parameter "Unknown" from an unsolicited value report.
    int SetFromUnknown(const cData& item);
    bool IsSame(const cParam& other) const;
    bool IsPending() const { return pending_ != 0; }
    bool IsDeclared() const { return declared_ != 0; }
    const std::string& GetText() const { return text_; }
    void Format();

    std::uint16_t Number() const { return number_; }
    std::int32_t GetType() const { return type_; }
    std::uint16_t ElementCount() const { return count_; }
    std::uint32_t Handle() const { return handle_; }
    std::uint32_t Method() const { return method_; }
    const std::string& Name() const { return name_; }
    std::uint16_t UpdateCount() const { return updates_; }

private:
    int ParseType(std::string_view line, std::size_t& keywordEnd);
    std::size_t ElementSize() const;
    std::uint32_t Element(std::uint16_t index) const;
    void SetElement(std::uint16_t index, std::uint32_t value);
    /// Element or statistic v scaled in integers as the type says.
    std::int32_t ScaleInt(std::uint32_t element) const;
    double ScaleFloat(double value) const;
    void TakeStatistic(std::int16_t value);

    std::uint16_t number_ = 0;
    std::string text_;
    std::uint16_t multiplier_ = 1;
    std::uint16_t divisor_ = 1;
    std::uint16_t addend_ = 0;
    std::uint16_t subtrahend_ = 0;
    std::uint16_t count_ = 0;
    std::uint32_t handle_ = 0;
    std::uint32_t method_ = 0;
    std::int32_t pending_ = 1;
    std::string name_;
    std::vector<std::uint8_t> elements_;
    std::int32_t type_ = kNone;
    std::int32_t declared_ = 0;
    std::uint16_t updates_ = 0;
    std::int16_t maximum_ = -32768;
    std::int16_t minimum_ = 32767;
    std::int32_t sum_ = 0;
};

/// @brief The parameters of the running test, and the queue of received value items that it
/// offers to them. Owns its parameters; the queue belongs to the main frame.
class cParamList {
public:
    /// Parameters made for value reports nobody asked for stop here: devices choose how many.
    static constexpr std::size_t kMaxParams = 1000;

    cParamList() = default;
    ~cParamList();
    cParamList(const cParamList&) = delete;
    cParamList& operator=(const cParamList&) = delete;

    /// A new empty parameter at the tail; null when none can be made.
    cParam* Append();
    cParam* GetAt(std::size_t index) const;
    std::uint16_t GetCount() const { return static_cast<std::uint16_t>(params_.size()); }
    bool AnyPending() const;
    /// Deletes every parameter and every queued item.
    void RemoveAll();
    /// Removes every other parameter that is the same as `kept`.
    void RemoveDuplicates(const cParam* kept);
    void SetDataList(cDataList* queue) { queue_ = queue; }
    /// Offers the queued items to the parameters; 1 when an existing parameter took one.
    int UpdateFromValue();
    int GetValue(std::int32_t& out, std::uint16_t number, std::uint16_t index);
    int GetFloat(float& out, std::uint16_t number, int selector);
    /// Reads a reference ("param3[1]", "fparam7[max]"): parameter number and element index or
    /// selector; 0 when the text is not one.
    int ParseLine(std::string_view text, std::uint16_t& number, std::uint16_t& index) const;
    int GetValueByText(std::int32_t& out, std::string_view text);
    int GetFloatByText(float& out, std::string_view text);

    /// The selector table of floating references: "", "max", "min", "mean", "rms", "update_count".
    static const char* const* Selectors();

private:
    bool busy_ = false;
    std::vector<std::unique_ptr<cParam>> params_;
    cDataList* queue_ = nullptr;
};

}  // namespace korvalin
