// A panel page's background chosen in the page designer over the design's own registry: the file
// becomes an image of the design that the page holds, and the page compiles with its bitmap;
// the keys hold exactly their targets after an edit.
#include "BitmapFiles.h"

#include "images/ManagedImages.h"
#include "network/DeviceInstance.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/PageItemEditing.h"
#include "panel/designer/PanelItemDialogs.h"
#include "panel/pages/PageCompiler.h"
#include "tests/network/NetworkFixture.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DialogHost.h"

#include <unistd.h>

#include <algorithm>

namespace korvalin::test {
namespace {

class PageBackgroundTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        uikit::SetCommonDialogs(&common);
        panel = network->CreateDevice(kPanel, CAES24Path("", "Lobby", ""));
        ASSERT_NE(panel, nullptr);
        ASSERT_FALSE(panel->Pages.empty());
        // As the page designer registers a chosen file: an image of the design.
        services.graphicsDirectory = [] { return std::filesystem::temp_directory_path().string(); };
        services.registerBitmapFile = [this](const std::string& path) -> std::optional<Identity> {
            CCOMManagedResource* image = RegisterDocumentImage(registry, design->document, MakeImageForFile(path));
            return image ? std::optional(image->GetIdentity()) : std::nullopt;
        };
    }
    void TearDown() override
    {
        std::filesystem::remove(file);
        uikit::SetCommonDialogs(nullptr);
        uikit::SetDialogHost(nullptr);
        NetworkTest::TearDown();
    }
    CDEVPage& Page() { return *panel->Pages.front(); }

    uikit::ScriptedDialogHost dialogs;
    uikit::ScriptedCommonDialogs common;
    PageItemServices services;
    CDEVDeviceInstance* panel = nullptr;
    // One file per test process: the tests of this fixture run side by side.
    std::string file = WriteBitmap("kv_panel_background_" + std::to_string(::getpid()) + ".bmp", 128, 64, 1);
};

TEST_F(PageBackgroundTest, ABitmapChosenFromAFileIsHeldByThePageAndCompiledIntoIt)
{
    common.files.push_back(file);
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(CPanelBitmapDialog::kClose); });
    ASSERT_TRUE(EditElement(Page(), kElementNone, kToolBitmap, services));
    ASSERT_EQ(Page().HasBitmap, 1);
    Possession* image = registry.Find(Page().BitmapLink);
    ASSERT_NE(dynamic_cast<CCOMManagedBitmap*>(image), nullptr) << "an image of the design";
    EXPECT_TRUE(Page().Holds(image));

    // Compiled: the bitmap flag, then the 1024 bytes of the picture (every pixel dark here).
    PageCompileContext context;
    context.pages = &panel->Pages;
    context.registry = &registry;
    CDEVParameterTable table;
    CDEVOptionList list;
    BuildImage(Page(), table, list, context);
    ASSERT_TRUE(Page().Image);
    std::vector<std::uint8_t> bitmap{0x00, 0x01};
    bitmap.insert(bitmap.end(), 1024, 0xFF);
    EXPECT_NE(std::search(Page().Image->begin(), Page().Image->end(), bitmap.begin(), bitmap.end()),
              Page().Image->end());

    // Cleared: the page lets go of the image.
    dialogs.Queue([](uikit::Dialog& d) { d.UserClicks(CPanelBitmapDialog::kClear); });
    EXPECT_TRUE(EditElement(Page(), kElementNone, kToolBitmap, services));
    EXPECT_EQ(Page().HasBitmap, 0);
    EXPECT_FALSE(Page().Holds(image));
}

TEST_F(PageBackgroundTest, AKeyClearedThroughItsDialogLetsGoOfItsTarget)
{
    CCOMManagedResource* target = RegisterDocumentImage(registry, design->document, MakeImageForFile(file));
    ASSERT_NE(target, nullptr);
    CDEVPageKey& key = Page().Keys[1];
    key.Kind = kPageKeyEncoder;
    key.Label = "Gain";
    key.TargetLink = target->GetIdentity();
    Page().RegisterLinks();
    ASSERT_TRUE(Page().Holds(target));
    // "Page Properties" with "None": the key is cleared, and holds nothing any more.
    dialogs.Queue([](uikit::Dialog& d) {
        d.UserSelects(CPanelTargetDialog::kCombo, 0);
        d.UserClicks(uikit::kIdOk);
    });
    ASSERT_TRUE(EditElement(Page(), 1, kToolPage, services));
    EXPECT_EQ(key.Kind, 0);
    EXPECT_FALSE(Page().Holds(target));
}

}  // namespace
}  // namespace korvalin::test
