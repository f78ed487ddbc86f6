/*
 * Stands between one cSerial connection and the two dialogs. Calls from the dialogs are passed on
 * to the connection, or give null, 0 or nothing when there is none. Traffic comes back through the
 * cSerialHost methods and goes to whichever windows are registered, with raw replies held in order
 * until the loader window takes them.
 */
#include "loader/serial/LoaderHub.h"

#include "loader/serial/LoaderBoxes.h"
#include "platform/Profile.h"
#include "platform/UiServices.h"

#include <cctype>

namespace korvalin {

LoaderHub::LoaderHub(platform::Profile& loaderSettings, platform::Profile* programProfile, std::string commsProgram)
    : loaderSettings_(loaderSettings), programProfile_(programProfile), commsProgram_(std::move(commsProgram)),
      self_(std::make_shared<LoaderHub*>(this))
{
}

// self_ is emptied first, so an end try still posted to the UI thread finds null and does nothing.
// The connection has this hub as its host, so it goes before the lists, which would otherwise be
// destroyed ahead of it.
LoaderHub::~LoaderHub()
{
    *self_ = nullptr;
    serial_.reset();
}

std::uint16_t LoaderHub::PortIndexFromText(const std::string& text)
{
    if (text.size() <= 4)
        return 0;
    unsigned number = 0;
    // The limit on number keeps a long row of digits from overflowing. "Com 12" reads as 12, which
    // is outside 1 to 4 and gives index 0.
    for (std::size_t i = 4; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && number < 100; ++i)
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
    return number >= 1 && number <= 4 ? static_cast<std::uint16_t>(number - 1) : 0;
}

cSerial* LoaderHub::OpenConnection()
{
    if (serial_)
        return nullptr;
    std::string port = loaderSettings_.GetString("Comms", "Port", "Com 1").substr(0, 49);
    serial_ = std::make_unique<cSerial>(*this, programProfile_, PortIndexFromText(port), commsProgram_);
    // The waits must be in place before the session starts, or it would begin with the
    // connection's own.
    serial_->Waits() = serialWaits;
    serial_->StartSession();
    return serial_.get();
}

void LoaderHub::EndConnection()
{
    EndConnectionTry(kEndRetries);
}

void LoaderHub::EndConnectionTry(int triesLeft)
{
    if (!serial_)
        return;
    // With kEndRetries at 50 the stop request is made at most 51 times; the last try deletes the
    // connection even if it is refused.
    if (serial_->StopComms() || triesLeft <= 0) {
        serial_.reset();
        return;
    }
    std::shared_ptr<LoaderHub*> self = self_;
    // Posting instead of looping lets the UI thread handle other work between tries. The lambda
    // holds self_ rather than this, as the hub may be gone by then.
    platform::Ui().PostToUiThread([self, triesLeft] {
        if (*self)
            (*self)->EndConnectionTry(triesLeft - 1);
    });
}

const BoxRecord* LoaderHub::RequestIds()
{
    return serial_ ? serial_->RequestIds() : nullptr;
}

const std::vector<std::unique_ptr<BoxRecord>>* LoaderHub::FoundDevices() const
{
    return serial_ ? &serial_->FoundDevices() : nullptr;
}

void LoaderHub::NumberDevices()
{
    if (serial_)
        serial_->NumberDevices();
}

int LoaderHub::SendToDevice(std::uint16_t deviceNumber, std::uint32_t type, const std::uint8_t* payload, std::size_t length)
{
    return serial_ ? serial_->SendToDevice(deviceNumber, type, payload, length) : 0;
}

void LoaderHub::RegisterTestRun(bool registering, TestRunWindow* window)
{
    if (registering)
        testRun_ = window;
    else if (testRun_ == window)
        testRun_ = nullptr;
}

void LoaderHub::SetHandles(std::uint16_t firstAuto, std::uint16_t harness)
{
    if (serial_)
        serial_->SetHandles(firstAuto, harness);
}

cDataList& LoaderHub::Values()
{
    if (!values_)
        values_ = std::make_unique<cDataList>();
    return *values_;
}

void LoaderHub::SetLoaderWindow(ProgramLoaderWindow* window)
{
    loaderWindow_ = window;
    heldReplies_.clear();
}

void LoaderHub::OnRawReply(std::vector<std::uint8_t> reply)
{
    // Without a program-loader dialog nobody waits for a reply: it is freed. One the dialog
    // cannot take now waits here, behind those already waiting, so none is lost or overtaken.
    if (!loaderWindow_)
        return;
    heldReplies_.push_back(std::move(reply));
    OfferHeldReplies();
}

void LoaderHub::OfferHeldReplies()
{
    // The reply is handed over as a copy and removed only once taken, so a refused one stays whole
    // at the front.
    while (loaderWindow_ && !heldReplies_.empty() && loaderWindow_->StoreReply(heldReplies_.front()))
        heldReplies_.pop_front();
}

void LoaderHub::OnValue(std::unique_ptr<cData> value)
{
    // Values are dropped unless a test run is registered and Values() has been called, since that
    // call creates the list.
    if (!values_ || !testRun_)
        return;
    values_->AddTail(std::move(value));
    testRun_->OnValueQueued();
}

void LoaderHub::OnBoxRecord(const BoxRecord& record)
{
    if (testRun_)
        testRun_->OnBoxRecord(record);
    if (loaderWindow_)
        loaderWindow_->OnBoxRecord(record);
}

void LoaderHub::OnCommsError()
{
    if (serial_)
        TitledMessageBox("Could not start comms.", platform::Ui().ProductTitle(), platform::kMbOk | platform::kMbIconWarning);
}

}  // namespace korvalin
