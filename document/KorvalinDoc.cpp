#include "document/KorvalinDoc.h"
#include "document/PageDirectory.h"
#include "document/PageMakers.h"
#include "document/ErrorsFoundDialog.h"
#include "document/SecurityDialogs.h"

#include "classlib/PRSInfo.h"
#include "config/ConfigurationInstance.h"
#include "config/ConfigurationParts.h"
#include "model/ArchiveText.h"
#include "model/CStringList.h"
#include "model/CurrentDocument.h"
#include "model/StoredList.h"
#include "model/LoadRepairs.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/File.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "values/Links.h"
#include "values/NetworkObject.h"
#include "values/PresetStores.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace korvalin {

namespace {

constexpr int kOldestReadableVersion = 6;
constexpr int kHistoryVersion = 34;
constexpr int kPresetListVersion = 22;
constexpr int kMacroFileNameVersion = 17;
/// Design files run to tens of megabytes: fewer, larger reads and writes.
constexpr std::uint32_t kArchiveBuffer = 1u << 16;
constexpr std::uint64_t kWriteBehindChunk = 4u << 20;

[[noreturn]] void BadFormat(const char* what)
{
    throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, what);
}

/// The file a design is read from, telling the user how far the reading has got: a show's
/// design takes seconds to read. The percentage goes to the status bar each time it changes
/// (as the class library's reader shows its own), and waiting window messages are handled.
class ReadProgressFile : public platform::File {
public:
    ReadProgressFile(platform::File& file, std::string name) : file_(file), name_(std::move(name)), length_(file.GetLength()) {}

    std::size_t Read(void* buffer, std::size_t n) override
    {
        const std::size_t got = file_.Read(buffer, n);
        if (length_ > 0) {
            const auto percent = static_cast<int>(std::min<std::uint64_t>(file_.GetPosition() * 100 / length_, 100));
            if (percent != shown_) {
                shown_ = percent;
                char text[64 + 260];
                std::snprintf(text, sizeof text, "Reading '%.260s' %3d %% done", name_.c_str(), percent);
                platform::Ui().SetStatusText(text);
                platform::Ui().PumpPendingMessages();
            }
        }
        return got;
    }
    void Write(const void* buffer, std::size_t n) override { file_.Write(buffer, n); }
    std::uint64_t Seek(std::int64_t offset, SeekFrom from) override { return file_.Seek(offset, from); }
    std::uint64_t GetPosition() const override { return file_.GetPosition(); }
    std::uint64_t GetLength() const override { return length_; }
    const std::string& GetPath() const override { return file_.GetPath(); }

private:
    platform::File& file_;
    std::string name_;
    std::uint64_t length_;
    int shown_ = -1;
};

/// Waits until what was written under the name (a file's bytes, a folder's entries) is on the
/// disk, not only in the system's cache.
void SyncToDisk(const std::string& path, bool folder)
{
    const int flags = (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC;
    const int fd = ::open(path.empty() ? "." : path.c_str(), flags);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0)
            error = errno;
        ::close(fd);
    }
    if (error != 0)
        throw platform::FileException(error == ENOSPC ? platform::FileException::Cause::DiskFull
                                                      : platform::FileException::Cause::Generic,
                                      path, "cannot write " + path + ": " + std::strerror(error));
}

/// Makes `backup` hold what `path` holds without a moment in which `backup` is damaged: the
/// copy (a hard link where the file system has them, else a copy put on the disk) is made under
/// a temporary name and renamed over `backup`. Throws; `backup` then is as it was.
void KeepBackupCopy(const std::filesystem::path& path, const std::filesystem::path& backup)
{
    namespace fs = std::filesystem;
    fs::path temp = backup;
    temp += ".new";
    std::error_code ignored;
    fs::remove(temp, ignored);
    try {
        std::error_code linked;
        fs::create_hard_link(path, temp, linked);
        if (linked) {
            fs::copy_file(path, temp, fs::copy_options::overwrite_existing);
            SyncToDisk(temp.string(), false);
        }
        fs::rename(temp, backup);
    } catch (...) {
        fs::remove(temp, ignored);
        throw;
    }
}

std::int32_t ReadCount(platform::Archive& archive, std::uint32_t minimumBytesEach)
{
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        BadFormat("negative count");
    archive.RequireAvailable(static_cast<std::uint64_t>(count) * minimumBytesEach);
    return count;
}

}  // namespace

void DesignBlock::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring()) {
        archive << std::int32_t{0};
        return;
    }
    // Read, then dropped with what was read inside it.
    StoredListReader(archive, "block entry").TakeEach<platform::Object>([](std::unique_ptr<platform::Object>& dropped) {
        // An object that registered itself while it was read (a network does) leaves the
        // registry before it is deleted, as one whose read failed does: the registry would
        // walk it when the design closes.
        if (auto* possession = dynamic_cast<Possession*>(dropped.get()); possession && !possession->IsUnregistered())
            if (ObjectRegistry* registry = possession->GetRegistry())
                registry->Unregister(possession);
    });
}

namespace {
GalleryBlockMaker galleryBlockMaker = nullptr;
}  // namespace

void SetGalleryBlockMaker(GalleryBlockMaker maker)
{
    galleryBlockMaker = maker;
}

namespace {
PresetListBlockMaker presetListBlockMaker = nullptr;
}  // namespace

void SetPresetListBlockMaker(PresetListBlockMaker maker)
{
    presetListBlockMaker = maker;
}

namespace {
PresetMaker presetMaker = nullptr;
}  // namespace

void SetPresetMaker(PresetMaker maker)
{
    presetMaker = maker;
}

namespace {
PageMaker pageMaker = nullptr;
PageBlockMaker pageBlockMaker = nullptr;
}  // namespace

void SetPageMakers(PageMaker page, PageBlockMaker block)
{
    pageMaker = page;
    pageBlockMaker = block;
}

std::unique_ptr<DesignPage> MakeDesignPage(CAPPKorvalinDoc& document, const std::string& typeName)
{
    return pageMaker ? pageMaker(document, typeName) : std::make_unique<DesignPage>(typeName);
}

std::unique_ptr<DesignBlock> MakePageBlock(CAPPKorvalinDoc& document, std::vector<std::unique_ptr<DesignPage>>& list)
{
    return pageBlockMaker ? pageBlockMaker(document, list) : std::make_unique<DesignBlock>();
}

namespace {

/// The parameter-preset stores of the design's registry.
class PresetStoresBlock : public DesignBlock {
public:
    explicit PresetStoresBlock(CAPPKorvalinDoc& document) : document_(document) {}
    void Serialize(platform::Archive& archive) override { SerializeParameterPresetStores(archive, document_.Registry()); }

private:
    CAPPKorvalinDoc& document_;
};

/// The design's links as an object list. A link read registers itself when every member it
/// names is there; one with members missing cannot work and is dissolved.
class LinksBlock : public DesignBlock {
public:
    explicit LinksBlock(CAPPKorvalinDoc& document) : document_(document) {}
    void Serialize(platform::Archive& archive) override
    {
        if (archive.IsStoring()) {
            archive << static_cast<std::int32_t>(document_.links.size());
            for (CLNKAssociation* link : document_.links)
                archive.WriteObject(link);
            return;
        }
        StoredListReader reader(archive, "link");
        reader.TakeEach<CLNKAssociation>([&](std::unique_ptr<CLNKAssociation>& link) {
            if (link->IsUnregistered()) {
                // Dissolving frees it.
                reader.ForgetEntry();
                link.release()->Dissolve();
            } else {
                document_.links.push_back(link.release());
            }
        });
    }

private:
    CAPPKorvalinDoc& document_;
};

}  // namespace

/// The design's side of its links: they are owned by the document and listed in `links`.
class CAPPKorvalinDoc::LinkDesign : public CDEVLinkDesign {
public:
    explicit LinkDesign(CAPPKorvalinDoc& document) : document_(document) {}
    PossessionOwner* GetLinkOwner() override { return &document_; }
    void AppendLink(CLNKAssociation* link) override { document_.links.push_back(link); }
    void RemoveLink(CLNKAssociation* link) override { std::erase(document_.links, link); }
    std::int32_t GetLinkCount() const override { return static_cast<std::int32_t>(document_.links.size()); }
    /// A dissolved link leaves stores in the global presets that nothing answers to.
    void PurgePresetStores() override
    {
        for (const auto& preset : document_.presets)
            preset->PurgeStores();
    }

private:
    CAPPKorvalinDoc& document_;
};

CAPPKorvalinDoc::Blocks::Blocks()
    : gallery(std::make_unique<DesignBlock>()), mapPages(std::make_unique<DesignBlock>()),
      macroPages(std::make_unique<DesignBlock>()),
      presetStores(std::make_unique<DesignBlock>()), presetLists(std::make_unique<DesignBlock>()),
      links(std::make_unique<DesignBlock>())
{
}

class CAPPKorvalinDoc::RegistryScope {
public:
    explicit RegistryScope(CAPPKorvalinDoc& doc) : previous_(GetDesignRegistry()), previousDoc_(GetCurrentDocument())
    {
        SetDesignRegistry(&doc.designRegistry_);
        SetCurrentDocument(&doc);
        CDEVInfo::SetLoadOwner(&doc, doc.library_);
    }
    ~RegistryScope()
    {
        CDEVInfo::SetLoadOwner(nullptr, nullptr);
        SetCurrentDocument(previousDoc_);
        SetDesignRegistry(previous_);
    }
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;

private:
    ObjectRegistry* previous_;
    platform::ArchiveDocument* previousDoc_;
};

CAPPKorvalinDoc::CAPPKorvalinDoc(const PRSInfo* library, BuiltInPasswords passwords)
    : PossessionOwner(&designRegistry_), library_(library), passwords_(std::move(passwords)),
      fileVersion_(kCurrentDesignFileVersion), linkDesign_(std::make_unique<LinkDesign>(*this)),
      pageDirectory_(std::make_unique<PageDirectory>(*this))
{
    cSECUser::SetDefaultPassword(passwords_.user);
    network_ = new CDEVInfo(designRegistry_, library_);
    network_->SetLinkDesign(linkDesign_.get());
    designRegistry_.AddOwned(network_, this);
    // Every save writes the preset stores and every download numbers them: a few among a
    // design's hundreds of thousands of objects.
    designRegistry_.KeepListed(kClassIdLocalPresetStore);
    // Every global preset recalled tells the map windows' preset lists, a few objects too.
    designRegistry_.KeepListed(kClassIdPresetList);
    blocks_.presetStores = std::make_unique<PresetStoresBlock>(*this);
    blocks_.links = std::make_unique<LinksBlock>(*this);
    AnswerPresetIndexes();
    AddCommands();

    if (galleryBlockMaker)
        blocks_.gallery = galleryBlockMaker(*this);
    if (presetListBlockMaker)
        blocks_.presetLists = presetListBlockMaker(*this);
    if (presetMaker)
        presetFactory = [this](const std::string& name) { return presetMaker(*this, name); };
    blocks_.mapPages = MakePageBlock(*this, pages);
    blocks_.macroPages = MakePageBlock(*this, macroPages);
}

const DataSetDirectory& CAPPKorvalinDoc::DataSets() const
{
    return *pageDirectory_;
}

CAPPKorvalinDoc::~CAPPKorvalinDoc()
{
    // The windows are gone by the time the document is destroyed.
    windows_ = nullptr;
    OnCloseDocument();
}

CAPPKorvalinDoc::TitleMetafileHolder::TitleMetafileHolder(CAPPKorvalinDoc& document)
    : Possessor(&document.designRegistry_), document_(document)
{
}

bool CAPPKorvalinDoc::TitleMetafileHolder::OnNotify(Possession* possession, PossessionNotice& notice)
{
    return document_.OnHolderNotice(possession, notice);
}

bool CAPPKorvalinDoc::OnHolderNotice(Possession* possession, PossessionNotice& notice)
{
    if (notice.kind == kNoticeGoingAway && possession && possession == titleMetafileImage_) {
        titleMetafileImage_ = nullptr;
        titleMetafile = Identity();
        UpdateAllViews(nullptr);
        return true;
    }
    return titleHolder_.Possessor::OnNotify(possession, notice);
}

void CAPPKorvalinDoc::SetTitleMetafile(Possession* image)
{
    if (image == titleMetafileImage_)
        return;
    if (titleMetafileImage_)
        designRegistry_.Release(titleMetafileImage_, &titleHolder_);
    titleMetafileImage_ = image ? designRegistry_.Lookup(*image, &titleHolder_) : nullptr;
    titleMetafile = titleMetafileImage_ ? Identity(*titleMetafileImage_) : Identity();
}

void CAPPKorvalinDoc::HoldStoredTitleMetafile()
{
    const Identity stored = titleMetafile;
    SetTitleMetafile(nullptr);
    titleMetafile = stored;
    if (stored.HasName() || stored.HasNumber())
        titleMetafileImage_ = designRegistry_.Lookup(stored, &titleHolder_);
}

void CAPPKorvalinDoc::OnCloseDocument()
{
    if (closed_)
        return;
    closed_ = true;
    // The design goes though this object may stay: a dialog about it closes as Cancel (see
    // platform::ModalWatch).
    platform::ModalWatch::Gone(uikit::WatchKey(*this));
    // The pages go while every value their controls hold is still there to let go of; the
    // windows that showed them are closed before the document.
    for (const auto& record : records)
        for (CMapWindowRecord::Entry& entry : record->pages)
            entry.page = nullptr;
    for (const auto& record : panelRecords)
        for (CMapWindowRecord::Entry& entry : record->pages)
            entry.page = nullptr;
    nextViewPage = nullptr;
    {
        ObjectRegistry* previous = GetDesignRegistry();
        SetDesignRegistry(&designRegistry_);
        pages.clear();
        macroPages.clear();
        SetDesignRegistry(previous);
    }
    // Repairs noted by a read that failed must not reach a later design in the same place.
    TakeLoadRepairs(&designRegistry_);
    SetTitleMetafile(nullptr);
    // Forget the network first: nothing may reach it while the registry takes it down.
    network_ = nullptr;
    macroDevice_ = nullptr;
    ObjectRegistry* previous = GetDesignRegistry();
    SetDesignRegistry(&designRegistry_);
    designRegistry_.BeginShutdown();
    // The presets hold the network and its devices: they go first, quietly.
    presets.clear();
    designRegistry_.DeleteAll();
    links.clear();
    SetDesignRegistry(previous == &designRegistry_ ? nullptr : previous);
    if (windows_) {
        windows_->SetComboItems(DocumentWindows::Combo::MapWindows, {});
        windows_->SetComboItems(DocumentWindows::Combo::Presets, {});
        windows_->EnableCombos(false);
    }
}

bool CAPPKorvalinDoc::OnNewDocument()
{
    macroFileName = "Macro File";
    users.push_back(std::make_unique<cSECUser>("admin", passwords_.admin, 1));
    currentUserLevel = 1;
    if (library_)
        if (BoxDescriptorRecord* type = library_->FindBox(0)) {
            RegistryScope scope(*this);
            macroDevice_ = new CDEVDeviceInstance(type, CAES24Path("", "User Macro", ""), 0);
            if (CDEVConfigurationInstance* current = macroDevice_->GetCurrentConfiguration())
                current->MacroData = std::make_unique<CCFGMacroData>();
            auto page = MakeDesignPage(*this, "Macro Window");
            page->title = "Macro Creation Window : Default";
            macroPages.push_back(std::move(page));
            designRegistry_.AddOwned(macroDevice_, this);
        }
    CMapWindowRecord* record = NewMapWindowRecord();
    nextFrameRecord = record;
    nextViewPage = NewMapPage();
    record->AddPage(nextViewPage);
    firstPageWaiting_ = nextViewPage;
    SetModifiedFlag(false);
    pathName.clear();
    if (windows_)
        windows_->EnableCombos(true);
    return true;
}

CMapWindowRecord* CAPPKorvalinDoc::NewMapWindowRecord()
{
    records.push_back(std::make_unique<CMapWindowRecord>());
    return records.back().get();
}

std::int32_t CAPPKorvalinDoc::CheckLogin(const std::string& name, const std::string& password) const
{
    for (const auto& user : users)
        if (user->Name == name && user->Password == password)
            return user->Level;
    return 0;
}

bool CAPPKorvalinDoc::GetTitleBlockField(std::string& nameInOut) const
{
    for (const auto& [name, value] : titleFields)
        if (name == nameInOut) {
            nameInOut = value;
            return true;
        }
    return false;
}

bool CAPPKorvalinDoc::SetTitleBlockField(const std::string& name, const std::string& value)
{
    for (auto& field : titleFields)
        if (field.first == name) {
            field.second = value;
            return true;
        }
    titleFields.emplace_back(name, value);
    return false;
}

void CAPPKorvalinDoc::Serialize(platform::Archive& archive)
{
    if (archive.IsStoring())
        WriteDesignFile(archive);
    else
        ReadDesignFile(archive);
}

void CAPPKorvalinDoc::WriteDesignFile(platform::Archive& archive)
{
    RegistryScope scope(*this);
    archive.SetDocument(this);
    // Most registered objects are written, and beside each value the identity its owner lists,
    // and beside each value a preset store keeps the store's own record and its identity: a
    // show-size design writes about 2.6 objects per registered one.
    archive.ReserveObjects(3 * static_cast<std::size_t>(designRegistry_.GetRegisteredCount()));
    fileVersion_ = kCurrentDesignFileVersion;
    if (renewIdentity && network_)
        network_->RenewDesignFileId();
    char magic[4] = {};
    std::memcpy(magic, kMagic, std::min<std::size_t>(4, std::strlen(kMagic)));
    archive.Write(magic, 4);
    archive << std::int32_t{kCurrentDesignFileVersion};
    if (versionHistory.empty() || versionHistory.back() != kCurrentDesignFileVersion)
        versionHistory.push_back(kCurrentDesignFileVersion);
    archive << static_cast<std::int32_t>(versionHistory.size());
    for (std::int32_t v : versionHistory)
        archive << v;
    blocks_.gallery->Serialize(archive);
    RefreshMacroExports();
    archive.WriteObject(network_);
    blocks_.mapPages->Serialize(archive);
    archive << static_cast<std::int32_t>(presets.size());
    for (const auto& preset : presets)
        archive.WriteObject(preset.get());
    SerializeCountedString(archive, currentPresetName);
    archive << static_cast<std::int32_t>(users.size());
    for (const auto& user : users)
        archive.WriteObject(user.get());
    archive << securityEnabled;
    if (macroDevice_) {
        macroDevice_->Serialize(archive);
    } else {
        CDEVDeviceInstance placeholder;
        placeholder.Serialize(archive);
    }
    blocks_.macroPages->Serialize(archive);
    blocks_.presetStores->Serialize(archive);
    blocks_.presetLists->Serialize(archive);
    archive << drawFrame << showTitleBlocks;
    titleMetafile.Serialize(archive);
    archive << static_cast<std::int32_t>(titleFields.size());
    for (auto& [name, value] : titleFields) {
        archive.WriteString(name);
        archive.WriteString(value);
    }
    archive << static_cast<std::int32_t>(records.size());
    for (const auto& record : records)
        record->Serialize(archive);
    blocks_.links->Serialize(archive);
    SerializeCountedString(archive, macroFileName);
}

void CAPPKorvalinDoc::RefreshMacroExports()
{
    std::vector<CDEVDeviceInstance*> devices = network_ ? network_->GetDevices() : std::vector<CDEVDeviceInstance*>{};
    if (macroDevice_)
        devices.push_back(macroDevice_);
    for (CDEVDeviceInstance* device : devices)
        for (const auto& configuration : device->Configurations)
            if (configuration->MacroData)
                configuration->MacroData->UpdateOptionExports(*configuration);
}

void CAPPKorvalinDoc::ReadDesignFile(platform::Archive& archive)
{
    RegistryScope scope(*this);
    archive.SetDocument(this);
    char magic[4] = {};
    archive.ReadExact(magic, 4);
    char expected[4] = {};
    std::memcpy(expected, kMagic, std::min<std::size_t>(4, std::strlen(kMagic)));
    // Exactly the magic: four zero bytes or a part of it are not a design file.
    if (std::memcmp(magic, expected, 4) != 0) {
        if (magic[0] == 'P' && magic[1] == 'K')
            platform::Ui().MessageBox("This may be a zip file");
        BadFormat("not a design file");
    }
    std::int32_t version = 0;
    archive >> version;
    // A later version than ours would be read as ours and misread.
    if (version < kOldestReadableVersion || version > kCurrentDesignFileVersion)
        BadFormat("unreadable design-file version");
    fileVersion_ = version;
    if (version >= kHistoryVersion) {
        versionHistory.clear();
        const std::int32_t count = ReadCount(archive, 4);
        versionHistory.resize(static_cast<std::size_t>(count));
        for (std::int32_t& v : versionHistory)
            archive >> v;
    }
    if (versionHistory.empty() || versionHistory.back() != version)
        versionHistory.push_back(version);
    blocks_.gallery->Serialize(archive);
    if (network_) {
        CDEVInfo* old = network_;
        network_ = nullptr;
        designRegistry_.RemoveOwned(old, this);
    }
    std::unique_ptr<platform::Object> read(archive.TakeObject(&CDEVInfo::Class()));
    network_ = static_cast<CDEVInfo*>(read.release());
    if (!network_)
        BadFormat("a design without its network");
    network_->SetLinkDesign(linkDesign_.get());
    if (CDEVInfo::Find(&designRegistry_) != network_)
        designRegistry_.AddOwned(network_, this);
    AnswerPresetIndexes();
    blocks_.mapPages->Serialize(archive);
    {
        // Presets are of the presets window's classes; any other class is not a preset.
        StoredListReader(archive, "preset").TakeEach<DesignPreset>([this](std::unique_ptr<DesignPreset>& preset) {
            presets.push_back(std::move(preset));
        });
    }
    SerializeCountedString(archive, currentPresetName);
    {
        // Every entry is a user: an empty one would be asked its name at the login.
        StoredListReader(archive, "user").TakeEach<cSECUser>([this](std::unique_ptr<cSECUser>& user) {
            users.push_back(std::move(user));
        });
    }
    archive >> securityEnabled;
    {
        auto device = std::make_unique<CDEVDeviceInstance>();
        device->Serialize(archive);
        macroDevice_ = device.release();
        designRegistry_.AddOwned(macroDevice_, this);
    }
    blocks_.macroPages->Serialize(archive);
    blocks_.presetStores->Serialize(archive);
    if (version >= kPresetListVersion)
        blocks_.presetLists->Serialize(archive);
    archive >> drawFrame >> showTitleBlocks;
    titleFields.clear();
    titleMetafile.Serialize(archive);
    HoldStoredTitleMetafile();
    {
        const std::int32_t count = ReadCount(archive, 2);
        for (std::int32_t i = 0; i < count; ++i) {
            std::string name = archive.ReadString();
            std::string value = archive.ReadString();
            titleFields.emplace_back(std::move(name), std::move(value));
        }
    }
    {
        const std::int32_t count = ReadCount(archive, 52);
        int open = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            records.push_back(std::make_unique<CMapWindowRecord>());
            records.back()->Serialize(archive);
            records.back()->ResolvePages([this](const char* type, std::int32_t number) { return FindPage(type, number); });
            open += records.back()->open != 0;
        }
        if (open == 0 && !records.empty())
            records.front()->open = 1;
    }
    blocks_.links->Serialize(archive);
    if (version >= kMacroFileNameVersion)
        SerializeCountedString(archive, macroFileName);
    else
        macroFileName = "Macro File";
    CStringList report;
    errorsFound.clear();
    if (designRegistry_.ValidateAfterLoad(report)) {
        for (report.First(); report.IsValid(); report.Next())
            errorsFound.push_back(report.GetCurrent());
    }
    // What the reading had to repair or hold in range (layout wires whose pins are gone,
    // stored numbers that were not finite or beyond drawing) is reported with the rest.
    for (std::string& message : TakeLoadRepairs(&designRegistry_))
        errorsFound.push_back(std::move(message));
}

bool CAPPKorvalinDoc::OnOpenDocument(const std::string& path, LoginPrompt* prompt, LoginThrottle* throttle)
{
    try {
        platform::DiskFile disk(path, platform::DiskFile::Mode::Read);
        ReadProgressFile file(disk, std::filesystem::path(path).filename().string());
        platform::Archive archive(file, platform::Archive::Mode::Load, kArchiveBuffer, this);
        Serialize(archive);
    } catch (const platform::ArchiveException&) {
        platform::Ui().MessageBox("Unexpected file format.");
        return false;
    } catch (const platform::FileException& e) {
        platform::Ui().MessageBox(e.what());
        return false;
    } catch (const std::exception&) {
        platform::Ui().MessageBox("Failed to open document.");
        return false;
    }
    // A save killed before it ended left its unfinished file beside the design; the design
    // read whole is the one that counts.
    platform::RemoveStrayFile(path + ".saving");
    // Repairs are reported; the repaired design opens.
    if (!errorsFound.empty())
        ErrorsFoundDialog(errorsFound).DoModal();
    if (securityEnabled) {
        LoginThrottle ownThrottle;
        LoginThrottle& pause = throttle ? *throttle : ownThrottle;
        std::vector<std::string> names;
        for (const auto& user : users)
            names.push_back(user->Name);
        for (;;) {
            std::string name, password;
            DialogLoginPrompt dialog;
            if (!(prompt ? prompt : &dialog)->Ask(names, name, password))
                return false;
            if (std::int32_t level = CheckLogin(name, password); level != 0) {
                pause.Succeeded();
                currentUserName = name;
                currentUserLevel = level;
                break;
            }
            platform::Ui().MessageBox("Invalid name and/or password! Access denied.");
            pause.Failed();
            pause.Wait();
        }
    } else {
        currentUserLevel = 1;
    }
    SetModifiedFlag(false);
    pathName = path;
    if (windows_) {
        windows_->EnableCombos(true);
        RefreshMapWindowCombo();
        RefreshPresetCombo();
    }
    return true;
}

bool CAPPKorvalinDoc::OnSaveDocument(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path temp = target;
    temp += ".saving";
    std::error_code ec;
    // What an interrupted save left behind is no design.
    fs::remove(temp, ec);
    try {
        {
            platform::DiskFile file(temp.string(), platform::DiskFile::Mode::Write);
            // The disk writes what is written while the rest is made: the wait for the whole
            // file to be on the disk is then for its last few megabytes.
            file.WriteBehind(kWriteBehindChunk);
            platform::Archive archive(file, platform::Archive::Mode::Store, kArchiveBuffer, this);
            Serialize(archive);
            archive.Close();
            file.Flush();
            file.Close();
            SyncToDisk(temp.string(), false);
        }
        // The new file is whole on the disk and the backup whole under its name before the
        // design file's name moves to the new one; a kill at any moment leaves both readable.
        if (fs::exists(target, ec)) {
            fs::path backup = target;
            backup.replace_extension(".bak");
            KeepBackupCopy(target, backup);
        }
        fs::rename(temp, target);
        SyncToDisk(target.parent_path().string(), true);
    } catch (const std::exception& e) {
        fs::remove(temp, ec);
        const bool told =
            dynamic_cast<const platform::FileException*>(&e) || dynamic_cast<const fs::filesystem_error*>(&e);
        // The temporary file is ours, not the user's: a failure to write it is told as a
        // failure to write the design.
        std::string text = told ? e.what() : "Failed to save document.";
        const std::string tempName = temp.string();
        for (std::size_t at = text.find(tempName); at != std::string::npos; at = text.find(tempName, at + path.size()))
            text.replace(at, tempName.size(), path);
        platform::Ui().MessageBox(text);
        return false;
    }
    renewIdentity = false;
    SetModifiedFlag(false);
    return true;
}

}  // namespace korvalin
