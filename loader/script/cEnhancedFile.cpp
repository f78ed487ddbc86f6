/*
 * Reads a script twice: LoadDefines gathers the definitions through the base class's ReadLine and
 * rewinds, and from then on ReadLine passes over comment lines and lets Substitute put the values
 * in. A name and its value share one index in names_ and values_. Open or LoadDefines has to come
 * before the first ReadLine.
 */
#include "loader/script/cEnhancedFile.h"

#include <cstring>
#include <new>

#include "loader/script/cStringFunctions.h"

namespace korvalin {

namespace {

constexpr int kDefinitionLineSize = 500;
constexpr const char* kDefineWord = "#define";

bool IsComment(const char* line, int length)
{
    return line[0] == ';' || (length >= 3 && line[0] == '/' && line[1] == '/');
}

}  // namespace

int cEnhancedFile::Open(const char* name)
{
    return LoadDefines(name);
}

int cEnhancedFile::LoadDefines(const char* name)
{
    if (!cFileFunctions::Open(name))
        return 0;
    // Reached with the file open, so a failed call keeps the earlier definitions.
    names_.clear();
    values_.clear();
    cStringFunctions text;
    std::string word, definedName, value;
    char line[kDefinitionLineSize];
    // Comment lines are not skipped here: a definition counts wherever it stands.
    while (static_cast<int>(names_.size()) < kMaxDefinitions &&
           cFileFunctions::ReadLine(line, kDefinitionLineSize) >= 0) {
        if (!text.GetWord(line, 0, word) || word != kDefineWord)
            continue;
        if (!text.GetWord(line, 1, definedName) || !text.GetRestAfterWord(line, value, 1, false))
            continue;
        names_.push_back(definedName);
        values_.push_back(value);
    }
    // Definitions apply to the whole file, the lines above them included.
    Rewind();
    return 1;
}

int cEnhancedFile::ReadLine(char* buffer, int size)
{
    int length = 0;
    do {
        length = cFileFunctions::ReadLine(buffer, size);
        if (length <= 0)
            return length;
    } while (IsComment(buffer, length));
    return Substitute(buffer, size);
}

int cEnhancedFile::Substitute(char* buffer, int size) const
{
    try {
        cStringFunctions text;
        std::string word;
        int replacements = 0;
        int n = 0;
        while (text.GetWord(buffer, n, word)) {
            // A definition line is left as it stands, or its own name would be replaced by its
            // value.
            if (word == kDefineWord)
                break;
            // The search runs from the front, so the first of two definitions of a name wins.
            std::size_t index = 0;
            while (index < names_.size() && names_[index] != word)
                ++index;
            if (index == names_.size()) {
                ++n;
                continue;
            }
            // With A defined as B and B as 5, "A" becomes "B" and then "5", in two replacements.
            if (++replacements > kMaxReplacements || !text.ReplaceWord(buffer, values_[index], n, size))
                return -1;
            // The value may itself hold defined names: look at the line again from its start.
            n = 0;
        }
        return static_cast<int>(std::strlen(buffer));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace korvalin
