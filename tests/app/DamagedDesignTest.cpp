// Damaged designs opened as the designer opens a file: each is refused with its reason or
// opened with what could be kept, in bounded time, and the design open before stays usable.
#include "app/DesignerApp.h"
#include "classlib/CAES24Path.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "config/ProcessingObjectInstance.h"
#include "document/KorvalinDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"
#include "values/PresetStores.h"
#include "values/Stores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

/// An object stored under one of the program's classes with the bytes given, as an older
/// program laid it out.
class OlderForm : public platform::Object {
public:
    OlderForm(const platform::RuntimeClass& stored, std::function<void(platform::Archive&)> write)
        : stored_(stored), write_(std::move(write))
    {
    }
    const platform::RuntimeClass& GetRuntimeClass() const override { return stored_; }
    void Serialize(platform::Archive& archive) override { write_(archive); }

private:
    const platform::RuntimeClass& stored_;
    std::function<void(platform::Archive&)> write_;
};

/// A design of version 20, when a processing object's discarded texts were stored as objects
/// (a text may then be a reference to any object read before). Its one device lists `entry`
/// among its values' identities, a list read only to be copied, so the entry and what was read
/// inside it are freed once it is read; the device's processing object's texts then refer back
/// to `referred`, the entry or an object inside it.
void WriteCopiedEntryReferredBack(const std::string& path, const platform::Object& entry, const platform::Object& referred)
{
    auto path3 = [](platform::Archive& ar, std::string device, std::string object) {
        CAES24Path("Net", std::move(device), std::move(object)).Serialize(ar);
    };
    const OlderForm processingObject(CDEVProcessingObjectInstance::Class(), [&](platform::Archive& ar) {
        path3(ar, "Old", "P1");
        ar << std::uint32_t{0};  // its values' identities
        Identity("P1").Serialize(ar);
        ar << std::int32_t{-1};  // no class
        ar << std::uint32_t{0};  // no option settings
        ar << std::int32_t{1};   // the discarded texts, as objects
        ar.WriteObject(&referred);
    });
    const OlderForm device(CDEVDeviceInstance::Class(), [&](platform::Archive& ar) {
        path3(ar, "Old", "");
        ar << std::uint32_t{1};
        ar.WriteObject(&entry);
        ar << std::uint32_t{1};
        ar.WriteObject(&processingObject);
    });
    const OlderForm network(CDEVInfo::Class(), [&](platform::Archive& ar) {
        ar << std::uint32_t{0};  // free handle blocks
        ar << std::uint32_t{0};  // values
        ar << std::uint32_t{1};
        ar.WriteObject(&device);
    });
    platform::DiskFile file(path, platform::DiskFile::Mode::Write);
    platform::Archive ar(file, platform::Archive::Mode::Store);
    ar.Write(CAPPKorvalinDoc::kMagic, 4);
    ar << std::int32_t{20};
    ar << std::int32_t{0};  // no images
    ar.WriteObject(&network);
    ar.Close();
}

TEST_F(DamagedDesignTest, AnObjectReadInsideAListEntryIsNotReachedAfterTheEntryIsFreed)
{
    // A parameter-preset store where a value's identity belongs, holding a state with a
    // stored value.
    cLocalPresetStore presets(Identity("Local:7"));
    auto state = std::make_unique<cLocalPreset>("A");
    state->stores.push_back(std::make_unique<CCOMDiscreteStore>());
    const platform::Object* inside = state->stores.front().get();
    presets.states.AddTail(state.release());
    struct Case {
        const char* name;
        const platform::Object* referred;
    };
    const Case cases[] = {{"the entry", &presets}, {"an object read inside the entry", inside}};
    ASSERT_NE(app->Network().CreateDevice(773, CAES24Path("Net", "Kept", "")), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / "copied.kdf").string();
        WriteCopiedEntryReferredBack(path, presets, *c.referred);
        ui.Clear();
        EXPECT_FALSE(app->OpenDocumentFile(path));
        EXPECT_TRUE(Told("Unexpected file format."));
        ASSERT_EQ(app->Network().GetDevices().size(), 1u) << "the open design stays";
    }
    // A switchable value's target list holding a preset state with a stored value, and the
    // preset-store block then referring back to that stored value.
    ui.Clear();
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
