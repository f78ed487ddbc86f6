/*
 * Gives each test its own process-wide setup: a recording message-box service, registered classes,
 * a loaded class library, restarted name counters and an empty folder. Tests then make a design
 * with NewDesign, change it, save it below the folder and read it back with Open, which yields
 * null when the document refuses the file. Every document made here points at the fixture's one
 * library, so it must not outlive the fixture. TearDown removes the folder and unhooks the message
 * boxes.
 */
#pragma once

#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "document/DocClasses.h"
#include "document/KorvalinDoc.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"
#include "values/LawTable.h"
#include "values/Links.h"
#include "values/PresetStores.h"
#include "values/ValueClasses.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// The design fixture of the document's tests: the shipped default library, a fresh folder,
// recorded message boxes.
namespace korvalin::testing_doc {

namespace fs = std::filesystem;

// Answers login attempts from a list, in order; once the list is used up, Ask returns false and
// leaves the name and password untouched.
struct ScriptedLogin : LoginPrompt {
    std::vector<std::pair<std::string, std::string>> answers;
    std::size_t asked = 0;
    std::vector<std::string> namesShown;
    bool Ask(const std::vector<std::string>& names, std::string& name, std::string& password) override
    {
        // Noted before the list is checked, so the offered names are known even when the attempt
        // is given up.
        namesShown = names;
        if (asked >= answers.size())
            return false;
        name = answers[asked].first;
        password = answers[asked].second;
        ++asked;
        return true;
    }
};

class DesignFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterDocClasses();
        laws.BuildLawTable();
        // A failure here leaves SetUp at once; GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}}));
        library.CompleteLoad();
        // The counters outlive a single test, and tests expect automatic names to start at "U1".
        DeviceNameCounter().Reset();
        ProcessingObjectNameCounter().Reset();
        // Process id and test name keep concurrent runs apart; a folder left by an earlier run is
        // emptied first.
        dir = fs::temp_directory_path() / ("korvalin_doc_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        platform::SetUi(nullptr);
    }

    std::unique_ptr<CAPPKorvalinDoc> NewDesign(int devices = 0)
    {
        auto doc = std::make_unique<CAPPKorvalinDoc>(&library);
        doc->OnNewDocument();
        for (const BoxDescriptorRecord* type : DeviceTypes()) {
            // One device per type: asking for more devices than there are types gives only as many
            // as there are types.
            if (devices-- <= 0)
                break;
            EXPECT_NE(doc->Network()->CreateDevice(type->Id, CAES24Path("Net", "U" + std::to_string(type->Id), "")),
                      nullptr);
        }
        return doc;
    }
    /// A processor "U1" with an input selector, whose class makes links and a parameter-preset
    /// store; null (with a failure) when the library does not give one.
    CDEVProcessingObjectInstance* AddInputSelector(CAPPKorvalinDoc& doc)
    {
        constexpr std::uint32_t kProcessor = 773, kInputSelector = 390;
        CDEVDeviceInstance* device = doc.Network()->CreateDevice(kProcessor, CAES24Path("Net", "U1", ""));
        EXPECT_NE(device, nullptr);
        if (!device)
            return nullptr;
        // Objects are made in the design being edited.
        SetDesignRegistry(&doc.Registry());
        CDEVProcessingObjectInstance* selector =
            doc.Network()->AddProcessingObject(kInputSelector, device->Configurations[0].get(), device);
        // Cleared before the check, so a failed creation does not leave the registry set either.
        SetDesignRegistry(nullptr);
        EXPECT_NE(selector, nullptr);
        return selector;
    }
    std::vector<const BoxDescriptorRecord*> DeviceTypes()
    {
        std::vector<const BoxDescriptorRecord*> types;
        for (const BoxDescriptorRecord* type : library.GetBoxes())
            if (type->Id != 0)
                types.push_back(type);
        return types;
    }
    // A file that cannot be opened reads as an empty vector.
    static std::vector<std::uint8_t> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Without a prompt, a protected design asks through the login dialog of the dialog host.
    std::unique_ptr<CAPPKorvalinDoc> Open(const fs::path& path, LoginPrompt* prompt = nullptr, LoginThrottle* t = nullptr)
    {
        auto doc = std::make_unique<CAPPKorvalinDoc>(&library);
        if (!doc->OnOpenDocument(path.string(), prompt, t))
            return nullptr;
        return doc;
    }

    platform::RecordingUiServices ui;
    LawTable laws;
    PRSInfo library;
    fs::path dir;
};

}  // namespace korvalin::testing_doc
