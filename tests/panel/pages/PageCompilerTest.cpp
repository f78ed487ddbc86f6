// The page compiler against the bytes the panel reads: a small set of pages compiled to their
// "pf" images and the "PB" and "OL" blocks they share, written out by hand from the panel's
// layout; a key whose parameter conflicts with one already in the table is compiled empty
// with its warning; and the simulator showing the compiled first page exactly as the panel
// firmware shows the same page written in its own form.
#include "panel/pages/PageCompiler.h"
#include "network/DeviceInstance.h"
#include "panel/PanelDataWriter.h"
#include "panel/PanelSimulator.h"
#include "panel/pages/PanelDeviceData.h"
#include "tests/network/NetworkFixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korvalin::test
{
namespace
{

/// Bytes from hexadecimal pairs separated by blanks (and '|' for reading).
std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        if (token != "|")
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

ByteBlock Block(const auto& writer)
{
    return WriteBlock([&](ByteOrderArchive& ar) { writer.Write(ar); });
}

constexpr std::array<std::int32_t, 4> kTitleRect{0, 40, 170, 90};
constexpr std::array<std::int32_t, 4> kValueRect{170, 40, 255, 90};
constexpr std::array<std::int32_t, 4> kKeyRects[6] = {{0, 0, 84, 36},     {85, 0, 169, 36},
                                                      {170, 0, 255, 36},  {0, 92, 84, 128},
                                                      {85, 92, 169, 128}, {170, 92, 255, 128}};

/// Two pages: "Main" with a password-guarded page change, a gain on the encoder, a two-state
/// list and a global preset; "Zones" going back and showing the same list as a momentary key.
struct TwoPages {
    TwoPages()
    {
        for (const char* name : {"Main", "Zones"}) {
            auto page = std::make_unique<CDEVPage>();
            page->Name = page->Title = name;
            page->TitleRect = kTitleRect;
            page->ValueRect = kValueRect;
            for (std::size_t k = 0; k < 6; ++k)
                page->Keys[k].Rect = kKeyRects[k];
            pages.push_back(std::move(page));
        }
        CDEVPage& main = *pages[0];
        CDEVPageKey& zones = main.Keys[0];
        zones.Kind = kPageKeyPage;
        zones.TargetPage = zones.Label = "Zones";
        zones.PasswordStyle = kPasswordNumeric;
        zones.Password = "123456";
        CDEVPageKey& gain = main.Keys[1];
        gain.Kind = kPageKeyEncoder;
        gain.Label = "Gain";
        gain.TargetLink = Identity("Gain");
        gain.ParameterRef = {0x100000, 5, 7, 12, -20, 20, 1, 1};
        CDEVPageKey& mute = main.Keys[3];
        mute.Kind = kPageKeyDiscrete;
        mute.Label = "Mute";
        mute.TargetLink = Identity("Mute");
        mute.HasList = 1;
        mute.ParameterRef = {0x100000, 5, 9, 0, 0, 1, 1, 17};
        AppendPanelOption(mute.OptionList, 0, "Off");
        AppendPanelOption(mute.OptionList, 1, "On");
        CDEVPageKey& show = main.Keys[4];
        show.Kind = kPageKeyPreset;
        show.Label = show.PresetName = "Show";

        CDEVPage& second = *pages[1];
        second.Keys[0].Kind = kPageKeyPage;
        second.Keys[0].TargetPage = second.Keys[0].Label = "Main";
        second.Keys[3] = mute;
        second.Keys[3].Rect = kKeyRects[3];
        second.Keys[3].DirectAction = 1;
        second.Keys[3].Inverted = 1;
        // The same value listed with other states enabled: the table cannot hold both.
        second.Keys[4] = mute;
        second.Keys[4].Rect = kKeyRects[4];
        second.Keys[4].ParameterRef[5] = 2;

        context.pages = &pages;
        context.presetIndex = [](const std::string& name) { return name == "Show" ? 3 : 0; };
    }
    void Compile()
    {
        for (auto& page : pages)
            BuildImage(*page, table, list, context);
    }

    std::vector<std::unique_ptr<CDEVPage>> pages;
    PageCompileContext context;
    CDEVParameterTable table;
    CDEVOptionList list;
};

class PageCompilerTest : public ::testing::Test
{
  protected:
    void SetUp() override { platform::SetUi(&ui); }
    void TearDown() override { platform::SetUi(nullptr); }
    platform::RecordingUiServices ui;
};

TEST_F(PageCompilerTest, PagesCompileToTheBytesThePanelReads)
{
    TwoPages design;
    design.Compile();
    EXPECT_EQ(
        *design.pages[0]->Image,
        Hex("70 66 | 00 00 00 DE | 00 00 "
            // title: x 1, y 28 (moved to the middle of its area), "Main", no value line
            "73 64 | 00 00 FF 00 | 01 1C | 00 06 4D 61 69 6E 00 00 | FF 00 | FF FF 00 00 | 00 00 | 00 00 | "
            "00 00 "
            // page change to page 1 behind the numeric password
            "62 64 30 30 31 30 | 01 30 | 01 00 29 01 00 00 02 00 | 00 06 5A 6F 6E 65 73 00 | 00 00 00 00 "
            "00 00 00 01 | 00 00 | 00 00 FF FF | 00 06 31 32 33 34 35 36 "
            // the gain on the encoder: parameter 4
            "62 64 30 30 31 30 | 03 30 | 01 2A 53 01 00 02 2C 00 | 00 06 47 61 69 6E 00 00 | 00 00 00 00 "
            "00 00 00 04 | 2C 09 "
            // no action
            "62 64 30 30 31 30 00 30 "
            // the list on the key: parameter 11, options at 0, wrapping
            "62 64 30 30 31 30 | 06 30 | 01 00 29 01 00 05 02 2F | 00 06 4D 75 74 65 00 00 | 00 00 00 00 "
            "00 00 00 0B | 02 38 | 00 00 | 01 01 "
            // the global preset, third in the design's list
            "62 64 30 30 31 30 | 09 30 | 01 2A 53 01 00 09 2C 2F | 00 06 53 68 6F 77 00 00 | 00 00 00 00 "
            "00 00 00 03 | FF FF "
            "62 64 30 30 31 30 00 30 "
            "65 64 | 00 00 01 00 | 10 00 | 55 13 | 00 00 | 00 00 | 00 00 00 00 | 55 1C "
            "45 46 2A 2A"));
    EXPECT_EQ(Block(design.table),
              Hex("50 42 | 00 00 00 4C | 00 00 | 00 00 00 01 | 00 00 00 05 | 00 10 00 00 | "
                  "00 00 00 02 | 00 00 00 01 00 00 00 07 00 00 00 0C FF FF FF EC 00 00 00 14 "
                  "00 00 00 01 00 00 00 01 | 00 00 00 01 00 00 00 09 00 00 00 00 00 00 00 00 "
                  "00 00 00 01 00 00 00 01 00 00 00 11 | 2A 2A"));
    EXPECT_EQ(Block(design.list),
              Hex("4F 4C | 00 00 00 14 | 00 00 | 00 00 00 00 4F 66 66 00 | 00 00 00 01 4F 6E 00 00 | 2A 2A"));

    // The second page finds the list and its parameter again: the momentary key shares them.
    const ByteBlock& second = *design.pages[1]->Image;
    const ByteBlock momentary =
        Hex("62 64 30 30 31 30 | 08 30 | 01 00 29 01 00 07 02 2F | 00 06 4D 75 74 65 00 00 | "
            "00 01 00 00 | 00 00 00 0B | FF 00 | 00 00 | 01 00");
    EXPECT_NE(std::search(second.begin(), second.end(), momentary.begin(), momentary.end()), second.end());
    const ByteBlock backToMain = Hex("00 00 00 00 | 00 00 | 00 00 FF FF | 00 00");
    EXPECT_NE(std::search(second.begin(), second.end(), backToMain.begin(), backToMain.end()), second.end());
}

TEST_F(PageCompilerTest, AConflictingListIsCompiledEmptyWithItsWarningUnlessOnline)
{
    for (const bool online : {false, true}) {
        TwoPages design;
        design.context.online = online;
        design.Compile();
        const ByteBlock& second = *design.pages[1]->Image;
        // Keys 3 and 4 follow the page change: the momentary key, then the empty item.
        const ByteBlock empty = Hex("62 64 30 30 31 30 00 30 62 64 30 30 31 30 00 30 65 64");
        EXPECT_NE(std::search(second.begin(), second.end(), empty.begin(), empty.end()), second.end());
        ASSERT_EQ(ui.Boxes().size(), 1u) << "online, no second box";
    }
    EXPECT_EQ(ui.Boxes()[0].text,
              "One of the controls on page \"Zones\" could not be created \nas it conflicts with "
              "an existing control.\n\nThis is normally due to list buttons of the same control "
              "with \nsome entries disabled.\n");
    EXPECT_EQ(ui.Boxes()[0].style, platform::kMbIconWarning);
}

TEST_F(PageCompilerTest, APasswordOfTheWrongLengthStillGuardsItsPage)
{
    // Only a damaged file holds one: it is cut or filled with blanks (which no digit page can
    // enter) rather than written at a length the panel takes for "no password".
    struct Case {
        std::int32_t style;
        const char* stored;
        const char* written;
    };
    for (const Case c : {Case{kPasswordNumeric, "12", "00 06 31 32 20 20 20 20"},
                         Case{kPasswordText, "ABCDEFGHIJ", "00 08 41 42 43 44 45 46 47 48"},
                         Case{kPasswordNone, "SECRET", "00 00 62 64"}}) {
        TwoPages design;
        design.pages[0]->Keys[0].PasswordStyle = c.style;
        design.pages[0]->Keys[0].Password = c.stored;
        design.Compile();
        const ByteBlock& image = *design.pages[0]->Image;
        const ByteBlock password = Hex(std::string("00 00 FF FF ") + c.written);
        EXPECT_NE(std::search(image.begin(), image.end(), password.begin(), password.end()), image.end())
            << c.stored;
    }
}

TEST_F(PageCompilerTest, IconCodesFollowTheKindAndRow)
{
    struct Case {
        std::int32_t kind, direct, hasList, onEncoder;
        int top;
    };
    for (const Case c : {Case{1, 0, 0, 0, 0}, Case{2, 0, 0, 0, 0}, Case{3, 0, 0, 0, 2}, Case{6, 1, 1, 1, 6},
                         Case{6, 0, 1, 1, 2}, Case{6, 0, 1, 0, 4}, Case{6, 0, 0, 0, 6}, Case{7, 0, 0, 1, 12},
                         Case{7, 0, 0, 0, 10}, Case{9, 0, 0, 0, 8}}) {
        CDEVPageKey key;
        key.Kind = c.kind, key.DirectAction = c.direct, key.HasList = c.hasList,
        key.ListOnEncoder = c.onEncoder;
        EXPECT_EQ(KeyIconCode(key), c.top) << c.kind;
        key.Rect = {0, 80, 84, 128};
        EXPECT_EQ(KeyIconCode(key), c.top + 1) << c.kind;
    }
    for (const std::int32_t kind : {0, 4, 5, 8}) {
        CDEVPageKey key;
        key.Kind = kind;
        key.Rect = {0, 80, 84, 128};
        EXPECT_EQ(KeyIconCode(key), 0xFF);
    }
}

TEST_F(PageCompilerTest, AParameterAddedToAnEarlierObjectMovesTheLaterEntries)
{
    CDEVParameterTable table;
    EXPECT_EQ(table.AddReference({0, 1, 10, 0, 0, 1, 1, 17}), 4u);
    EXPECT_EQ(table.AddReference({0, 2, 20, 0, 0, 1, 1, 17}), 14u);
    EXPECT_EQ(table.AddReference({0, 1, 11, 0, 0, 1, 1, 17}), 11u);
    EXPECT_EQ(table.AddReference({0, 2, 20, 0, 0, 1, 1, 17}), 21u); // found again, seven words on
    EXPECT_EQ(table.Words()[21], 18u);                              // its back-pointer follows
    EXPECT_EQ(table.AddReference({0, 1, 10, 0, 0, 2, 1, 17}), CDEVParameterTable::kRefused);

    CDEVOptionList list;
    std::vector<std::uint8_t> ab, b;
    AppendPanelOption(ab, 1, "A");
    AppendPanelOption(ab, 2, "Bee");
    AppendPanelOption(b, 2, "Bee");
    EXPECT_EQ(list.FindOrAppend({}), 0u);
    EXPECT_EQ(list.FindOrAppend(ab), 0u);
    EXPECT_EQ(list.FindOrAppend(b), 6u); // a run inside another list is found
    EXPECT_EQ(list.FindOrAppend(ab), 0u);
    EXPECT_EQ(list.Bytes().size(), 14u);
}

class CompiledPagesTest : public NetworkTest
{
};

TEST_F(CompiledPagesTest, TheSimulatorShowsTheCompiledFirstPageAsTheFirmwareShowsItsOwnForm)
{
    CDEVDeviceInstance* panelDevice = network->CreateDevice(kPanel, CAES24Path("Net", "Panel", ""));
    TwoPages design;
    panelDevice->Pages.clear();
    for (auto& page : design.pages) {
        page->Device = panelDevice;
        panelDevice->Pages.push_back(std::move(page));
    }
    panelDevice->Pages[1]->Keys[4].Clear();
    network->SetPresetIndexSource([](const std::string& name) { return name == "Show" ? 0 : -1; });
    PanelSimulation simulation;
    std::string error;
    ASSERT_TRUE(CompilePagesForSimulation(*network, *panelDevice, simulation, error)) << error;
    EXPECT_FALSE(panelDevice->Pages[0]->Image.has_value());

    // The same page in the firmware's own terms: every target one parameter of object 1,
    // numbered by name in the order the keys first name it.
    using namespace panel;
    std::vector<std::uint32_t> parameters;
    std::vector<std::uint16_t> offsets;
    PanelData own;
    own.parameterBlock = PanelDataWriter::ParameterBlock(
        {{1, 0, 0, 12, -20, 20, 1, 1}, {1, 0, 1, 0, 0, 1, 1, 17}}, &parameters);
    own.optionBlock = PanelDataWriter::OptionBlock({{{0, "Off"}, {1, "On"}}}, &offsets);
    own.typeBlock = simulation.data.typeBlock;
    PageEntry page;
    page.title = "Main";
    page.titleX = 1, page.titleY = 28;
    auto key = [](int type, int slot, const char* label, int icon) {
        KeyEntry k;
        k.type = type;
        k.x1 = kKeyRects[slot][0] / 2;
        k.x2 = kKeyRects[slot][2] / 2 - 1;
        k.hasIcon = true;
        k.icon = icon;
        k.labelX = (kKeyRects[slot][0] + 4) / 2;
        k.labelY = slot < 3 ? 0 : 47;
        k.label = label;
        k.valueX = k.labelX;
        k.valueY = slot < 3 ? 9 : 56;
        return k;
    };
    page.keys[0] = key(1, 0, "Zones", 0);
    page.keys[0].parameter = 1;
    page.keys[0].password = "123456";
    page.keys[1] = key(3, 1, "Gain", 2);
    page.keys[1].parameter = parameters[0];
    page.keys[3] = key(6, 3, "Mute", 5);
    page.keys[3].parameter = parameters[1];
    page.keys[3].optionOffset = offsets[0];
    page.keys[3].wrap = true;
    page.keys[3].flag = true;
    page.keys[4] = key(9, 4, "Show", 9);
    page.keys[4].parameter = 0; // the design's first preset
    page.encoder.labelX = 85, page.encoder.labelY = 19;
    page.encoder.valueX = 85, page.encoder.valueY = 28;
    own.pages.push_back(PanelDataWriter::PageImage(page));

    auto show = [](const PanelData& data) {
        std::uint32_t now = 0;
        PanelSimulator simulator([&now] { return now; });
        PanelSimulation run;
        run.data = data;
        LoadSimulation(simulator, run);
        for (int pass = 0; pass < 5; ++pass, now += 10)
            simulator.RunPass();
        return simulator.LcdImage();
    };
    const PreviewBitmap compiled = show(simulation.data);
    const PreviewBitmap firmware = show(own);
    int dark = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool a = PreviewRenderer::Bit(compiled, x, y), b = PreviewRenderer::Bit(firmware, x, y);
            EXPECT_EQ(a, b) << "pixel " << x << ", " << y;
            dark += a ? 0 : 1;
        }
    EXPECT_GT(dark, 100); // title, labels, icons and values are on the LCD
}

TEST_F(CompiledPagesTest, AKeyRecallingADeletedGlobalPresetStopsTheCompileNamingTheKey)
{
    CDEVDeviceInstance* panelDevice = network->CreateDevice(kPanel, CAES24Path("Net", "Panel", ""));
    TwoPages design;
    panelDevice->Pages.clear();
    for (auto& page : design.pages) {
        page->Device = panelDevice;
        panelDevice->Pages.push_back(std::move(page));
    }
    panelDevice->Pages[1]->Keys[4].Clear();
    CDEVPageKey& zones = panelDevice->Pages[0]->Keys[0];
    zones.Kind = kPageKeyPageAndPreset;
    zones.PresetName = "Matinee";
    // "Show" is the design's first preset, whose number is 0: the number a lost one took.
    network->SetPresetIndexSource([](const std::string& name) { return name == "Show" ? 0 : -1; });
    const std::string expected = "The key \"Zones\" on page \"Main\" recalls the global preset \"Matinee\", which "
                                 "is no longer in the design.\nPlease choose another preset for it.";

    std::string error;
    PanelSimulation simulation;
    EXPECT_FALSE(CompilePagesForSimulation(*network, *panelDevice, simulation, error));
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(simulation.data.pages.empty());
    PanelPagesData load;
    error.clear();
    EXPECT_FALSE(CompileDevicePages(*network, *panelDevice, load, error));
    EXPECT_EQ(error, expected);
    EXPECT_TRUE(load.pages.empty());

    zones.PresetName = "Show";
    EXPECT_TRUE(CompileDevicePages(*network, *panelDevice, load, error)) << error;
}

} // namespace
} // namespace korvalin::test
