#include "app/DesignerApp.h"

#include "classlib/LoadClassLibrary.h"
#include "app/ProgramClasses.h"
#include "network/NetworkInfo.h"
#include "online/CommsEndpoint.h"
#include "online/DeviceMessageTypes.h"
#include "platform/ProgramPath.h"
#include "platform/UiServices.h"

#include <algorithm>

namespace korvalin {

DesignerApp::DesignerApp(std::string profilePath)
    : profile_(std::move(profilePath)), programDirectory_(platform::ExecutableDirectory())
{
    RegisterProgramClasses();
    document_ = std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_));
    SetDesignRegistry(&document_->Registry());
    session_ = std::make_unique<CommsSession>(*this);
}

DesignerApp::~DesignerApp()
{
    // The link goes before the library and the profile it reads.
    session_.reset();
    // The design's objects refer to the library's classes: they go first.
    document_.reset();
    SetDesignRegistry(nullptr);
    library_.RemoveAll();
    laws_.Clear();
}

void DesignerApp::NewDocument()
{
    // Closing a design stops the link first; the old design goes before the new one is made.
    StopComms();
    document_.reset();
    document_ = std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_));
    SetDesignRegistry(&document_->Registry());
    document_->OnNewDocument();
}

bool DesignerApp::OpenDocument(const std::string& path, LoginPrompt* prompt)
{
    auto opened = std::make_unique<CAPPKorvalinDoc>(&library_, BuiltInPasswords::FromProfile(profile_));
    if (!opened->OnOpenDocument(path, prompt)) {
        opened.reset();
        SetDesignRegistry(&document_->Registry());
        return false;
    }
    StopComms();
    document_.reset();
    document_ = std::move(opened);
    SetDesignRegistry(&document_->Registry());
    return true;
}

bool DesignerApp::LoadClassLibrary()
{
    // The built-in laws come first: links read with the library's classes are matched
    // against them.
    laws_.BuildLawTable();
    ClassLibraryLocations where;
    where.programDirectory = programDirectory_;
    where.macroDirectory = profile_.GetString("Paths", "MacroFiles", programDirectory_);
    return korvalin::LoadClassLibrary(library_, where);
}

void DesignerApp::CompleteClassLibrary()
{
    library_.CompleteLoad();
}

std::optional<std::uint32_t> DesignerApp::PcHandle()
{
    // The design's network takes handle 0 for the PC; the profile's address 1 to 254 moves
    // it to the top of the handle space.
    Network().ApplyPcAddress(profile_.GetInt("Communications", "Address", 0));
    return Network().GetPcHandle();
}

bool DesignerApp::StartComms()
{
    bool online = session_->StartComms();
    Changed();
    return online;
}

void DesignerApp::StopComms()
{
    session_->StopComms();
    Changed();
}

bool DesignerApp::SearchNetwork()
{
    if (!IsOnline())
        return false;
    found_.clear();
    DeviceMessage search(kBroadcastHandle, PcHandle().value_or(0), kMsgSearch, nullptr, 0);
    CommsEndpoint::Route(CommsEndpoint::kLinkId, search);
    Changed();
    return true;
}

std::string DesignerApp::DeviceTypeName(const FoundDeviceRecord& device) const
{
    std::int32_t type = DeviceTypeOfAnnouncedCode(device.typeCode);
    if (const BoxDescriptorRecord* box = type > 0 ? library_.FindBox(static_cast<std::uint32_t>(type)) : nullptr)
        return box->GetName();
    return std::to_string(device.typeCode);
}

void DesignerApp::OnCommsStarted()
{
    found_.clear();
}

void DesignerApp::OnCommsStopped()
{
    // Also reached when the link fails: the link is still up here, so the views learn of the
    // change once it is down.
    found_.clear();
    PostChanged();
}

void DesignerApp::PostChanged()
{
    std::weak_ptr<DesignerApp*> alive = alive_;
    platform::Ui().PostToUiThread([alive] {
        if (auto app = alive.lock())
            (*app)->Changed();
    });
}

void DesignerApp::OnDeviceMessagesPosted()
{
    session_->DrainDeviceMessages([this](const DeviceMessage& m) { return Dispatch(m); }, false);
}

bool DesignerApp::Dispatch(const DeviceMessage& message)
{
    std::uint32_t pc = PcHandle().value_or(0);
    if (!IsForDesigner(message, pc))
        return true;
    if (message.Type() == kMsgStopLink && message.Destination() == kStopAddress) {
        // The network asks the designer to let go of the link.
        StopComms();
        return false;
    }
    if (message.Type() == kMsgAnnouncement && message.Destination() == pc) {
        if (auto record = ParseAnnouncement(message.Payload()))
            AddFoundDevice(std::move(*record));
    }
    return true;
}

void DesignerApp::AddFoundDevice(FoundDeviceRecord record)
{
    // A device answers every search broadcast: keep the first record of each device id.
    bool known = std::any_of(found_.begin(), found_.end(), [&](const auto& r) { return r.id == record.id; });
    if (!known) {
        found_.push_back(std::move(record));
        Changed();
    }
}

void DesignerApp::Changed()
{
    if (changed_)
        changed_();
}

}  // namespace korvalin
