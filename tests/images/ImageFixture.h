/*
 * Gives each image test a new document over the loaded class library, with recording and scripted
 * services in place of real windows and file dialogs. SetUp installs pointers to the fixture's own
 * members as global services, and TearDown clears them again before those members are destroyed.
 * Files and the profile live in a temporary folder of the test's own.
 */
#pragma once

#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "document/DocClasses.h"
#include "document/KorvalinDoc.h"
#include "gfx/DibImage.h"
#include "images/ManagedImages.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace korvalin::test {

/// A design of the shipped library in a fresh folder, with the images' gallery block installed.
class ImageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterDocClasses();
        RegisterImageClasses();
        laws.BuildLawTable();
        // A failure here leaves SetUp early: GoogleTest skips the test body but still runs
        // TearDown, with doc still null.
        ASSERT_TRUE(LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}}));
        library.CompleteLoad();
        DeviceNameCounter().Reset();
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("korvalin_images_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        doc = std::make_unique<CAPPKorvalinDoc>(&library);
        doc->OnNewDocument();
        uikit::SetDialogHost(&host);
        uikit::SetCommonDialogs(&files);
        profile = std::make_unique<platform::Profile>((dir / "Korvalin.ini").string());
    }
    void TearDown() override
    {
        uikit::SetCommonDialogs(nullptr);
        uikit::SetDialogHost(nullptr);
        // The document goes while the library it points to and the message service still exist.
        doc.reset();
        std::filesystem::remove_all(dir);
        SetGalleryBlockMaker(nullptr);
        platform::SetUi(nullptr);
    }

    /// A 24-bit bitmap file of `w` x `h` whose pixel (x, y) has the colour RGB(x, y, 7).
    std::string WriteBmp(const std::string& name, int w = 4, int h = 2)
    {
        gfx::DibImage dib = gfx::DibImage::Create(w, h, 24);
        // Rows are stored bottom-up, each padded to 32 bits; pixels as blue, green, red.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // For a 4 x 2 picture the stride is 12, so pixel (2, 1) lies at (2 - 1 - 1) * 12 +
                // 2 * 3 = 6 and holds 7, 1, 2.
                std::uint8_t* p = dib.MutableBits() + static_cast<std::size_t>(h - 1 - y) * dib.Stride() + x * 3;
                p[0] = 7;
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>(x);
            }
        return WriteFile(name, dib.ToBmpBytes());
    }
    std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // Folders within the name must exist already. The returned path also serves as the image's
        // name.
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    platform::RecordingUiServices ui;
    LawTable laws;
    // Declared before doc, which keeps a pointer to it.
    PRSInfo library;
    std::filesystem::path dir;
    std::unique_ptr<CAPPKorvalinDoc> doc;
    /// The user's side of dialogs and file dialogs, and the designer's profile.
    uikit::ScriptedDialogHost host;
    uikit::ScriptedCommonDialogs files;
    std::unique_ptr<platform::Profile> profile;
};

}  // namespace korvalin::test
