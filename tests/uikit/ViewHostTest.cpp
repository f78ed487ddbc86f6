// Guards the view logic the hosts rely on: scroll positions held inside the document when the
// window or the document changes size, drawing in document coordinates, timers and capture of
// the test host, and the framework's file filter text.
#include "gfx/RecordingDeviceContext.h"
#include "uikit/CommonDialogs.h"
#include "uikit/ScrollView.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::uikit;

namespace {
struct Sheet : ScrollView {
    void OnDraw(gfx::DeviceContext& dc) override { dc.Rectangle({100, 100, 120, 120}); }
};
}  // namespace

TEST(ScrollView, HoldsThePositionInsideTheDocument)
{
    Sheet view;
    RecordingWindowHost host(view, {200, 100});
    view.SetScrollSizes({1000, 500}, {0, 0}, {10, 10});
    view.ScrollToPosition({5000, -3});
    EXPECT_EQ(view.ScrollPosition(), (gfx::Point{800, 0}));
    view.ScrollByLines(-2, 3);
    EXPECT_EQ(view.ScrollPosition(), (gfx::Point{780, 30}));
    EXPECT_EQ(view.ClientToDocument({5, 5}), (gfx::Point{785, 35}));

    host.Resize({600, 480});  // a larger window cannot show past the end
    EXPECT_EQ(view.ScrollPosition(), (gfx::Point{400, 20}));
    view.SetScrollSizes({300, 300});  // a document smaller than the window: back to the origin
    EXPECT_EQ(view.ScrollPosition(), (gfx::Point{0, 0}));
    EXPECT_GT(host.ScrollChanges(), 0);
}

TEST(ScrollView, DrawsInDocumentCoordinates)
{
    Sheet view;
    RecordingWindowHost host(view, {200, 100});
    view.SetScrollSizes({1000, 1000});
    view.ScrollToPosition({90, 95});
    gfx::RecordingDeviceContext dc;
    view.OnPaint(dc);
    EXPECT_EQ(dc.GetMapping(), gfx::Mapping{});  // the origin is put back after drawing
    dc.Clear();
    view.PrepareDC(dc);
    EXPECT_EQ(dc.LogicalToDevice({100, 100}), (gfx::Point{10, 5}));
}

TEST(CommonDialogs, ParsesFrameworkFiltersAndAddsDefaultExtensions)
{
    auto pairs = ParseFileFilter("Korvalin System File (*.kdf)|*.kdf|All Files (*.*)|*.*||");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"Korvalin System File (*.kdf)", "*.kdf"}));
    EXPECT_EQ(pairs[1].second, "*.*");
    EXPECT_TRUE(ParseFileFilter("").empty());
    EXPECT_EQ(ParseFileFilter("Bitmaps|*.bmp").size(), 1u);

    EXPECT_EQ(ApplyDefaultExtension("/home/a/design", "kdf"), "/home/a/design.kdf");
    EXPECT_EQ(ApplyDefaultExtension("/home/a/design.KDF", "kdf"), "/home/a/design.KDF");
    EXPECT_EQ(ApplyDefaultExtension("/home/a.b/design", ".kdf"), "/home/a.b/design.kdf");

    ScriptedCommonDialogs dialogs;
    SetCommonDialogs(&dialogs);
    dialogs.colours.push_back(gfx::Rgb(1, 2, 3));
    EXPECT_EQ(Common().AskColour(0), gfx::Rgb(1, 2, 3));
    EXPECT_EQ(Common().AskColour(0), std::nullopt);
    SetCommonDialogs(nullptr);
    EXPECT_EQ(Common().AskFile({}), std::nullopt);
}
