// Metafiles come from users' files: a record or header that lies about its size must be an
// error, never a read past the end; records the program does not draw are skipped by their
// size. Playing must put each figure where its box says, scaled into the target.
#include "gfx/Metafile.h"
#include "gfx/RecordingDeviceContext.h"
#include "gfx/WmfRecorder.h"
#include "platform/RecordingUiServices.h"
#include "platform/WireBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace korvalin;
using namespace korvalin::gfx;

namespace {

// Builds an enhanced metafile record by record.
class EmfBuilder {
public:
    explicit EmfBuilder(Rect bounds)
    {
        std::vector<std::uint32_t> h(22, 0);
        h[0] = 1;
        h[1] = 88;
        h[2] = static_cast<std::uint32_t>(bounds.left);
        h[3] = static_cast<std::uint32_t>(bounds.top);
        h[4] = static_cast<std::uint32_t>(bounds.right - 1);  // bounds are inclusive
        h[5] = static_cast<std::uint32_t>(bounds.bottom - 1);
        h[10] = Metafile::kEnhancedSignature;
        h[11] = 0x10000;
        for (std::uint32_t w : h)
            Put(w);
    }
    EmfBuilder& Record(std::uint32_t type, std::vector<std::uint32_t> params)
    {
        Put(type);
        Put(static_cast<std::uint32_t>(8 + params.size() * 4));
        for (std::uint32_t p : params)
            Put(p);
        return *this;
    }
    std::vector<std::uint8_t> Finish()
    {
        Record(14, {0, 16, 20});
        wire::PutLe32(bytes_.data() + 48, static_cast<std::uint32_t>(bytes_.size()));
        return bytes_;
    }

private:
    void Put(std::uint32_t w)
    {
        std::uint8_t b[4];
        wire::PutLe32(b, w);
        bytes_.insert(bytes_.end(), b, b + 4);
    }
    std::vector<std::uint8_t> bytes_;
};

// EXTTEXTOUTW of "Hi" at (x, y): bounds, graphics mode, scales, then the text record.
std::vector<std::uint32_t> TextW(int x, int y, std::uint32_t chars)
{
    std::vector<std::uint32_t> p(17, 0);
    p[7] = static_cast<std::uint32_t>(x);
    p[8] = static_cast<std::uint32_t>(y);
    p[9] = chars;
    p[10] = 76;  // the string right after the fixed part (8 + 17 * 4)
    p.push_back('H' | ('i' << 16));
    return p;
}

std::filesystem::path TempFile(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string("kv_gfx_") + std::to_string(::getpid()) + name);
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Metafile, EnhancedRecordsPlayScaledIntoTheTarget)
{
    EmfBuilder emf({0, 0, 100, 50});
    emf.Record(38, {1, 0, 3, 0, 0x0000FF})              // pen 1: solid, 3 wide, red
        .Record(37, {1})                                // select it
        .Record(37, {0x80000005})                       // the stock null brush
        .Record(200, {1, 2, 3})                         // a record this program does not draw
        .Record(43, {10, 10, 50, 30})                   // rectangle
        .Record(22, {0})                                // text aligned top-left
        .Record(84, TextW(20, 40, 2))                   // "Hi"
        .Record(84, TextW(20, 40, 1000))                // a count past the record: skipped
        .Record(86, {0, 0, 0, 0, 3, 0, 10, 5u << 16});  // polygon16 (0,0) (10,0) (0,5)
    Metafile m = Metafile::FromFileBytes(emf.Finish());
    EXPECT_EQ(m.GetKind(), Metafile::Kind::Enhanced);
    EXPECT_EQ(m.Bounds(), (Rect{0, 0, 100, 50}));

    RecordingDeviceContext dc;
    m.Play(dc, {100, 100, 300, 200});  // twice the size
    std::vector<std::string> expected{
        "SaveState()",
        "SelectPen(solid,6,0x0000FF)",
        "SelectBrush(null)",
        "Rectangle(120,120,200,160)",
        "TextOut(140,180,\"Hi\")",
        "Polygon(100,100,120,100,100,110)",
        "RestoreState(1)",
    };
    EXPECT_EQ(dc.Calls(), expected);
    EXPECT_EQ(dc.State().pen, Pen{});  // the caller's state is back
}

TEST(Metafile, RefusesSizesPastTheEnd)
{
    std::vector<std::uint8_t> good = EmfBuilder({0, 0, 10, 10}).Record(43, {1, 1, 5, 5}).Finish();
    ASSERT_NO_THROW(Metafile::FromFileBytes(good));

    std::vector<std::uint8_t> bad = good;
    wire::PutLe32(bad.data() + 88 + 4, 4000);  // the rectangle says it is longer than the file
    EXPECT_THROW(Metafile::FromFileBytes(bad), MetafileFormatError);
    bad = good;
    wire::PutLe32(bad.data() + 88 + 4, 0);  // a zero size would never move on
    EXPECT_THROW(Metafile::FromFileBytes(bad), MetafileFormatError);
    bad = good;
    wire::PutLe32(bad.data() + 48, static_cast<std::uint32_t>(good.size() + 8));  // total bytes
    EXPECT_THROW(Metafile::FromFileBytes(bad), MetafileFormatError);
    bad.assign(good.begin(), good.begin() + 60);  // header cut
    EXPECT_THROW(Metafile::FromFileBytes(bad), MetafileFormatError);

    // Windows metafiles: a record longer than what is left, and a header size past the file.
    WmfRecorder rec({0, 0, 10, 10});
    rec.Rectangle({1, 1, 5, 5});
    std::vector<std::uint8_t> wmf = rec.Finish();
    ASSERT_NO_THROW(Metafile::FromFileBytes(wmf));
    bad = wmf;
    wire::PutLe32(bad.data() + 18, 5000);
    EXPECT_THROW(Metafile::FromFileBytes(bad), MetafileFormatError);
    bad = wmf;
    wire::PutLe32(bad.data() + 6, static_cast<std::uint32_t>(wmf.size()));  // words, so twice too long
    EXPECT_THROW(Metafile::FromFileBytes(bad), MetafileFormatError);
}

TEST(Metafile, PlaceableSizeComesFromTheHeaderAndIsChecked)
{
    // A placeable header and a Windows metafile header saying 100 words: 200 bytes from byte 22.
    std::vector<std::uint8_t> file(22 + 200 + 30, 0);
    wire::PutLe32(file.data(), Metafile::kPlaceableKey);
    wire::PutLe16(file.data() + 10, 100);
    wire::PutLe16(file.data() + 12, 100);
    wire::PutLe16(file.data() + 14, 1000);
    std::uint8_t* w = file.data() + 22;
    wire::PutLe16(w, 1);
    wire::PutLe16(w + 2, 9);
    wire::PutLe16(w + 4, 0x300);
    wire::PutLe32(w + 6, 100);
    for (std::size_t at = 18; at + 6 <= 200; at += 6) {  // no-operation records (SaveDC)
        wire::PutLe32(w + at, 3);
        wire::PutLe16(w + at + 4, 0x001E);
    }
    Metafile m = Metafile::FromFileBytes(file);
    EXPECT_EQ(m.GetKind(), Metafile::Kind::Windows);
    EXPECT_EQ(m.Bytes().size(), 200u);
    EXPECT_EQ(m.Bounds(), (Rect{0, 0, 100, 100}));
    file.resize(22 + 150);  // the same header on a shorter file
    EXPECT_THROW(Metafile::FromFileBytes(file), MetafileFormatError);
}

TEST(Metafile, PlaceableFileWrittenFromAnEnhancedOneReadsBackAndPlays)
{
    EmfBuilder emf({0, 0, 96, 48});  // one inch by half an inch at 96 pixels per inch
    emf.Record(39, {1, 0, 0x00FF00, 0})  // brush 1: solid green
        .Record(37, {1})
        .Record(42, {0, 0, 48, 48})
        .Record(27, {0, 24})
        .Record(54, {96, 24});
    Metafile m = Metafile::FromFileBytes(emf.Finish());
    const auto path = TempFile("_title.wmf");
    std::size_t written = WriteMetafileAsPlaceable(m, path.string());
    ASSERT_GT(written, 0u);
    std::vector<std::uint8_t> file = ReadAll(path);
    ASSERT_EQ(file.size(), 22 + written);
    EXPECT_EQ(wire::GetLe32(file.data()), Metafile::kPlaceableKey);
    EXPECT_EQ(static_cast<std::int16_t>(wire::GetLe16(file.data() + 10)), 1000);  // right: one inch
    EXPECT_EQ(static_cast<std::int16_t>(wire::GetLe16(file.data() + 12)), 500);
    EXPECT_EQ(wire::GetLe16(file.data() + 14), 1000);
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= wire::GetLe16(file.data() + 2 * i);
    EXPECT_EQ(wire::GetLe16(file.data() + 20), sum);

    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    auto loaded = LoadMetafileFile(path.string());
    ASSERT_TRUE(loaded.has_value());
    RecordingDeviceContext dc;
    dc.SetRecordState(false);
    loaded->Play(dc, {0, 0, 96, 48});
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"Ellipse(0,0,48,48)", "MoveTo(0,24)", "LineTo(96,24)"}));
    EXPECT_EQ(WriteMetafileAsPlaceable(m, ""), 0u);

    std::filesystem::remove(path);
    EXPECT_FALSE(LoadMetafileFile(path.string()).has_value());
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Fail in file open! Error 2\n");
    std::ofstream(path, std::ios::binary) << "not a metafile at all, just some words";
    EXPECT_FALSE(LoadMetafileFile(path.string()).has_value());
    EXPECT_EQ(ui.Boxes().back().text, "GetMetaFile failed, d");
    std::filesystem::remove(path);
    platform::SetUi(nullptr);
}

TEST(Metafile, RecorderKeepsTextToolsAndBitmapsForThePlayer)
{
    WmfRecorder rec({0, 0, 200, 100});
    rec.SelectPen(Pen::Styled(PenStyle::Dash, 0x123456, 2));
    rec.SetTextColour(0x0000FF);
    rec.SetBackgroundMode(BackgroundMode::Transparent);
    rec.SelectFont(LogFont::FromPoints("Arial", 10));
    rec.TextOut({5, 6}, "Caf\xC3\xA9");  // é survives as one 8-bit character
    const Point line[] = {{0, 0}, {10, 10}, {20, 0}};
    rec.Polyline(line);
    rec.Pie({0, 0, 40, 40}, {40, 20}, {20, 0});
    Bitmap picture(3, 2, Rgb(1, 2, 3));
    rec.DrawBitmap(picture, {50, 50, 56, 54}, picture.Bounds());
    Metafile m = Metafile::FromWindowsBits(rec.Finish());
    EXPECT_EQ(m.Bounds(), (Rect{0, 0, 200, 100}));
    RecordingDeviceContext dc;
    m.Play(dc, {0, 0, 200, 100});
    auto has = [&](const std::string& call) {
        return std::find(dc.Calls().begin(), dc.Calls().end(), call) != dc.Calls().end();
    };
    EXPECT_TRUE(has("SelectPen(dash,2,0x123456)"));
    EXPECT_TRUE(has("SetTextColour(0x0000FF)"));
    EXPECT_TRUE(has("SetBackgroundMode(transparent)"));
    EXPECT_TRUE(has("SelectFont(Arial,-13,400)"));
    EXPECT_TRUE(has("TextOut(5,6,\"Caf\xC3\xA9\")"));
    EXPECT_TRUE(has("Polyline(0,0,10,10,20,0)"));
    EXPECT_TRUE(has("Pie(0,0,40,40,40,20,20,0)"));
    EXPECT_TRUE(has("DrawBitmap(3x2,50,50,56,54,0,0,3,2,copy)"));
}

TEST(Metafile, SeedFilesOfTheFuzzCorpusReadAndPlay)
{
    const std::filesystem::path dir = std::filesystem::path(KORVALIN_SOURCE_DIR) / "tests/gfx/corpus/gfx_metafile_read";
    struct Case {
        const char* file;
        bool reads;
        std::vector<std::string> calls;  // some of the calls playing must make
    } cases[] = {
        {"picture.emf", true,
         {"TextOut(5,30,\"|TITLE|\")", "SelectFont(Arial,-13,700)", "Rectangle(1,1,50,30)",
          "Polygon(0,0,4,0,0,4)", "Polygon(10,10,14,10,10,14)", "DrawBitmap(2x2,60,0,68,8,0,0,2,2,copy)"}},
        {"plain.wmf", true, {"TextOut(5,60,\"Hello\")", "Rectangle(10,10,90,50)", "PatBlt(5,5,15,15,patinvert)"}},
        {"placeable.wmf", true, {"TextOut(5,70,\"abc\")", "DrawBitmap(2x2,60,60,68,68,0,0,2,2,copy)"}},
        {"picture_cut.emf", false, {}},
        {"placeable_lying_size.wmf", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = ReadAll(dir / c.file);
        if (!c.reads) {
            EXPECT_THROW(Metafile::FromFileBytes(bytes), MetafileFormatError) << c.file;
            continue;
        }
        Metafile m = Metafile::FromFileBytes(bytes);
        RecordingDeviceContext dc;
        m.Play(dc, m.Bounds());
        for (const std::string& call : c.calls)
            EXPECT_NE(std::find(dc.Calls().begin(), dc.Calls().end(), call), dc.Calls().end()) << c.file << ": " << call;
    }
}
