#pragma once

#include "model/Identity.h"
#include "platform/RuntimeClass.h"

#include <cstdint>

namespace korvalin {

/// @brief The digest of one action-script command: kind 0 none, 1 PPRESET, 2 PRESET, 3 LINK,
/// 4 more than one command, with the command's target and number argument. The map controls
/// make it from their scripts; a control-port assignment that steps through a command series
/// keeps one per command and stores them in the design file. One class for both, as a design
/// file names one class for the stored name.
class cCVSScriptInfo : public platform::Object {
public:
    enum Kind : std::int32_t { kNone = 0, kParamPreset = 1, kPreset = 2, kLink = 3, kSeveral = 4 };

    /// Run-time class "cCVSScriptInfo", schema 1.
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The identity form, then int32 kind, then int32 argument.
    void Serialize(platform::Archive& ar) override;

    std::int32_t kind = kNone;
    std::int32_t argument = 0;
    Identity target;
};

}  // namespace korvalin
