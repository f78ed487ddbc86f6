/*
 * Turns a reader's numeric error code into the sentence shown to the user. Only kPrsFileReadTwice
 * puts fileName into its text; for the other codes the argument has no effect.
 */
#include "classlib/CPRSException.h"

namespace korvalin {

std::optional<std::string> CPRSException::MessageFor(int code, const std::string& fileName)
{
    switch (code) {
    case kPrsOutOfMemory:
        return "Out of memory";
    case kPrsUnrecognisedBlock:
        return "Unrecognised block";
    case kPrsFileReadTwice:
        return "Attempt to read macro file '" + fileName + "' twice";
    case kPrsCorruptFile:
        return "Corrupt file";
    case kPrsGeneralError:
        return "General error";
    case kPrsImplementationWithoutClass:
        return "Implementation without class";
    case kPrsIllegalStyle:
        return "Illegal style descriptor";
    case kPrsMissingString:
        return "Missing string";
    case kPrsDuplicateString:
        return "Duplicate string entry number";
    default:
        // Returning no text lets a caller tell an unknown code from kPrsGeneralError, which has a
        // text of its own.
        return std::nullopt;
    }
}

}  // namespace korvalin
