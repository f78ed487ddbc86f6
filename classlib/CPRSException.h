#pragma once

#include <exception>
#include <optional>
#include <string>

namespace korvalin {

/// Error codes of the class-library readers; each has one fixed message.
enum PRSErrorCode : int {
    kPrsOutOfMemory = 0,
    kPrsUnrecognisedBlock = 1,
    kPrsFileReadTwice = 2,
    kPrsCorruptFile = 3,
    kPrsGeneralError = 4,
    kPrsImplementationWithoutClass = 5,
    kPrsIllegalStyle = 6,
    kPrsMissingString = 7,
    kPrsDuplicateString = 8,
};

/// @brief The one error of the class-library readers: a code that decides what the user is
/// told, and the module and line that raised it, for diagnosis.
class CPRSException : public std::exception {
public:
    CPRSException(int code, const char* sourceModule, int line)
        : Code(code), SourceModule(sourceModule), Line(line)
    {
    }
    const char* what() const noexcept override { return "class-library read error"; }

    /// The text the user sees for a code ("%s" of code 2 filled with the file name); none for
    /// codes outside 0 to 8.
    static std::optional<std::string> MessageFor(int code, const std::string& fileName);

    int Code;
    std::string SourceModule;
    int Line;
};

/// Raises a class-library error naming this source line.
#define KORVALIN_PRS_THROW(code, module) throw ::korvalin::CPRSException((code), (module), __LINE__)

}  // namespace korvalin
