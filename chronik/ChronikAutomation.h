#pragma once

#include "chronik/AutomationDate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvalin {

class CChronikDoc;

/// @brief An error a method of the viewer raised itself (a bad argument, a failed store); the
/// client receives it as an error of the call and does not retry.
class ChronikMethodError : public std::runtime_error {
public:
    enum class Kind { InvalidArgument, Database };
    ChronikMethodError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind GetKind() const { return kind_; }

private:
    Kind kind_;
};

/// @brief The call itself failed: the viewer went away or the connection broke. The client
/// answers it by creating a new viewer object and calling again.
class ChronikConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// @brief The viewer is there but did not answer the call in time: it is busy with a long
/// operation, or held up. It still holds its event database, so the client neither replaces it
/// (a new viewer would find the database in use) nor repeats the call (the viewer may still
/// carry it out); the call fails and the user is told.
class ChronikBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The viewer started and answered, but cannot serve (its event database is in use by another
/// viewer, or cannot be opened): the reason is the viewer's own, not a missing program or bus.
class ChronikUnusableError : public ChronikConnectionError {
public:
    using ChronikConnectionError::ChronikConnectionError;
};

/// @brief The viewer's automation object "Chronik.Document": ten methods, in the order of
/// their dispatch ids 1 to 10. Longs are 32-bit, times are automation dates (days since
/// 30 December 1899), texts are UTF-8.
class IChronikAutomation {
public:
    virtual ~IChronikAutomation() = default;
    virtual void AddEvent(std::int32_t subtypeId, double time, std::int32_t milliseconds, const std::string& device,
                          const std::string& details, std::int32_t kdfId) = 0;                  // 1
    virtual void SetVisible(bool show) = 0;                                                     // 2
    virtual std::int32_t GetNumClasses() = 0;                                                   // 3
    virtual std::string GetClassName(std::int32_t classIndex) = 0;                              // 4
    virtual std::int32_t GetNumSubtypesInClass(std::int32_t classIndex, std::int32_t model) = 0;  // 5
    virtual std::string GetSubtypeName(std::int32_t classIndex, std::int32_t subtypeIndex,
                                       std::int32_t model) = 0;                                 // 6
    virtual std::string GetSubtypeFormatString(std::int32_t subtypeId) = 0;                     // 7
    virtual std::string GetString(std::int32_t stringCode) = 0;                                 // 8
    virtual std::int32_t GetSubtypeID(std::int32_t classIndex, std::int32_t subtypeIndex,
                                      std::int32_t model) = 0;                                  // 9
    virtual void AddKDF(const std::string& name, std::int32_t kdfId) = 0;                       // 10
};

/// @brief The viewer's side of the automation object: the document's methods with every
/// argument checked first and every database failure turned into a ChronikMethodError.
class ChronikAutomation : public IChronikAutomation {
public:
    /// The oldest and latest automation dates (1 January 100 and 31 December 9999).
    static constexpr double kMinDate = kFirstAutomationDate;
    static constexpr double kMaxDate = kEndAutomationDate;

    /// `showWindow` shows (true) or hides the main window; empty when the program has none.
    ChronikAutomation(CChronikDoc& doc, std::function<void(bool)> showWindow);

    void AddEvent(std::int32_t subtypeId, double time, std::int32_t milliseconds, const std::string& device,
                  const std::string& details, std::int32_t kdfId) override;
    void SetVisible(bool show) override;
    std::int32_t GetNumClasses() override;
    std::string GetClassName(std::int32_t classIndex) override;
    std::int32_t GetNumSubtypesInClass(std::int32_t classIndex, std::int32_t model) override;
    std::string GetSubtypeName(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model) override;
    std::string GetSubtypeFormatString(std::int32_t subtypeId) override;
    std::string GetString(std::int32_t stringCode) override;
    std::int32_t GetSubtypeID(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model) override;
    void AddKDF(const std::string& name, std::int32_t kdfId) override;

private:
    template <class F>
    auto Guarded(F&& f) -> decltype(f());
    /// Throws when the document let its file go because it was removed or replaced.
    void RefuseLostFile() const;

    CChronikDoc& doc_;
    std::function<void(bool)> showWindow_;
};

/// @brief The designer's side: calls the viewer through an object made by a factory, and when a
/// call fails because the viewer went away, makes a new object and calls again, at most five
/// attempts a call. Errors of the method itself reach the caller.
class ChronikAutomationClient {
public:
    static constexpr int kAttempts = 5;
    /// Makes a new viewer object; throws ChronikConnectionError when none can be made.
    using Factory = std::function<std::unique_ptr<IChronikAutomation>()>;

    explicit ChronikAutomationClient(Factory factory);

    /// Releases a held object and makes a new one; false when that fails.
    bool Create();
    void Release() { object_.reset(); }
    bool IsCreated() const { return object_ != nullptr; }
    /// Called after every successful (re-)creation, for example to read the Enabled setting.
    void SetOnCreated(std::function<void()> onCreated) { onCreated_ = std::move(onCreated); }
    /// Called when a creation fails ("Cannot start event log client"), with why: what the bus or
    /// the viewer answered, and whether the viewer itself refused (`ChronikUnusableError`).
    using CreateFailed = std::function<void(const std::string& reason, bool viewerRefused)>;
    void SetOnCreateFailed(CreateFailed onFailed) { onFailed_ = std::move(onFailed); }

    /// Called when a call found the viewer there but busy (`ChronikBusyError`), with why.
    void SetOnBusy(std::function<void(const std::string& reason)> onBusy) { onBusy_ = std::move(onBusy); }

    /// Runs `call` on the object with the retry rule; false when no object is held, when it
    /// cannot be re-created, after five failed attempts, or when the viewer did not answer in
    /// time (it is kept: it is busy, not gone).
    bool Call(const std::function<void(IChronikAutomation&)>& call);

private:
    Factory factory_;
    std::unique_ptr<IChronikAutomation> object_;
    std::function<void()> onCreated_;
    CreateFailed onFailed_;
    std::function<void(const std::string&)> onBusy_;
};

}  // namespace korvalin
