// The document's writers of new rows: events and design files from the designer.
#include "chronik/CChronikDoc.h"

#include "chronik/DatabaseError.h"
#include "chronik/TextLimits.h"

namespace korvalin {

void CChronikDoc::AddEvent(std::int32_t subtypeId, double timeDate, std::int32_t milliseconds,
                           const std::string& device, const std::string& details, std::int32_t kdfId)
{
    if (unusable_ || !events_ || !events_->IsOpen())
        return;
    RefuseGoneFile();
    // The first event after the list was filled makes every older event read.
    if (!newEvents_)
        MarkAllRead();

    // Events of one time (or, without a time, of one relative value) are numbered in the order
    // they arrive, so that the list can keep that order.
    if (timeDate == 0.0)
        orderCounter_ = milliseconds == lastMilliseconds_ ? orderCounter_ + 1 : 0;
    else
        orderCounter_ = lastEventTime_ && *lastEventTime_ == timeDate ? orderCounter_ + 1 : 0;
    lastEventTime_ = timeDate;
    lastMilliseconds_ = milliseconds;

    if (deviceSize_ < 0)
        deviceSize_ = events_->GetFieldSize("Device");
    if (detailsSize_ < 0)
        detailsSize_ = events_->GetFieldSize("Details");

    events_->AddNew();
    events_->m_SubtypeId = subtypeId;
    events_->m_TimeDate = timeDate;
    // The columns hold 16 bits; the higher bits are dropped.
    events_->m_Milliseconds = static_cast<std::int16_t>(static_cast<std::uint16_t>(milliseconds & 0xffff));
    events_->m_Order = static_cast<std::int16_t>(static_cast<std::uint16_t>(orderCounter_ & 0xffff));
    // A device name keeps its end, where the designer puts the part that tells devices apart.
    events_->m_Device = KeepLastChars(device, deviceSize_);
    events_->m_Details = KeepFirstChars(details, detailsSize_);
    events_->m_KDFId = kdfId;
    events_->Update();
    newEvents_ = true;
}

void CChronikDoc::AddKDF(const std::string& name, std::int32_t kdfId)
{
    if (unusable_ || !kdfs_ || !kdfs_->IsOpen())
        return;
    RefuseGoneFile();
    if (kdfNameSize_ < 0)
        kdfNameSize_ = kdfs_->GetFieldSize("KDFName");
    const std::string stored = KeepLastChars(name, kdfNameSize_);
    bool indexed = true;
    try {
        if (kdfs_->GetCurrentIndex() != "idxKDFId")
            kdfs_->SetCurrentIndex("idxKDFId");
    } catch (const DatabaseError& e) {
        if (e.Number() != DatabaseError::kNoSuchIndex)
            throw;
        indexed = false;
    }
    if (indexed && kdfs_->Seek(kdfId)) {
        // The designer registers its design before every event: a name that did not change
        // is no write.
        if (kdfs_->m_KDFName == stored)
            return;
        kdfs_->Edit();
        kdfs_->m_KDFName = stored;
        kdfs_->Update();
        return;
    }
    // Without the index a row is only added to an empty table, where it cannot be a duplicate.
    if (!indexed && kdfs_->GetRecordCount() != 0)
        return;
    kdfs_->AddNew();
    kdfs_->m_KDFName = stored;
    kdfs_->m_KDFId = kdfId;
    kdfs_->Update();
}

}  // namespace korvalin
