#pragma once

namespace korvalin {

class BoxDescriptorRecord;
class CCFGLayoutModel;
class OptionSettings;

/// Rebuilds the layout's port blocks from the device type's connectors that apply under
/// `options`: a connector of type 769 is one block of one pin (an output block when it has no
/// inputs), one of type 771 an input block of its inputs and an output block of its outputs,
/// each numbered by the connector and named by it (the name hidden). A new block takes the
/// place and the wires of the old block of the same kind and name; old blocks without a
/// connector now go with their wire ends. New blocks wait unplaced until a view places them.
void BuildPortBlocks(CCFGLayoutModel& layout, const BoxDescriptorRecord& type, const OptionSettings& options);

}  // namespace korvalin
