// Guards the directory routines: wildcard listing skips directories and ignores case, and a
// tree is deleted without following links out of it.
#include "model/CStringList.h"
#include "model/Directories.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvalin;
namespace fs = std::filesystem;

namespace {

// The process id keeps parallel runs apart, and clearing first drops what an earlier run left.
// folder.KDI is a directory that matches the pattern, and sub/x.KDI a match one level down;
// neither may be listed.
fs::path MakeTree()
{
    fs::path root = fs::temp_directory_path() / ("kv_dirs_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "folder.KDI");
    for (auto name : {"b.KDI", "a.kdi", "c.KMC", "sub/x.KDI", "sub/deeper/y"})
        std::ofstream(root / name) << "x";
    return root;
}

TEST(Directories, ListMatchingFiles)
{
    fs::path root = MakeTree();
    CStringList list;
    ListMatchingFiles((root / "*.KDI").string(), list);
    std::vector<std::string> names;
    for (list.First(); list.IsValid(); list.Next())
        names.push_back(list.GetCurrent());
    // Names come back without their path and in order, although b.KDI was created first.
    EXPECT_EQ(names, (std::vector<std::string>{"a.kdi", "b.KDI"}));

    ListMatchingFiles((root / "*.none").string(), list);
    EXPECT_EQ(list.GetCount(), 2) << "no match leaves the list unchanged";
    fs::remove_all(root);
}

TEST(Directories, DeleteDirectoryTree)
{
    fs::path root = MakeTree();
    // A sibling of the tree, not part of it, so only following the link could delete its file.
    fs::path outside = root.string() + "_outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep") << "x";
    fs::create_directory_symlink(outside, root / "sub" / "link");

    DeleteDirectoryTree(root.string());
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(outside / "keep")) << "a link is removed, not followed";

    DeleteDirectoryTree((root / "missing").string());  // nothing to enter: nothing happens
    // Deleting the tree left this directory in place, so it needs its own cleanup.
    fs::remove_all(outside);
}

}  // namespace
