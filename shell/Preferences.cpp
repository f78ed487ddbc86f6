/*
 * Turns stored settings into editable property pages and back again. The General, Directories,
 * Comms and Logging pages share one pattern: the constructor reads the profile into public fields,
 * DoDataExchange moves values between fields and controls, and OnApply writes the fields to the
 * profile, so the profile is unchanged until then. PreferencesSheet owns those four pages and one
 * sheet. The Chronik filter page has no profile: its owner fills sourceFilters before the page
 * opens, the page merges them into one mix that the user edits class by class, and ApplyTo writes
 * that mix back to the devices' filters.
 */
#include "shell/Preferences.h"

#include "chronik/ChronikVocabulary.h"
#include "gfx/DeviceContext.h"
#include "platform/Profile.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DataExchange.h"

#include <algorithm>
#include <filesystem>

namespace korvalin {

using namespace uikit;

namespace {

// The position of a word here is the index held in startupIndex and the row of the start-up list,
// so this array and the labels added in OnInitDialog must keep the same order. Row 1, "Load the
// last file opened", is stored as "OpenLastFile".
constexpr const char* kStartupActions[] = {"BlankScreen", "OpenLastFile", "NewFile"};

}  // namespace

// ---------------------------------------------------------------------------------------------

DialogTemplate cAPPPrefsGeneral::Layout()
{
    // Id 0 marks the controls that the code does not address, such as frames and captions. The
    // constructor passes this layout to the base class before any field of the page exists, which
    // is why it is built by a static method.
    return {kTemplateId,
            "General",
            250,
            150,
            {{0, ControlKind::GroupBox, "Windows", 7, 7, 236, 42},
             {kConfigsFullId, ControlKind::CheckBox, "Open configuration windows at full size.", 14, 18, 220, 10},
             {kMapsFullId, ControlKind::CheckBox, "Open map windows at full size.", 14, 32, 220, 10},
             {0, ControlKind::GroupBox, "Rotary control method", 7, 55, 236, 34},
             {kRotaryId, ControlKind::ComboDropList, "", 14, 68, 120, 60},
             {0, ControlKind::GroupBox, "On Application Startup", 7, 95, 236, 34},
             {kStartupId, ControlKind::ComboDropList, "", 14, 108, 160, 60}}};
}

cAPPPrefsGeneral::cAPPPrefsGeneral(platform::Profile& profile) : PropertyPage(Layout()), profile_(profile)
{
    SetCaption("General");
    rotaryMethod = profile.GetInt("Preferences", "RotaryMethod", 0);
    configsFull = profile.GetBool("Preferences", "ConfigsFull", true);
    mapsFull = profile.GetBool("Preferences", "MapsFull", false);
    // Compared exactly: start-up itself also takes other cases.
    const std::string action = profile.GetStringUnquoted("Startup", "Action", "BlankScreen");
    // A word that matches none of the three leaves -1: "openlastfile", for instance, gives -1
    // because of its case. OnApply then leaves the stored word alone unless the user picks a row.
    startupIndex = -1;
    for (int i = 0; i < 3; ++i)
        if (action == kStartupActions[i])
            startupIndex = i;
}

bool cAPPPrefsGeneral::OnInitDialog()
{
    // The rows are added before the base class's initialisation, because a row has to exist before
    // it can be selected. Their order defines the stored number: 0 is Horizontal, 1 Vertical and 2
    // Angular.
    for (const char* method : {"Horizontal", "Vertical", "Angular"})
        AddString(kRotaryId, method);
    for (const char* action : {"Do nothing", "Load the last file opened", "Create an empty file"})
        AddString(kStartupId, action);
    return Dialog::OnInitDialog();
}

void cAPPPrefsGeneral::DoDataExchange(DataExchange& dx)
{
    dx.Check(kConfigsFullId, configsFull);
    dx.Check(kMapsFullId, mapsFull);
    // The exchange works on a copy, so a stored method outside 0 to 2 survives. With 7 stored, the
    // list gets -1, and saving with nothing picked leaves rotaryMethod at 7; picking Vertical
    // makes it 1.
    int rotary = rotaryMethod >= 0 && rotaryMethod < 3 ? rotaryMethod : -1;
    dx.Index(kRotaryId, rotary);
    if (dx.Saving() && rotary >= 0)
        rotaryMethod = rotary;
    // No range test is needed on the way to the list, as the constructor yields only -1 to 2.
    dx.Index(kStartupId, startupIndex);
}

void cAPPPrefsGeneral::OnApply()
{
    // A stored method this page cannot show is left as it is rather than replaced by -1.
    if (rotaryMethod >= 0 && rotaryMethod < 3)
        profile_.WriteInt("Preferences", "RotaryMethod", rotaryMethod);
    profile_.WriteBool("Preferences", "ConfigsFull", configsFull);
    profile_.WriteBool("Preferences", "MapsFull", mapsFull);
    // The test protects the array index as well as the stored word: at -1 there is no row to name,
    // so the key stays as it was.
    if (startupIndex >= 0 && startupIndex < 3)
        profile_.WriteString("Startup", "Action", kStartupActions[startupIndex]);
}

// ---------------------------------------------------------------------------------------------

DialogTemplate cAPPPrefsDirs::Layout()
{
    return {kTemplateId,
            "Directories",
            250,
            120,
            {{0, ControlKind::Static, "Default directory for Korvalin data files :-", 7, 7, 236, 10},
             {kDesignFilesId, ControlKind::Edit, "", 7, 19, 210, 14},
             {kChooseDesignFilesId, ControlKind::PushButton, "...", 222, 19, 20, 14},
             {0, ControlKind::Static, "Default directory for image files :-", 7, 42, 236, 10},
             {kImagesId, ControlKind::Edit, "", 7, 54, 210, 14},
             {kChooseImagesId, ControlKind::PushButton, "...", 222, 54, 20, 14},
             {0, ControlKind::Static, "Default directory for macro files :-", 7, 77, 236, 10},
             {kMacroFilesId, ControlKind::Edit, "", 7, 89, 210, 14},
             {kChooseMacroFilesId, ControlKind::PushButton, "...", 222, 89, 20, 14}}};
}

// Each "..." button is tied to the field it fills. The handlers capture this page's address, so
// the page must not be copied or moved once it is built.
cAPPPrefsDirs::cAPPPrefsDirs(platform::Profile& profile) : PropertyPage(Layout()), profile_(profile)
{
    SetCaption("Directories");
    designFiles = profile.GetStringUnquoted("Paths", "DesignFiles");
    images = profile.GetStringUnquoted("Paths", "Images");
    macroFiles = profile.GetStringUnquoted("Paths", "MacroFiles");
    OnCommand(kChooseDesignFilesId, [this] { Choose(designFiles); });
    OnCommand(kChooseImagesId, [this] { Choose(images); });
    OnCommand(kChooseMacroFilesId, [this] { Choose(macroFiles); });
}

bool cAPPPrefsDirs::OnInitDialog()
{
    return Dialog::OnInitDialog();
}

void cAPPPrefsDirs::DoDataExchange(DataExchange& dx)
{
    dx.Text(kDesignFilesId, designFiles);
    dx.Text(kImagesId, images);
    dx.Text(kMacroFilesId, macroFiles);
}

// Serves all three buttons. The argument has to be one of this page's own path fields, because the
// refill at the end reads those fields and would not show a string kept elsewhere. Cancelling
// returns before anything changes, and a chosen folder reaches the profile only through OnApply.
void cAPPPrefsDirs::Choose(std::string& stored)
{
    // The chooser starts in the folder last stored for the field, not in text typed since.
    CDirectoryDialog chooser(stored);
    if (!chooser.DoModal())
        return;
    stored = chooser.directory;
    // Every field is refilled from the stored values: typing in the others is replaced.
    UpdateData(false);
}

// Paths are normalised only on their way to the profile; the result is not assigned back, so the
// fields keep the text as typed or chosen.
void cAPPPrefsDirs::OnApply()
{
    profile_.WriteString("Paths", "DesignFiles", platform::NormalizeDirectoryPath(designFiles));
    profile_.WriteString("Paths", "Images", platform::NormalizeDirectoryPath(images));
    profile_.WriteString("Paths", "MacroFiles", platform::NormalizeDirectoryPath(macroFiles));
}

// ---------------------------------------------------------------------------------------------

bool CDirectoryDialog::DoModal()
{
    // The member directory is both input and output: it supplies the starting folder and is
    // overwritten only when a folder comes back.
    FileDialogRequest request;
    request.open = true;
    request.directory = true;
    request.title = "Select directory";
    request.initialPath = directory;
    std::optional<std::string> chosen = Common().AskFile(request);
    if (!chosen)
        return false;
    // A path of 260 characters or fewer is kept whole; of one with 300, the first 260 remain.
    directory = chosen->substr(0, kMaxPath);
    return true;
}

// ---------------------------------------------------------------------------------------------

DialogTemplate cAPPPrefsComms::Layout()
{
    return {kTemplateId,
            "Comms",
            250,
            150,
            {{0, ControlKind::Static, "Bit Rate :", 7, 9, 50, 10},
             {kBitRateId, ControlKind::ComboDropList, "", 60, 7, 70, 60},
             {0, ControlKind::Static, "Comm Port :", 7, 27, 50, 10},
             {kComPortId, ControlKind::ComboDropList, "", 60, 25, 70, 60},
             {0, ControlKind::Static, "Address :", 7, 45, 50, 10},
             {kAddressId, ControlKind::Edit, "", 60, 43, 40, 14},
             {0, ControlKind::GroupBox, "Modem", 7, 63, 236, 80},
             {kModemId, ControlKind::CheckBox, "I am using a modem", 14, 75, 120, 10},
             {kPulseId, ControlKind::CheckBox, "Use pulse dialing", 14, 88, 120, 10},
             {0, ControlKind::Static, "For external number dial :-", 14, 103, 100, 10},
             {kExtDialId, ControlKind::Edit, "", 120, 101, 60, 14},
             {0, ControlKind::Static, "Phone No :-", 14, 122, 100, 10},
             {kPhoneNoId, ControlKind::Edit, "", 120, 120, 110, 14}}};
}

// bitRate and comPort are positions in the page's lists, not a speed or a port number, even under
// the key "BaudRate". The defaults 2 and 1 therefore mean 38400 and COM2. They are taken as
// stored; the range is checked in DoDataExchange.
cAPPPrefsComms::cAPPPrefsComms(platform::Profile& profile) : PropertyPage(Layout()), profile_(profile)
{
    SetCaption("Comms");
    bitRate = profile.GetInt("Preferences", "BaudRate", kDefaultBitRate);
    comPort = profile.GetInt("Preferences", "ComPort", kDefaultComPort);
    address = profile.GetInt("Communications", "Address", 0);
    modem = profile.GetInt("Communications", "Modem", 0);
    pulse = profile.GetInt("Communications", "Pulse", 0);
    extDial = profile.GetString("Communications", "ExtDial");
    phoneNo = profile.GetString("Communications", "PhoneNo");
}

bool cAPPPrefsComms::OnInitDialog()
{
    // The row order gives the stored numbers their meaning, so inserting a rate in the middle
    // would change what existing profiles select. The limits 5 and 4 in DoDataExchange must match
    // the number of rows added here.
    for (const char* rate : {"9600", "19200", "38400", "57600", "115200"})
        AddString(kBitRateId, rate);
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"})
        AddString(kComPortId, port);
    return Dialog::OnInitDialog();
}

void cAPPPrefsComms::DoDataExchange(DataExchange& dx)
{
    // Loading leaves the fields untouched and merely selects nothing for a number outside the
    // lists. With bitRate 9 the list gets -1; saving without a choice then turns the 9 into 2.
    int rateIndex = bitRate >= 0 && bitRate < 5 ? bitRate : -1;
    int portIndex = comPort >= 0 && comPort < 4 ? comPort : -1;
    dx.Index(kBitRateId, rateIndex);
    dx.Index(kComPortId, portIndex);
    if (dx.Saving()) {
        // A value the lists cannot show would leave the link's command line a word short:
        // with nothing selected the page stores the default instead of -1.
        bitRate = rateIndex >= 0 ? rateIndex : kDefaultBitRate;
        comPort = portIndex >= 0 ? portIndex : kDefaultComPort;
    }
    // The raw text is tested only when saving, since on loading the box has yet to receive its
    // number. Only digits pass, so an empty box, "-5", "12a" and " 7" are all refused.
    if (dx.Saving()) {
        const std::string& text = ItemText(kAddressId);
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            dx.Fail(kAddressId, "Please enter an integer.");
    }
    dx.Int(kAddressId, address);
    dx.Check(kModemId, modem);
    dx.Check(kPulseId, pulse);
    dx.Text(kExtDialId, extDial);
    dx.Text(kPhoneNoId, phoneNo);
}

// The two list positions are written without the range test that the General page uses, because a
// saving exchange has already replaced unlisted values with the defaults.
void cAPPPrefsComms::OnApply()
{
    profile_.WriteInt("Preferences", "ComPort", comPort);
    profile_.WriteInt("Preferences", "BaudRate", bitRate);
    profile_.WriteInt("Communications", "Address", address);
    profile_.WriteInt("Communications", "Modem", modem);
    profile_.WriteInt("Communications", "Pulse", pulse);
    profile_.WriteString("Communications", "ExtDial", extDial);
    profile_.WriteString("Communications", "PhoneNo", phoneNo);
}

// ---------------------------------------------------------------------------------------------

DialogTemplate CLogFrequency::Layout()
{
    return {kTemplateId,
            "Logging",
            250,
            150,
            {{0, ControlKind::GroupBox, "Log collection frequency", 7, 7, 236, 55},
             {kFrequencyId, ControlKind::Custom, "", 14, 20, 222, 20},
             {0, ControlKind::Static, "Hardly ever", 14, 44, 60, 10},
             {0, ControlKind::Static, "All the time", 176, 44, 60, 10},
             {kEnabledId, ControlKind::CheckBox, "Logging enabled", 14, 72, 120, 10}}};
}

// Only a stored 1 counts as enabled; 0, 2 or a missing key gives false. A missing frequency starts
// at 50, the middle of the trackbar's 0 to 100.
CLogFrequency::CLogFrequency(platform::Profile& profile) : PropertyPage(Layout()), profile_(profile)
{
    SetCaption("Logging");
    frequency = profile.GetInt("Chronik", "Frequency", kShownFrequency);
    enabled = profile.GetInt("Chronik", "Enabled", 0) == 1;
}

// Supplies the window for the layout's Custom entry. The trackbar is a member, so the page keeps
// ownership and the caller must not delete it.
Window* CLogFrequency::CustomControl(int id)
{
    return id == kFrequencyId ? &trackbar_ : nullptr;
}

void CLogFrequency::DoDataExchange(DataExchange& dx)
{
    // The trackbar's position is moved by hand in both directions, while the check box goes
    // through the exchange object.
    if (dx.Saving())
        frequency = trackbar_.Position();
    else
        trackbar_.SetPosition(frequency);
    dx.Check(kEnabledId, enabled);
}

void CLogFrequency::OnApply()
{
    profile_.WriteInt("Chronik", "Frequency", frequency);
    profile_.WriteInt("Chronik", "Enabled", enabled ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------

std::vector<EventClassEntry> EventClassesFromVocabulary()
{
    // Each class gathers its events by scanning the whole subtype list for its classId, which
    // keeps the vocabulary's order in both levels. A class without subtypes still gets an entry,
    // with no events, and a subtype whose class is not listed is left out.
    std::vector<EventClassEntry> classes;
    for (const VocabularyClass& c : ChronikVocabulary::Classes()) {
        EventClassEntry entry{c.name, {}};
        for (const VocabularySubtype& s : ChronikVocabulary::Subtypes())
            if (s.classId == c.classId)
                entry.events.push_back({s.name, static_cast<std::uint32_t>(s.subtypeId)});
        classes.push_back(std::move(entry));
    }
    return classes;
}

DialogTemplate CAPPPrefsChronikFilters::Layout()
{
    return {kTemplateId,
            "Chronik Filters",
            250,
            150,
            {{0, ControlKind::Static, "Event classes", 7, 7, 100, 10},
             {kClassListId, ControlKind::ListBox, "", 7, 19, 100, 124},
             {0, ControlKind::Static, "Events", 115, 7, 100, 10},
             {kEventListId, ControlKind::Custom, "", 115, 19, 128, 124}}};
}

CAPPPrefsChronikFilters::CAPPPrefsChronikFilters(std::vector<EventClassEntry> classes)
    : PropertyPage(Layout()), classes_(std::move(classes))
{
    SetCaption("Chronik Filters");
}

CAPPPrefsChronikFilters::~CAPPPrefsChronikFilters() = default;

Window* CAPPPrefsChronikFilters::CustomControl(int id)
{
    return id == kEventListId ? &eventList_ : nullptr;
}

// Clearing the mix before merging means that a second opening does not add the filters on top of
// the earlier result. Null filters are skipped. With no classes, nothing is selected or shown.
bool CAPPPrefsChronikFilters::OnInitDialog()
{
    combined.Clear();
    for (const CEventFilterBits* filter : sourceFilters)
        if (filter)
            combined.Add(*filter);
    ResetContent(kClassListId);
    for (const EventClassEntry& c : classes_)
        AddString(kClassListId, c.name);
    if (!classes_.empty()) {
        SetCurSel(kClassListId, 0);
        selectedClass_ = 0;
        ShowClass(0);
    }
    return true;
}

// The class on screen must be stored before the next one is shown, because ShowClass overwrites
// states_. Going from class 0 to class 2 saves the ticks of 0 first, using shownClass_, which
// still says 0 although selectedClass_ is already 2.
void CAPPPrefsChronikFilters::OnControlChanged(int id)
{
    if (id != kClassListId)
        return;
    selectedClass_ = CurSel(kClassListId);
    StoreShownClass();
    ShowClass(selectedClass_);
}

// Copies the ticks into the mix by position: states_[i] belongs to event i of the shown class. It
// then empties the list and sets shownClass_ to -1, so a second call in a row returns at once
// instead of storing anything again.
void CAPPPrefsChronikFilters::StoreShownClass()
{
    if (shownClass_ < 0 || shownClass_ >= static_cast<int>(classes_.size()))
        return;
    const auto& events = classes_[static_cast<std::size_t>(shownClass_)].events;
    for (std::size_t i = 0; i < events.size() && i < states_.size(); ++i)
        combined.SetState(events[i].subtype, states_[i]);
    states_.clear();
    // Ends the loan of states_ made in ShowClass, so the list refers to no states while no class
    // is shown.
    eventList_.SetStates(nullptr, 0);
    eventList_.ResetContent();
    shownClass_ = -1;
}

// Fills rows and states_ in event order, the pairing StoreShownClass relies on. It does not save
// the class shown before, so callers store that first. An index outside the classes changes
// nothing.
void CAPPPrefsChronikFilters::ShowClass(int index)
{
    if (index < 0 || index >= static_cast<int>(classes_.size()))
        return;
    shownClass_ = index;
    states_.clear();
    eventList_.ResetContent();
    for (const EventClassEntry::Event& e : classes_[static_cast<std::size_t>(index)].events) {
        eventList_.AddString(e.name);
        states_.push_back(static_cast<std::uint8_t>(combined.GetState(e.subtype)));
    }
    // The states are lent once complete: the vector no longer moves.
    eventList_.SetStates(&states_, static_cast<int>(states_.size()));
}

bool CAPPPrefsChronikFilters::OnKillActive()
{
    // Leaving the page keeps the shown class's ticks in the combined filter; the class stays shown.
    const int shown = shownClass_;
    // Storing resets shownClass_ to -1, which is why the index was copied beforehand. With class 2
    // shown, its ticks are saved and it is then rebuilt from the mix; with none shown, both calls
    // do nothing.
    StoreShownClass();
    ShowClass(shown);
    return true;
}

// Goes through the whole list even after a change is found, as each filter has to receive the mix.
// Ticks of the class still on screen are included only once StoreShownClass has run, as it does in
// OnApply and OnKillActive.
bool CAPPPrefsChronikFilters::ApplyTo(const std::vector<CEventFilterBits*>& filters) const
{
    bool changed = false;
    for (CEventFilterBits* filter : filters)
        if (filter && combined.ApplyTo(*filter))
            changed = true;
    return changed;
}

// ---------------------------------------------------------------------------------------------

PreferencesSheet::PreferencesSheet(platform::Profile& profile)
    : general(profile), directories(profile), comms(profile), logging(profile), sheet_("Korvalin Properties")
{
    // The pages are members declared before sheet_, so they exist before the sheet is built and
    // outlive it on destruction.
    sheet_.AddPage(general);
    sheet_.AddPage(directories);
    sheet_.AddPage(comms);
    sheet_.AddPage(logging);
}

}  // namespace korvalin
