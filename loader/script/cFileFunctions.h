#pragma once

#include <cstdio>

namespace korvalin {

/// @brief Reads one text file line by line: a carriage return is dropped, a line feed ends the
/// line, and a line longer than the caller's buffer comes back in pieces.
class cFileFunctions {
public:
    cFileFunctions() = default;
    cFileFunctions(const cFileFunctions&) = delete;
    cFileFunctions& operator=(const cFileFunctions&) = delete;

    /// Reads the next line into buffer (at most size - 1 characters and a terminating zero).
    /// Returns the number of characters stored, 0 for an empty line, -1 at the end of the file
    /// or when no file is open.
    virtual int ReadLine(char* buffer, int size);
    virtual ~cFileFunctions();
    /// Opens the file for reading at its start; 0 for a null name, when a file is already
    /// open, or when the file cannot be opened.
    virtual int Open(const char* name);

    void Rewind();
    /// Reads lines (through ReadLine, 300 characters at a time) until one equals the text:
    /// 1, left after that line; 0 when the end of the file came first.
    int SkipTo(const char* text);
    /// Removes every occurrence of the character from the zero-terminated text, in place.
    static void RemoveChar(char* text, char character);
    void Close();

protected:
    bool IsOpen() const { return stream_ != nullptr; }

private:
    std::FILE* stream_ = nullptr;
};

}  // namespace korvalin
