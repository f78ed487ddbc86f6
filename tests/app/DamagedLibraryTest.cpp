// A damaged class library beside the example design: read to its end with its damaged numbers
// held, the designs open whole and draw; cut short, no design is opened against it, so none is
// saved with the devices its lost part held.
#include "app/DesignerApp.h"
#include "classlib/DefaultLibrary.h"
#include "document/KorvalinDoc.h"
#include "network/NetworkInfo.h"
#include "platform/RecordingUiServices.h"
#include "tests/support/DamagedLibrary.h"
#include "tests/support/DrawDesign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

using namespace korvalin;
namespace fs = std::filesystem;

namespace {

class DamagedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        folder = fs::current_path() / ("kv_damaged_library_" + std::to_string(::getpid()));
        fs::create_directories(folder / "program");
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    void TearDown() override
    {
        app.reset();
        platform::SetUi(nullptr);
        fs::remove_all(folder);
    }
    /// A designer whose program folder holds `library` as its one class-library file.
    void StartOver(const std::vector<std::uint8_t>& library)
    {
        app.reset();
        std::ofstream(folder / "program" / "KORVALIN.KDI", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(library.data()), static_cast<std::streamsize>(library.size()));
        app = std::make_unique<DesignerApp>((folder / "Korvalin.INI").string());
        app->SetProgramDirectory((folder / "program").string());
        app->LoadClassLibrary();
        app->CompleteClassLibrary();
        app->NewDocument();
    }
    /// Saves the open design as `name` in the test's folder; its size.
    std::uintmax_t SavedSize(const std::string& name)
    {
        const fs::path path = folder / name;
        EXPECT_TRUE(app->Document().OnSaveDocument(path.string()));
        std::error_code ec;
        return fs::file_size(path, ec);
    }
    platform::RecordingUiServices ui;
    fs::path folder;
    std::unique_ptr<DesignerApp> app;
};

TEST_F(DamagedLibraryTest, TheExampleKeepsItsDevicesOrIsNotOpened)
{
    const std::string example = KORVALIN_PROGRAM_DIR "/examples/StageRack.kdf";
    const std::vector<std::uint8_t> sound = BuildDefaultLibrary();
    StartOver(sound);
    ASSERT_TRUE(app->OpenDocumentFile(example));
    const std::size_t devices = app->Network().GetDevices().size();
    ASSERT_GT(devices, 0u);
    const std::uintmax_t size = SavedSize("sound.kdf");

    const std::vector<std::size_t> places = korvalin::testing::ContinuousMethodPlaces(sound, 1000);
    ASSERT_GT(places.size(), 20u);
    struct Damage {
        const char* what;
        std::size_t offset;  // from a method's minimum
        double number;
    };
    const Damage damages[] = {
        {"maximum NaN", 8, std::numeric_limits<double>::quiet_NaN()},
        {"minimum -infinity", 0, -std::numeric_limits<double>::infinity()},
        {"maximum 1e308", 8, 1e308},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<std::uint8_t> damaged = sound;
        for (std::size_t place : places)
            std::memcpy(damaged.data() + place + damage.offset, &damage.number, sizeof damage.number);
        ui.Clear();
        StartOver(damaged);
        EXPECT_TRUE(ui.Told("damaged numbers"));
        ASSERT_TRUE(app->OpenDocumentFile(example));
        EXPECT_EQ(app->Network().GetDevices().size(), devices);
        EXPECT_EQ(SavedSize("damaged.kdf"), size);
        ASSERT_TRUE(app->OpenDocumentFile(KORVALIN_EVERY_CONTROL_DESIGN));
        korvalin::testing::DrawMapPages(app->Document());
        korvalin::testing::DrawConfigurationLayouts(app->Document());
    }

    // Cut short anywhere, the library is told whole, and neither design is opened against it.
    for (const std::size_t kept : {sound.size() / 3, sound.size() - 5}) {
        SCOPED_TRACE(kept);
        ui.Clear();
        StartOver({sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(kept)});
        for (const std::string& design : {example, std::string(KORVALIN_EVERY_CONTROL_DESIGN)}) {
            ui.Clear();
            EXPECT_FALSE(app->OpenDocumentFile(design));
            EXPECT_TRUE(ui.Told("'KORVALIN.KDI' could not be read whole"));
        }
        EXPECT_TRUE(app->Network().GetDevices().empty());
    }
}

}  // namespace
