// A page written as dialog-box descriptor records and read back through the class library's
// descriptor reader becomes the same page: each object of the same type in the same place
// with the same settings and values, and the background with it.
#include "DescriptorFixture.h"
#include "../../controls/GraphFixture.h"

#include "classlib/ClassLibReader.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSFader.h"
#include "controls/cCVSParametricEqGraph.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSScale.h"
#include "controls/cCVSTextObject.h"
#include "mapwin/descriptors/PageFromDescriptor.h"
#include "mapwin/descriptors/PageToDescriptor.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "mapwin/view/CCVSDataSet.h"
#include "values/PresetStores.h"

#include <gtest/gtest.h>

#include <array>

namespace korvalin::test {
namespace {

using mapwin::PageElement;

/// A macro compile that keeps its strings in the design's library, names values by their
/// parameter key and writes styles as the class library does.
struct LibraryMacroBuilder : mapwin::MapMacroBuilder, mapwin::ActionScriptMacroBuilder {
    explicit LibraryMacroBuilder(PRSInfo& library) : library(library) {}
    std::uint16_t MapValueNameId(CCOMManagedAES24Link&) override { return 0; }
    std::uint32_t MapValueReference(CCOMManagedAES24Link& value) override { return value.methodCode; }
    void CountRecord() override { ++records; }
    std::uint16_t AddMacroString(const std::string& text) override { return library.AddString(text); }
    void WriteElementStyle(ByteOrderArchive& ar, const mapwin::DialogBoxElement& element) override
    {
        mapwin::WriteLibraryElementStyle(ar, element);
    }
    mapwin::ActionScriptMacroBuilder* ScriptBuilder() override { return this; }
    std::uint16_t AddString(const std::string& text) override { return library.AddString(text); }
    std::int32_t IndexOfLink(CLNKAssociation&) override { return 0; }
    std::int32_t IndexOfPresetStore(cLocalPreset&) override { return 0; }
    PRSInfo& library;
    int records = 0;
};

/// The page's records behind a descriptor's name, owner and record count, read back by the
/// class library's descriptor reader.
DialogBoxDescriptorRecord WriteAndRead(mapwin::CCVSDataSet& panel, PRSInfo& library)
{
    LibraryMacroBuilder builder(library);
    platform::MemFile records;
    int count = 0;
    {
        ByteOrderArchive out(records, platform::Archive::Mode::Store);
        out.SetSwap(true);
        count = mapwin::WriteDialogDescriptor(panel, out, builder);
    }
    EXPECT_EQ(count, builder.records);
    platform::MemFile file;
    {
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);
        out.WriteShort(library.AddString("Round Trip"));
        out.WriteLong(0);
        out.WriteShort(static_cast<std::uint16_t>(count));
        out.Write(records.Data().data(), records.Data().size());
    }
    file.SeekToBegin();
    ByteOrderArchive in(file, platform::Archive::Mode::Load);
    in.SetSwap(true);
    StringTable strings;  // string numbers as written: the library's own
    OptionCondition condition;
    ClassLibReader reader(in, strings, condition);
    DialogBoxDescriptorRecord descriptor;
    descriptor.Read(reader, nullptr);
    return descriptor;
}

class PageRoundTripTest : public DescriptorFixture {
protected:
    DialogBoxDescriptorRecord WriteAndRead(mapwin::CCVSDataSet& panel) { return test::WriteAndRead(panel, library); }
};

TEST_F(PageRoundTripTest, EveryKindComesBackAsItWas)
{
    // One element of each kind but graphs and drop-down lists (below), each with settings of
    // its own.
    std::vector<PageElement> elements;
    int y = 0;
    auto add = [&](std::int32_t kind, std::int32_t code, auto change) {
        PageElement e = Element(kind, code, {10, y, 70, y + 30});
        y += 40;
        e.edgeStyle = 9;
        e.backgroundColour = 0x102030;
        change(e);
        elements.push_back(e);
    };
    add(0, 0, [](PageElement& e) { e.onColour = 0x00FF00; });
    add(0, 1, [](PageElement& e) { e.shape = 2; });
    add(0, 64, [](PageElement& e) { e.pointSize = 14; });
    add(1, 256, [](PageElement& e) { e.marks = 7; });
    add(1, 257, [](PageElement& e) { e.reversed = 1; });
    add(1, 260, [](PageElement& e) { e.decimalPlaces = 1; });
    add(1, 261, [](PageElement& e) { e.deadAngle = 60; });
    add(1, 262, [](PageElement& e) { e.spinStep = -2.5; });
    add(1, 263, [](PageElement& e) { e.units = 3; });
    add(1, 0, [](PageElement& e) { e.pushValue = 4.0; });
    add(3, 0, [](PageElement& e) { e.bold = 1; });
    add(5, 0, [](PageElement& e) {
        e.scaleMinimum = -10.0f;
        e.scaleMaximum = 10.0f;
        e.values = {-10.0f, 0.0f, 10.0f};
    });
    add(7, 0, [](PageElement& e) { e.pressText = ""; });

    mapwin::CCVSDataSet panel;
    panel.SolidColour = 1;
    panel.BackgroundColour = 0x123456;
    std::vector<Identity> ids = mapwin::IdentitiesFor(elements, ValuesOfDevice());
    mapwin::IdentityCursor cursor{&ids};
    ASSERT_TRUE(mapwin::BuildFromDescriptor(panel.Container(), elements, cursor, true));
    auto* label = dynamic_cast<controls::cCVSTextObject*>(panel.Container().ItemList().at(10));
    ASSERT_NE(label, nullptr);
    label->text = "Level";
    // Set on the control itself: what its descriptor fields leave out would be left out of
    // both pages when set through an element.
    auto* fader = dynamic_cast<controls::cCVSFader*>(panel.Container().ItemList().at(3));
    ASSERT_NE(fader, nullptr);
    fader->slot = 1, fader->trolley = 0, fader->scaleTopLeft = 0, fader->scaleBottomRight = 0, fader->shape = 4;
    // Shown, the controls hold their values, which the records name.
    panel.Container().BindView(&view);
    panel.Container().AttachView(&view);

    const DialogBoxDescriptorRecord descriptor = WriteAndRead(panel);
    EXPECT_EQ(descriptor.BackgroundIsColour, 1);
    EXPECT_EQ(descriptor.BackgroundColour, 0x123456u);
    const mapwin::PageElements read = mapwin::ReadPageElements(descriptor, &library);
    ASSERT_EQ(read.error, "");
    mapwin::CCVSDataSet back;
    std::vector<Identity> backIds = mapwin::IdentitiesFor(read.elements, ValuesOfDevice());
    mapwin::IdentityCursor backCursor{&backIds};
    ASSERT_TRUE(mapwin::BuildFromDescriptor(back.Container(), read.elements, backCursor, true));

    const auto& before = panel.Container().ItemList();
    const auto& after = back.Container().ItemList();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        auto* was = dynamic_cast<mapwin::cCVSControl*>(before[i]);
        auto* now = dynamic_cast<mapwin::cCVSControl*>(after[i]);
        SCOPED_TRACE(was->GetKind());
        EXPECT_EQ(now->GetKind(), was->GetKind());
        EXPECT_EQ(now->ItemRect(), was->ItemRect());
        // Everything the control keeps, not only what its descriptor fields carry.
        auto stored = [](mapwin::cCVSControl& control) {
            return StoredBytes([&](platform::Archive& ar) { control.Serialize(ar); });
        };
        EXPECT_EQ(stored(*now), stored(*was));
        if (auto* binding = dynamic_cast<mapwin::ManagedValueRef*>(was)) {
            EXPECT_TRUE(dynamic_cast<mapwin::ManagedValueRef*>(now)->IsEqual(*binding));
        }
    }
    EXPECT_EQ(dynamic_cast<controls::cCVSTextObject*>(after.at(10))->text, "Level");
    EXPECT_EQ(dynamic_cast<controls::cCVSScale*>(after.at(11))->marks, (std::vector<double>{-10.0, 0.0, 10.0}));
}

TEST_F(PageRoundTripTest, APageWithoutBackgroundWritesOnlyItsObjects)
{
    mapwin::CCVSDataSet panel;
    panel.Container().AddItem(new TestFader, {});
    const DialogBoxDescriptorRecord descriptor = WriteAndRead(panel);
    EXPECT_EQ(descriptor.BackgroundIsColour, 0);
    EXPECT_EQ(descriptor.BackgroundIsImage, 0);
    EXPECT_EQ(descriptor.Elements.size(), 1u);
}

/// A page with a response graph over an equaliser's bands, and a drop-down list.
class GraphAndListRoundTripTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        RegisterControlClasses();
        scripts.registry = &registry;
        mapwin::SetActionScriptHost(&scripts);
    }
    void TearDown() override
    {
        mapwin::SetActionScriptHost(nullptr);
        GraphFixture::TearDown();
    }
    mapwin::ValueByKey ValuesOfEqualisers()
    {
        return [this](std::uint32_t key) -> std::optional<Identity> {
            for (CCOMManagedAES24Link* v : network->GetValues())
                if (v->methodCode == key && v->GetProcessingObject() == eq)
                    return v->GetIdentity();
            return std::nullopt;
        };
    }
    PageLog scripts;
};

TEST_F(GraphAndListRoundTripTest, GraphsAndDropDownListsComeBackAsTheyWere)
{
    mapwin::CCVSDataSet panel;
    auto* graph = new controls::cCVSParametricEqGraph;
    // One band: its frequency, gain, width and bypass, then shape and slope on the bypasses of
    // bands 2 and 3 (band 3's frequency leads as the graph's master).
    const std::vector<CCOMManagedAES24Link*> bound{Eq(3, 1), Eq(1, 1), Eq(1, 2), Eq(1, 3), Eq(1, 4), Eq(2, 4), Eq(3, 4)};
    Bind(*graph, bound, 1);
    graph->SetRect({20, 30, 320, 130});
    graph->curveColour = 0x00FFFF, graph->activeColour = 0x112233, graph->bypassedColour = 0x445566;
    graph->markersColour = 0x778899, graph->zeroLineColour = 0xAABBCC, graph->markerTop = 0;
    panel.Container().AddItem(graph, {});
    auto* list = new controls::cCVSDropDownList;
    list->SetRect({20, 140, 120, 160});
    list->names = {"Quiet", "Show"};
    list->scripts = {"PRESET Quiet", ""};
    list->textColour = 0x00FF00;
    panel.Container().AddItem(list, {});
    panel.Container().BindView(&view);
    panel.Container().AttachView(&view);
    ASSERT_TRUE(graph->IsBound());

    const DialogBoxDescriptorRecord descriptor = test::WriteAndRead(panel, library);
    const mapwin::PageElements read = mapwin::ReadPageElements(descriptor, &library);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.elements.size(), 2u);
    mapwin::CCVSDataSet back;
    std::vector<Identity> ids = mapwin::IdentitiesFor(read.elements, ValuesOfEqualisers());
    mapwin::IdentityCursor cursor{&ids};
    ASSERT_TRUE(mapwin::BuildFromDescriptor(back.Container(), read.elements, cursor, true));
    ASSERT_EQ(back.Container().ItemList().size(), 2u);
    ASSERT_EQ(back.Container().ItemList()[0]->GetKind(), mapwin::kMapParametricEqGraph);
    ASSERT_EQ(back.Container().ItemList()[1]->GetKind(), mapwin::kMapDropDownList);
    back.Container().BindView(&view);
    back.Container().AttachView(&view);

    auto* graphBack = dynamic_cast<controls::cCVSParametricEqGraph*>(back.Container().ItemList().at(0));
    EXPECT_EQ(graphBack->ItemRect(), graph->ItemRect());
    EXPECT_TRUE(graphBack->IsBound()) << "the graph binds its master and bands as they were";
    for (CCOMManagedAES24Link* v : bound)
        EXPECT_EQ(graphBack->UsesValue(v), graph->UsesValue(v)) << v->methodCode;
    // The graph's own colours and marker sides.
    EXPECT_EQ(graphBack->curveColour, 0x00FFFFu);
    EXPECT_EQ(graphBack->activeColour, 0x112233u);
    EXPECT_EQ(graphBack->bypassedColour, 0x445566u);
    EXPECT_EQ(graphBack->markersColour, 0x778899u);
    EXPECT_EQ(graphBack->zeroLineColour, 0xAABBCCu);
    EXPECT_EQ((std::array{graphBack->markerLeft, graphBack->markerRight, graphBack->markerTop, graphBack->markerBottom}),
              (std::array{1, 1, 0, 1}));
    auto* listBack = dynamic_cast<controls::cCVSDropDownList*>(back.Container().ItemList().at(1));
    EXPECT_EQ(listBack->ItemRect(), list->ItemRect());
    EXPECT_EQ(listBack->names, list->names);
    // A global preset is no part of a macro: its command is left out, the entry stays.
    EXPECT_EQ(listBack->scripts, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(listBack->textColour, 0x00FF00u);
}

TEST_F(GraphAndListRoundTripTest, AScriptButtonKeepsEveryCommandOfBothItsScripts)
{
    Possessor holder(&registry);
    auto* store = new cLocalPresetStore(Identity("Scenes"));
    registry.Register(store, &holder);
    for (const char* state : {"Day", "Night"})
        store->states.AddTail(new cLocalPreset(state));
    mapwin::CCVSDataSet panel;
    auto* button = new controls::cCVSScriptButton;
    button->SetRect({20, 30, 60, 50});
    button->forcedOff = 0;
    // A global preset is no part of a macro: its command stays, empty, in its place.
    button->scripts = {"PPRESET Scenes Day;PRESET Show;PPRESET Scenes Night", "PRESET Show"};
    panel.Container().AddItem(button, {});

    const DialogBoxDescriptorRecord descriptor = test::WriteAndRead(panel, library);
    ASSERT_EQ(descriptor.Elements.size(), 1u);
    const auto& read = static_cast<const DialogBoxScriptElement&>(*descriptor.Elements[0]);
    EXPECT_EQ(read.Script, "PPRESET 0 0;;PPRESET 0 0");
    EXPECT_EQ(read.SecondScript, "");
    EXPECT_EQ(read.Rect.right - read.Rect.left, 40);
}

}  // namespace
}  // namespace korvalin::test
