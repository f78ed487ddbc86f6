// The printed scale: a label with the wrong SI prefix, a mark placed off its law, a mark drawn
// outside the range (or a gain mark lost below it), or an edit that loses or duplicates a mark
// would make a panel lie about the faders beside it.
#include "ControlFixture.h"
#include "ScriptedEditBox.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSInPlaceEdit.h"
#include "controls/cCVSScale.h"
#include "model/ValueLaw.h"

#include <algorithm>
#include <limits>

namespace korvalin::test {
namespace {

using controls::cCVSScale;
using controls::ScaleGeometry;
using controls::ScaleLabel;
using controls::ScaleMarkPosition;

TEST(ScaleTest, LabelsWithSiPrefixes)
{
    const struct {
        double v;
        int places;
        const char* label;
    } cases[] = {
        {2500, 1, "2.5k"},   {2000000, 1, "2.0M"}, {0.5, 1, "500.0m"}, {0.0002, 1, "200.0u"}, {0, 1, "0.0"},
        {-2500, 1, "-2.5k"}, {999, 0, "999"},       {1000, 2, "1.00k"},  {1, 0, "1"},          {-0.02, 0, "-20m"},
        {20000, 0, "20k"},   {0.0000001, 1, "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleLabel(c.v, c.places), c.label) << c.v;
}

TEST(ScaleTest, MarksPlacedByTheLawBetweenTheMargins)
{
    const struct {
        const char* name;
        ScaleGeometry g;
        double v;
        int a, b, position;
    } cases[] = {
        // Vertical: a is the bottom, b the top; the bottom/right margin lies at the bottom.
        {"linear minimum", {0, 0, 100, 10, 10}, 0, 100, 0, 90},
        {"linear maximum", {0, 0, 100, 10, 10}, 100, 100, 0, 10},
        {"linear middle", {0, 0, 100, 10, 10}, 50, 100, 0, 50},
        {"uneven margins", {0, 0, 100, 20, 5}, 0, 100, 0, 80},
        {"uneven margins, top", {0, 0, 100, 20, 5}, 100, 100, 0, 5},
        // Horizontal: a is the left, so the bottom/right margin lies at the left end.
        {"horizontal minimum", {0, 0, 100, 20, 5}, 0, 0, 100, 20},
        {"horizontal maximum", {0, 0, 100, 20, 5}, 100, 0, 100, 95},
        {"log 10 decade", {1, 10, 1000, 10, 10}, 100, 100, 0, 50},
        {"log 10 end", {1, 10, 1000, 10, 10}, 1000, 100, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScaleMarkPosition(c.g, c.v, c.a, c.b), c.position);
    }
    // Every law takes the margins as its position range.
    const struct {
        std::int32_t law;
        double min, max;
    } laws[] = {{0, -10, 10}, {1, 20, 20000}, {2, -60, 10}, {3, 20, 20000}, {4, -40, 0},
                {5, 1, 20},   {6, 10, 2000},  {7, 20, 20000}, {8, -60, 10}};
    for (const auto& l : laws) {
        SCOPED_TRACE(l.law);
        ValueLaw law;
        law.SetLawType(l.law);
        law.SetValueRange(l.min, l.max);
        law.SetPositionRange(190, 10);
        law.SetValue(l.min);
        const ScaleGeometry g{l.law, l.min, l.max, 10, 10};
        EXPECT_EQ(ScaleMarkPosition(g, l.min, 200, 0), static_cast<int>(law.GetPosition()));
        law.SetValue(l.max);
        EXPECT_EQ(ScaleMarkPosition(g, l.max, 200, 0), static_cast<int>(law.GetPosition()));
    }
}

TEST(ScaleTest, AMarkOrRangeThatIsNoNumberStaysOnTheScale)
{
    // Marks and range come from the design and from what the user types over a mark.
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        ScaleGeometry g;
        double v;
    } cases[] = {
        {"mark NaN", {0, 0, 100, 10, 10}, kNan},
        {"mark +inf", {0, 0, 100, 10, 10}, kInf},
        {"mark -inf", {0, 0, 100, 10, 10}, -kInf},
        {"range NaN", {0, kNan, 100, 10, 10}, 50},
        {"range to +inf", {0, 0, kInf, 10, 10}, 50},
        {"range from -inf", {0, -kInf, 0, 10, 10}, -5},
        {"log range NaN", {1, kNan, kNan, 10, 10}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int p = ScaleMarkPosition(c.g, c.v, 100, 0);
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
}

TEST(ScaleTest, GainScalesDrawMarksBelowTheirRange)
{
    cCVSScale scale;
    scale.SetRect({0, 0, 40, 200});
    scale.minimum = -60;
    scale.maximum = 10;
    scale.marks = {10, 0, -20, -60, -100};
    const struct {
        std::int32_t type;
        std::size_t drawn;
    } cases[] = {{2, 5}, {8, 5}, {0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        scale.scaleType = c.type;
        gfx::RecordingDeviceContext dc;
        scale.Draw(dc, {});
        EXPECT_EQ(dc.CallsNamed("LineTo").size(), 2 * c.drawn);  // an etched tick per mark: white, then grey
        const auto texts = dc.CallsNamed("DrawText");
        const bool lowest = std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("-100") != std::string::npos; });
        EXPECT_EQ(lowest, c.drawn == 5);
    }
    scale.marksBottomRight = 1;  // both sides
    gfx::RecordingDeviceContext dc;
    scale.Draw(dc, {});
    EXPECT_EQ(dc.CallsNamed("LineTo").size(), 4 * 4u);
}

TEST(ScaleTest, MarginsFarOutOfRangeStillPlaceAndDrawTheMarks)
{
    // A margin is a 32-bit number of the design or of a class library's style: one near
    // either end of its range must not overflow the sums that place and label a mark.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const struct {
        int bottomRight, topLeft;
    } margins[] = {{kMax, kMax}, {kMin, kMin}, {kMax, kMin}, {kMin, kMax}};
    for (const auto& m : margins) {
        SCOPED_TRACE(std::to_string(m.bottomRight) + " " + std::to_string(m.topLeft));
        const ScaleGeometry g{0, 0, 100, m.bottomRight, m.topLeft};
        for (const auto& [a, b] : {std::pair{100, 0}, std::pair{0, 100}, std::pair{-5, 5}})
            for (double v : {0.0, 50.0, 100.0})
                ScaleMarkPosition(g, v, a, b);
        for (const std::int32_t vertical : {0, 1}) {
            cCVSScale scale;
            scale.SetRect({0, 0, 40, 200});
            scale.minimum = 0;
            scale.maximum = 100;
            scale.marks = {0, 50, 100};
            scale.marksBottomRight = 1;
            scale.vertical = vertical;
            gfx::RecordingDeviceContext usual;
            scale.Draw(usual, {});
            scale.marginBottomRight = m.bottomRight;
            scale.marginTopLeft = m.topLeft;
            gfx::RecordingDeviceContext dc;
            scale.Draw(dc, {});
            // Every mark keeps its label and ticks, wherever they fall.
            EXPECT_EQ(dc.CallsNamed("DrawText").size(), usual.CallsNamed("DrawText").size());
            EXPECT_EQ(dc.CallsNamed("LineTo").size(), usual.CallsNamed("LineTo").size());
        }
    }
}

class ScaleEditTest : public ControlFixture, public mapwin::InPlaceEditParent {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        controls::SetInPlaceEditParentFinder([this](uikit::ScrollView&) { return this; });
        scale = new cCVSScale;
        scale->SetRect({0, 0, 60, 220});
        scale->minimum = 0;
        scale->maximum = 100;
        scale->marks = {0, 50, 100};
        page->AddItem(scale, {});
        Show();
    }
    void TearDown() override
    {
        controls::SetInPlaceEditParentFinder({});
        ControlFixture::TearDown();
    }
    std::unique_ptr<mapwin::InPlaceEditBox> CreateEditBox(const gfx::Rect&, unsigned style) override
    {
        auto box = std::make_unique<ScriptedEditBox>(style);
        last = box.get();
        return box;
    }
    /// Double clicks at `p`, types `text` and presses Enter.
    void Edit(gfx::Point p, const std::string& text)
    {
        last = nullptr;
        scale->OnOperateDblClk(0, p, {});
        ASSERT_NE(last, nullptr);
        last->typed = text;
        EXPECT_TRUE(last->OnEnter());
    }

    cCVSScale* scale = nullptr;
    ScriptedEditBox* last = nullptr;
};

TEST_F(ScaleEditTest, DoubleClicksAddEditAndDeleteMarks)
{
    // The 220 pixel scale puts 50 at y 110; its label spans the middle of the scale's width.
    Edit({40, 110}, "75");
    EXPECT_EQ(scale->marks, (std::vector<double>{0, 75, 100}));
    Edit({40, 160}, "25.5");  // empty space: a new mark, appended
    EXPECT_EQ(scale->marks, (std::vector<double>{0, 75, 100, 25.5}));
    Edit({40, 185}, "");  // empty space with nothing typed: nothing
    EXPECT_EQ(scale->marks.size(), 4u);
    Edit({40, 210}, "");  // the label of 0, cleared: the mark goes, the order stays
    EXPECT_EQ(scale->marks, (std::vector<double>{75, 100, 25.5}));
    Edit({40, 135}, "loud");  // not a number: the mark 0
    EXPECT_EQ(scale->marks, (std::vector<double>{75, 100, 25.5, 0}));
    EXPECT_EQ(scale->EditBox(), nullptr);
}

TEST_F(ScaleEditTest, EditBoxShowsTheMarkAndOpensOnlyInDesignMode)
{
    scale->marks = {50, 0.0005};
    scale->maximum = 100;
    last = nullptr;
    scale->OnOperateDblClk(0, {40, 110}, {});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->typed, "50.000");
    last->OnFocusLost();
    EXPECT_EQ(scale->marks, (std::vector<double>{50, 0.0005}));  // the same text back: unchanged

    last = nullptr;
    scale->OnOperateDblClk(0, {40, 210}, {});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->typed, "0.000500");
    last->OnFocusLost();

    page->mode = mapwin::kModeOperate;
    last = nullptr;
    scale->OnOperateDblClk(0, {40, 110}, {});
    EXPECT_EQ(last, nullptr);
}

TEST_F(ScaleEditTest, StoredScaleReadsBackWithItsMarksAndRefusesADamagedCount)
{
    scale->vertical = 0;
    scale->scaleType = 3;
    scale->decimalPlaces = 2;
    scale->marginBottomRight = 7;
    scale->marksBottomRight = 1;
    cCVSScale back;
    StoreAndReadBack(*scale, back);
    EXPECT_EQ(back.marks, scale->marks);
    EXPECT_EQ(back.vertical, 0);
    EXPECT_EQ(back.scaleType, 3);
    EXPECT_EQ(back.decimalPlaces, 2);
    EXPECT_EQ(back.marginBottomRight, 7);
    EXPECT_EQ(back.marginTopLeft, 10);
    EXPECT_EQ(back.marksBottomRight, 1);
    EXPECT_EQ(back.maximum, 100);

    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        scale->Serialize(out);
    }
    std::vector<std::uint8_t> bytes = file.Data();
    // The mark count follows the font record, the two doubles and the vertical flag.
    const std::size_t count = bytes.size() - 3 * 8 - 8 * 4 + 4;
    ASSERT_EQ(bytes[count], 3);
    bytes[count + 3] = 0x80;  // negative
    cCVSScale damaged;
    EXPECT_THROW(ReadAtVersion(damaged, bytes, 46), platform::ArchiveException);
}

TEST_F(ScaleEditTest, AStoredMarginBeyondAnyDrawingIsHeldToTheDrawableRange)
{
    // {margin stored, read back}: within the range of a stored coordinate it is kept as it
    // was, even where the page would not offer it; beyond, it is held to that range and the
    // scale (and the design) is read, where it used to be refused.
    constexpr std::int32_t kFar = 1 << 24;
    const struct {
        std::int32_t margin;
        std::int32_t read;
    } cases[] = {{0, 0},
                 {-3, -3},
                 {5000, 5000},
                 {kFar, kFar},
                 {kFar + 1, kFar},
                 {std::numeric_limits<std::int32_t>::max(), kFar},
                 {std::numeric_limits<std::int32_t>::min(), -kFar}};
    for (const auto& c : cases) {
        for (const bool topLeft : {false, true}) {
            SCOPED_TRACE(std::to_string(c.margin) + (topLeft ? " top/left" : " bottom/right"));
            cCVSScale stored(*scale);
            (topLeft ? stored.marginTopLeft : stored.marginBottomRight) = c.margin;
            cCVSScale back;
            StoreAndReadBack(stored, back);
            EXPECT_EQ(back.marginTopLeft, topLeft ? c.read : stored.marginTopLeft);
            EXPECT_EQ(back.marginBottomRight, topLeft ? stored.marginBottomRight : c.read);
            EXPECT_EQ(back.marks, stored.marks);
        }
    }
}

TEST_F(ScaleEditTest, RegisteredScaleAtItsDefaults)
{
    RegisterControlClasses();
    std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(mapwin::kMapScale));
    ASSERT_NE(dynamic_cast<cCVSScale*>(made.get()), nullptr);
    EXPECT_EQ(made->ItemRect(), (gfx::Rect{0, 0, 20, 20}));
    EXPECT_EQ(made->GetPropertyPageMask(), 0x811u);
    std::unique_ptr<diagram::CDiagramItem> copy(made->Duplicate());
    EXPECT_EQ(dynamic_cast<cCVSScale*>(copy.get())->editedMark, -1);
    mapwin::UnregisterMapObjectType(mapwin::kMapScale);
}

}  // namespace
}  // namespace korvalin::test
