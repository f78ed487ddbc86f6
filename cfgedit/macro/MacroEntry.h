#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ByteOrderArchive;
class CCFGLayoutModel;
class CCOMManagedAES24Link;
class CMCROptionExport;
class MacroConnectionSink;

namespace mapwin {
class MapMacroBuilder;
class cCVSObjectList;
}  // namespace mapwin

/// @brief The control panel a macro carries, as the macro compile asks it: its dialog-box
/// descriptor and the values its controls bind.
class MacroPanel {
public:
    virtual ~MacroPanel() = default;
    /// Writes the panel's descriptor records (big-endian); each record counts itself with the
    /// builder.
    virtual void WriteDialogDescriptor(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) = 0;
    /// Every value a control of the panel binds.
    virtual std::vector<CCOMManagedAES24Link*> CollectBoundValues() = 0;
    /// Whether a control the panel accepts uses the value itself.
    virtual bool IsValueUsed(const CCOMManagedAES24Link* value) = 0;
};

/// @brief A map page as a macro's panel: each control writes its own descriptor record.
class PagePanel : public MacroPanel {
public:
    explicit PagePanel(mapwin::cCVSObjectList& page) : page_(page) {}
    void WriteDialogDescriptor(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override;
    std::vector<CCOMManagedAES24Link*> CollectBoundValues() override;
    bool IsValueUsed(const CCOMManagedAES24Link* value) override;

private:
    mapwin::cCVSObjectList& page_;
};

/// @brief One macro of a macro file: a configuration of the user-macro pseudo-device with its
/// layout, panel, group, revision and option exports.
struct MacroEntry {
    static constexpr const char* kNoGroup = "<NONE>";

    /// The complex-control rule: a control bound to a value that a complex graphical control
    /// switches may only come with that control. Empty when kept, else the refusal.
    std::string CheckComplexControls() const;

    MacroPanel* page = nullptr;
    /// Feeds the macro's objects, ports and wires to the builder (the configuration's layout).
    std::function<void(MacroConnectionSink&)> collect;
    std::string groupName = kNoGroup;
    std::uint16_t groupNameId = 0;
    std::string name;
    std::int32_t revision = 1;
    /// The configuration's exports (not owned) and those taken over from nested macros.
    const std::vector<std::unique_ptr<CMCROptionExport>>* optionExports = nullptr;
    std::vector<std::unique_ptr<CMCROptionExport>> derivedExports;
};

}  // namespace korvalin
