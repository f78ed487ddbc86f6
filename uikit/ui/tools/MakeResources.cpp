// Writes the program's resource folder: the string table (copied), the "OEM_INFO" table, and
// every bitmap and cursor, drawn here through the device context of the Qt hosts.
#include "gfx/DibImage.h"
#include "gfx/ui/QtDeviceContext.h"
#include "gfx/ui/QtGfx.h"
#include "uikit/Resources.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;
using namespace korvalin;
using gfx::DeviceContext;
using gfx::Point;
using gfx::Rect;

namespace {

// Strip fills its whole bitmap with this before the glyphs draw, so what they leave untouched
// stays the key colour. A glyph must not paint in this exact blue itself, or that part would count
// as transparent; kNavy, at half the blue, is a different value and may be used.
constexpr gfx::Colour kKey = gfx::Rgb(0, 0, 255);  // the bars' transparent colour
// The background of each cursor picture below. The pictures carry no mask or alpha, so a shape
// drawn in this colour would be lost.
constexpr gfx::Colour kCursorClear = gfx::Rgb(255, 0, 255);  // a cursor's transparent colour
constexpr gfx::Colour kInk = gfx::Rgb(0, 0, 0);
constexpr gfx::Colour kPaper = gfx::Rgb(255, 255, 255);
// Besides being a colour, this is the signal for "disabled": glyphs compare their ink with it to
// drop their fills to duller ones, and StatusButton compares its lamp with it to grey the text.
// Passing it as an ordinary ink or lamp switches the disabled look on.
constexpr gfx::Colour kGrey = gfx::Rgb(128, 128, 128);
constexpr gfx::Colour kFace = gfx::Rgb(192, 192, 192);
constexpr gfx::Colour kNavy = gfx::Rgb(0, 0, 128);
constexpr gfx::Colour kTeal = gfx::Rgb(0, 128, 128);
constexpr gfx::Colour kYellow = gfx::Rgb(255, 255, 0);
constexpr gfx::Colour kRed = gfx::Rgb(192, 0, 0);
constexpr gfx::Colour kGreen = gfx::Rgb(0, 160, 0);

using Glyph = std::function<void(DeviceContext&, gfx::Colour ink)>;

// Leaves its pen and brush selected, so code that draws a shape after a Box has to select its own
// first.
void Box(DeviceContext& dc, Rect r, gfx::Colour line, gfx::Colour fill)
{
    dc.SelectPen(gfx::Pen::Solid(line));
    dc.SelectBrush(gfx::Brush::Solid(fill));
    dc.Rectangle(r);
}

// Leaves its pen selected, colour and width both; a polygon or ellipse drawn next would be
// outlined with it.
void Line(DeviceContext& dc, Point a, Point b, gfx::Colour c, int width = 1)
{
    dc.SelectPen(gfx::Pen::Solid(c, width));
    dc.MoveTo(a);
    dc.LineTo(b);
}

// Centres one line of text in the rectangle both ways. Background mode, text colour and font stay
// set afterwards, which does no harm here because text is drawn through this function and it sets
// all three again.
void Label(DeviceContext& dc, Rect r, const char* text, gfx::Colour c, int points = 7, bool bold = true)
{
    dc.SelectFont(gfx::LogFont::FromPoints("DejaVu Sans", points, bold ? gfx::kFontWeightBold : gfx::kFontWeightNormal));
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(c);
    // With the no-prefix flag an ampersand in the text is drawn as it stands instead of marking a
    // mnemonic.
    dc.DrawText(text, r, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine | gfx::kDtNoPrefix);
}

// Pictograms in a 24 x 22 cell, drawn in `ink` (grey for the disabled row).
Glyph Page() { return [](DeviceContext& dc, gfx::Colour ink) { Box(dc, {7, 3, 17, 19}, ink, kPaper); Line(dc, {9, 7}, {15, 7}, ink); Line(dc, {9, 10}, {15, 10}, ink); Line(dc, {9, 13}, {14, 13}, ink); }; }
// Like the other glyph makers, this draws nothing yet: it returns a function that Strip calls
// three times, once per row, with the ink for that row. The tab is drawn first so that the body,
// starting at y 8, covers the tab's lower edge.
Glyph Folder()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {4, 6, 11, 9}, ink, ink == kGrey ? kFace : kYellow);
        Box(dc, {4, 8, 20, 18}, ink, ink == kGrey ? kFace : kYellow);
    };
}
// The body comes first, since the two lighter boxes lie inside it and its fill would hide them.
Glyph Disk()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {5, 3, 19, 19}, ink, ink == kGrey ? kFace : kNavy);
        Box(dc, {8, 3, 16, 9}, ink, kPaper);
        Box(dc, {8, 13, 16, 19}, ink, kFace);
    };
}
Glyph Scissors()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Line(dc, {8, 3}, {15, 13}, ink);
        Line(dc, {16, 3}, {9, 13}, ink);
        // Without a brush the two rings stay hollow and the key colour shows through them; a
        // filled ellipse would close the handles.
        dc.SelectBrush(gfx::Brush::None());
        dc.SelectPen(gfx::Pen::Solid(ink));
        dc.Ellipse({5, 12, 11, 18});
        dc.Ellipse({13, 12, 19, 18});
    };
}
// The second sheet overlaps the first from (10, 7) to (13, 15), so the order decides which one
// lies in front.
Glyph Pages()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {4, 3, 13, 15}, ink, kPaper);
        Box(dc, {10, 7, 19, 19}, ink, kPaper);
    };
}
Glyph Clipboard()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {5, 4, 17, 19}, ink, ink == kGrey ? kFace : gfx::Rgb(160, 96, 32));
        Box(dc, {9, 2, 13, 6}, ink, kFace);
        Box(dc, {11, 9, 20, 20}, ink, kPaper);
    };
}
Glyph UndoArrow()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        dc.SelectPen(gfx::Pen::Solid(ink, 2));
        dc.SelectBrush(gfx::Brush::None());
        // The start and end points sit at the right and left sides of the box, near its mid-height
        // (y 11 in 5 to 18), so about half of the ellipse is drawn. The arrowhead below is placed
        // on the left end.
        dc.Arc({6, 5, 19, 18}, {19, 11}, {6, 11});
        Point head[] = {{3, 10}, {10, 10}, {6, 15}};
        // Back to a one-pixel pen: the arc's two-pixel pen would thicken the small head.
        dc.SelectPen(gfx::Pen::Solid(ink));
        dc.SelectBrush(gfx::Brush::Solid(ink));
        dc.Polygon(head);
    };
}
Glyph Printer()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {7, 3, 17, 9}, ink, kPaper);
        Box(dc, {4, 9, 20, 16}, ink, kFace);
        Box(dc, {7, 14, 17, 19}, ink, kPaper);
    };
}
// The given colour serves the normal and pressed rows; grey ink overrides it. The returned
// function keeps the pointer and not the letters, so the text must outlive the glyph, as the
// string literals passed here do.
Glyph Text(const char* text, gfx::Colour colour = kInk, int points = 8)
{
    return [text, colour, points](DeviceContext& dc, gfx::Colour ink) {
        Label(dc, {0, 0, 24, 22}, text, ink == kGrey ? kGrey : colour, points);
    };
}
// The wire leaves the first box at (8, 7), turns at x 12 and enters the second at (16, 15).
Glyph Wire(bool edit)
{
    return [edit](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {2, 4, 8, 10}, ink, kFace);
        Box(dc, {16, 12, 22, 18}, ink, kFace);
        Line(dc, {8, 7}, {12, 7}, ink == kGrey ? kGrey : kRed);
        Line(dc, {12, 7}, {12, 15}, ink == kGrey ? kGrey : kRed);
        Line(dc, {12, 15}, {16, 15}, ink == kGrey ? kGrey : kRed);
        // Drawn last, so that this box covers the wire's upper bend at (12, 7).
        if (edit)
            Box(dc, {10, 5, 15, 10}, ink, kPaper);
    };
}
Glyph Picture()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {3, 4, 21, 18}, ink, ink == kGrey ? kFace : gfx::Rgb(160, 208, 255));
        Point hill[] = {{4, 17}, {10, 9}, {15, 14}, {17, 12}, {20, 17}};
        dc.SelectPen(gfx::Pen::Solid(ink));
        dc.SelectBrush(gfx::Brush::Solid(ink == kGrey ? kGrey : kGreen));
        dc.Polygon(hill);
    };
}
Glyph Scale()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Line(dc, {6, 3}, {6, 19}, ink);
        // The ticks fall at y 3, 6, 9, 12, 15 and 18. The odd ones end at x 12 and the even ones
        // at x 16, which makes short and long marks alternate.
        for (int y = 3; y <= 18; y += 3)
            Line(dc, {6, y}, {y % 2 ? 12 : 16, y}, ink);
    };
}
Glyph Device()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        // The panel goes down before the boxes in it, which the loop puts at x 5, 9, 13 and 17,
        // two units wide with gaps of two.
        Box(dc, {2, 6, 22, 16}, ink, ink == kGrey ? kFace : kTeal);
        for (int x = 5; x < 20; x += 4)
            Box(dc, {x, 9, x + 2, 13}, ink, kPaper);
    };
}
// The raised edge and its face are the same in all three rows; just the letters take the row's
// ink. As with Text, the pointer is kept, so the text must outlive the glyph.
Glyph Button(const char* text)
{
    return [text](DeviceContext& dc, gfx::Colour ink) {
        Rect r{3, 5, 21, 17};
        dc.DrawEdge(r, gfx::kEdgeRaised, gfx::kBfRect | gfx::kBfMiddle);
        Label(dc, {3, 5, 21, 17}, text, ink, 6);
    };
}
// Reaches to x 44 and so needs a cell 48 wide. In the usual 24-pixel cell Strip's clipping would
// cut off the right-hand box.
Glyph Network()
{
    return [](DeviceContext& dc, gfx::Colour ink) {
        Box(dc, {4, 4, 14, 11}, ink, ink == kGrey ? kFace : kTeal);
        Box(dc, {34, 4, 44, 11}, ink, ink == kGrey ? kFace : kTeal);
        Box(dc, {19, 12, 29, 19}, ink, ink == kGrey ? kFace : kNavy);
        Line(dc, {9, 11}, {9, 15}, ink);
        Line(dc, {39, 11}, {39, 15}, ink);
        Line(dc, {9, 15}, {19, 15}, ink);
        Line(dc, {29, 15}, {39, 15}, ink);
    };
}

// Gives `paint` a device context over a fresh picture filled with the background, and returns the
// result as a bitmap. `paint` runs before this returns, so a lambda may capture locals by
// reference.
gfx::Bitmap Draw(int width, int height, gfx::Colour background, const std::function<void(DeviceContext&)>& paint)
{
    // This format has no usable alpha, so transparency can be expressed just by a key colour in
    // the background.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(gfx::ToQColor(background));
    {
        // The inner block ends the device context before the image is read, so nothing is still
        // attached to it during the conversion.
        gfx::QtDeviceContext dc(image);
        paint(dc);
    }
    return gfx::ToBitmap(image);
}

// A bar's strip: one cell per button, rows normal, pressed (moved one pixel) and disabled.
gfx::Bitmap Strip(int cellWidth, int cellHeight, const std::vector<Glyph>& glyphs)
{
    // Nine glyphs in cells of 24 x 22 give a bitmap of 216 x 66. An empty glyph list would give a
    // width of 0.
    int width = cellWidth * static_cast<int>(glyphs.size());
    return Draw(width, 3 * cellHeight, kKey, [&](DeviceContext& dc) {
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            // Where the glyph's own (0, 0) lands in each row, before the column is added. For a
            // cell height of 22 these are (0, 0), (1, 23) and (0, 44), the middle one carrying the
            // pressed shift.
            const Point rows[] = {{0, 0}, {1, cellHeight + 1}, {0, 2 * cellHeight}};
            for (int row = 0; row < 3; ++row) {
                // Clip and origin are set anew for each cell. Without the save and restore the
                // clips would go on intersecting, and the second cell would already have nothing
                // left to draw in.
                int saved = dc.SaveState();
                Point origin{static_cast<int>(i) * cellWidth + rows[row].x, rows[row].y};
                // The clip is the unshifted cell, so a pressed glyph cannot spill into its
                // neighbour. It is set before the origin because it is given in strip coordinates.
                // For the third glyph's pressed row in 24 x 22 cells the clip starts at (48, 22)
                // and the origin is (49, 23).
                dc.IntersectClipRect(Rect::FromSize({static_cast<int>(i) * cellWidth, row * cellHeight}, {cellWidth, cellHeight}));
                dc.SetViewportOrigin(origin);
                glyphs[i](dc, row == 2 ? kGrey : kInk);
                dc.RestoreState(saved);
            }
        }
    });
}

// A tile of two tones in a soft diagonal weave, for backgrounds.
gfx::Bitmap Tile(int size, gfx::Colour base, gfx::Colour accent)
{
    return Draw(size, size, base, [&](DeviceContext& dc) {
        // Starting at -size covers the lower left half, which lines from the top edge alone would
        // miss. The size should be a multiple of 4 so that the weave carries on across tiles: at
        // size 32 the line for k = 8 leaves the right edge at y 24, where the next tile's line for
        // k = -24 begins.
        for (int k = -size; k < size; k += 4)
            Line(dc, {k, 0}, {k + size, size}, accent);
    });
}

// A status-bar button face: a pictogram on the face colour, with a coloured lamp.
gfx::Bitmap StatusButton(const char* text, gfx::Colour lamp, bool pressed)
{
    // The size is fixed at 48 x 18, with the lamp at the left and the text centred in the rest.
    // Pressing changes the edge alone; unlike in Strip, the contents do not move.
    return Draw(48, 18, kFace, [&](DeviceContext& dc) {
        Rect r{0, 0, 48, 18};
        // The middle flag is left out because Draw has already filled the face.
        dc.DrawEdge(r, pressed ? gfx::kEdgeSunken : gfx::kEdgeRaised, gfx::kBfRect);
        Box(dc, {4, 5, 12, 13}, kInk, lamp);
        Label(dc, {13, 0, 48, 18}, text, lamp == kGrey ? kGrey : kInk, 6);
    });
}

// The id is the file's name, so writing an id twice replaces the first picture without notice.
void WriteBitmap(const fs::path& folder, int id, const gfx::Bitmap& bitmap)
{
    auto bytes = gfx::DibImage::FromBitmap(bitmap).ToBmpBytes();
    std::ofstream out(folder / "bitmaps" / (std::to_string(id) + ".bmp"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also leaves the stream failed, so this test catches a
    // missing folder as well as a failed write. The exception ends the run through main's handler.
    if (!out)
        throw std::runtime_error("cannot write bitmap " + std::to_string(id));
}

// The bitmap has no place for the cursor's active point; that comes from the id's line in
// cursors.txt, written at the end of Generate, and the two must be kept in step.
void WriteCursor(const fs::path& folder, int id, const gfx::Bitmap& bitmap)
{
    auto bytes = gfx::DibImage::FromBitmap(bitmap).ToBmpBytes();
    std::ofstream out(folder / "cursors" / (std::to_string(id) + ".bmp"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Generate(const fs::path& folder, const fs::path& strings)
{
    // The folders must exist before anything is written, since opening a file does not create
    // them. Folders already there are accepted, so the program can be run again on the same
    // output.
    fs::create_directories(folder / "bitmaps");
    fs::create_directories(folder / "cursors");
    // Without the overwrite option a second run would throw because the file already exists.
    fs::copy_file(strings, folder / "strings.txt", fs::copy_options::overwrite_existing);
    uikit::WriteOemInfo((folder / "OEM_INFO").string(),
                        {uikit::OemInfoEntry::Text("KRVL"), uikit::OemInfoEntry::Text("GENR"), uikit::OemInfoEntry::Text(""),
                         uikit::OemInfoEntry::Word(gfx::Rgb(0, 64, 96))});

    // The bars' strips, one cell per button in the order the main frame adds them.
    WriteBitmap(folder, 260, Strip(24, 22, {Page(), Folder(), Disk(), Scissors(), Pages(), Clipboard(), UndoArrow(), Printer(), Text("?", kNavy, 11)}));
    WriteBitmap(folder, 261, Strip(24, 22, {Wire(false), Wire(true), Text("A", kNavy, 11), Picture(), Scale(), Device(), Button("L"), Button("P"), Button("PP")}));
    WriteBitmap(folder, 263, Strip(24, 22, {Text("M+", kGreen, 8), Text("M-", kRed, 8)}));
    WriteBitmap(folder, 220, Strip(24, 22, {Disk(), Text("R", kGreen, 11), Text("P+", kNavy, 8), Text("P-", kRed, 8)}));
    WriteBitmap(folder, 8142, Strip(48, 22, {Network()}));

    // Backgrounds and shared tiles.
    WriteBitmap(folder, 262, Tile(32, kFace, gfx::Rgb(200, 200, 200)));
    // The base is the same Rgb(0, 64, 96) that the two "KORVALIN" pictures and the word in
    // OEM_INFO use; each spells it out, so a change has to be made in all of them.
    WriteBitmap(folder, 180, Tile(64, gfx::Rgb(0, 64, 96), gfx::Rgb(0, 72, 108)));
    WriteBitmap(folder, 216, Tile(16, gfx::Rgb(224, 224, 224), gfx::Rgb(208, 208, 208)));
    WriteBitmap(folder, 217, Tile(32, kFace, gfx::Rgb(184, 184, 184)));
    for (int id : {237, 238, 269, 8129})
        WriteBitmap(folder, id, Tile(32, gfx::Rgb(212, 208, 200), gfx::Rgb(200, 196, 188)));
    // The presets window's background: faint fader slots with their caps at staggered
    // heights, a mixing desk's scene recalled.
    WriteBitmap(folder, 221, Draw(48, 48, gfx::Rgb(214, 220, 226), [](DeviceContext& dc) {
                    const gfx::Colour slot = gfx::Rgb(196, 204, 212);
                    const int caps[] = {30, 14, 22};
                    for (int i = 0; i < 3; ++i) {
                        // The slots stand at x 8, 24 and 40. In a 48-pixel tile the next one falls
                        // at 56, again 16 further on, so the spacing stays even where tiles meet.
                        const int x = 8 + 16 * i;
                        Line(dc, {x, 4}, {x, 44}, slot, 2);
                        Box(dc, {x - 4, caps[i], x + 5, caps[i] + 5}, slot, gfx::Rgb(204, 211, 218));
                    }
                }));
    WriteBitmap(folder, 194, Draw(160, 40, gfx::Rgb(0, 64, 96), [](DeviceContext& dc) {
                    Label(dc, {0, 0, 160, 40}, "KORVALIN", kPaper, 16);
                }));

    // The splash picture: the progress strip runs along its foot (4..476 by 192..199).
    WriteBitmap(folder, 103, Draw(480, 208, gfx::Rgb(0, 64, 96), [](DeviceContext& dc) {
                    Label(dc, {0, 40, 480, 110}, "KORVALIN", kPaper, 36);
                    Label(dc, {0, 110, 480, 140}, "Designer", kPaper, 14, false);
                    // Reaches one unit past the progress strip on each side: 3 against 4, 477
                    // against 476, 191 against 192 and 200 against 199. Moving the strip means
                    // moving this box too.
                    Box(dc, {3, 191, 477, 200}, gfx::Rgb(0, 40, 64), gfx::Rgb(0, 40, 64));
                }));

    // Status-bar buttons: event log, network view, macro creation, presets, kit list
    // (normal, selected, disabled), and the blinking alternatives.
    struct Face {
        int id;
        const char* text;
        // kGrey here makes the disabled face, as StatusButton then greys the text too.
        gfx::Colour lamp;
        bool pressed;
    };
    // The ids follow no common step between states: "Net" is 277 raised and 276 sunken, while
    // "Mac" is 278 raised and 279 sunken. Look them up here instead of computing one from another.
    // The red lamps belong to "Log" and "Net" alone.
    const Face faces[] = {
        {8137, "Log", kGreen, false},  {8136, "Log", kGreen, true},  {8138, "Log", kGrey, false},
        {8139, "Log", kRed, false},    {277, "Net", kGreen, false},  {276, "Net", kGreen, true},
        {286, "Net", kGrey, false},    {8141, "Net", kRed, false},   {278, "Mac", kTeal, false},
        {279, "Mac", kTeal, true},     {285, "Mac", kGrey, false},   {280, "Pre", kYellow, false},
        {281, "Pre", kYellow, true},   {287, "Pre", kGrey, false},   {284, "Kit", kNavy, false},
        {283, "Kit", kNavy, true},     {282, "Kit", kGrey, false},
    };
    for (const Face& f : faces)
        WriteBitmap(folder, f.id, StatusButton(f.text, f.lamp, f.pressed));

    // Cursors: 105 carries a class being dragged, 162 says it cannot be dropped here.
    WriteCursor(folder, 105, Draw(32, 32, kCursorClear, [](DeviceContext& dc) {
                    Point arrow[] = {{0, 0}, {0, 16}, {4, 12}, {8, 20}, {10, 19}, {7, 11}, {12, 11}};
                    // A white outline round a black fill keeps the arrow visible on both dark and
                    // light ground.
                    dc.SelectPen(gfx::Pen::Solid(kPaper));
                    dc.SelectBrush(gfx::Brush::Solid(kInk));
                    dc.Polygon(arrow);
                    Box(dc, {12, 16, 28, 28}, kInk, kFace);
                }));
    WriteCursor(folder, 162, Draw(32, 32, kCursorClear, [](DeviceContext& dc) {
                    dc.SelectPen(gfx::Pen::Solid(kRed, 3));
                    dc.SelectBrush(gfx::Brush::None());
                    // The ring has its centre at (16, 16) and a radius of 12, so a diagonal meets
                    // it near 7.5 and 24.5; the stroke from (8, 8) to (24, 24) therefore spans it
                    // from rim to rim.
                    dc.Ellipse({4, 4, 28, 28});
                    Line(dc, {8, 8}, {24, 24}, kRed, 3);
                }));
    // The diagram's cursors: the plain arrow, moving, the four resize directions, copying,
    // the wire pen, merging a vertex and matching a size.
    auto arrow = [](DeviceContext& dc) {
        Point shape[] = {{0, 0}, {0, 16}, {4, 12}, {8, 20}, {10, 19}, {7, 11}, {12, 11}};
        dc.SelectPen(gfx::Pen::Solid(kPaper));
        dc.SelectBrush(gfx::Brush::Solid(kInk));
        dc.Polygon(shape);
    };
    // A double-headed arrow through the middle of the cursor, from `a` to `b`.
    auto twoWay = [](DeviceContext& dc, Point a, Point b) {
        Line(dc, a, b, kInk, 2);
        for (Point end : {a, b}) {
            // The loop works on copies of the points, so the far end is found by comparing
            // coordinates.
            Point other = end.x == a.x && end.y == a.y ? b : a;
            // dx and dy are a step of 4 from this end towards the other, or 0 along an axis where
            // both ends agree.
            int dx = other.x > end.x ? 4 : other.x < end.x ? -4 : 0;
            int dy = other.y > end.y ? 4 : other.y < end.y ? -4 : 0;
            // The two barbs are that step plus and minus its own perpendicular. For (16, 3) to
            // (16, 29) the step is (0, 4) and the barbs at the top end go to (20, 7) and (12, 7).
            // For a diagonal from (5, 5) they go to (13, 5) and (5, 13).
            Line(dc, end, {end.x + dx + dy, end.y + dy - dx}, kInk, 2);
            Line(dc, end, {end.x + dx - dy, end.y + dy + dx}, kInk, 2);
        }
    };
    WriteCursor(folder, 104, Draw(32, 32, kCursorClear, arrow));
    WriteCursor(folder, 156, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) {
                    twoWay(dc, {16, 3}, {16, 29});
                    twoWay(dc, {3, 16}, {29, 16});
                }));
    WriteCursor(folder, 157, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) { twoWay(dc, {16, 3}, {16, 29}); }));
    WriteCursor(folder, 158, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) { twoWay(dc, {3, 16}, {29, 16}); }));
    WriteCursor(folder, 159, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) { twoWay(dc, {27, 5}, {5, 27}); }));
    WriteCursor(folder, 160, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) { twoWay(dc, {5, 5}, {27, 27}); }));
    WriteCursor(folder, 161, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) {
                    arrow(dc);
                    Box(dc, {14, 16, 26, 28}, kInk, kPaper);
                    // The two strokes cross at (20, 22), the middle of the box, to form a plus
                    // sign.
                    Line(dc, {20, 18}, {20, 26}, kInk);
                    Line(dc, {16, 22}, {24, 22}, kInk);
                }));
    WriteCursor(folder, 163, Draw(32, 32, kCursorClear, [](DeviceContext& dc) {
                    Point pen[] = {{0, 0}, {3, 9}, {20, 26}, {26, 20}, {9, 3}};
                    dc.SelectPen(gfx::Pen::Solid(kInk));
                    dc.SelectBrush(gfx::Brush::Solid(kPaper));
                    dc.Polygon(pen);
                    // Inks the tip of the pen, which lies at (0, 0), the point cursors.txt gives
                    // for this id.
                    Line(dc, {0, 0}, {5, 5}, kInk, 2);
                }));
    WriteCursor(folder, 164, Draw(32, 32, kCursorClear, [](DeviceContext& dc) {
                    Line(dc, {16, 2}, {16, 30}, kInk);
                    Line(dc, {2, 16}, {30, 16}, kInk);
                    dc.SelectPen(gfx::Pen::Solid(kInk, 2));
                    dc.SelectBrush(gfx::Brush::None());
                    dc.Ellipse({10, 10, 23, 23});
                }));
    WriteCursor(folder, 357, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) {
                    arrow(dc);
                    Box(dc, {13, 14, 21, 22}, kInk, kPaper);
                    // Drawn second so that it overlaps the corner of the smaller box.
                    Box(dc, {19, 20, 29, 30}, kInk, kFace);
                }));
    // A map page in Operate mode, and an equaliser's band dragged there: the band is moved,
    // and let go on the 0 dB line it is removed.
    WriteCursor(folder, 197, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) {
                    arrow(dc);
                    Box(dc, {14, 16, 22, 24}, kInk, kFace);
                }));
    WriteCursor(folder, 198, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) {
                    arrow(dc);
                    Line(dc, {15, 17}, {25, 27}, kRed, 3);
                    Line(dc, {25, 17}, {15, 27}, kRed, 3);
                }));
    // The page designer's: a divider moved sideways, a key's action carried to an empty key.
    WriteCursor(folder, 234, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) {
                    twoWay(dc, {3, 16}, {29, 16});
                    // This bar is what tells the cursor from 158, which has the same sideways
                    // arrow.
                    Line(dc, {16, 4}, {16, 28}, kInk, 2);
                }));
    WriteCursor(folder, 235, Draw(32, 32, kCursorClear, [&](DeviceContext& dc) {
                    arrow(dc);
                    Box(dc, {14, 18, 30, 28}, kInk, kFace);
                }));
    // One line per cursor: its id, then x and y of its active point. That is 0 0 for shapes with
    // their tip in the top left corner and 16 16 for those centred in the 32 x 32 picture. A new
    // cursor above needs a line here.
    std::ofstream(folder / "cursors.txt") << "105 0 0\n162 16 16\n104 0 0\n156 16 16\n157 16 16\n158 16 16\n"
                                             "159 16 16\n160 16 16\n161 0 0\n163 0 0\n164 16 16\n357 0 0\n"
                                             "234 16 16\n235 0 0\n197 0 0\n198 0 0\n";
}

}  // namespace

int main(int argc, char** argv)
{
    // Checked before Qt starts. The exit code is 2 for wrong usage, 1 when generating fails and 0
    // on success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <resource folder> <strings.txt>\n", argv[0]);
        return 2;
    }
    // Text is measured and drawn through Qt's fonts; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform while this object is constructed, so the variable has to be set
    // before it. The object must also live until Generate has returned, as the text drawing needs
    // Qt's fonts.
    QGuiApplication app(argc, argv);
    try {
        Generate(argv[1], argv[2]);
    } catch (const std::exception& e) {
        // Failures of the folder and copy steps arrive here as well as those of WriteBitmap. Files
        // written before the failure stay in the folder.
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
