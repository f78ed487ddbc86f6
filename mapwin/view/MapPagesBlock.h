#pragma once

#include "document/KorvalinDoc.h"

#include <memory>
#include <vector>

namespace korvalin::mapwin {

/// @brief A page block of the design file: the in-use pages of a list as an object list of
/// `CCVSDataSet`. Reading appends to the list; the count is checked against the bytes left and
/// every entry must be a page, so a damaged block refuses the file instead of misreading it.
class MapPagesBlock : public DesignBlock {
public:
    explicit MapPagesBlock(std::vector<std::unique_ptr<DesignPage>>& pages) : pages_(pages) {}
    void Serialize(platform::Archive& archive) override;

private:
    std::vector<std::unique_ptr<DesignPage>>& pages_;
};

}  // namespace korvalin::mapwin
