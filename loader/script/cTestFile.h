#pragma once

#include <cstdint>
#include <string>

#include "loader/script/cEnhancedFile.h"

namespace korvalin {

/// @brief A test script ("*.test"): comments skipped and definitions substituted as in every
/// script text, with the sections "[TITLE]", "[TEST_UNIT_HANDLE]", "[FIRST_HANDLE]" and the
/// "[TEST]" ... "[END]" sections the test list reads.
class cTestFile : public cEnhancedFile {
public:
    static constexpr int kTitleSize = 120;
    static constexpr int kHandleLineSize = 50;

    /// The line after "[TITLE]", double quotes removed (at most 119 characters); false
    /// without the section.
    bool ReadTitle(std::string& title);
    /// The decimal number after "[TEST_UNIT_HANDLE]" / "[FIRST_HANDLE]"; 0 when the section
    /// or its number is missing or larger than a handle.
    std::uint16_t ReadTestUnitHandle();
    std::uint16_t ReadFirstHandle();

private:
    std::uint16_t ReadHandle(const char* section);
};

}  // namespace korvalin
