#pragma once

#include "widgets/CheckListBox.h"
#include "network/EventFilterBits.h"
#include "shell/Trackbar.h"
#include "uikit/PropertySheet.h"
#include "uikit/Window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

namespace platform {
class Profile;
}

/// @brief The "General" page (template 274): full-size windows, the rotary control method and
/// the start-up action.
class cAPPPrefsGeneral : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 274;
    static constexpr int kMapsFullId = 1157;
    static constexpr int kConfigsFullId = 1158;
    static constexpr int kStartupId = 1162;
    static constexpr int kRotaryId = 1163;

    explicit cAPPPrefsGeneral(platform::Profile& profile);
    static uikit::DialogTemplate Layout();
    void OnApply() override;

    bool configsFull;
    bool mapsFull;
    int rotaryMethod;
    int startupIndex;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    platform::Profile& profile_;
};

/// @brief The "Directories" page (template 273): the folders of design, image and macro files,
/// each with a chooser.
class cAPPPrefsDirs : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 273;
    static constexpr int kDesignFilesId = 1155;
    static constexpr int kImagesId = 1156;
    static constexpr int kMacroFilesId = 1159;
    static constexpr int kChooseDesignFilesId = 206;
    static constexpr int kChooseImagesId = 207;
    static constexpr int kChooseMacroFilesId = 208;

    explicit cAPPPrefsDirs(platform::Profile& profile);
    static uikit::DialogTemplate Layout();
    void OnApply() override;

    std::string designFiles;
    std::string images;
    std::string macroFiles;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    void Choose(std::string& stored);
    platform::Profile& profile_;
};

/// @brief The "Comms" page (template 275): bit rate, port and the PC's address used by the
/// link, and the modem settings kept for the user.
class cAPPPrefsComms : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 275;
    static constexpr int kComPortId = 1028;
    static constexpr int kBitRateId = 1183;
    static constexpr int kAddressId = 1230;
    static constexpr int kPhoneNoId = 1241;
    static constexpr int kExtDialId = 1242;
    static constexpr int kModemId = 1243;
    static constexpr int kPulseId = 1244;
    static constexpr int kDefaultBitRate = 2;
    static constexpr int kDefaultComPort = 1;

    explicit cAPPPrefsComms(platform::Profile& profile);
    static uikit::DialogTemplate Layout();
    void OnApply() override;

    int bitRate;
    int comPort;
    int address;
    int modem;
    int pulse;
    std::string extDial;
    std::string phoneNo;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    platform::Profile& profile_;
};

/// @brief The "Logging" page (template 340): how often the devices' event logs are collected
/// while online, and whether logging is on ([Chronik] Frequency and Enabled).
class CLogFrequency : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 340;
    static constexpr int kFrequencyId = 1237;
    static constexpr int kEnabledId = 1240;
    static constexpr int kShownFrequency = 50;

    explicit CLogFrequency(platform::Profile& profile);
    static uikit::DialogTemplate Layout();
    void OnApply() override;
    uikit::Window* CustomControl(int id) override;
    CTrackbar& Trackbar() { return trackbar_; }

    int frequency;
    bool enabled;

protected:
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    platform::Profile& profile_;
    CTrackbar trackbar_{0, 100};
};

/// @brief The folder chooser: a folder dialog that starts in the given folder and gives back
/// the folder shown when the user pressed OK (at most 260 characters).
class CDirectoryDialog {
public:
    static constexpr std::size_t kMaxPath = 260;
    explicit CDirectoryDialog(std::string start = {}) : directory(std::move(start)) {}
    /// True on OK, with `directory` the folder chosen.
    bool DoModal();
    std::string directory;
};

/// The event classes and events of the shipped vocabulary, in its order (what a viewer over a
/// fresh event database lists). Only tests call it.
std::vector<EventClassEntry> EventClassesFromVocabulary();

/// @brief The "Chronik Filters" page (template 342) of the design's properties: the event
/// classes, and for the class shown its events with whether the devices log them (on in all,
/// off in all, or mixed). After OK the owner applies `combined` to every device.
class CAPPPrefsChronikFilters : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 342;
    static constexpr int kClassListId = 1238;
    static constexpr int kEventListId = 1239;

    explicit CAPPPrefsChronikFilters(std::vector<EventClassEntry> classes);
    ~CAPPPrefsChronikFilters() override;
    static uikit::DialogTemplate Layout();

    /// The devices' filters, appended by the owner before the sheet runs.
    std::vector<const CEventFilterBits*> sourceFilters;
    CEventFilterMix combined;

    /// The shown class's events, each with its square (off, on, or greyed when mixed).
    CheckListBox& EventList() { return eventList_; }
    int ShownClass() const { return shownClass_; }
    const std::vector<std::uint8_t>& CheckStates() const { return states_; }
    /// Stores the shown class's states into the combined filter (the window closes).
    void StoreShownClass();
    /// Writes the combined filter into every filter given; true when one changed.
    bool ApplyTo(const std::vector<CEventFilterBits*>& filters) const;
    bool OnKillActive() override;
    void OnApply() override { StoreShownClass(); }
    uikit::Window* CustomControl(int id) override;

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;

private:
    void ShowClass(int index);

    std::vector<EventClassEntry> classes_;
    CheckListBox eventList_;
    std::vector<std::uint8_t> states_;
    int selectedClass_ = -1;
    int shownClass_ = -1;
};

/// @brief The application's preferences sheet (command 32914): General, Directories, Comms and
/// Logging, each reading its keys when made and writing them on OK.
class PreferencesSheet {
public:
    explicit PreferencesSheet(platform::Profile& profile);
    uikit::PropertySheet& Sheet() { return sheet_; }
    cAPPPrefsGeneral general;
    cAPPPrefsDirs directories;
    cAPPPrefsComms comms;
    CLogFrequency logging;

private:
    uikit::PropertySheet sheet_;
};

}  // namespace korvalin
