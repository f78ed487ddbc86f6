#pragma once

#include <cstdint>

namespace korvalin {

/// @brief One change made by an editor, able to put the model back as it was before it.
/// The diagram framework's record classes derive from it.
class CDiagramUndoRecord {
public:
    virtual ~CDiagramUndoRecord() = default;
    virtual std::int32_t GetKind() const = 0;
    virtual void Undo() = 0;
};

}  // namespace korvalin
