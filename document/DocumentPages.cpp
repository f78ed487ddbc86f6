// The design document's pages, map windows, devices, presets and file properties.
#include "document/KorvalinDoc.h"
#include "document/PageMakers.h"
#include "document/SecurityDialogs.h"

#include "classlib/NameCounter.h"
#include "classlib/PRSInfo.h"
#include "model/ClassId.h"
#include "network/DeviceData.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "uikit/PropertySheet.h"
#include "values/Links.h"
#include "values/PresetStores.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace korvalin {

namespace {
constexpr const char* kMapPageType = "Map Window";
constexpr std::size_t kRecommendedDevices = 120;
constexpr std::int64_t kPresetSpace = 0xFC00;
// The presets file as a load writes it: the "LP" tag, its length and the store count, then the
// design presets' record length and count.
constexpr std::int64_t kPresetsFileStart = 2 + 4 + 2 + 2 + 2;
// A record's 16-bit length and its 16-bit number (a preset's configuration, a store's count of
// states).
constexpr std::int64_t kNumberedRecord = 2 + 2;
// A "DF" value block without values: tag, length, marker and group count; then per group of
// values its handle and count, and per value its key and word.
constexpr std::int64_t kEmptyValueBlock = 2 + 4 + 4 + 2;
constexpr std::int64_t kValueGroup = 4 + 2;
constexpr std::int64_t kValueItem = 4 + 4;
constexpr std::size_t kLinksWorthChecking = 100;
constexpr int kMostAssociations = 100;

/// The registered parameter-preset stores (class id 5), in registry order.
std::vector<Possession*> ParameterPresetStores(ObjectRegistry& registry)
{
    struct {
        std::vector<Possession*> items;
        void AddTail(Possession* p) { items.push_back(p); }
    } stores;
    registry.CollectByClassId(kClassIdLocalPresetStore, stores);
    return std::move(stores.items);
}

}  // namespace

void CAPPKorvalinDoc::AddMapPage(DesignPage* page)
{
    std::int32_t highest = 0;
    for (const auto& listed : pages)
        highest = std::max(highest, listed->number);
    page->number = highest + 1;
    page->windowOpen = true;
    const bool listed = std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == page; });
    if (!listed)
        pages.emplace_back(page);
    if (pages.size() > 1)
        SetModifiedFlag();
}

DesignPage* CAPPKorvalinDoc::NewMapPage()
{
    DesignPage* page = MakeDesignPage(*this, kMapPageType).release();
    AddMapPage(page);
    return page;
}

DesignPage* CAPPKorvalinDoc::FindPage(const std::string& typeName, std::int32_t number) const
{
    for (const auto& page : pages)
        if (page->number == number && page->typeName == typeName)
            return page.get();
    return nullptr;
}

int CAPPKorvalinDoc::CollectPages(const std::string& typeName, std::vector<DesignPage*>& list) const
{
    list.clear();
    for (const auto& page : pages)
        if (page->typeName == typeName)
            list.push_back(page.get());
    return static_cast<int>(list.size());
}

std::vector<DesignCable> CAPPKorvalinDoc::CollectCables() const
{
    std::vector<DesignCable> cables;
    for (const auto& page : pages)
        if (page->typeName == kMapPageType)
            page->CollectCables(cables);
    return cables;
}

CMapWindowRecord* CAPPKorvalinDoc::RecordOf(const DesignPage* page) const
{
    for (const auto& record : records)
        if (record->HasPage(page))
            return record.get();
    return nullptr;
}

void CAPPKorvalinDoc::OpenPageWindow(const std::string& typeName, std::int32_t number)
{
    DesignPage* page = FindPage(typeName, number);
    if (!page || page->frameKind != 0)
        return;
    nextFrameRecord = RecordOf(page);
    // A page in use comes with its record; one out of use (or that no record lists) is the
    // next view's.
    const bool ownView = !page->inUse || !nextFrameRecord;
    if (ownView)
        nextViewPage = page;
    nextPlacement = true;
    nextPlacementRect = {page->x, page->y, page->x + page->width, page->y + page->height};
    if (windows_)
        windows_->OpenMapFrame(nextFrameRecord, ownView ? page : nullptr, &nextPlacementRect);
    SetModifiedFlag();
    nextPlacement = false;
}

void CAPPKorvalinDoc::ShowPage(DesignPage* page)
{
    // A smaller level needs more rights: the page is hidden from users below its view level.
    if (!page || page->viewLevel < currentUserLevel)
        return;
    if (!page->windowOpen)
        OpenPageWindow(page->typeName, page->number);
    if (windows_ && windows_->HasViewOf(*page))
        windows_->ShowViewOf(*page);
}

void CAPPKorvalinDoc::ShowPageByName(const std::string& typeName, std::int32_t number)
{
    if (DesignPage* page = FindPage(typeName, number))
        ShowPage(page);
}

void CAPPKorvalinDoc::RemoveDataSet(DesignPage* page)
{
    page->windowOpen = false;
    if (page->inUse)
        return;
    if (nextViewPage == page)
        nextViewPage = nullptr;
    for (const auto& record : records)
        record->RemovePage(page);
    std::erase_if(pages, [&](const auto& p) { return p.get() == page; });
}

bool CAPPKorvalinDoc::ReopenMapWindows()
{
    for (const auto& record : records)
        if (record->open) {
            nextFrameRecord = record.get();
            if (windows_)
                windows_->OpenMapFrame(record.get(), nullptr, nullptr);
        }
    UpdateAllViews(nullptr);
    return true;
}

void CAPPKorvalinDoc::OpenStartWindows()
{
    auto user = std::find_if(users.begin(), users.end(), [&](const auto& u) { return u->Name == currentUserName; });
    std::vector<DesignPage*> maps;
    CollectPages(kMapPageType, maps);
    DesignPage* start = nullptr;
    if (user != users.end())
        for (DesignPage* page : maps)
            if (page->GetTitle(false) == (*user)->StartMap) {
                start = page;
                break;
            }
    if (!start) {
        ReopenMapWindows();
        return;
    }
    for (DesignPage* page : maps)
        page->windowOpen = false;
    // Shown as any page is: the user's level still decides.
    ShowPage(start);
}

void CAPPKorvalinDoc::CaptureWindowStates(std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) const
{
    list.clear();
    for (const auto& page : pages)
        if (page->typeName == kMapPageType && page->windowOpen)
            list.push_back(std::make_unique<CCOMDataSetStatus>(*page));
}

void CAPPKorvalinDoc::RestoreWindowStates(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list)
{
    // Closing the windows destroys what a running loop may hold (a load's wait pumps the click
    // of a preset button on a map): asked under one, they change once the loops have ended, to
    // the statuses as they are now (the button that holds them may go meanwhile).
    auto statuses = std::make_shared<std::vector<std::unique_ptr<CCOMDataSetStatus>>>();
    for (const auto& status : list)
        statuses->push_back(std::make_unique<CCOMDataSetStatus>(*status));
    platform::WhenLoopsEnd(uikit::WatchKey(*this), [this, statuses] { RestoreWindowStatesNow(*statuses); });
}

void CAPPKorvalinDoc::RestoreWindowStatesNow(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list)
{
    viewListFlag = false;
    for (;;) {
        auto open = std::find_if(pages.begin(), pages.end(), [](const auto& p) { return p->windowOpen; });
        if (open == pages.end())
            break;
        DesignPage* page = open->get();
        if (windows_ && windows_->HasViewOf(*page)) {
            // The frame's closing may delete the page (RemoveDataSet): look it up again.
            windows_->CloseFrameOf(*page);
            if (std::none_of(pages.begin(), pages.end(), [&](const auto& p) { return p.get() == page; }))
                continue;
        }
        // A frame that went without telling, or no frame at all: closed all the same.
        if (page->windowOpen)
            RemoveDataSet(page);
    }
    viewListFlag = true;
    std::vector<DesignPage*> activate;
    for (const auto& status : list) {
        if (status->kind == 1 || status->kind == 2) {
            // Control panels come back when their owner's panels are built (map windows).
            continue;
        }
        if (status->kind != DesignPage::kKindMapWindow)
            continue;
        DesignPage* page = FindPage(status->name, status->number);
        if (page && !page->windowOpen) {
            status->ApplyTo(*page);
            OpenPageWindow(page->typeName, page->number);
        }
        if (status->activate && page)
            activate.push_back(page);
    }
    platform::Ui().PumpPendingMessages();
    if (windows_)
        for (DesignPage* page : activate)
            if (windows_->HasViewOf(*page))
                windows_->SelectTabOf(*page);
}

CDEVDeviceInstance* CAPPKorvalinDoc::AddDevice()
{
    if (!network_)
        return nullptr;
    if (network_->GetDevices().size() >= kRecommendedDevices &&
        platform::Ui().MessageBox(Format("You are about to exceed the recommended network limit of %d devices.\n\n"
                                         "Do you wish to continue?",
                                         static_cast<int>(kRecommendedDevices)),
                                  platform::kMbYesNo | platform::kMbIconWarning) != platform::MessageBoxResult::Yes)
        return nullptr;
    std::vector<const BoxDescriptorRecord*> types;
    if (library_)
        for (const BoxDescriptorRecord* type : library_->GetBoxes())
            if (type->Id != 0)
                types.push_back(type);
    const BoxDescriptorRecord* initial =
        std::find(types.begin(), types.end(), preselectedType) != types.end() ? preselectedType : nullptr;
    preselectedType = nullptr;
    const BoxDescriptorRecord* chosen = nullptr;
    std::string name;
    if (!windows_ || !windows_->AskNewDevice(types, initial, chosen, name) || !chosen)
        return nullptr;
    NameCounter& counter = DeviceNameCounter();
    if (name.empty())
        name = counter.Next();
    else if (name == counter.Peek())
        counter.Next();
    CDEVDeviceInstance* device = network_->CreateDevice(chosen->Id, CAES24Path("", name, ""));
    if (device)
        SetModifiedFlag();
    return device;
}

void CAPPKorvalinDoc::OnPresetRecalledOnDevice(std::uint16_t group, std::uint16_t index)
{
    if (group == 0) {
        // The devices did it already: nothing goes back to them.
        if (index < presets.size())
            presets[index]->RecallFromDevice();
        return;
    }
    const std::vector<Possession*> stores = ParameterPresetStores(designRegistry_);
    const std::size_t position = group - 1u;
    auto* store = position < stores.size() ? dynamic_cast<cLocalPresetStore*>(stores[position]) : nullptr;
    // A state the store does not have is refused: the device's data is older than the design.
    if (!store || index >= store->GetStates().size())
        return;
    store->current = index;
    store->RecallState(index);
    PossessionNotice changed(kNoticeValueChanged);
    store->NotifyHolders(changed, nullptr, true, true);
}

std::vector<std::int64_t> CAPPKorvalinDoc::PresetsFileSizes()
{
    if (!network_)
        return {};
    const std::vector<CDEVDeviceInstance*>& devices = network_->GetDevices();
    std::vector<std::int64_t> sizes(devices.size(), 0);
    // A stored value goes into the file of each device whose handles it lies in.
    std::vector<std::size_t> byHandle(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i)
        byHandle[i] = i;
    std::sort(byHandle.begin(), byHandle.end(),
              [&](std::size_t a, std::size_t b) { return devices[a]->BaseHandle < devices[b]->BaseHandle; });
    auto forDevicesHolding = [&](std::uint32_t handle, auto&& take) {
        auto it = std::upper_bound(byHandle.begin(), byHandle.end(), handle,
                                   [&](std::uint32_t h, std::size_t d) { return h < devices[d]->BaseHandle; });
        while (it != byHandle.begin() && handle - devices[*--it]->BaseHandle < CDEVDeviceInstance::kHandleRange)
            take(*it);
    };
    // Every device's file holds every store's record and a value block for each of its states,
    // whether the store has values of the device or not: one pass over the stores counts
    // that once and the values for the devices they belong to.
    std::int64_t everyFile = kPresetsFileStart;
    for (Possession* possession : ParameterPresetStores(designRegistry_)) {
        auto* store = dynamic_cast<cLocalPresetStore*>(possession);
        if (!store)
            continue;
        everyFile += kNumberedRecord;
        for (cLocalPreset* state : store->GetStates()) {
            everyFile += 2 + kEmptyValueBlock;
            std::set<std::pair<std::size_t, std::uint32_t>> groups;
            for (const auto& packet : state->CollectValuePackets())
                forDevicesHolding(packet->Group, [&](std::size_t d) {
                    const bool first = groups.insert({d, packet->Group}).second;
                    sizes[d] += kValueItem + (first ? kValueGroup : 0);
                });
        }
    }
    for (std::size_t d = 0; d < devices.size(); ++d) {
        sizes[d] += everyFile;
        for (const auto& preset : presets) {
            const std::int64_t values = preset->DataSizeFor(*devices[d]);
            sizes[d] += kNumberedRecord + (values > 0 ? kEmptyValueBlock + values : 0);
        }
    }
    return sizes;
}

void CAPPKorvalinDoc::CheckPresetSpace()
{
    const std::vector<std::int64_t> sizes = PresetsFileSizes();
    std::vector<std::size_t> over;
    for (std::size_t d = 0; d < sizes.size(); ++d)
        if (sizes[d] > kPresetSpace)
            over.push_back(d);
    if (over.empty())
        return;
    // Every store takes room in every device's file, so a design over the limit is mostly over
    // it on every device: one box names the first and counts the others.
    std::string text =
        Format("Device \"%s\" is out of preset space", network_->GetDevices()[over[0]]->GetPath().GetText().c_str());
    if (over.size() == 2)
        text += " (and 1 other device)";
    else if (over.size() > 2)
        text += Format(" (and %zu other devices)", over.size() - 1);
    platform::Ui().MessageBox(text, platform::kMbOk | platform::kMbIconWarning);
}

void CAPPKorvalinDoc::CheckAssociationLimits()
{
    if (!network_ || links.size() < kLinksWorthChecking)
        return;
    for (CDEVDeviceInstance* device : network_->GetDevices())
        for (const auto& configuration : device->Configurations) {
            int count = 0;
            for (CLNKAssociation* link : links)
                count += link->IsInAddressRange(configuration->HandleBase, configuration->HandleCount,
                                                device->GetNetworkAddress());
            if (count > kMostAssociations)
                platform::Ui().MessageBox(Format("Maximum associations exceeded in configuration \"%s\" of device \"%s\"",
                                                 configuration->Name.c_str(), device->GetPath().GetText().c_str()),
                                          platform::kMbOk | platform::kMbIconWarning);
        }
}

DesignPreset* CAPPKorvalinDoc::FindPreset(const std::string& name) const
{
    for (const auto& preset : presets)
        if (preset->name == name)
            return preset.get();
    return nullptr;
}

void CAPPKorvalinDoc::AnswerPresetIndexes()
{
    network_->SetPresetIndexSource([this](const std::string& name) {
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (presets[i]->name == name)
                return static_cast<int>(i);
        return -1;
    });
    network_->SetMacroDeviceSource([this] { return macroDevice_; });
    // A device's load and its parameter checksum take the links, the global presets' blocks (in
    // list order: a device recalls a preset by its place) and the parameter-preset stores,
    // each with what lies in the device's handles.
    network_->SetDataSources([this](CDEVDeviceInstance& device) {
        DeviceDataSources sources;
        sources.links = links;
        for (const auto& preset : presets)
            sources.designPresets.push_back(preset->DeviceBlockFor(device));
        sources.localStores = CollectLocalStoreImages(network_->NumberedPresetStores(), device);
        return sources;
    });
}

void CAPPKorvalinDoc::DiscardPresetImages()
{
    for (const auto& preset : presets)
        preset->DiscardImage();
}

void CAPPKorvalinDoc::RefreshMapWindowCombo()
{
    if (!windows_)
        return;
    std::vector<DesignPage*> maps;
    CollectPages(kMapPageType, maps);
    std::vector<std::string> titles;
    for (DesignPage* page : maps)
        titles.push_back(page->GetTitle(false));
    const int selected = windows_->ComboSelection(DocumentWindows::Combo::MapWindows);
    windows_->SetComboItems(DocumentWindows::Combo::MapWindows, titles);
    windows_->SelectComboItem(DocumentWindows::Combo::MapWindows, selected);
}

void CAPPKorvalinDoc::RefreshPresetCombo()
{
    if (!windows_)
        return;
    std::vector<std::string> names;
    for (const auto& preset : presets)
        names.push_back(preset->name);
    const int selected = windows_->ComboSelection(DocumentWindows::Combo::Presets);
    windows_->SetComboItems(DocumentWindows::Combo::Presets, names);
    windows_->SelectComboItem(DocumentWindows::Combo::Presets, selected);
}

void CAPPKorvalinDoc::FillSecurityPage(cPRPPropPageSecurity& security) const
{
    security.SetLoggedInLevel(currentUserLevel);
    security.SetSecurityEnabled(securityEnabled);
    for (const auto& user : users)
        security.AddUser(*user);
    std::vector<DesignPage*> maps;
    CollectPages(kMapPageType, maps);
    std::vector<std::string> titles;
    for (DesignPage* page : maps)
        titles.push_back(page->GetTitle(false));
    security.SetMapTitles(std::move(titles));
}

void CAPPKorvalinDoc::TakeSecurityPage(const cPRPPropPageSecurity& security)
{
    users.clear();
    for (const auto& user : security.Users())
        users.push_back(std::make_unique<cSECUser>(*user));
    securityEnabled = security.SecurityEnabled();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void CAPPKorvalinDoc::OnFileProperties()
{
    if (FilePropertiesSheet()) {
        FilePropertiesSheet()(*this);
        return;
    }
    uikit::PropertySheet sheet("File Properties");
    cPRPPropPageSecurity security;
    FillSecurityPage(security);
    sheet.AddPage(security);
    if (sheet.DoModal() != uikit::kIdOk)
        return;
    TakeSecurityPage(security);
}

}  // namespace korvalin
