/*
 * Runs the program-loader dialog and its preferences dialog on top of a session object that does
 * the transfer work. The nested session class calls back into the dialog while requests and
 * transfers are still running, so the device list, status lines and progress change before those
 * calls return. Buttons are disabled meanwhile, and a close request is either kept for later or
 * turned into a question about aborting. Device numbers start at 1 and are converted to list rows
 * according to `details_`, so selections must be read before that mode changes.
 */
#include "loader/app/cLoader.h"

#include "loader/serial/LoaderBoxes.h"
#include "platform/Profile.h"
#include "uikit/CommonDialogs.h"

#include <utility>

namespace korvalin {

using namespace loader_ids;
using uikit::ControlKind;

/// The session with its news passed on to the dialog while a transfer runs.
class cLoader::HostedSession : public LoaderSession {
public:
    // Only the reference is stored here, because the dialog is still being constructed when it
    // creates its session.
    HostedSession(cLoader& dialog, LoaderHub& hub, platform::Profile& settings) : LoaderSession(hub, settings), dialog_(dialog) {}
    // Rebuilds the whole list from the session's lines instead of appending this record, which
    // keeps the selection and the current display mode intact.
    void OnBoxRecord(const BoxRecord&) override { dialog_.RebuildDeviceList(); }
    void Progress(int percent) override
    {
        // The base goes first: ShowProgress takes its texts from the session, not from `percent`.
        LoaderSession::Progress(percent);
        dialog_.ShowProgress();
    }
    void Status(const std::string& text) override
    {
        LoaderSession::Status(text);
        const int line = dialog_.AddString(kStatusList, text);
        dialog_.SetItemLook(kStatusList, line, uikit::ItemLook{.indent = 2});
    }

private:
    cLoader& dialog_;
};

cLoader::cLoader(LoaderHub& hub, platform::Profile& loaderSettings)
    : Dialog(MakeTemplate()), session_(std::make_unique<HostedSession>(*this, hub, loaderSettings))
{
    OnCommand(kBrowse, [this] { OnBrowse(); });
    OnCommand(kTransfer, [this] { OnTransfer(); });
    OnCommand(kRefresh, [this] { OnRefresh(); });
    OnCommand(kSummary, [this] { OnSummary(); });
}

cLoader::~cLoader() = default;

LoaderSession& cLoader::Session()
{
    return *session_;
}

// The device list and the status list have the same rectangle (8, 18, 110, 120), so only one of
// them may be visible at a time; ShowDeviceList switches between them.
uikit::DialogTemplate cLoader::MakeTemplate()
{
    uikit::DialogTemplate t{135, "Korvalin Program Loader", 260, 170, {}};
    t.controls = {
        {kListCaption, ControlKind::Static, "Devices Found", 8, 6, 110, 10},
        {kDeviceList, ControlKind::ListBox, "", 8, 18, 110, 120, uikit::kStyleMultiSelect},
        {kStatusList, ControlKind::ListBox, "", 8, 18, 110, 120},
        {kBrowse, ControlKind::PushButton, "Browse", 126, 6, 60, 14},
        {kTransfer, ControlKind::PushButton, "Transfer", 126, 24, 60, 14},
        {kRefresh, ControlKind::PushButton, "Refresh", 126, 42, 60, 14},
        {kSummary, ControlKind::PushButton, "Summary", 126, 60, 60, 14},
        {kDone, ControlKind::DefPushButton, "Done", 194, 6, 60, 14},
        {0, ControlKind::GroupBox, "Program file details", 126, 80, 128, 54},
        {0, ControlKind::Static, "Distribution file name", 130, 90, 80, 8},
        {kFileName, ControlKind::Static, "unknown", 130, 99, 120, 8},
        {0, ControlKind::Static, "Software version number", 130, 110, 90, 8},
        {kVersion, ControlKind::Static, "unknown", 222, 110, 30, 8},
        {0, ControlKind::Static, "Device type", 130, 121, 90, 8},
        {kUnitType, ControlKind::Static, "unknown", 222, 121, 30, 8},
        {0, ControlKind::GroupBox, "Progress", 8, 142, 246, 24},
        {kPercent, ControlKind::Static, "0", 14, 152, 20, 8},
        {0, ControlKind::Static, "% complete", 36, 152, 50, 8},
        {kTimeLeft, ControlKind::Static, "0:00", 130, 152, 24, 8},
        {0, ControlKind::Static, "Time left", 156, 152, 50, 8},
    };
    return t;
}

bool cLoader::OnInitDialog()
{
    ShowItem(kStatusList, false);
    // The button names the mode the next press leads to. `details_` starts false, so the
    // template's "Summary" has to become "Details".
    SetItemText(kSummary, "Details");
    // A close asked for during the opening request is carried out now, and the list is not filled.
    if (WaitForDevices(&LoaderSession::Open)) {
        OnOK();
        return true;
    }
    RebuildDeviceList();
    return true;
}

bool cLoader::WaitForDevices(void (LoaderSession::*ask)())
{
    // The connection takes the devices' replies inside this call, so nothing that could end it
    // may run meanwhile: the buttons are disabled, and Esc or the close box is kept for after.
    waiting_ = true;
    // Cleared before asking, so that only a close requested during this call is reported.
    closeAsked_ = false;
    for (int id : {kBrowse, kTransfer, kRefresh, kSummary, kDone})
        EnableItem(id, false);
    ((*session_).*ask)();
    for (int id : {kBrowse, kTransfer, kRefresh, kSummary, kDone})
        EnableItem(id, true);
    // Must be false before returning: the callers answer true with OnOK, which would otherwise
    // just record the request again and leave the dialog open.
    waiting_ = false;
    return std::exchange(closeAsked_, false);
}

void cLoader::RebuildDeviceList()
{
    // Taken as device numbers before the refill, since FillDeviceList empties the list and the row
    // selection goes with it.
    const std::vector<std::uint16_t> chosen = SelectedDevices();
    FillDeviceList();
    SelectDevices(chosen);
}

void cLoader::FillDeviceList()
{
    ResetContent(kDeviceList);
    // A device's name is bold and can be chosen; its detail lines are italic, indented, and
    // never shown chosen.
    const uikit::ItemLook name{.bold = true};
    const uikit::ItemLook detail{.italic = true, .indent = 10, .selectable = false};
    // Detail mode depends on DeviceLines giving exactly four lines per device, the name first.
    // Rows 0, 4 and 8 then get the name look and the rows between them the detail look.
    for (auto& line : session_->DeviceLines(details_)) {
        const int item = AddString(kDeviceList, std::move(line));
        SetItemLook(kDeviceList, item, DeviceNumberOf(item) ? name : detail);
    }
}

// The inverse of DeviceNumberOf: device 3 is row (3 - 1) * 4 = 8 with details and row 2 without.
// Numbers must be 1 or more.
void cLoader::SelectDevices(const std::vector<std::uint16_t>& devices)
{
    for (std::uint16_t n : devices)
        SetSel(kDeviceList, details_ ? (n - 1) * 4 : n - 1, true);
}

void cLoader::OnRefresh()
{
    if (WaitForDevices(&LoaderSession::Refresh)) {
        OnOK();
        return;
    }
    // Refilled even though records may already have redrawn it during the request, so the list is
    // also right when no record came.
    RebuildDeviceList();
    ShowDeviceList(true);
}

void cLoader::OnSummary()
{
    ShowDeviceList(true);
    // Read before `details_` flips, because rows are interpreted in the current mode: row 1 is
    // device 2 in the summary but a detail line of device 1 in the details.
    const std::vector<std::uint16_t> chosen = SelectedDevices();
    details_ = !details_;
    FillDeviceList();
    SelectDevices(chosen);
    SetItemText(kSummary, details_ ? "Summary" : "Details");
}

// With details, item 8 gives 8 / 4 + 1 = 3, while item 5 gives 0 because 5 % 4 is not 0. Without
// details, item 5 is device 6. A negative item, meaning no row, also gives 0.
std::uint16_t cLoader::DeviceNumberOf(int item) const
{
    if (item < 0)
        return 0;
    if (!details_)
        return static_cast<std::uint16_t>(item + 1);
    return item % 4 == 0 ? static_cast<std::uint16_t>(item / 4 + 1) : 0;
}

std::vector<std::uint16_t> cLoader::SelectedDevices() const
{
    std::vector<std::uint16_t> devices;
    for (int item : SelectedItems(kDeviceList))
        if (std::uint16_t n = DeviceNumberOf(item))
            devices.push_back(n);
    return devices;
}

// Cancelling the file box or a file the session does not accept leaves the three file texts as
// they were.
void cLoader::OnBrowse()
{
    uikit::FileDialogRequest request;
    request.open = true;
    request.filter = "Distribution files (*.dis)|*.dis|All files (*.*)|*.*||";
    request.defaultExtension = "dis";
    auto path = uikit::Common().AskFile(request);
    if (!path)
        return;
    if (!session_->ChooseFile(*path))
        return;
    SetItemText(kFileName, *path);
    SetItemText(kVersion, session_->FileVersionText());
    SetItemText(kUnitType, session_->FileUnitText());
}

void cLoader::ShowDeviceList(bool show)
{
    ShowItem(kDeviceList, show);
    ShowItem(kStatusList, !show);
    SetItemText(kListCaption, show ? "Devices Found" : "Transfer status");
}

// Done stays enabled during a transfer and serves as Cancel: its press reaches OnOK, which then
// offers to abort.
void cLoader::SetTransferring(bool on)
{
    SetItemText(kDone, on ? "Cancel" : "Done");
    for (int id : {kBrowse, kRefresh, kTransfer, kSummary})
        EnableItem(id, !on);
    // The status lines of a transfer stay readable once it has ended (its outcome and any
    // failure are there); Refresh and Summary/Details go back to the devices, and the next
    // transfer starts a new log.
    if (on) {
        ResetContent(kStatusList);
        ShowDeviceList(false);
    }
}

void cLoader::OnTransfer()
{
    if (!session_->FileChosen()) {
        session_->Transfer({});  // tells the user to choose a file first
        return;
    }
    // Kept in a local because the numbers are needed again afterwards. If devices 2, 5 and 7 were
    // chosen and two were loaded, 2 and 5 are deselected and 7 stays chosen for another attempt.
    const std::vector<std::uint16_t> devices = SelectedDevices();
    SetTransferring(true);
    session_->Transfer(devices);
    // The devices loaded were the first ones chosen: they are no longer selected.
    for (std::size_t i = 0; i < devices.size() && static_cast<int>(i) < session_->DevicesLoaded(); ++i)
        SetSel(kDeviceList, details_ ? (devices[i] - 1) * 4 : devices[i] - 1, false);
    SetTransferring(false);
    ShowProgress();
    // Comes after the deselection above, since it carries over whatever is still selected at this
    // point.
    RebuildDeviceList();
}

void cLoader::ShowProgress()
{
    SetItemText(kPercent, session_->PercentText());
    SetItemText(kTimeLeft, session_->TimeLeftText());
}

// Has three cases: during a device request the close is only noted, when idle the session is
// closed and the dialog ends, and during a transfer the user is asked first. Agreeing to abort
// does not close the dialog; that takes another press once the transfer is over.
void cLoader::OnOK()
{
    if (waiting_) {
        closeAsked_ = true;
        return;
    }
    if (!session_->Transferring()) {
        session_->Close();
        EndDialog(uikit::kIdOk);
        return;
    }
    if (TitledMessageBox("There is a device load in progress\nClick OK to abort.", "Loader warning",
                         platform::kMbOkCancel) == platform::MessageBoxResult::Ok)
        session_->Abort();
}

void cLoader::OnCancel()
{
    // Esc and the close box do what the Done button does.
    OnOK();
}

// The profile is held by reference and must outlive the dialog.
cSelectPreferences::cSelectPreferences(platform::Profile& loaderSettings)
    : Dialog(MakeTemplate()), settings_(loaderSettings)
{
}

uikit::DialogTemplate cSelectPreferences::MakeTemplate()
{
    uikit::DialogTemplate t{139, "Preferences", 180, 100, {}};
    t.controls = {
        {0, ControlKind::Static, "Select Port", 8, 6, 60, 8},
        {kPortList, ControlKind::ListBox, "", 8, 16, 60, 44},
        {kClearMemory, ControlKind::CheckBox, "Clear device memory before downloading software", 8, 66, 164, 10},
        {uikit::kIdOk, ControlKind::DefPushButton, "OK", 120, 6, 50, 14},
        {uikit::kIdCancel, ControlKind::PushButton, "Cancel", 120, 24, 50, 14},
    };
    return t;
}

bool cSelectPreferences::OnInitDialog()
{
    for (const char* port : {"Com 1", "Com 2", "Com 3", "Com 4"})
        AddString(kPortList, port);
    // The stored text is matched as a prefix, and the first match wins: "Com 3" selects row 2. An
    // empty or unmatched setting selects row 0, "Com 1".
    const std::string stored = settings_.GetString("Comms", "Port");
    int selection = 0;
    const auto& items = Items(kPortList);
    for (std::size_t i = 0; i < items.size() && !stored.empty(); ++i)
        if (items[i].rfind(stored, 0) == 0) {
            selection = static_cast<int>(i);
            break;
        }
    SetCurSel(kPortList, selection);
    // Any stored text other than exactly "No" ticks the box; a missing entry defaults to "No" and
    // leaves it clear.
    SetCheck(kClearMemory, settings_.GetString("Misc", "Clear mem", "No") != "No" ? 1 : 0);
    return true;
}

void cSelectPreferences::OnOK()
{
    const int selection = CurSel(kPortList);
    const std::string port = selection >= 0 ? Items(kPortList)[static_cast<std::size_t>(selection)] : "Com 1";
    // The second setting is written only if the first succeeded. After a failure the user gets a
    // message, and the dialog closes all the same.
    const bool written = settings_.WriteString("Comms", "Port", port) &&
                         settings_.WriteString("Misc", "Clear mem", Check(kClearMemory) ? "Yes" : "No");
    if (!written)
        TitledMessageBox("Could not write the settings to " + settings_.GetPath(), "Loader message");
    EndDialog(uikit::kIdOk);
}

}  // namespace korvalin
