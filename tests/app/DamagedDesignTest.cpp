// Damaged designs opened as the designer opens a file: each is refused with its reason or
// opened with what could be kept, in bounded time, and the design open before stays usable.
#include "app/DesignerApp.h"
#include "classlib/CAES24Path.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace korvalin;

namespace {

class DamagedDesignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        folder = std::filesystem::temp_directory_path() / ("kv_damaged_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
        app = std::make_unique<DesignerApp>((folder / "Korvalin.INI").string());
        app->SetProgramDirectory(KORVALIN_PROGRAM_DIR);
        ASSERT_TRUE(app->LoadClassLibrary());
        app->CompleteClassLibrary();
        app->NewDocument();
    }
    void TearDown() override
    {
        app.reset();
        platform::SetUi(nullptr);
        std::filesystem::remove_all(folder);
    }
    static std::string Reproducer(const char* name)
    {
        return std::string(KORVALIN_SOURCE_DIR "/tests/data/designs/") + name;
    }
    bool Told(const std::string& part) const
    {
        for (const auto& box : ui.Boxes())
            if (box.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    platform::RecordingUiServices ui;
    std::filesystem::path folder;
    std::unique_ptr<DesignerApp> app;
};

TEST_F(DamagedDesignTest, AResponseGraphRefusedForItsBandsIsDestroyedSafely)
{
    ASSERT_NE(app->Network().CreateDevice(773, CAES24Path("Net", "Kept", "")), nullptr);
    for (const char* name : {"graph-null-cluster.kdf", "crossover-null-aspect.kdf"}) {
        SCOPED_TRACE(name);
        ui.Clear();
        EXPECT_FALSE(app->OpenDocumentFile(Reproducer(name)));
        EXPECT_TRUE(Told("Unexpected file format."));
        ASSERT_EQ(app->Network().GetDevices().size(), 1u) << "the open design stays";
    }
}

TEST_F(DamagedDesignTest, AnObjectReadInsideAListEntryIsNotReachedAfterTheEntryIsFreed)
{
    // A switchable value's target list holds a preset state with a stored value where its
    // identities belong, and the preset-store block then refers back to that stored value.
    ASSERT_NE(app->Network().CreateDevice(773, CAES24Path("Net", "Kept", "")), nullptr);
    EXPECT_FALSE(app->OpenDocumentFile(Reproducer("copied-list-backreference.kdf")));
    EXPECT_TRUE(Told("Unexpected file format."));
    ASSERT_EQ(app->Network().GetDevices().size(), 1u) << "the open design stays";
}

TEST_F(DamagedDesignTest, ADeviceOfATypeTheLibraryLacksIsDroppedWithAMessageNamingTheType)
{
    // Its processing objects are read, queued for the links and presets they name, and deleted
    // with the device before the queue is resolved.
    for (const char* name : {"unknown-device-type.kdf", "unknown-device-type-fuzzed.kdf"}) {
        SCOPED_TRACE(name);
        ui.Clear();
        app->OpenDocumentFile(Reproducer(name));
        EXPECT_TRUE(Told("which the class library does not have"));
    }
    ui.Clear();
    ASSERT_TRUE(app->OpenDocumentFile(Reproducer("unknown-device-type.kdf")));
    EXPECT_TRUE(Told("of type 9999"));
    for (const CDEVDeviceInstance* device : app->Network().GetDevices())
        EXPECT_NE(device->TypeId, 9999u) << device->Path.GetText();
    EXPECT_FALSE(app->Document().pages.empty()) << "the rest of the design is kept";
    EXPECT_TRUE(app->Document().OnSaveDocument((folder / "kept.kdf").string()));
}

}  // namespace
