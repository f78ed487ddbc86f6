// Guards which design-file version a reader sees: the wrong one makes every gated field read
// from the wrong place.
#include "model/CurrentDocument.h"
#include "platform/File.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

struct Document : platform::ArchiveDocument {
    explicit Document(int v) : version(v) {}
    int GetFileVersion() const override { return version; }
    int version;
};

TEST(CurrentDocumentTest, ArchiveDocumentThenCurrentThenNewest)
{
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::Mode::Load);
    EXPECT_EQ(DesignFileVersion(ar), kCurrentDesignFileVersion);
    Document current(30), reading(12);
    SetCurrentDocument(&current);
    EXPECT_EQ(DesignFileVersion(ar), 30);
    ar.SetDocument(&reading);
    EXPECT_EQ(DesignFileVersion(ar), 12);
    SetCurrentDocument(nullptr);
    EXPECT_EQ(GetCurrentDocument(), nullptr);
}

}  // namespace
}  // namespace korvalin
