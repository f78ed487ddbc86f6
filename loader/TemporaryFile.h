#pragma once

#include <string>

namespace korvalin {

/// @brief A file of its own in the system's temporary folder, under a unique name, removed
/// when the object goes.
///
/// The file is created empty and readable by its owner only, so that no other process can
/// have put a file of that name in its way; write it by opening Path() for writing.
class TemporaryFile {
public:
    /// Creates "<prefix>-XXXXXX<suffix>" in the temporary folder; throws
    /// platform::FileException when no file can be created there.
    TemporaryFile(const std::string& prefix, const std::string& suffix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace korvalin
