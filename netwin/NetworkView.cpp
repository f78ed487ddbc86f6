// The network window: its host, its layout, the device lists and what a selection in them
// does, and renaming a device. Going online, loading and the options report are in
// NetworkViewOnline.cpp, NetworkViewLoading.cpp and NetworkViewReport.cpp.
#include "netwin/NetworkView.h"

#include "model/ObjectRegistry.h"
#include "model/PossessionNotice.h"
#include "netwin/detail/NetworkAddresses.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/DeviceMessageTypes.h"
#include "platform/UiServices.h"
#include "widgets/RenameDialog.h"

#include <algorithm>

namespace korvalin {

using namespace uikit;
using namespace std::chrono_literals;

using detail::kEveryDevice;

namespace {

// Gives the index into CNTWView::kLists and rows_ of the list that shows a state, so the numbers
// must follow the order of kLists. -1 means the entry is shown in no list; test for it before
// indexing.
int ListOfState(std::int32_t state)
{
    switch (state) {
    case NetworkDeviceEntry::kMatched: return 0;
    case NetworkDeviceEntry::kNeedsLoad: return 1;
    case NetworkDeviceEntry::kDiffers:
    case NetworkDeviceEntry::kNotOnNetwork: return 2;
    case NetworkDeviceEntry::kNotInDesign: return 3;
    default: return -1;
    }
}

int ListIndex(int listId)
{
    for (int i = 0; i < 4; ++i)
        if (CNTWView::kLists[i] == listId)
            return i;
    return -1;
}

}  // namespace

bool NetworkWindowHost::Send(std::uint32_t type, std::uint32_t from, std::uint32_t to,
                             const std::vector<std::uint8_t>& payload)
{
    CDEVNetworkServices* services = Services();
    // Without services nothing is sent and the result is false. The link takes a 16-bit message
    // type, so higher bits of `type` are dropped.
    return services && services->DeviceLink().SendDeviceMessage(static_cast<std::uint16_t>(type), from, to, payload);
}

void NetworkWindowHost::GoOffline()
{
    if (!IsOnline())
        return;
    platform::Ui().MessageBox("Going offline\n", platform::kMbOk);
    StopComms();
}

void NetworkWindowHost::Pause(std::chrono::milliseconds time)
{
    // The condition is never true, so the pumping is left to its time limit. Without services
    // there is nothing to pump and the call returns at once, without waiting.
    if (CDEVNetworkServices* services = Services())
        services->PumpUntil([] { return false; }, time);
}

DialogTemplate CNTWView::Layout()
{
    DialogTemplate t{kTemplateId, "Network Window", 345, 95, {}};
    const int buttonX[] = {11, 61, 110, 160, 210};
    const std::pair<int, const char*> buttons[] = {
        {kGoOnline, "Go Online..."}, {kGoOffline, "Go Off-line"}, {kLoad, "Load"}, {kLoadAll, "Load All"}, {kRename, "Rename"}};
    for (int i = 0; i < 5; ++i)
        t.controls.push_back({buttons[i].first, ControlKind::PushButton, buttons[i].second, buttonX[i], 5, 45, 15});
    // Takes the same place as the simulated network's text added next; OnInitDialog hides the
    // button, which leaves the place to the text.
    t.controls.push_back({kClear, ControlKind::PushButton, "Clear", 260, 5, 45, 15});
    // On Linux every device is simulated: the user is told which network stands in for them.
    t.controls.push_back({kSimulatedNetwork, ControlKind::Static, "", 260, 3, 83, 19});
    t.controls.push_back({-1, ControlKind::Static, "", 5, 24, 335, 1});
    const char* titles[] = {"Everything OK:", "Needs loading:", "Not Found in Network:", "Not Found in Design:"};
    // The columns are 85 units apart, so they start at x = 5, 90, 175 and 260. The titles take ids
    // -2 to -5, and their order must match kLists, whose entries they head.
    for (int i = 0; i < 4; ++i) {
        t.controls.push_back({-2 - i, ControlKind::Static, titles[i], 5 + 85 * i, 30, 80, 9});
        t.controls.push_back({kLists[i], ControlKind::ListBox, "", 5 + 85 * i, 40, 80, 50});
    }
    return t;
}

CNTWView::CNTWView(ObjectRegistry& registry, NetworkWindowHost& host)
    : Dialog(Layout()), Possessor(&registry), host_(host)
{
    // Passing `this` makes the view a holder of the network, whose notices then arrive in
    // OnNotify. The cast relies on the object of that identity being a CDEVInfo. The pointer may
    // be null, which RefreshFrom and OnRename test for.
    network_ = static_cast<CDEVInfo*>(registry.Lookup(Identity("DEVICE INFO"), this));
    OnCommand(kGoOnline, [this] { OnGoOnline(); });
    OnCommand(kGoOffline, [this] { OnGoOffline(); });
    OnCommand(kLoad, [this] { OnLoad(); });
    OnCommand(kLoadAll, [this] { OnLoadAll(); });
    OnCommand(kRename, [this] { OnRename(); });
    OnCommand(kOptionsReport, [this] { WriteOptionsReport(); });
    OnCommand(kLoadSoftware, [this] { OnLoadSoftware(); });
    OnCommandUpdate(kLoadSoftware, [this](CommandUi& ui) { ui.Enable(CanLoadSoftware()); });
}

CNTWView::~CNTWView() = default;

bool CNTWView::OnInitDialog()
{
    // "Clear" is never shown, so it never issues its command.
    ShowItem(kClear, false);
    return true;
}

void CNTWView::OnInitialUpdate()
{
    // The refresh must come second. While online this call enables both load buttons; Refresh then
    // turns Load off, because no entry is selected, and sets Load All by what the match found.
    SetButtonsForLinkState();
    Refresh();
}

void CNTWView::OnUpdate()
{
    SetButtonsForLinkState();
    Refresh();
}

bool CNTWView::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // While the flag is set a notice counts as handled but starts no refresh, so the lists can lag
    // behind the design until the next call of Refresh.
    if (suppressNotices_)
        return true;
    switch (notice.kind) {
    case kNoticeDeviceCreated:
    case kNoticeDeviceDeleting:
    case kNoticeDeviceRenamed:
    case kNoticeMapObjectsChanged:
        Refresh();
        return true;
    case kNoticeGoingAway:
        // The view belongs to its window: it forgets the network rather than queue itself.
        if (possession == network_) {
            network_ = nullptr;
            entries_.clear();
        }
        return true;
    default:
        return Possessor::OnNotify(possession, notice);
    }
}

void CNTWView::SetLoadButtons(bool reload, bool enable, bool rename)
{
    // `reload` changes the titles alone; the buttons keep their ids and so their commands.
    SetItemText(kLoad, reload ? "Reload" : "Load");
    SetItemText(kLoadAll, reload ? "Reload All" : "Load All");
    EnableItem(kLoad, enable);
    EnableItem(kLoadAll, enable);
    EnableItem(kRename, rename);
}

void CNTWView::ForgetSelection()
{
    // selectedEntry_ keeps its old content, so it may be read only while selected_ is true. Load
    // All keeps its enabled state here: ShowEntries and RefreshRow set it from the lists.
    selected_ = false;
    SetItemText(kLoad, "Load");
    SetItemText(kLoadAll, "Load All");
    EnableItem(kLoad, false);
    // Nothing is selected, so there is nothing to rename.
    EnableItem(kRename, false);
}

void CNTWView::SetButtonsForLinkState()
{
    online_ = host_.IsOnline();
    EnableItem(kGoOffline, online_);
    EnableItem(kGoOnline, !online_);
    if (online_) {
        EnableItem(kLoad, true);
        EnableItem(kLoadAll, true);
    } else {
        SetLoadButtons(false, false, false);
    }
}

const NetworkDeviceEntry* CNTWView::EntryAt(int listId, int index) const
{
    const int list = ListIndex(listId);
    if (list < 0 || index < 0 || index >= static_cast<int>(rows_[list].size()))
        return nullptr;
    // The pointer leads into entries_ and dangles once a refresh makes the entries anew; copy the
    // entry to keep it longer, as OnSelectList does.
    return &entries_[rows_[list][static_cast<std::size_t>(index)]];
}

void CNTWView::Refresh(bool doSync, bool markLive)
{
    CDEVNetworkServices* services = host_.Services();
    static const std::vector<FoundDeviceRecord> none;
    // Without services the lists are still made, against an empty set of found devices.
    RefreshFrom(services ? services->FoundDevices() : none, host_.IsOnline(), markLive);
    // Synchronising can leave a device needing to be loaded, so it runs before the report is
    // written.
    if (doSync)
        SynchroniseParameters();
    WriteOptionsReport();
}

void CNTWView::RefreshFrom(const std::vector<FoundDeviceRecord>& found, bool online, bool markLive)
{
    // The design's devices are the simulated network's unless the user named one: it changes
    // with them.
    SetItemText(kSimulatedNetwork, host_.SimulatedNetwork());
    // The entries are made anew: a selection would point at none of them.
    ForgetSelection();
    entries_.clear();
    bool loadAll = false;
    // Without a network the entries stay empty, so ShowEntries empties all four lists and turns
    // Load All off.
    if (network_) {
        DeviceLists lists = RefreshDeviceLists(*network_, found, markLive, online);
        entries_ = std::move(lists.entries);
        loadAll = lists.loadAllEnabled;
    }
    ShowEntries(loadAll);
}

void CNTWView::ShowEntries(bool loadAll)
{
    EnableItem(kLoadAll, loadAll);
    for (auto& rows : rows_)
        rows.clear();
    // Going through the entries in order keeps the indices in each list rising, which the binary
    // search in RefreshRow depends on. If entries 0 and 2 need loading and 1 is matched, rows_[1]
    // is {0, 2} and rows_[0] is {1}. A row's position must equal its line in the list box, as
    // EntryAt looks it up that way.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (const int list = ListOfState(entries_[i].state); list >= 0)
            rows_[list].push_back(i);
    for (int list = 0; list < 4; ++list) {
        ResetContent(kLists[list]);
        for (std::size_t row : rows_[list])
            AddString(kLists[list], ListText(entries_[row]));
    }
}

void CNTWView::RefreshRow(CDEVDeviceInstance& device)
{
    CDEVNetworkServices* services = host_.Services();
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&](const NetworkDeviceEntry& e) { return e.device == &device; });
    FoundDeviceRecord* found = entry != entries_.end() && services ? services->FindFoundDevice(entry->deviceId) : nullptr;
    const std::int32_t before = entry != entries_.end() ? entry->state : NetworkDeviceEntry::kUnmatched;
    // A device listed with no found device, or paired now with none, needs the whole match.
    if (!found || (before != NetworkDeviceEntry::kMatched && before != NetworkDeviceEntry::kNeedsLoad) ||
        !RefreshDeviceEntry(*entry, *found, true)) {
        // Remakes entries_, so `entry` must not be used after it.
        Refresh();
        return;
    }
    // As after a refresh: the entries' lists changed, no entry is selected.
    ForgetSelection();
    const std::size_t index = static_cast<std::size_t>(entry - entries_.begin());
    const int from = ListOfState(before);
    const int to = ListOfState(entry->state);
    // Finds where the entry index stands, or would stand, in a list's rising indices. For rows {1,
    // 4} and index 2 it gives position 1, so the line goes in between the two, just where
    // ShowEntries would have put it.
    auto position = [&](int list) {
        return std::lower_bound(rows_[list].begin(), rows_[list].end(), index);
    };
    const auto old = position(from);
    if (old != rows_[from].end() && *old == index) {
        // The line number is worked out from the iterator, so the list box line goes first;
        // erasing the row makes the iterator invalid.
        DeleteString(kLists[from], static_cast<int>(old - rows_[from].begin()));
        rows_[from].erase(old);
    }
    if (to >= 0) {
        const auto at = rows_[to].insert(position(to), index);
        InsertString(kLists[to], static_cast<int>(at - rows_[to].begin()), ListText(*entry));
    }
    // Load All follows the list of devices to load: when the last of them has moved away, or the
    // link is down, the button goes off.
    EnableItem(kLoadAll, host_.IsOnline() && !rows_[ListOfState(NetworkDeviceEntry::kNeedsLoad)].empty());
}

void CNTWView::OnControlChanged(int id)
{
    if (ListIndex(id) >= 0)
        OnSelectList(id);
}

void CNTWView::OnDoubleClicked(int id)
{
    if (id == kNotInNetwork)
        OnDeviceProperties();
}

void CNTWView::OnDeviceProperties()
{
    // The dialog's result is not used: the lists are made again after a cancel too, and the
    // refresh drops the selection.
    if (selected_ && selectedEntry_.device)
        host_.ShowDeviceProperties(*selectedEntry_.device);
    Refresh();
}

void CNTWView::OnSelectList(int listId)
{
    // `listId` must be one of kLists, since the index is used on rows_ without a test;
    // OnControlChanged sees to that. A list with nothing selected gives no entry, and the previous
    // selection then stays.
    const int list = ListIndex(listId);
    const NetworkDeviceEntry* entry = EntryAt(listId, CurSel(listId));
    if (rows_[list].empty() || !entry)
        return;
    // One entry at most is selected across the four lists. Should clearing a list raise a change
    // for it, the nested call finds no entry there and returns.
    for (int other : kLists)
        if (other != listId)
            SetCurSel(other, -1);
    online_ = host_.IsOnline();
    bool identify = true;
    selected_ = true;
    selectedEntry_ = *entry;
    switch (list) {
    case 0: SetLoadButtons(online_, online_, false); break;
    case 1: SetLoadButtons(false, online_, false); break;
    case 2:
        SetLoadButtons(false, false, online_);
        identify = false;
        break;
    default:
        SetLoadButtons(false, false, online_);
        // Off line a device that is not in the design offers neither loading nor renaming, so it
        // does not count as selected and Selected() gives null.
        if (!online_)
            selected_ = false;
        break;
    }
    if (identify)
        IdentifyDevice(*entry);
}

void CNTWView::IdentifyDevice(const NetworkDeviceEntry& entry)
{
    if (!host_.IsOnline())
        return;
    // The message is addressed to every device; the id in the payload says which one is meant.
    host_.Send(kMsgIdentify, kEveryDevice, kEveryDevice, {entry.deviceId.begin(), entry.deviceId.end()});
}

std::vector<CDEVDeviceInstance*> CNTWView::DevicesIn(std::int32_t state) const
{
    std::vector<CDEVDeviceInstance*> devices;
    // Entries without a design device are left out, so the result holds no null pointers.
    for (const NetworkDeviceEntry& e : entries_)
        if (e.state == state && e.device)
            devices.push_back(e.device);
    return devices;
}

// ------------------------------------------------------------------ renaming

bool CNTWView::RenameOnNetwork(const std::array<std::uint8_t, 8>& id, const std::string& name)
{
    CDEVNetworkServices* services = host_.Services();
    FoundDeviceRecord* record = services ? services->FindFoundDevice(id) : nullptr;
    if (!record || services->Loader().SetDeviceName(id, name) != 1)
        return false;
    // Clearing the field first and copying at most its size less one keeps a zero at the end, so a
    // longer name is cut. With the record updated, the refresh below can show the new name without
    // another search.
    record->name.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), record->name.size() - 1), record->name.begin());
    Refresh();
    return true;
}

void CNTWView::OnRename()
{
    if (!selected_ || !network_)
        return;
    // The copy keeps the rename on the device it began with, even if the selection changes while
    // the dialog is up or the refresh in RenameOnNetwork drops it.
    const NetworkDeviceEntry entry = selectedEntry_;
    if (entry.state == NetworkDeviceEntry::kDiffers)
        return;
    const std::string current = entry.path.GetDeviceName();
    // An empty name or one already in use asks again, starting from the current name. Every other
    // outcome leaves the loop for the refresh at the end.
    for (;;) {
        RenameDialog dialog("Enter new name for '" + current + "'", current, 21);
        if (dialog.DoModal() != kIdOk)
            break;
        const std::string name = dialog.Text();
        if (name.empty()) {
            platform::Ui().MessageBox("Invalid name");
            continue;
        }
        // Such a device has no counterpart in the design, so the name goes to the device alone,
        // with no test for uniqueness and no change to the document.
        if (entry.state == NetworkDeviceEntry::kNotInDesign) {
            RenameOnNetwork(entry.deviceId, name);
            break;
        }
        if (!entry.device)
            break;
        CAES24Path path;
        path.SetDeviceName(name);
        // An unchanged name ends here, ahead of the uniqueness test, where the device's own name
        // could count as taken.
        if (path.IsSameAs(entry.path))
            break;
        if (!network_->IsDevicePathUnique(path)) {
            platform::Ui().MessageBox("Device name is not unique");
            continue;
        }
        // A device that is not on the network is renamed in the design alone. Otherwise the device
        // must take the name first: if that fails, the design keeps the old name, so the two still
        // agree.
        if (entry.state == NetworkDeviceEntry::kNotOnNetwork || RenameOnNetwork(entry.deviceId, name)) {
            network_->RenameDevice(entry.device, path);
            host_.SetModified();  // the design stores its devices' names
        }
        break;
    }
    selected_ = false;
    Refresh();
}

std::string CNTWView::ListText(const NetworkDeviceEntry& entry)
{
    // A device found with other options shares its list with the devices not found at all; the
    // report explains it under "wrong options", and the list says which of the two it is.
    return entry.state == NetworkDeviceEntry::kDiffers ? entry.path.GetText() + " (wrong options)"
                                                       : entry.path.GetText();
}

}  // namespace korvalin
