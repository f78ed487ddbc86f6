#pragma once

#include "mapwin/scripts/ActionScript.h"

namespace korvalin {
class CAPPKorvalinDoc;
}

namespace korvalin::mapwin {

/// @brief The design document as the host of the scripts run on its map windows.
class DocumentScriptHost : public ActionScriptHost {
public:
    explicit DocumentScriptHost(CAPPKorvalinDoc& document) : document_(document) {}
    ObjectRegistry* Registry() override;
    DesignPreset* FindPreset(const std::string& name) override;
    std::int32_t UserLevel() const override;
    void ShowPage(const std::string& typeName, std::int32_t number) override;
    std::vector<std::string> PresetNames() override;
    void CaptureWindowStates(std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) override;
    void RestoreWindowStates(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) override;
    /// The document's recall: the devices recall it too, and the user hears of those that did not.
    void RecallPreset(DesignPreset& preset) override;

private:
    CAPPKorvalinDoc& document_;
};

}  // namespace korvalin::mapwin
