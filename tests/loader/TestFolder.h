/*
 * Gives a test a directory that lasts as long as the object. Both forms of Write and Read use
 * binary streams, so the bytes a test writes are the bytes it reads back. File only joins a path
 * and creates nothing.
 */
#pragma once

// Test helper: a folder of its own under the system's temporary folder, removed afterwards.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvalin::testing {

class TestFolder {
public:
    TestFolder()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "loader-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a test folder");
        path_ = pattern;
    }
    ~TestFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream closes at this semicolon, so the file is complete before its path
        // is returned.
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<std::uint8_t> Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

}  // namespace korvalin::testing
