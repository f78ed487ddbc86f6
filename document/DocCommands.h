#pragma once

#include "uikit/CommandIds.h"

namespace korvalin::doc_cmd {

using uikit::CommandId;

inline constexpr CommandId kNewWindow = 32778;
inline constexpr CommandId kGoTo = 32781;
inline constexpr CommandId kPresetView = 32786;
inline constexpr CommandId kRenameMapWindow = 32789;
inline constexpr CommandId kDeleteMapWindow = 32790;
inline constexpr CommandId kNetworkView = 32818;
inline constexpr CommandId kImageGallery = 32839;
/// Selection change of the main frame's map-window combo box.
inline constexpr CommandId kMapCombo = 32862;
inline constexpr CommandId kMacroCreationView = 32867;
/// Selection change of the main frame's preset combo box (nothing happens).
inline constexpr CommandId kPresetCombo = 32868;
inline constexpr CommandId kStorePreset = 32871;
inline constexpr CommandId kRecallPreset = 32872;
inline constexpr CommandId kNewPreset = 32874;
inline constexpr CommandId kDeletePreset = 32875;
inline constexpr CommandId kKitList = 32913;
/// Every device drops its compiled and download images (the next load compiles afresh).
inline constexpr CommandId kInvalidateAllImages = 32926;
inline constexpr CommandId kFileProperties = 32915;
inline constexpr CommandId kEventLog = 32942;

}  // namespace korvalin::doc_cmd
