#pragma once

#include "document/DocumentWindows.h"
#include "document/MapWindowRecord.h"
#include "document/User.h"
#include "model/Identity.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "model/Possessor.h"
#include "platform/Archive.h"
#include "uikit/Document.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVInfo;
class CDEVInstanceBase;
class PageDirectory;
class CLNKAssociation;
class CStringList;
class cPRPPropPageSecurity;
class PRSInfo;
namespace uikit {
class Frame;
}

/// @brief A block of the design file whose objects belong to another part of the designer
/// (gallery, pages, preset lists). Until that part fills it, the block is an empty object
/// list: written as a count of 0; a stored one is read object by object, so an object of a
/// class this program does not know refuses the file.
class DesignBlock {
public:
    virtual ~DesignBlock() = default;
    virtual void Serialize(platform::Archive& archive);
};

class CAPPKorvalinDoc;

/// Makes the image-gallery block of a new document. The images folder installs its maker at
/// start-up (`RegisterImageClasses`); without one the gallery is the empty block above.
using GalleryBlockMaker = std::unique_ptr<DesignBlock> (*)(CAPPKorvalinDoc& document);
void SetGalleryBlockMaker(GalleryBlockMaker maker);

/// Makes the preset-list block of a new document. The controls folder installs its maker at
/// start-up (`RegisterControlClasses`); without one the block is the empty block above.
using PresetListBlockMaker = std::unique_ptr<DesignBlock> (*)(CAPPKorvalinDoc& document);
void SetPresetListBlockMaker(PresetListBlockMaker maker);

/// Makes a new global preset of the document's design. The presets folder installs its maker
/// at start-up (`RegisterPresetClasses`); without one *New Preset* makes nothing.
using PresetMaker = std::unique_ptr<DesignPreset> (*)(CAPPKorvalinDoc& document, const std::string& name);
void SetPresetMaker(PresetMaker maker);

/// @brief What the user answers at the login of a protected design.
class LoginPrompt {
public:
    virtual ~LoginPrompt() = default;
    /// False on Cancel.
    virtual bool Ask(const std::vector<std::string>& userNames, std::string& name, std::string& password) = 0;
};

/// The design's registry, built before and taken down after the document's owner part.
struct DesignRegistryHolder {
    ObjectRegistry designRegistry_;
};

/// @brief The design document: the design's registry and network, users and login, map-window
/// records, title block, version history; it reads and writes the design file.
class CAPPKorvalinDoc : private DesignRegistryHolder,
                        public uikit::Document,
                        public PossessionOwner,
                        public platform::ArchiveDocument,
                        public DataSetDocument {
public:
    /// The design file's magic.
    static constexpr const char* kMagic = "KRVL";

    explicit CAPPKorvalinDoc(const PRSInfo* library, BuiltInPasswords passwords = {});
    ~CAPPKorvalinDoc() override;
    CAPPKorvalinDoc(const CAPPKorvalinDoc&) = delete;
    CAPPKorvalinDoc& operator=(const CAPPKorvalinDoc&) = delete;

    /// The administrator, the "User Macro" pseudo-device (when the library has device type 0)
    /// and the first map-window record.
    bool OnNewDocument();
    /// Reads the file into this (fresh) document, then asks for the login when the design is
    /// protected (through the login dialog when `prompt` is null). False when the file is
    /// refused (the user is told) or the login cancelled; the document is then to be thrown
    /// away, the design open before stays as it was.
    bool OnOpenDocument(const std::string& path, LoginPrompt* prompt = nullptr, LoginThrottle* throttle = nullptr);
    /// Writes a temporary file in the same folder and puts it on the disk, keeps the previous
    /// file as ".bak", then moves the new one into place. False (the user told, the old file
    /// untouched) on failure, a backup that cannot be made included.
    bool OnSaveDocument(const std::string& path);
    /// Releases the design's objects: the registry's shut-down, then every object.
    void OnCloseDocument();

    /// The design file: written when storing, read when loading; opening and saving go through it.
    void Serialize(platform::Archive& archive);
    void WriteDesignFile(platform::Archive& archive);
    void ReadDesignFile(platform::Archive& archive);

    /// The level of the first user with exactly that name and password; 0 for none.
    std::int32_t CheckLogin(const std::string& name, const std::string& password) const;

    void SetModifiedFlag(bool modified = true) { SetModified(modified); }
    int GetFileVersion() const override { return fileVersion_; }
    /// The pages, which the associations stored with the design are resolved against.
    const DataSetDirectory& DataSets() const override;

    ObjectRegistry& Registry() { return designRegistry_; }
    CDEVInfo* Network() const { return network_; }
    CDEVDeviceInstance* MacroDevice() const { return macroDevice_; }

    CMapWindowRecord* NewMapWindowRecord();

    // Pages (map windows, control panels; the macro window's are apart).
    /// Numbers the page above every listed page, marks its window open and lists it (the
    /// document owns it from then on); the design counts as changed once it has more than one
    /// page.
    void AddMapPage(DesignPage* page);
    /// A new "Map Window" page, added with AddMapPage (owned by the document).
    DesignPage* NewMapPage();
    DesignPage* FindPage(const std::string& typeName, std::int32_t number) const;
    int CollectPages(const std::string& typeName, std::vector<DesignPage*>& list) const;
    /// The cables of the design's "Map Window" pages, page by page, for the kit list.
    std::vector<DesignCable> CollectCables() const;
    /// Opens a new map frame for the page; not for pages drawn other than on a canvas.
    void OpenPageWindow(const std::string& typeName, std::int32_t number);
    /// Brings the page's window to the front, opening it first; not above the user's level.
    void ShowPage(DesignPage* page);
    void ShowPageByName(const std::string& typeName, std::int32_t number);
    /// The page's window closed: forgets it unless it is still in use.
    void RemoveDataSet(DesignPage* page);
    /// Opens (or shows) the control panel of a device or processing object through the
    /// installed opener (`SetControlPanelOpener`); the page shown, or null.
    DesignPage* OpenControlPanel(CDEVInstanceBase& owner, std::size_t panelIndex);
    /// The owner's notices go to `OnOwnerNotice`.
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;
    /// As the network's owner: a device (65) or processing object (81) going away takes its
    /// control panel out of use and closes its window; other notices as any owner's.
    bool OnOwnerNotice(Possession* possession, PossessionNotice& notice);
    /// As holder of the title-block metafile: when the image goes away the reference is
    /// cleared and every view drawn again; other notices as any holder's.
    bool OnHolderNotice(Possession* possession, PossessionNotice& notice);
    /// Opens the map windows saved open.
    bool ReopenMapWindows();
    /// After an open: the logged-in user's start map alone when it names a "Map Window" page,
    /// else the map windows saved open.
    void OpenStartWindows();
    /// Statuses of the open "Map Window" pages, in page order.
    void CaptureWindowStates(std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) const;
    /// Closes every open page window, then opens the pages the statuses name; asked while a
    /// loop runs, once the loops have ended (`platform::WhenLoopsEnd`).
    void RestoreWindowStates(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list);
    /// The record listing the page, or null.
    CMapWindowRecord* RecordOf(const DesignPage* page) const;

    // Devices and presets.
    /// Asks for a device type and name and adds the device; null when refused or cancelled.
    CDEVDeviceInstance* AddDevice();
    /// The bytes of each device's presets file (in device order) as a load will write it: the
    /// design presets' records and every parameter-preset store's record with a value block
    /// per state, the device's stored values among them.
    std::vector<std::int64_t> PresetsFileSizes();
    /// Warns, once, when a device's presets file would exceed the space a device has.
    void CheckPresetSpace();
    /// A device recalled a preset (its type-11 broadcast): group 0 is the design preset at
    /// `index`; group g the parameter-preset store at position g - 1 (registry order), which
    /// takes state `index`. Nothing when there is no such preset or store.
    void OnPresetRecalledOnDevice(std::uint16_t group, std::uint16_t index);
    /// With 100 links or more, warns for every configuration with more than 100 of them.
    void CheckAssociationLimits();
    DesignPreset* FindPreset(const std::string& name) const;
    /// A new preset of that name, told of every device and appended to the list, not stored
    /// yet; null without a preset maker.
    DesignPreset* AddNewPreset(const std::string& name);
    /// The user recalls the preset at `index`: it becomes the current preset, comes back into
    /// the design and, online, reaches the devices (the broadcast, then every included device's
    /// values); the user is told which devices did not take it.
    void RecallPreset(std::size_t index);
    void DiscardPresetImages();
    void RefreshMapWindowCombo();
    void RefreshPresetCombo();
    /// The "File Properties" sheet: security, then the pages other folders add.
    void OnFileProperties();
    /// The Security page takes the design's users, switch, login level and map titles.
    void FillSecurityPage(cPRPPropPageSecurity& page) const;
    /// After OK: the design takes the page's users and switch.
    void TakeSecurityPage(const cPRPPropPageSecurity& page);

    /// Save (Ctrl+S) and Save As: a relative name is taken in the design-files directory.
    bool DoFileSave();
    bool DoSaveAs();
    /// The Save and Save As commands (the one place either is done, whether a view of the
    /// document or the application took the command): false when nothing was written.
    bool OnFileSave();
    bool OnFileSaveAs();

    /// The windows showing the document (not owned; null for none).
    void SetWindows(DocumentWindows* windows) { windows_ = windows; }
    DocumentWindows* Windows() const { return windows_; }
    /// The value of the title-block field named `nameInOut`, put in its place; false (and the
    /// name left) when the design has no such field.
    bool GetTitleBlockField(std::string& nameInOut) const;
    /// Sets the field's value, appending the field when it is new (then false).
    bool SetTitleBlockField(const std::string& name, const std::string& value);

    /// The blocks filled by other parts of the designer.
    struct Blocks {
        std::unique_ptr<DesignBlock> gallery, mapPages, macroPages, presetStores, presetLists, links;
        Blocks();
    };
    Blocks& GetBlocks() { return blocks_; }

    /// The design's map-window and control-panel pages (block 6), the macro window's pages.
    std::vector<std::unique_ptr<DesignPage>> pages;
    std::vector<std::unique_ptr<DesignPage>> macroPages;
    /// The global presets (block 7).
    std::vector<std::unique_ptr<DesignPreset>> presets;
    /// Makes a new global preset; set by the presets window's folder.
    std::function<std::unique_ptr<DesignPreset>(const std::string& name)> presetFactory;
    /// Where the design is saved (empty until saved or opened) and the design-files directory.
    std::string pathName;
    std::string designFilesDirectory;
    /// The name a new design is offered under by Save As ("New file").
    std::string title;
    /// Told the path after the design was written (its new path name): the application's
    /// caption and recent files follow it.
    std::function<void(const std::string& path)> saved;
    /// The Gallery dialog; set by the gallery's folder.
    std::function<void()> imageGallery;
    /// Every link of the design (not owned).
    std::vector<CLNKAssociation*> links;
    /// The type the next "new device" dialog selects first.
    const BoxDescriptorRecord* preselectedType = nullptr;
    /// The page the next map view shows and the record the next map frame takes.
    DesignPage* nextViewPage = nullptr;
    CMapWindowRecord* nextFrameRecord = nullptr;
    /// Set while a frame is placed by OpenPageWindow.
    bool nextPlacement = false;
    RecordRect nextPlacementRect;
    /// Clear while window states are restored, so closing frames does not close the design.
    bool viewListFlag = true;

    std::vector<std::int32_t> versionHistory;
    std::vector<std::unique_ptr<cSECUser>> users;
    std::int32_t securityEnabled = 0;
    std::int32_t currentUserLevel = 0;
    std::string currentUserName;
    std::string currentPresetName;
    std::vector<std::unique_ptr<CMapWindowRecord>> records;
    /// The records of the control panels' windows: not the design's map windows, so never
    /// stored, and gone with the design.
    std::vector<std::unique_ptr<CMapWindowRecord>> panelRecords;
    std::vector<std::pair<std::string, std::string>> titleFields;
    std::int32_t drawFrame = 0;
    std::int32_t showTitleBlocks = 0;
    /// The identity of the title-block metafile (the stored form); kept in step with the image
    /// the document holds.
    Identity titleMetafile;
    /// The title-block metafile, held by the document so that the gallery asks before deleting
    /// it; null when there is none or it went away.
    Possession* TitleMetafile() const { return titleMetafileImage_; }
    /// Holds `image` (a registered image of the design, or null) as the title-block metafile,
    /// letting go of the one held before.
    void SetTitleMetafile(Possession* image);
    std::string macroFileName = "Macro File";
    /// The open macro creation window's frame (set and cleared by that frame), or null.
    uikit::Frame* macroFrame = nullptr;
    /// Set by Save As: the next write gives the design a new identity number.
    bool renewIdentity = false;
    /// The texts of the last validation after reading.
    std::vector<std::string> errorsFound;

private:
    void RestoreWindowStatesNow(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list);
    /// Lets the network answer the position of a design preset by name, find the user-macro
    /// pseudo-device and take the design's links for a device's data.
    void AnswerPresetIndexes();
    /// Brings the macro-export settings of every configuration (the user-macro pseudo-device's
    /// among them) in line with its objects and their options, as the design is written.
    void RefreshMacroExports();
    class LinkDesign;
    /// Makes this document's registry the design registry for the scope of a read or write.
    class RegistryScope;
    void AddCommands();
    /// Whether the design-files directory exists; string 157 when not.
    bool CheckDesignDirectory() const;
    void OnGoTo();
    void OnMapComboChanged();
    void OnNewWindow();
    void OnDeleteMapWindow();
    void OnShowWindow(DocumentWindows::Window window);
    void OnMacroCreationView();
    void OnDeletePreset();
    void OnNewPreset();
    void OnRecallPreset();
    void OnStorePreset();
    /// Writes the design to `path`, which becomes its path name.
    bool SaveAsPathName(const std::string& path);

    /// The document as holder of the title-block metafile; its notices go to `OnHolderNotice`.
    class TitleMetafileHolder : public Possessor {
    public:
        explicit TitleMetafileHolder(CAPPKorvalinDoc& document);
        bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    private:
        CAPPKorvalinDoc& document_;
    };
    /// Looks the stored identity up with the document as holder.
    void HoldStoredTitleMetafile();

    const PRSInfo* library_;
    BuiltInPasswords passwords_;
    CDEVInfo* network_ = nullptr;               // owned through designRegistry_
    CDEVDeviceInstance* macroDevice_ = nullptr;  // owned through designRegistry_
    Blocks blocks_;
    DocumentWindows* windows_ = nullptr;
    /// A new design's first map page, made with the design, until a window shows it.
    DesignPage* firstPageWaiting_ = nullptr;
    int fileVersion_;
    bool closed_ = false;
    std::unique_ptr<LinkDesign> linkDesign_;
    std::unique_ptr<PageDirectory> pageDirectory_;
    TitleMetafileHolder titleHolder_{*this};
    Possession* titleMetafileImage_ = nullptr;
};

/// Set by the "Event Log" command; the next idle pass shows the event-log viewer.
bool& EventViewerRequested();

/// The whole "File Properties" sheet (security, title block, event filters), which the program
/// gives the document; without one, the document shows its own Security page alone.
std::function<void(CAPPKorvalinDoc&)>& FilePropertiesSheet();

/// The fixed text of the "Errors Found" report.
inline constexpr const char* kErrorsFoundText =
    "Korvalin Designer has detected errors in your file. Although these have been fixed, it is advisable to make a "
    "backup copy of your original file.\n\nDescriptions of errors found follow below:";

/// Builds and opens the control panels of an instance for the document; the descriptor layer
/// of the map windows installs it, and without it no panel opens.
using ControlPanelOpener = std::function<DesignPage*(CAPPKorvalinDoc&, CDEVInstanceBase&, std::size_t panelIndex)>;
void SetControlPanelOpener(ControlPanelOpener opener);

}  // namespace korvalin
