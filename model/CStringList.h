#pragma once

#include "model/TLinkedList.h"

#include <string>

namespace korvalin {

/// @brief A list of texts, each copied into its own node.
class CStringList : public TDirectLinkedList<std::string, CStringNode> {
public:
    using TDirectLinkedList::TDirectLinkedList;

    /// Compares byte for byte from the head; found: the cursor is on the first match.
    bool Contains(const std::string& text)
    {
        for (First(); IsValid(); Next())
            if (Matches(GetCurrentNode(), text))
                return true;
        return false;
    }
};

}  // namespace korvalin
