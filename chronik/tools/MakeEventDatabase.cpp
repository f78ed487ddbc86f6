// Lays the event database that an installation delivers: the tables of the event log with the
// event vocabulary in its reference tables, at the given path. An existing file is the user's
// own and is left as it is; a file this run could not finish is removed, so that the next build
// lays it again instead of keeping a half-made one.
#include "chronik/ChronikSchema.h"
#include "chronik/ChronikVocabulary.h"
#include "chronik/DatabaseError.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <database file>\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    if (std::filesystem::exists(argv[1], ec))
        return 0;
    try {
        korvalin::ChronikSchema::CreateDatabase(argv[1]);
    } catch (const korvalin::DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    try {
        korvalin::ChronikVocabulary::WriteInto(argv[1]);
    } catch (const korvalin::DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::filesystem::remove(argv[1], ec);
        return 1;
    }
    return 0;
}
