// Writes the upgrade tables PATCH/299 and PATCH/300 into the resource folder given.
#include "network/PatchTables.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    using namespace korvalin;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCE_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "PATCH";
    std::error_code ec;
    // The error code overload keeps a failure from throwing; ec is not read, so the outcome rests
    // on the two writes below.
    std::filesystem::create_directories(folder, ec);
    // The || stops at the first failure: when 300 cannot be written, 299 is not tried and the exit
    // code is 1.
    if (!WritePatchResource((folder / "300").string(), EncodeMethodCodeTables(ShippedMethodCodeTables())) ||
        !WritePatchResource((folder / "299").string(), EncodeStoredValueTables(ShippedStoredValueTables()))) {
        std::fprintf(stderr, "cannot write the upgrade tables into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
