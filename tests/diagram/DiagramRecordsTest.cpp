// The stored forms of model, items and wires, and the model's geometry.
#include "DiagramFixture.h"

#include "platform/File.h"
#include "platform/RecordingUiServices.h"

#include <cstring>

namespace korvalin::diagram::test {
namespace {

// Writes models to bytes and reads hand-built bytes back, then checks snapping, extents, the
// tracker, ports, gradients and the grid directly. Ints and Cat assemble a stored diagram piece by
// piece, Load reads it through an archive and Store gives the bytes to compare. The file version
// reaches the model through the document attached to the archive, which is why Load wraps its
// number in this type. Damaged input has to surface as an ArchiveException from Load.
struct Version : platform::ArchiveDocument {
    explicit Version(int v) : v(v) {}
    int GetFileVersion() const override { return v; }
    int v;
};

// The archive is closed and its block left before Data() is read, so nothing it still holds can be
// missing from the result.
std::vector<std::uint8_t> Store(CDiagramModel& m)
{
    platform::MemFile file;
    {
        platform::Archive ar(file, platform::Archive::Mode::Store);
        m.Serialize(ar);
        ar.Close();
    }
    return file.Data();
}

// The file and the document are declared before the archive, so they outlive it. The default
// version 46 is past 10, so the bytes must contain the marker.
void Load(CDiagramModel& m, std::vector<std::uint8_t> bytes, int version = 46)
{
    platform::MemFile file(std::move(bytes));
    Version doc(version);
    platform::Archive ar(file, platform::Archive::Mode::Load, 4096, &doc);
    m.Serialize(ar);
}

// Each value becomes four bytes, lowest first: 6 gives 06 00 00 00. The cast to unsigned comes
// before the shift so that negative values work too; -1 gives four FF bytes.
std::vector<std::uint8_t> Ints(std::initializer_list<std::int32_t> values)
{
    std::vector<std::uint8_t> out;
    for (std::int32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return out;
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length 6 counts the closing zero, so the marker takes 4 + 6 = 10 bytes.
const std::vector<std::uint8_t> kMagic = Cat({Ints({6}), {'M', 'a', 'g', 'i', 'c', 0}});

/// One rectangle item (10,20)-(50,40) with a port at (50,30) and a wire from that port to a
/// free end at (100,30).
std::vector<std::uint8_t> SmallDiagram(const std::vector<std::uint8_t>& marker)
{
    // The rectangle is stored as top, left, bottom, right, hence 20, 10, 40, 50. Each wire end
    // holds its kind, two binding numbers counted from 1, then x and y; the free end has 0 for
    // both numbers.
    return Cat({Ints({1, 1, 10, 10, 1, 1, 1, 1}), marker, Ints({20, 10, 40, 50, 0, 0, 0, 0, 0, 0, 16, 16}),
                Ints({1, 1, 2, 1, 1, 1, 50, 30, 1, 0, 0, 100, 30})});
}

class DiagramRecords : public DiagramFixture {};

TEST_F(DiagramRecords, SmallDiagramStoresTheseBytesAndLoadsBackWithItsBindings)
{
    CDiagramRectItem* box = AddBox({10, 20, 50, 40}, {{40, 10}});
    auto* wire = new CDiagramWire;
    auto* end = new CDiagramPortVertex(50, 30);
    end->port = box->PortAt(1);
    end->item = box;
    wire->FirstPath()->Append(end);
    wire->FirstPath()->Append(new CDiagramPortVertex(100, 30));
    model.AddWire(wire, {});
    EXPECT_EQ(Store(model), SmallDiagram(kMagic));

    // The stored item holds no ports, so CreateItem has to supply the port before the wire's
    // binding is looked up. At (40, 10) inside an item at (10, 20) it lies at (50, 30), where the
    // wire starts.
    struct WithPorts : CDiagramModel {
        CDiagramItem* CreateItem(int kind) override
        {
            CDiagramItem* item = CDiagramModel::CreateItem(kind);
            item->AddPort(new CDiagramPort(40, 10));
            return item;
        }
    } loaded;
    Load(loaded, SmallDiagram(kMagic));
    ASSERT_EQ(loaded.ItemList().size(), 1u);
    ASSERT_EQ(loaded.WireList().size(), 1u);
    EXPECT_EQ(loaded.ItemAt(1)->ItemRect(), (Rect{10, 20, 50, 40}));
    EXPECT_EQ(loaded.ItemAt(1)->owner, &loaded);
    auto* loadedEnd = static_cast<CDiagramPortVertex*>(loaded.WireAt(1)->FirstPath()->First());
    EXPECT_EQ(loadedEnd->item, loaded.ItemAt(1));
    EXPECT_EQ(loadedEnd->port, loaded.ItemAt(1)->PortAt(1));
    EXPECT_EQ(Store(loaded), SmallDiagram(kMagic));
}

TEST_F(DiagramRecords, MagicMarkerIsReadFromVersionTenOnAndAMissingOneIsCorruption)
{
    platform::RecordingUiServices ui;
    // The failure is reported twice, as a message box and as an exception. The recorder is a local
    // object and is taken out again at the end.
    platform::SetUi(&ui);
    CDiagramModel old;
    Load(old, SmallDiagram({}), 9);
    EXPECT_EQ(old.ItemAt(1)->ItemRect(), (Rect{10, 20, 50, 40}));

    CDiagramModel bad;
    // Length and first four letters are right and only the fifth differs, so the contents must be
    // compared, not just the size.
    auto wrong = Cat({Ints({6}), {'M', 'a', 'g', 'i', 'x', 0}});
    try {
        Load(bad, SmallDiagram(wrong), 10);
        ADD_FAILURE() << "a wrong marker loaded";
    } catch (const platform::ArchiveException& e) {
        EXPECT_STREQ(e.what(), "File has become corrupted\n");
    }
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "File has become corrupted\n");
    platform::SetUi(nullptr);
}

TEST_F(DiagramRecords, DamagedDiagramsAreFormatErrorsNeverCrashes)
{
    // The truncated case keeps 12 bytes of this: the kind and 8 of the marker's 10, so the data
    // ends inside the marker.
    auto item = Cat({Ints({1}), kMagic, Ints({20, 10, 40, 50, 0, 0, 0, 0, 0, 0, 16, 16})});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"unknown item kind", Cat({Ints({1, 1, 10, 10, 1, 1, 1, 7}), kMagic, Ints({20, 10, 40, 50, 0, 0})})},
        {"item count beyond the file", Ints({1, 1, 10, 10, 1, 1, 1000000})},
        {"negative wire count", Cat({Ints({1, 1, 10, 10, 1, 1, 0, -1})})},
        {"vertex kind 4", Ints({1, 1, 10, 10, 1, 1, 0, 1, 1, 1, 4, 0, 0})},
        {"vertex count beyond the file", Ints({1, 1, 10, 10, 1, 1, 0, 1, 1, 900000000})},
        {"junction number naming nothing", Ints({1, 1, 10, 10, 1, 1, 0, 1, 2, 2, 0, 0, 0, 3, 10, 0, 1, 2, 9, 10, 0})},
        {"grid step zero", Ints({1, 1, 0, 10, 1, 1, 0, 0})},
        {"vertex far outside any drawing", Ints({1, 1, 10, 10, 1, 1, 0, 1, 1, 1, 0, -2147483647 - 1, 0})},
        {"truncated item", Cat({Ints({1, 1, 10, 10, 1, 1, 1}), std::vector<std::uint8_t>(item.begin(), item.begin() + 12)})},
    };
    for (auto& c : cases) {
        CDiagramModel m;
        // Another exception type fails the test as well, so a count of 900000000 must be refused
        // as a format error and not end in a failed allocation.
        EXPECT_THROW(Load(m, c.bytes), platform::ArchiveException) << c.what;
    }
}

TEST_F(DiagramRecords, WireWithoutPathsIsDroppedAndBranchCountsAreRebuilt)
{
    // Wire 1 holds no path; wire 2: a path 0-0 .. 20-0 with a junction at 10-0 and a branch
    // path from it down to 10-20.
    auto bytes = Ints({1, 1, 10, 10, 1, 1, 0, 2, 0, 2, 3, 1, 0, 0, 0, 0, 3, 10, 0, 1, 0, 0, 20, 0, 2, 2, 2, 10, 0, 1, 0, 0, 10, 20});
    CDiagramModel m;
    Load(m, bytes);
    ASSERT_EQ(m.WireList().size(), 1u);
    // The branch stores 2, the number of the junction among all vertices of the wire. A junction
    // stores just its kind and position, so its branch count has to be worked out again from the
    // branches that name it.
    auto* j = static_cast<CDiagramJunctionVertex*>(m.WireAt(1)->VertexAt(2));
    ASSERT_EQ(j->GetKind(), kVertexJunction);
    EXPECT_EQ(j->branchCount, 1);
    EXPECT_EQ(Store(m).size(), bytes.size() - 4);  // the same, less the empty wire's count
}

TEST(DiagramGeometry, SnapPointRoundsHalvesAwayFromZero)
{
    CDiagramModel m;
    // Adding half a step and dividing is not enough for negative values: (-5 + 5) / 10 gives 0,
    // while -10 is expected.
    std::pair<int, int> cases[] = {{4, 0}, {5, 10}, {15, 20}, {-4, 0}, {-5, -10}, {-15, -20}, {0, 0}, {10, 10}};
    for (auto [in, out] : cases)
        EXPECT_EQ(m.SnapPoint({in, in}), (Point{out, out})) << in;
}

TEST_F(DiagramRecords, AddedItemsSnapAndNeverShrinkBelowTheirRoundedSize)
{
    EXPECT_EQ(AddBox({12, 8, 35, 25})->ItemRect(), (Rect{10, 10, 40, 30}));
    // Rounding the corners to the nearest step would give 30 and 20, a box of 20 by 10 and smaller
    // than the 24 by 14 asked for. The size is rounded up to 30 by 20 instead.
    EXPECT_EQ(AddBox({10, 10, 34, 24})->ItemRect(), (Rect{10, 10, 40, 30}));
    ASSERT_EQ(UndoHistory::Instance().GetCommittedCount(), 2);
    UndoHistory::Instance().Undo();
    EXPECT_EQ(model.ItemList().size(), 1u);
}

TEST_F(DiagramRecords, ExtentAlwaysStartsAtTheOrigin)
{
    struct Extent : CDiagramModel {
        void SetScrollExtent(const Rect& r) override { last = r; }
        // The odd start value shows whether UpdateExtent reports the empty model at all, since a
        // skipped call would leave the ones in place.
        Rect last{1, 1, 1, 1};
    } m;
    m.UpdateExtent();
    EXPECT_EQ(m.last, Rect{});
    m.AddItemAt0(new CDiagramRectItem({50, 40, 100, 80}));
    m.UpdateExtent();
    EXPECT_EQ(m.last, (Rect{0, 0, 100, 80}));
}

TEST_F(DiagramRecords, TrackerKeepsAspectLimitsSizeAndStaysInTheDocument)
{
    CDiagramTracker t;
    t.limitSize = 1;
    t.maxWidth = 100;
    t.maxHeight = 100;
    Rect r{10, 10, 160, 50};
    t.AdjustRect(5, r);
    // Handle 5 keeps the left edge, so a width of 150 is cut to 100 by moving the right edge to
    // 110. Handle 7 keeps the right edge and moves the left one to 60.
    EXPECT_EQ(r, (Rect{10, 10, 110, 50}));
    r = {10, 10, 160, 50};
    t.AdjustRect(7, r);
    EXPECT_EQ(r, (Rect{60, 10, 160, 50}));
    r = {-5, -7, 40, 40};
    t.AdjustRect(2, r);
    EXPECT_EQ(r, (Rect{0, 0, 40, 40}));
    CDiagramTracker a;
    a.keepAspect = 1;
    a.aspectX = 2;
    a.aspectY = 1;
    r = {0, 0, 40, 40};
    a.AdjustRect(2, r);
    // With an aspect of 2 to 1 the height 40 is kept and the width follows it to 80.
    EXPECT_EQ(r, (Rect{0, 0, 80, 40}));
    a.aspectY = 0;  // a zero aspect part resizes freely
    r = {0, 0, 40, 40};
    a.AdjustRect(2, r);
    EXPECT_EQ(r, (Rect{0, 0, 40, 40}));
}

TEST_F(DiagramRecords, PortPositionsAreOneBased)
{
    CDiagramRectItem* box = AddBox({0, 0, 40, 40}, {{0, 10}, {40, 10}});
    CDiagramPort foreign(0, 0);
    // Counting from 1 leaves 0 free to mean no port, both for a foreign port here and for an
    // unbound wire end in the stored form.
    EXPECT_EQ(box->PortAt(0), nullptr);
    EXPECT_EQ(box->PortAt(3), nullptr);
    EXPECT_EQ(box->IndexOfPort(box->PortAt(2)), 2);
    EXPECT_EQ(box->IndexOfPort(&foreign), 0);
}

TEST_F(DiagramRecords, ASelectedItemShowsItsHandlesOnScreenOnlyNeverOnPaper)
{
    CDiagramRectItem* box = AddBox({10, 20, 50, 40});
    box->selected = 1;
    gfx::RecordingDeviceContext screen;
    box->Draw(screen, {});
    EXPECT_FALSE(screen.Calls().empty()) << "the selection shows on screen";
    gfx::RecordingDeviceContext paper;
    paper.SetPrinting(true);
    box->Draw(paper, {});
    EXPECT_TRUE(paper.Calls().empty()) << "nothing of the selection on paper";
}

TEST(DiagramGradient, BarUsesAtMostAHundredBandsAndNothingForNoHeight)
{
    gfx::RecordingDeviceContext dc;
    DrawGradientBar(dc, {0, 0, 10, 250}, gfx::Rgb(200, 100, 0), 0, 100);
    EXPECT_EQ(dc.CallsNamed("FillRect").size(), 100u);
    dc.Clear();
    // A height of zero must draw nothing at all, not an empty band.
    DrawGradientBar(dc, {0, 0, 10, 0}, gfx::Rgb(200, 100, 0), 0, 100);
    EXPECT_TRUE(dc.Calls().empty());
}

}  // namespace
}  // namespace korvalin::diagram::test

namespace korvalin::diagram::test {
namespace {

TEST(DiagramGrid, DotsEveryDotStepOfGridStepsInsideTheVisibleArea)
{
    CDiagramModel m;
    m.dotX = 2;
    gfx::RecordingDeviceContext dc({45, 25});
    m.DrawGridInClip(dc, dc, false);
    EXPECT_EQ(dc.CallsNamed("SetPixel").size(), 9u);  // x 0, 20, 40; y 0, 10, 20
    dc.Clear();
    m.showGrid = 0;
    // The last argument asks for a fill as well, and that one FillRect is made even when the dots
    // are hidden.
    m.DrawGridInClip(dc, dc, true);
    EXPECT_TRUE(dc.CallsNamed("SetPixel").empty());
    EXPECT_EQ(dc.CallsNamed("FillRect").size(), 1u);
}

}  // namespace
}  // namespace korvalin::diagram::test
