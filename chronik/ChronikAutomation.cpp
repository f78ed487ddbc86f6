#include "chronik/ChronikAutomation.h"

#include "chronik/CChronikDoc.h"
#include "chronik/DatabaseError.h"

#include <cmath>

namespace korvalin {

ChronikAutomation::ChronikAutomation(CChronikDoc& doc, std::function<void(bool)> showWindow)
    : doc_(doc), showWindow_(std::move(showWindow))
{
}

// A failure of the database reaches the client as an error of its call, never as a silent
// success: the designer then knows that the event was not stored.
template <class F>
auto ChronikAutomation::Guarded(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const ChronikMethodError&) {
        throw;
    } catch (const std::exception& e) {
        throw ChronikMethodError(ChronikMethodError::Kind::Database, e.what());
    }
}

void ChronikAutomation::AddEvent(std::int32_t subtypeId, double time, std::int32_t milliseconds,
                                 const std::string& device, const std::string& details, std::int32_t kdfId)
{
    // A time the list cannot show would be stored as something else than what the device
    // logged. Milliseconds (or, without a time, the relative value) keep their low 16 bits.
    if (!std::isfinite(time) || time < kMinDate || time >= kMaxDate)
        throw ChronikMethodError(ChronikMethodError::Kind::InvalidArgument,
                                 "AddEvent: the time is not a date between the years 100 and 9999");
    Guarded([&] {
        RefuseLostFile();
        // An event of a subtype or design file the viewer does not know would be stored and
        // never listed: the client hears of it instead.
        if (!doc_.IsUnusable()) {
            if (!doc_.HasSubtype(subtypeId))
                throw ChronikMethodError(ChronikMethodError::Kind::InvalidArgument,
                                         "AddEvent: no event subtype " + std::to_string(subtypeId));
            if (!doc_.HasKDF(kdfId))
                throw ChronikMethodError(ChronikMethodError::Kind::InvalidArgument,
                                         "AddEvent: no design file " + std::to_string(kdfId) +
                                             " (AddKDF names it first)");
        }
        doc_.AddEvent(subtypeId, time, milliseconds, device, details, kdfId);
    });
}

void ChronikAutomation::SetVisible(bool show)
{
    if (showWindow_)
        Guarded([&] { showWindow_(show); });
}

std::int32_t ChronikAutomation::GetNumClasses()
{
    return Guarded([&] { return doc_.GetNumClasses(); });
}

std::string ChronikAutomation::GetClassName(std::int32_t classIndex)
{
    return Guarded([&] { return doc_.GetClassName(classIndex); });
}

std::int32_t ChronikAutomation::GetNumSubtypesInClass(std::int32_t classIndex, std::int32_t model)
{
    return Guarded([&] { return doc_.GetNumSubtypesInClass(classIndex, model); });
}

std::string ChronikAutomation::GetSubtypeName(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model)
{
    return Guarded([&] { return doc_.GetSubtypeName(classIndex, subtypeIndex, model); });
}

std::string ChronikAutomation::GetSubtypeFormatString(std::int32_t subtypeId)
{
    return Guarded([&] { return doc_.GetSubtypeFormatString(subtypeId); });
}

std::string ChronikAutomation::GetString(std::int32_t stringCode)
{
    return Guarded([&] { return doc_.GetString(stringCode); });
}

std::int32_t ChronikAutomation::GetSubtypeID(std::int32_t classIndex, std::int32_t subtypeIndex, std::int32_t model)
{
    return Guarded([&] { return doc_.GetSubtypeID(classIndex, subtypeIndex, model); });
}

void ChronikAutomation::AddKDF(const std::string& name, std::int32_t kdfId)
{
    Guarded([&] {
        RefuseLostFile();
        doc_.AddKDF(name, kdfId);
    });
}

void ChronikAutomation::RefuseLostFile() const
{
    // The viewer let its file go when it was removed or replaced: the client hears that its
    // events are not stored, rather than a silent success.
    if (!doc_.LostFile().empty())
        throw DatabaseError::FileGone(doc_.LostFile());
}

ChronikAutomationClient::ChronikAutomationClient(Factory factory) : factory_(std::move(factory)) {}

bool ChronikAutomationClient::Create()
{
    object_.reset();
    std::string reason = "no viewer object was made";
    bool viewerRefused = false;
    try {
        object_ = factory_();
    } catch (const ChronikConnectionError& e) {
        object_.reset();
        reason = e.what();
        viewerRefused = dynamic_cast<const ChronikUnusableError*>(&e) != nullptr;
    }
    if (!object_) {
        if (onFailed_)
            onFailed_(reason, viewerRefused);
        return false;
    }
    if (onCreated_)
        onCreated_();
    return true;
}

bool ChronikAutomationClient::Call(const std::function<void(IChronikAutomation&)>& call)
{
    if (!object_)
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        try {
            call(*object_);
            return true;
        } catch (const ChronikBusyError& e) {
            // The viewer is there and holds the database: a new one could not have it.
            if (onBusy_)
                onBusy_(e.what());
            return false;
        } catch (const ChronikConnectionError&) {
            // The viewer went away: a new object starts a new viewer.
            if (!Create())
                return false;
        }
    }
    return false;
}

}  // namespace korvalin
