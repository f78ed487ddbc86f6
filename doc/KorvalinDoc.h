#pragma once

#include "doc/MapWindowRecord.h"
#include "doc/User.h"
#include "model/Identity.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "platform/Archive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVInfo;
class CStringList;
class PRSInfo;

/// @brief A block of the design file whose objects belong to another part of the designer
/// (gallery, pages, presets, stores, preset lists, links). Until that part fills it, the block
/// is an empty object list: written as a count of 0; a stored one is read object by object, so
/// an object of a class this program does not know refuses the file.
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
class CAPPKorvalinDoc : private DesignRegistryHolder, public PossessionOwner, public platform::ArchiveDocument {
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
    /// protected. False when the file is refused (the user is told) or the login cancelled;
    /// the document is then to be thrown away, the design open before stays as it was.
    bool OnOpenDocument(const std::string& path, LoginPrompt* prompt, LoginThrottle* throttle = nullptr);
    /// Writes a temporary file in the same folder, keeps the previous file as ".bak", then
    /// moves the new one into place. False (the user told, the old file untouched) on failure.
    bool OnSaveDocument(const std::string& path);
    /// Releases the design's objects: the registry's shut-down, then every object.
    void OnCloseDocument();

    void Serialize(platform::Archive& archive);
    void WriteDesignFile(platform::Archive& archive);
    void ReadDesignFile(platform::Archive& archive);

    /// The level of the first user with exactly that name and password; 0 for none.
    std::int32_t CheckLogin(const std::string& name, const std::string& password) const;

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    int GetFileVersion() const override { return fileVersion_; }

    ObjectRegistry& Registry() { return designRegistry_; }
    CDEVInfo* Network() const { return network_; }
    CDEVDeviceInstance* MacroDevice() const { return macroDevice_; }

    CMapWindowRecord* NewMapWindowRecord();
    bool GetTitleBlockField(std::string& nameInOut) const;
    bool SetTitleBlockField(const std::string& name, const std::string& value);

    /// The blocks filled by other parts of the designer.
    struct Blocks {
        std::unique_ptr<DesignBlock> gallery, mapPages, presets, macroPages, presetStores, presetLists, links;
        Blocks();
    };
    Blocks& GetBlocks() { return blocks_; }

    std::vector<std::int32_t> versionHistory;
    std::vector<std::unique_ptr<cSECUser>> users;
    std::int32_t securityEnabled = 0;
    std::int32_t currentUserLevel = 0;
    std::string currentUserName;
    std::string currentPresetName;
    std::vector<std::unique_ptr<CMapWindowRecord>> records;
    std::vector<std::pair<std::string, std::string>> titleFields;
    std::int32_t drawFrame = 0;
    std::int32_t showTitleBlocks = 0;
    Identity titleMetafile;
    std::string macroFileName = "Macro File";
    /// Set by Save As: the next write gives the design a new identity number.
    bool renewIdentity = false;
    /// The texts of the last validation after reading.
    std::vector<std::string> errorsFound;

private:
    /// Makes this document's registry the design registry for the scope of a read or write.
    class RegistryScope;

    const PRSInfo* library_;
    BuiltInPasswords passwords_;
    CDEVInfo* network_ = nullptr;               // owned through designRegistry_
    CDEVDeviceInstance* macroDevice_ = nullptr;  // owned through designRegistry_
    Blocks blocks_;
    int fileVersion_;
    bool modified_ = false;
    bool closed_ = false;
};

/// The fixed text of the "Errors Found" report.
inline constexpr const char* kErrorsFoundText =
    "Korvalin Designer has detected errors in your file. Although these have been fixed, it is advisable to make a "
    "backup copy of your original file.\n\nDescriptions of errors found follow below:";

}  // namespace korvalin
