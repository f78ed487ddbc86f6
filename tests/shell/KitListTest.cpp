/*
 * These tests check the report that lists what a design needs: devices counted by type, network
 * cables, a section per device and the connections. The report is built from the document's
 * registry and from a replaceable cable collector, then read back as plain texts. It is rebuilt by
 * network notices or by a key, while a changed option value alone leaves the old text standing.
 * The base view is tested apart from any design, with fixed lines, for heights, page breaks,
 * painting and copying to a replaceable clipboard.
 */
#include "ImageFixture.h"

#include "classlib/BoxDescriptorRecord.h"
#include "gfx/RecordingDeviceContext.h"
#include "network/NetworkInfo.h"
#include "shell/KitList.h"
#include "uikit/MenuTable.h"
#include "tests/support/RecordingWindowHost.h"

namespace korvalin::test {
namespace {

// Its two flags let a test make either step fail, and `closes` shows whether an opened clipboard
// was closed again.
struct RecordingClipboard : TextClipboard {
    bool opens = true;
    bool sets = true;
    std::string text;
    int closes = 0;
    bool Open() override { return opens; }
    bool SetText(const std::string& t) override
    {
        // A refused text leaves the previous one in place, as the test can then still tell the two
        // copies apart.
        if (sets)
            text = t;
        return sets;
    }
    void Close() override { ++closes; }
};

class KitListTest : public ImageFixture {
protected:
    // The collector has to be set before OnInitialUpdate, which builds the lines. It captures
    // `cables` by reference, which holds because the view ends with this call.
    std::vector<std::string> Report(const std::vector<CableConnection>& cables = {})
    {
        cKITListView view(doc->Registry(), "Hall");
        view.collectCables = [&] { return cables; };
        view.OnInitialUpdate();
        return view.Texts();
    }
};

TEST_F(KitListTest, EmptyDesign)
{
    // An empty design still gets every heading, with "No devices" or "None" under it, and a
    // closing line of one blank.
    EXPECT_EQ(Report(), (std::vector<std::string>{"\"Kit List\" for Korvalin project 'Hall'", "\r\nYou will need",
                                                  "No devices", "\r\nList Of Devices", "None", "List Of Connections",
                                                  "None", " "}));
    // The cable count takes index 3, right after "No devices", and is left out when there are no
    // cables, as the report above shows. One cable reads in the singular.
    std::vector<std::string> one = Report({{"A", "B"}});
    EXPECT_EQ(one[3], "and 1 network cable");
    std::vector<std::string> two = Report({{"B.Out", "C.In"}, {"A.Out", "C.In2"}, {"A.Out", "D.In"}});
    EXPECT_EQ(two[3], "and 3 network cables");
    // Sorted by the "from" port, equal ones in collection order; a port wired twice is flagged.
    const std::vector<std::string> connections(two.end() - 4, two.end() - 1);
    // The range skips the closing blank line. A.Out is used twice: its first cable, to C.In2, is
    // listed plainly, and only the second, to D.In, carries the warning.
    EXPECT_EQ(connections, (std::vector<std::string>{"From A.Out to C.In2", "Potential ERROR : From A.Out to D.In",
                                                     "From B.Out to C.In"}));
}

TEST_F(KitListTest, SmallNetworkWithOptionLevels)
{
    // A "Version" option whose mask has bit 0 set, on the 4760.
    BoxDescriptorRecord* type = library.FindBox(768);
    ASSERT_NE(type, nullptr);
    auto version = std::make_unique<OptionDescriptorRecord>();
    version->NameId = library.AddString("Version");
    version->ValueNames = {library.AddString("1.0"), library.AddString("2.0")};
    version->Flags = 1;
    // The reference stays good after the move below, because moving a unique_ptr hands over the
    // object without relocating it.
    const OptionDescriptorRecord& level = *version;
    type->Options.push_back(std::move(version));

    cKITListView view(doc->Registry(), "Hall");
    view.OnInitialUpdate();
    std::vector<CDEVDeviceInstance*> devices;
    for (const char* name : {"U1", "U2", "U3"})
        devices.push_back(doc->Network()->CreateDevice(768, CAES24Path("Net", name, "")));
    // Value 1 is the index of "2.0" in ValueNames, so two of the three devices count as version
    // 2.0 or later.
    devices[1]->SetOptionValueFor(level, 1);
    devices[2]->SetOptionValueFor(level, 1);
    devices[2]->Description = "Stage left";
    view.Rebuild();  // an option change is no notice of the network's; F5 rebuilds
    std::vector<std::string> texts = view.Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[2], "3 4760 (2 with version 2.0 or later)");
    const std::string name = "Name : " + devices[0]->GetPath().GetText() + "    Type : 4760";
    auto at = std::find(texts.begin(), texts.end(), name);
    // This stops the test before `at` is used as an index and before the lines after it are read.
    ASSERT_NE(at, texts.end());
    // Texts and Lines run in parallel, so the offset found in one picks the line in the other.
    EXPECT_EQ(view.Lines()[static_cast<std::size_t>(at - texts.begin())]->style, 4);
    EXPECT_EQ(*(at + 1), "'Sample Rate' should be set up as '48 kHz'");
    EXPECT_EQ(*(at + 2), " ");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Stage left"), texts.end());

    // The network's notices rebuild: a device deleted and one created.
    doc->Network()->CreateDevice(768, CAES24Path("Net", "U4", ""));
    // The new device raises the total to 4 but keeps its option untouched, so the number in
    // brackets stays 2.
    EXPECT_EQ(view.Texts()[2], "4 4760 (2 with version 2.0 or later)");
    doc->Network()->RenameDevice(devices[0], CAES24Path("Net", "Front", ""));
    EXPECT_NE(std::find(view.Texts().begin(), view.Texts().end(),
                        "Name : " + devices[0]->GetPath().GetText() + "    Type : 4760"),
              view.Texts().end());
    devices[1]->SetOptionValueFor(level, 0);
    // This key is F5. It returns false although the report is rebuilt, so the return value does
    // not tell whether the key had an effect. With U2 set back to value 0, only U3 still counts.
    EXPECT_FALSE(view.OnKeyDown(uikit::key::kF1 + 4, 0));
    EXPECT_EQ(view.Texts()[2], "4 4760 (1 with version 2.0 or later)");
}

TEST_F(KitListTest, LinesHeightsPagesDrawingAndCopy)
{
    // Height depends on the style and on the number of rows: 20 for style 0, 17 for style 3, twice
    // 17 for two rows of style 2, and 0 for style 7.
    EXPECT_EQ(cKITLine("a", 0).height, 20);
    EXPECT_EQ(cKITLine("a", 3).height, 17);
    EXPECT_EQ(cKITLine("a\r\nb", 2).height, 34);
    EXPECT_EQ(cKITLine("a", 7).height, 0);

    cKITView view;
    for (int i = 0; i < 120; ++i)
        view.AddLine("line " + std::to_string(i), i == 0 ? 4 : 2);
    // A page of 1000 leaves 980 for lines. A 58th line would need 58 x 17 = 986, so 57 go on each
    // full page and the 120 lines split into 57, 57 and 6.
    EXPECT_EQ(view.PreparePrinting(1000), 3);
    EXPECT_EQ(view.Lines()[56]->page, 1);  // 57 x 17 = 969 fits in 980
    EXPECT_EQ(view.Lines()[57]->page, 2);

    gfx::RecordingDeviceContext dc({850, 1100});
    view.PrintPage(dc, 2, {850, 1100}, {100, 100}, 850, 1000);
    std::vector<std::string> texts = dc.CallsNamed("DrawText");
    ASSERT_EQ(texts.size(), 58u);  // 57 lines of page 2 and the footer
    EXPECT_NE(texts.front().find("line 57"), std::string::npos);
    EXPECT_NE(texts.back().find("Page 2"), std::string::npos);
    // The bullet of a style-4 line on screen.
    uikit::RecordingWindowHost host(view, {500, 100});
    gfx::RecordingDeviceContext screen;
    view.OnUpdate(nullptr, 0, nullptr);
    view.OnPaint(screen);
    EXPECT_EQ(screen.CallsNamed("Ellipse").size(), 1u);
    EXPECT_LE(screen.CallsNamed("DrawText").size(), 8u);  // only what the window shows

    RecordingClipboard board;
    // The clipboard is a global pointer to a local object, so it has to be reset before this test
    // returns.
    SetTextClipboard(&board);
    cKITView small;
    small.AddLine("one", 0);
    small.AddLine("two", 2);
    small.Copy();
    // Each line is followed by a line break, the last one included.
    EXPECT_EQ(board.text, "one\r\ntwo\r\n");
    board.sets = false;
    small.Copy();
    EXPECT_EQ(ui.Boxes().back().text, "Unable to set Clipboard data");
    board.opens = false;
    // A clipboard that cannot be opened is passed over silently, so the box count must not grow.
    // It is not closed either: the 2 closes belong to the good copy and to the one whose text was
    // refused.
    const std::size_t boxes = ui.Boxes().size();
    small.Copy();
    EXPECT_EQ(ui.Boxes().size(), boxes);
    EXPECT_EQ(board.closes, 2);
    SetTextClipboard(nullptr);
}

}  // namespace
}  // namespace korvalin::test
