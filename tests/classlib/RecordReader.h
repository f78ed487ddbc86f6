#pragma once

#include "ClassLibFixture.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"

#include <functional>

namespace korvalin::testing {

/// Reads bytes written by `write` with `read`, string numbers taken as stored (base 0).
template <class Read>
void ReadBack(const std::function<void(ClassLibWriter&)>& write, Read read, PRSInfo* library = nullptr)
{
    platform::MemFile file(BuildFile(write));
    ByteOrderArchive ar(file, platform::Archive::Mode::Load);
    ar.SetSwap(true);
    StringTable strings;
    OptionCondition condition;
    ClassLibReader in(ar, library ? library->Strings : strings, library ? library->CurrentCondition : condition);
    in.SetLibrary(library);
    read(in);
}

/// The class-library error a reader raises; -1 when it raises none.
template <class Read>
int ErrorOf(const std::function<void(ClassLibWriter&)>& write, Read read, std::string* module = nullptr)
{
    try {
        ReadBack(write, read);
    } catch (const CPRSException& e) {
        if (module)
            *module = e.SourceModule;
        return e.Code;
    }
    return -1;
}

}  // namespace korvalin::testing
