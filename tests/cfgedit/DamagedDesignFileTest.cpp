// Damaged design files read and closed as the design-file fuzz target does, over the shipped
// default library: reading ends with an error the user is told or with a design, and closing
// either leaves nothing behind.
#include "cfgedit/ConfigEditorClasses.h"
#include "classlib/LoadClassLibrary.h"
#include "document/DocClasses.h"
#include "document/KorvalinDoc.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "platform/RecordingUiServices.h"
#include "tests/cfgedit/DesignFileRoundTrip.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace korvalin::test {
namespace {

std::vector<std::uint8_t> Reproducer(const char* name)
{
    std::ifstream in(std::string(KORVALIN_SOURCE_DIR "/tests/data/designs/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DamagedDesignFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterConfigurationEditorClasses();
        RegisterDocClasses();
        laws.BuildLawTable();
        ASSERT_TRUE(LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}}));
        library.CompleteLoad();
    }
    void TearDown() override { platform::SetUi(nullptr); }

    bool ReadStoreAndClose(const std::vector<std::uint8_t>& bytes, std::vector<std::string>* errors = nullptr)
    {
        return test::ReadStoreAndClose(library, bytes, errors);
    }

    platform::RecordingUiServices ui;
    LawTable laws;
    PRSInfo library;
};

TEST_F(DamagedDesignFileTest, ARefusedDesignIsClosedWithoutTouchingWhatItsReadDestroyed)
{
    const std::vector<std::uint8_t> bytes = Reproducer("read-then-close-registry.bin");
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(ReadStoreAndClose(bytes));
}

TEST_F(DamagedDesignFileTest, StrayControlsAreRemovedOnceEach)
{
    // Its values name owners the file lacks, under identities the registry answers with other
    // objects: the check after reading once started over on them for ever.
    const std::vector<std::uint8_t> bytes = Reproducer("validate-never-ends.kdf");
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> errors;
    ReadStoreAndClose(bytes, &errors);
    std::vector<std::string> strays;
    for (const std::string& error : errors)
        if (error.rfind("Stray control ", 0) == 0)
            strays.push_back(error);
    EXPECT_FALSE(strays.empty());
    std::sort(strays.begin(), strays.end());
    EXPECT_EQ(std::adjacent_find(strays.begin(), strays.end()), strays.end()) << "each is told once";
}

}  // namespace
}  // namespace korvalin::test
