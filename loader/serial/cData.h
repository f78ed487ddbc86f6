#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvalin {

/// @brief One parameter value received from a device: the handle and method it belongs to and
/// its bytes. Elements are read in the host's byte order; reads past the end give 0.
class cData {
public:
    cData() = default;
    cData(const cData&) = delete;
    cData& operator=(const cData&) = delete;

    /// Keeps handle and method and a copy of the bytes; a length of 0 leaves the value empty
    /// and returns 0.
    int Set(const std::uint8_t* bytes, std::size_t length, std::uint32_t handle, std::uint32_t method);
    std::uint8_t Byte(std::size_t index) const;
    std::uint16_t Word(std::size_t index) const;  ///< Only tests call it.
    std::uint32_t Dword(std::size_t index) const;  ///< Only tests call it.
    /// True for a device's reply to a script message (types 256 to 258, which the reply
    /// carries as its handle), false for a value report.
    bool IsReply() const { return handle >= 256 && handle <= 258; }

    std::uint32_t handle = 0;
    std::uint32_t method = 0;
    std::uint16_t length = 0;
    const std::uint8_t* Bytes() const { return bytes_.get(); }

private:
    friend class cDataList;
    cData* next_ = nullptr;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

/// @brief The owning, singly linked list in which received values wait for the test run. It
/// keeps the newest `kMaxWaiting` values: a device that keeps reporting while nothing takes
/// its values never makes it grow without end.
class cDataList {
public:
  static constexpr std::size_t kMaxWaiting = 1000;

  cDataList() = default;
  ~cDataList() { RemoveAll(); }
  cDataList(const cDataList&) = delete;
  cDataList& operator=(const cDataList&) = delete;

  /// Appends (dropping the oldest value when the list is full); the list owns the value
  /// from then on. Always 1.
  int AddTail(std::unique_ptr<cData> value);
  /// Unlinks and deletes the value; one not in the list is ignored.
  void Remove(cData* value);
  cData* GetAt(std::size_t index) const;
  bool IsEmpty() const { return head_ == nullptr; }
  std::size_t GetCount() const { return count_; }
  void RemoveAll();

private:
    cData* head_ = nullptr;
    cData* tail_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace korvalin
