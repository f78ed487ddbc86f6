/*
 * Wraps one stdio stream that the object owns from Open until Close or its destructor. Lines come
 * through ReadLine, which a derived class may override; SkipTo calls the override, so it compares
 * lines as that class delivers them.
 */
#include "loader/script/cFileFunctions.h"

#include <cstring>

namespace korvalin {

namespace {
constexpr int kSkipToLineSize = 300;
}

cFileFunctions::~cFileFunctions()
{
    Close();
}

int cFileFunctions::Open(const char* name)
{
    if (!name || stream_)
        return 0;
    stream_ = std::fopen(name, "rb");
    return stream_ ? 1 : 0;
}

int cFileFunctions::ReadLine(char* buffer, int size)
{
    // With no room for a character, no line can be read: answering "end" keeps callers that
    // read until -1 from looping for ever.
    if (!stream_ || !buffer || size < 2)
        return -1;
    int stored = 0;
    // Tells an empty line, returned as 0, from the end of the file, returned as -1.
    bool readAny = false;
    // A line that just fills the buffer leaves its line feed unread: with size 5, "abcd\n" gives 4
    // and then 0.
    while (stored < size - 1) {
        int c = std::getc(stream_);
        if (c == EOF)
            break;
        readAny = true;
        if (c == '\r')
            continue;
        if (c == '\n')
            break;
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = '\0';
    return readAny ? stored : -1;
}

void cFileFunctions::Rewind()
{
    if (stream_)
        std::rewind(stream_);
}

int cFileFunctions::SkipTo(const char* text)
{
    if (!text)
        return 0;
    char line[kSkipToLineSize];
    while (ReadLine(line, kSkipToLineSize) >= 0)
        if (std::strcmp(line, text) == 0)
            return 1;
    return 0;
}

void cFileFunctions::RemoveChar(char* text, char character)
{
    if (!text)
        return;
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != character)
            *out++ = *in;
    *out = '\0';
}

void cFileFunctions::Close()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

}  // namespace korvalin
