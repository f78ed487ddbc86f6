// Guards the shared widgets drawn through the device context: the gauge's text and bar at and
// beyond its maximum, the progress bar's clamping, the swatch's "no colour" cross, the tiling
// that lines tiles up with multiples of their size, colour-mapped bitmap buttons, the hover tip
// of a cut-off list item, the rename dialog's refusal of an empty name, and the string pair's
// stored form.
#include "widgets/CColourSwatch.h"
#include "widgets/CMappedBitmapButton.h"
#include "widgets/CPercentGauge.h"
#include "widgets/CProgressStatic.h"
#include "widgets/CStringPair.h"
#include "widgets/DrawBitmap.h"
#include "widgets/HoverTipListBox.h"
#include "widgets/RenameDialog.h"
#include "gfx/DibImage.h"
#include "gfx/RecordingDeviceContext.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"
#include "uikit/DialogHost.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace korvalin;
using namespace korvalin::uikit;
using gfx::RecordingDeviceContext;

// Runs the gauge through its texts and bar lengths, then through an empty range. Colours are
// recorded with red in the low byte, so 0x800000 is dark blue and 0x000080 dark red.
TEST(SharedWidgets, GaugeShowsValueAndOverflow)
{
    CPercentGauge gauge;
    RecordingWindowHost host(gauge, {104, 20});  // inner rectangle 100 wide
    struct Case {
        int value;
        bool updating;
        std::string text;
        int barRight;
        std::string barColour;
    };
    // The bar starts from an inner edge at 2 and grows one pixel per percent here: 50 ends at 52.
    // 130 stops at 102, the inner right edge, and changes colour. Updating replaces the text only,
    // so the bar for 20 still ends at 22.
    const Case cases[] = {
        {50, false, "50%", 52, "0x800000"},
        {130, false, "> 100%", 102, "0x000080"},
        {0, false, "0%", 2, "0x800000"},
        {20, true, "Updating...", 22, "0x800000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gauge.value = c.value;
        gauge.updating = c.updating;
        EXPECT_EQ(gauge.Text(), c.text);
        EXPECT_EQ(gauge.BarRight(host.ClientRect()), c.barRight);
        RecordingDeviceContext dc;
        gauge.OnPaint(dc);
        auto fills = dc.CallsNamed("FillRect");
        ASSERT_EQ(fills.size(), 2u);  // the background (no tile loaded) and the bar
        // The bar is filled from the window's corner, not from the inner edge, so even 0% gives a
        // fill 2 wide.
        EXPECT_EQ(fills[1], "FillRect(0,0," + std::to_string(c.barRight) + ",18,solid," + c.barColour + ")");
        auto texts = dc.CallsNamed("TextOut");
        ASSERT_EQ(texts.size(), 2u);  // in the bar's colour, then white over the bar
        EXPECT_NE(texts[0].find(c.text), std::string::npos);
        EXPECT_EQ(dc.CallsNamed("DrawEdge").size(), 1u);
    }
    gauge.maximum = gauge.minimum;  // a gauge set without a range draws no bar instead of failing
    gauge.value = 5;
    // With an empty range, a value above it fills the bar to the inner edge at 102, while 0 gives
    // 0 and not the usual 2.
    EXPECT_EQ(gauge.BarRight(host.ClientRect()), 102);
    gauge.value = 0;
    EXPECT_EQ(gauge.BarRight(host.ClientRect()), 0);
}

TEST(SharedWidgets, ProgressClampsAndRepaintsEverySecond)
{
    CProgressStatic progress;
    RecordingWindowHost host(progress, {100, 10});
    EXPECT_EQ(progress.Percent(), 0);
    // Values outside 0 to 100 are clamped: -5 gives 0 and 250 gives 100. At either end one colour
    // covers the widget, so there is one fill; 40 needs two.
    for (auto [value, percent, fills] : {std::tuple{-5, 0, 1u}, std::tuple{250, 100, 1u}, std::tuple{40, 40, 2u}}) {
        progress.SetValuePointer(&value);
        EXPECT_EQ(progress.Percent(), percent);
        RecordingDeviceContext dc;
        progress.OnPaint(dc);
        EXPECT_EQ(dc.CallsNamed("FillRect").size(), fills);
    }
    progress.Start();
    EXPECT_EQ(host.TimerPeriod(CProgressStatic::kTimerId), 1000);
    // Drops what was invalidated so far, so that the count below belongs to the timer tick alone.
    host.ClearInvalidated();
    EXPECT_TRUE(host.FireTimer(CProgressStatic::kTimerId));
    EXPECT_EQ(host.Invalidated().size(), 1u);
    progress.Stop();
    EXPECT_FALSE(host.TimerRunning(CProgressStatic::kTimerId));
    progress.SetValuePointer(nullptr);
}

TEST(SharedWidgets, SwatchWithoutColourShowsAWhiteCross)
{
    CColourSwatch swatch;
    RecordingWindowHost host(swatch, {20, 10});
    swatch.hasColour = false;
    RecordingDeviceContext dc;
    // Leaves changes of drawing state out of the record, so the whole list of calls can be
    // compared with the drawing calls alone.
    dc.SetRecordState(false);
    swatch.OnPaint(dc);
    // Both lines end one step outside the 20 by 10 area: (20,10) lies past the corner pixel
    // (19,9), and (20,-1) past (19,0).
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"FillRect(0,0,20,10,solid,0x000000)", "MoveTo(0,0)", "LineTo(20,10)",
                                                    "MoveTo(0,9)", "LineTo(20,-1)"}));
    swatch.hasColour = true;
    swatch.colour = gfx::Rgb(255, 0, 0);
    dc.Clear();
    swatch.OnPaint(dc);
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"FillRect(0,0,20,10,solid,0x0000FF)"}));
}

// Tiles are laid out from the origin of the coordinates, not from the corner of the area, so areas
// painted separately join without a seam.
TEST(SharedWidgets, TilingAlignsTilesToMultiplesOfTheirSize)
{
    gfx::Bitmap tile(32, 32);
    RecordingDeviceContext dc;
    // The area from 10 to 50 is cut at 32, the next multiple of the tile size, in both directions.
    // The first piece takes tile pixels 10 to 32 and the second starts again at 0 and ends at 18.
    // The last two arguments, 7 and 9, do not shift the tiles.
    DrawBitmap(tile, dc, 10, 10, 50, 50, kDrawBitmapTile, 7, 9);
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{
                              "DrawBitmap(32x32,10,10,32,32,10,10,32,32,copy)",
                              "DrawBitmap(32x32,32,10,50,32,0,10,18,32,copy)",
                              "DrawBitmap(32x32,10,32,32,50,10,0,32,18,copy)",
                              "DrawBitmap(32x32,32,32,50,50,0,0,18,18,copy)",
                          }));
    dc.Clear();
    DrawBitmap(tile, dc, 10, 10, 50, 50, 1);
    DrawBitmap(tile, dc, -40, -40, -33, -33, kDrawBitmapTile);  // negative areas tile from -64
    // Two draws but one call: the draw with flag 1 paints nothing.
    ASSERT_EQ(dc.Calls().size(), 1u);
    // The source is measured from the tile's start at -64: -40 gives 24 and -33 gives 31.
    EXPECT_EQ(dc.Calls()[0], "DrawBitmap(32x32,-40,-40,-33,-33,24,24,31,31,copy)");
}

namespace {
// Gives each test a resource folder of its own and makes it the program's. The strings and
// OEM_INFO are written before the folder is opened; pictures can be added later by the test,
// before it loads them.
class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture do not share a folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("korvalin-widgets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_ / "bitmaps");
        std::ofstream(dir_ / "strings.txt") << "57345\tReady\n";
        WriteOemInfo((dir_ / "OEM_INFO").string(), {});
        resources_ = Resources::Open(dir_.string());
        SetProgramResources(&resources_);
        platform::SetUi(&ui_);
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared before the members go.
        platform::SetUi(nullptr);
        SetProgramResources(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // Writes a plain one-colour bitmap under the file name its id is looked up by.
    void Picture(int id, int w, int h, gfx::Colour colour)
    {
        auto bytes = gfx::DibImage::FromBitmap(gfx::Bitmap(w, h, colour)).ToBmpBytes();
        std::ofstream(dir_ / "bitmaps" / (std::to_string(id) + ".bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path dir_;
    Resources resources_;
    platform::RecordingUiServices ui_;
};
}  // namespace

TEST_F(ResourceFolder, MappedBitmapButtonLoadsCopiesAndSendsItsCommand)
{
    Picture(200, 48, 22, gfx::Rgb(192, 192, 192));
    Picture(8137, 48, 22, gfx::Rgb(9, 0, 0));
    CommandTarget frame;
    int clicks = 0;
    frame.OnCommand(32942, [&clicks] { ++clicks; });
    CMappedBitmapButton button(32942, &frame);
    RecordingWindowHost host(button, {48, 22});
    // Only the normal picture is given; the other three ids are 0, and still each of the four
    // images must exist afterwards.
    button.LoadMappedBitmaps(200, 0, 0, 0);
    for (auto which : {CMappedBitmapButton::kNormal, CMappedBitmapButton::kSelected, CMappedBitmapButton::kFocused,
                       CMappedBitmapButton::kDisabled}) {
        ASSERT_NE(button.GetImage(which), nullptr);
        EXPECT_EQ(button.GetImage(which)->GetSize(), (gfx::Size{48, 22}));
    }
    button.SetMappedBitmap(8137);
    EXPECT_EQ(button.GetImage(CMappedBitmapButton::kNormal)->GetPixel(0, 0), gfx::Rgb(9, 0, 0));
    button.SetMappedBitmap(4040);  // no such bitmap: that image stays empty
    EXPECT_EQ(button.GetImage(CMappedBitmapButton::kNormal), nullptr);

    button.OnLButtonDown(kMkLButton, {5, 5});
    EXPECT_EQ(button.ShownImage(), CMappedBitmapButton::kSelected);
    button.OnLButtonUp(0, {5, 5});
    button.Enable(false);
    button.OnLButtonDown(kMkLButton, {5, 5});
    button.OnLButtonUp(0, {5, 5});
    // The one click is from the press and release while enabled; the same pair on the disabled
    // button sends nothing.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.ShownImage(), CMappedBitmapButton::kDisabled);
}

TEST_F(ResourceFolder, SharedBitmapsTileTheGauge)
{
    Picture(CPercentGauge::kTileBitmap, 8, 8, gfx::Rgb(5, 0, 0));
    ProgramBitmaps().Load({CPercentGauge::kTileBitmap, 217});
    ASSERT_NE(ProgramBitmaps().Get(CPercentGauge::kTileBitmap), nullptr);
    // An id without a file does not stop the loading; it just has no bitmap.
    EXPECT_EQ(ProgramBitmaps().Get(217), nullptr);
    CPercentGauge gauge;
    RecordingWindowHost host(gauge, {20, 12});
    RecordingDeviceContext dc;
    gauge.OnPaint(dc);
    // The inner area (2, 2)-(18, 10) meets tile columns 0, 8 and 16 and tile rows 0 and 8.
    EXPECT_EQ(dc.CallsNamed("DrawBitmap").size(), 6u);
    // The bitmaps are shared by the whole program. Left loaded, the tile would reach later gauges,
    // and the test that expects a filled background would fail.
    ProgramBitmaps().Clear();
}

TEST(SharedWidgets, HoverTipShowsCutOffItemsOnly)
{
    HoverTipListBox list;
    // The list is 60 wide and stands at (100, 200) on the screen, from which the tip's place is
    // reckoned.
    RecordingWindowHost host(list, {60, 80}, {100, 200});
    list.AddString("short");
    list.AddString("a very long item text that does not fit");
    list.SetCurSel(1);

    host.SetCursorOver(gfx::Point{10, 5});
    list.OnMouseMove(0, {10, 5});
    EXPECT_FALSE(list.TipShown());
    // The timer runs even over an item that fits and shows no tip.
    EXPECT_EQ(host.TimerPeriod(HoverTipListBox::kTimerId), 10);

    list.OnMouseMove(0, {10, 20});
    ASSERT_TRUE(list.TipShown());
    gfx::Size extent = host.MeasureText("a very long item text that does not fit", gfx::DefaultGuiFont());
    // The tip is placed in screen coordinates, its left edge one pixel before the list's 100, and
    // is a little larger than the text: 5 wider and 2 higher.
    EXPECT_EQ(host.PopupRect(list.TipWindow()),
              gfx::Rect::FromSize({99, 215}, {extent.cx + 5, extent.cy + 2}));
    // Item 1 is the list's current selection, and the tip takes over that look.
    EXPECT_TRUE(list.TipWindow().selected);

    // The cursor leaves: the next tick hides the tip and stops the timer.
    host.SetCursorOver(std::nullopt);
    EXPECT_TRUE(host.FireTimer(HoverTipListBox::kTimerId));
    EXPECT_FALSE(list.TipShown());
    EXPECT_EQ(host.PopupRect(list.TipWindow()), std::nullopt);
    EXPECT_FALSE(host.TimerRunning(HoverTipListBox::kTimerId));
}

TEST(SharedWidgets, RenameDialogRefusesAnEmptyName)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    ScriptedDialogHost host;
    SetDialogHost(&host);
    RenameDialog dialog("Please enter name for new configuration", std::string("Config 1"), 21);
    // The script must be queued before DoModal, which plays it in place of a user.
    host.Queue([](Dialog& d) {
        EXPECT_EQ(d.Caption(), "Please enter name for new configuration");
        EXPECT_EQ(d.ItemText(RenameDialog::kEditId), "Config 1");
        d.UserTypes(RenameDialog::kEditId, "");
        d.UserClicks(kIdOk);
        // OK on an empty name shows the message and leaves the dialog open, so the same script can
        // go on and type another.
        EXPECT_FALSE(d.IsEnded());
        d.UserTypes(RenameDialog::kEditId, "A name much longer than twenty-one characters");
        d.UserClicks(kIdOk);
    });
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    // The limit of 21 given to the dialog cuts the name in the middle of "than".
    EXPECT_EQ(dialog.Text(), "A name much longer th");
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Names must have one or more characters");
    // The host and the services are locals of this test, so the globals must let go of them before
    // it ends.
    SetDialogHost(nullptr);
    platform::SetUi(nullptr);
}

TEST(SharedWidgets, StringPairStoresTwoCountedStringsAndIsCreatedByName)
{
    // Loading creates the object from the class name in the stream, so the class has to be
    // registered first.
    RegisterWidgetClasses();
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        CStringPair pair("Mixer 1", "Input");
        out.WriteObject(&pair);
        out.Close();
    }
    // Storing left the position at the end; loading has to start from the beginning.
    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    // The caller owns the object that was read.
    std::unique_ptr<platform::Object> read(in.ReadObject(&CStringPair::Class()));
    auto* pair = dynamic_cast<CStringPair*>(read.get());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->First(), "Mixer 1");
    EXPECT_EQ(pair->Second(), "Input");
    EXPECT_EQ(CStringPair::Class().schema, 1);
}
