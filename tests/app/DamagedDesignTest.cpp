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
#include "controls/cCVSScale.h"
#include "model/ClassId.h"
#include "tests/support/DrawDesign.h"
#include "values/PresetStores.h"
#include "values/Stores.h"
#include "values/ValueKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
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
    bool Told(const std::string& part) const { return ui.Told(part); }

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

/// The bytes of `object` as the design file stores them.
template <class T>
std::vector<std::uint8_t> StoredBytes(T object)
{
    platform::MemFile file;
    {
        platform::Archive ar(file, platform::Archive::Mode::Store);
        object(ar);
        ar.Close();
    }
    return file.Data();
}

/// Every place `pattern` starts in `bytes`.
std::vector<std::size_t> Occurrences(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& pattern)
{
    std::vector<std::size_t> at;
    for (auto it = bytes.begin();
         (it = std::search(it, bytes.end(), pattern.begin(), pattern.end())) != bytes.end(); ++it)
        at.push_back(static_cast<std::size_t>(it - bytes.begin()));
    return at;
}

/// One kind of damage: the bytes put at `offset` past each of the places.
struct Damage {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

template <class T>
std::vector<std::uint8_t> BytesOf(T v)
{
    std::vector<std::uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);  // the design file is little-endian, as the hosts are
    return b;
}

std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DamagedNumbersTest : public DamagedDesignTest {
protected:
    /// The design holding every control, as the build wrote it.
    static std::vector<std::uint8_t> EveryControl()
    {
        std::ifstream in(KORVALIN_EVERY_CONTROL_DESIGN, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    /// Every continuous value of the open design.
    std::vector<CCOMManagedContinuous*> ContinuousValues()
    {
        struct Collect {
            std::vector<CCOMManagedContinuous*> values;
            void AddTail(Possession* p)
            {
                if (auto* v = dynamic_cast<CCOMManagedContinuous*>(p))
                    values.push_back(v);
            }
        } collect;
        app->Document().Registry().CollectByKind(kClassIdManagedContinuous, collect);
        return collect.values;
    }
    /// Opens a copy of the design with the damage done at every one of the places, draws it as
    /// its windows would and checks that every value has a number for its value and position.
    void OpenAndDraw(const std::vector<std::uint8_t>& sound, const std::vector<std::size_t>& places,
                     const Damage& damage, const std::string& told)
    {
        std::vector<std::uint8_t> bytes = sound;
        for (std::size_t place : places)
            std::copy(damage.bytes.begin(), damage.bytes.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(place + damage.offset));
        const std::string path = (folder / "damaged.kdf").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ui.Clear();
        ASSERT_TRUE(app->OpenDocumentFile(path)) << "the design opens";
        const auto& errors = app->Document().errorsFound;
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [&](const std::string& e) { return e.find(told) != std::string::npos; }))
            << "the repair is reported";
        korvalin::testing::DrawMapPages(app->Document());
        korvalin::testing::DrawConfigurationLayouts(app->Document());
        for (CCOMManagedContinuous* v : ContinuousValues()) {
            EXPECT_TRUE(std::isfinite(v->law.GetValue())) << v->GetPath().GetText();
            EXPECT_TRUE(std::isfinite(v->law.GetPosition())) << v->GetPath().GetText();
        }
    }
};

TEST_F(DamagedNumbersTest, AStoredLawNumberThatIsNotFiniteIsMendedAndTheDesignDraws)
{
    const std::vector<std::uint8_t> sound = EveryControl();
    ASSERT_FALSE(sound.empty());
    ASSERT_TRUE(app->OpenDocumentFile(KORVALIN_EVERY_CONTROL_DESIGN));
    // Where each law lies in the file: its stored form is found among the bytes.
    std::set<std::size_t> found;
    for (CCOMManagedContinuous* v : ContinuousValues()) {
        const auto form = StoredBytes([law = v->law](platform::Archive& ar) mutable { law.Serialize(ar); });
        for (std::size_t at : Occurrences(sound, form))
            found.insert(at);
    }
    const std::vector<std::size_t> laws(found.begin(), found.end());
    ASSERT_GE(laws.size(), 20u);
    // Each kind of damage is done to every law of the design at once, so that every control
    // meets it. Offsets in the stored form: lawType, then valueMax, valueMin, positionMax,
    // positionMin, position, value, two detent flags, the detents, limitMin, limitMax ...
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The value as the fuzzing found it: the top two bytes of a NaN.
    const Damage damages[] = {
        {"value NaN", 44 + 6, {0xF8, 0x7F}},         {"value -infinity", 44, BytesOf(-inf)},
        {"position NaN", 36, BytesOf(nan)},          {"valueMax NaN", 4, BytesOf(nan)},
        {"positionMin infinite", 28, BytesOf(inf)},  {"limitMax NaN", 84, BytesOf(nan)},
        {"bottom detent NaN", 60, BytesOf(nan)},
        // Finite, but its span is not: the controls' arithmetic met an infinity and a NaN.
        {"value range -1e308 to 1e308", 4, Joined(BytesOf(1e308), BytesOf(-1e308))},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        OpenAndDraw(sound, laws, damage, "held a number that is not finite");
        if (HasFatalFailure())
            return;
    }
}

TEST_F(DamagedNumbersTest, AScaleMarginBeyondTheDrawingIsHeldAndTheDesignOpens)
{
    const std::vector<std::uint8_t> sound = EveryControl();
    ASSERT_TRUE(app->OpenDocumentFile(KORVALIN_EVERY_CONTROL_DESIGN));
    // The scale's numbers from its maximum to its margins, found among the bytes.
    const controls::cCVSScale* scale = nullptr;
    for (const auto& page : app->Document().pages)
        if (auto* map = dynamic_cast<mapwin::CCVSDataSet*>(page.get()))
            for (diagram::CDiagramItem* item : map->Container().ItemList())
                if (auto* found = dynamic_cast<controls::cCVSScale*>(item); found && !scale)
                    scale = found;
    ASSERT_NE(scale, nullptr);
    const auto form = StoredBytes([s = scale](platform::Archive& ar) {
        ar << s->maximum << s->minimum << s->vertical << static_cast<std::int32_t>(s->marks.size()) << s->marksTopLeft
           << s->marksBottomRight << s->scaleType << s->decimalPlaces << s->marginBottomRight << s->marginTopLeft;
    });
    const std::vector<std::size_t> scales = Occurrences(sound, form);
    ASSERT_FALSE(scales.empty());
    const std::size_t margins = form.size() - 8;
    const Damage damages[] = {
        {"bottom/right margin 2^30", margins, BytesOf(std::int32_t{1} << 30)},
        {"top/left margin lowest", margins + 4, BytesOf(std::numeric_limits<std::int32_t>::min())},
        {"top/left margin 2^24 + 1", margins + 4, BytesOf((std::int32_t{1} << 24) + 1)},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        OpenAndDraw(sound, scales, damage, "A scale's margin of ");
    }
}

}  // namespace
