// Pages built from dialog-box descriptors: every element kind and code becomes its control
// with the element's settings, controls take their values from the identity list in element
// order, hidden and mismatched controls are dropped, buttons take their scripts, and a
// damaged descriptor is refused with a message.
#include "DescriptorFixture.h"

#include "controls/cCVSCrossoverGraph.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSParametricEqGraph.h"
#include "controls/cCVSScriptButton.h"
#include "mapwin/AspectClusterSet.h"
#include "mapwin/descriptors/PageFromDescriptor.h"
#include "mapwin/view/CCVSDataSet.h"
#include "model/PossessionNotice.h"
#include "values/ManagedValue.h"
#include "config/ProcessingObjectInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace korvalin::test {
namespace {

using mapwin::PageElement;

// Builds pages from dialog-box descriptors at two levels and checks the controls that result. The
// lower tests hand PageElement lists straight to BuildFromDescriptor with an IdentityCursor, whose
// position moves on as controls take their values from the identity list. The upper ones start
// from descriptor records, which are read into such elements first, and end with panels of the
// library bound to real processing objects. Identities are matched to elements by position alone,
// so an element that takes one too many or too few shifts the values of those after it.
class PageFromDescriptorTest : public DescriptorFixture {};

TEST_F(PageFromDescriptorTest, EveryElementKindBecomesItsControlWithTheElementsSettings)
{
    struct Case {
        std::int32_t kind, code, dropList;
        int type;  // 0: nothing is made
        // Where the cursor stands after the build: 1 for the elements of kinds 0 and 1 that become
        // a control, 0 for everything else in the table.
        std::size_t identitiesTaken;
        // Left at 0 for controls that are not graphs, which skips the band check.
        int bands = 0;
    };
    // The kind picks the family and the code the control within it: kind 1 gives a meter for 257
    // and a rotary for 261. Kind 7 has the same code in both rows, and the drop list flag alone
    // turns the button into a list.
    const Case cases[] = {
        {0, 0, 0, mapwin::kMapSwitch, 1},
        {0, 1, 0, mapwin::kMapLed, 1},
        {0, 64, 0, mapwin::kMapComboBox, 1},
        {0, 65, 0, 0, 0},  // type 6: nothing, and no identity taken
        {0, 7, 0, 0, 0},
        {1, 256, 0, mapwin::kMapFader, 1},
        {1, 257, 0, mapwin::kMapMeter, 1},
        {1, 258, 0, mapwin::kMapFader, 1},
        {1, 259, 0, mapwin::kMapMeter, 1},
        {1, 260, 0, mapwin::kMapTextMeter, 1},
        {1, 261, 0, mapwin::kMapRotary, 1},
        {1, 262, 0, mapwin::kMapSpinButton, 1},
        {1, 263, 0, mapwin::kMapEditControl, 1},
        {1, 0, 0, mapwin::kMapPushButton, 1},
        {1, 999, 0, mapwin::kMapFader, 1},  // any other code: a fader
        {2, 513, 0, mapwin::kMapBitmapImage, 0},
        {2, 514, 0, mapwin::kMapMetafileImage, 0},
        {2, 515, 0, 0, 0},
        {3, 0, 0, mapwin::kMapTextObject, 0},
        {4, 812, 0, mapwin::kMapParametricEqGraph, 0, 12},
        {4, 835, 0, mapwin::kMapCrossoverGraph, 0, 3},
        {4, 879, 0, mapwin::kMapGraphicEqGraph, 0, 15},
        {4, 800, 0, 0, 0},
        {5, 0, 0, mapwin::kMapScale, 0},
        {7, 0, 0, mapwin::kMapScriptButton, 0},
        {7, 0, 1, mapwin::kMapDropDownList, 0},
        {8, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
        PageElement e = Element(c.kind, c.code);
        e.hasDropList = c.dropList;
        // Has to turn up unchanged on every control made, whatever its kind.
        e.edgeStyle = 9;
        // The identity fits the kind: the mute value for kind 0, the level for the others. Kinds
        // that bind nothing leave it untaken.
        const std::vector<Identity> ids{(c.kind == 0 ? static_cast<CCOMManagedAES24Link*>(mute) : level)->GetIdentity()};
        mapwin::IdentityCursor cursor{&ids};
        mapwin::cCVSObjectList built;
        ASSERT_TRUE(mapwin::BuildFromDescriptor(built, {e}, cursor, false));
        // Checked before the empty rows leave the loop, since mode and grid are set even when no
        // control is made.
        EXPECT_EQ(built.mode, mapwin::kModeOperate);
        EXPECT_EQ(built.gridX, 5);
        EXPECT_EQ(built.gridY, 5);
        EXPECT_EQ(cursor.next, c.identitiesTaken);
        if (c.type == 0) {
            EXPECT_TRUE(built.ItemList().empty());
            continue;
        }
        ASSERT_EQ(built.ItemList().size(), 1u);
        auto* made = dynamic_cast<mapwin::cCVSControl*>(built.ItemList().front());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetKind(), c.type);
        EXPECT_EQ(made->owner, &built);
        EXPECT_EQ(made->ItemRect(), (gfx::Rect{10, 20, 60, 80}));
        EXPECT_EQ(made->edgeStyle, 9);
        if (c.bands != 0) {
            auto* graph = dynamic_cast<mapwin::AspectClusterSet*>(made);
            ASSERT_NE(graph, nullptr);
            EXPECT_EQ(graph->clusterCount, c.bands);
        }
    }
}

TEST_F(PageFromDescriptorTest, HiddenAndMismatchedControlsStillTakeTheirIdentities)
{
    // A first element, then a fader on the level that always stays.
    struct Case {
        bool shown, matches, strict;
        bool result;
        // The items left on the page, counting the second fader: 2 when both stay, 1 when the
        // first is dropped.
        std::size_t items;
        std::size_t taken;
    };
    const Case cases[] = {
        {true, true, false, true, 2, 2},
        {false, true, false, true, 1, 2},  // hidden: bound, then discarded
        {true, false, false, true, 1, 2},  // another parameter than its value: dropped
        {true, false, true, false, 0, 1},  // a strict build stops there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shown << c.matches << c.strict);
        // Bound to the level, like the identity waiting for it in the list.
        PageElement first = Element(1, 256);
        first.shown = c.shown ? 1 : 0;
        // Only the key changes; the list still offers the level at this position, so element and
        // value now name different parameters.
        if (!c.matches)
            first.parameterKey = mute->methodCode;
        const std::vector<Identity> ids{level->GetIdentity(), level->GetIdentity()};
        mapwin::IdentityCursor cursor{&ids};
        mapwin::cCVSObjectList built;
        // The identity is taken before the keys are compared. The strict row therefore ends with 1
        // taken and no items, as the second element is never reached, while the lenient build goes
        // on and takes 2.
        EXPECT_EQ(mapwin::BuildFromDescriptor(built, {first, Element(1, 256)}, cursor, c.strict), c.result);
        EXPECT_EQ(built.ItemList().size(), c.items);
        EXPECT_EQ(cursor.next, c.taken);
        for (diagram::CDiagramItem* item : built.ItemList())
            EXPECT_TRUE(dynamic_cast<mapwin::ManagedValueRef*>(item)->IsEqual(*level));
    }
}

TEST_F(PageFromDescriptorTest, AGraphTakesOneIdentityPerParameterItNamesSoTheControlsAfterItKeepTheirs)
{
    PageElement graph = Element(4, 804);  // a four-band equaliser graph over two parameters
    // Two keys need two identities and the fader one, which makes the 3 expected below, in element
    // order.
    graph.graphKeys = {1, 2};
    const std::vector<PageElement> elements{graph, Element(1, 256)};
    const std::vector<Identity> ids = mapwin::IdentitiesFor(elements, ValuesOfDevice());
    ASSERT_EQ(ids.size(), 3u);
    mapwin::IdentityCursor cursor{&ids};
    mapwin::cCVSObjectList built;
    // Strict, so the build would fail if the fader read from a wrong position and found another
    // parameter there.
    ASSERT_TRUE(mapwin::BuildFromDescriptor(built, elements, cursor, true));
    EXPECT_EQ(cursor.next, 3u);
    EXPECT_EQ(Kinds(built), (std::vector<int>{mapwin::kMapParametricEqGraph, mapwin::kMapFader}));
}

TEST_F(PageFromDescriptorTest, ButtonsTakeTheirScriptsAndListsTheirEntries)
{
    // The rows differ in the release text alone, and forcedOff and the image columns change with
    // it: 1 and 2 in the first row, 0 and 4 in the second.
    struct Case {
        std::string release;
        std::int32_t forcedOff, columns;
    };
    for (const Case& c : {Case{"", 1, 2}, Case{"PRESET Loud", 0, 4}}) {
        PageElement e = Element(7, 0);
        e.pressText = "PRESET Quiet";
        e.releaseText = c.release;
        // A cursor without a list is enough, because elements of kind 7 take no identity.
        mapwin::IdentityCursor cursor;
        mapwin::cCVSObjectList built;
        mapwin::BuildFromDescriptor(built, {e}, cursor, false);
        // The result of the build is not checked here; at() throws if the page is empty, so a
        // missing button ends the test rather than reading past the list.
        auto* button = dynamic_cast<controls::cCVSScriptButton*>(built.ItemList().at(0));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->scripts[0], "PRESET Quiet");
        EXPECT_EQ(button->scripts[1], c.release);
        EXPECT_EQ(button->forcedOff, c.forcedOff);
        EXPECT_EQ(button->imageColumns, c.columns);
    }

    PageElement list = Element(7, 0);
    // The flag makes a list of an element that would otherwise be a script button. Names and
    // scripts pair up by position: "Speech" goes with "PRESET Speech".
    list.hasDropList = 1;
    list.entryNames = {"Flat", "Speech"};
    list.entryScripts = {"PRESET Flat", "PRESET Speech"};
    mapwin::IdentityCursor cursor;
    mapwin::cCVSObjectList built;
    mapwin::BuildFromDescriptor(built, {list}, cursor, false);
    auto* drop = dynamic_cast<controls::cCVSDropDownList*>(built.ItemList().at(0));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->names, list.entryNames);
    EXPECT_EQ(drop->scripts, list.entryScripts);
}

TEST_F(PageFromDescriptorTest, ADamagedDescriptorIsRefusedWithAMessageAndTheTextsTellWhy)
{
    struct Case {
        // A function rather than an element, because the descriptor takes over ownership of what
        // it returns.
        std::function<std::unique_ptr<DialogBoxElement>()> make;
        std::string why;
    };
    const Case cases[] = {
        {[] { return std::make_unique<DialogBoxElement>(OptionCondition{}, 9); }, "element 2 is of unknown kind 9."},
        {[] {
             auto e = std::make_unique<DialogBoxScriptElement>();
             e->Mode = 2;
             return e;
         },
         "element 2 is a button of unknown form 2."},
        {[] {
             auto e = std::make_unique<DialogBoxScriptElement>();
             e->Mode = 1;
             e->EntryTexts = {1, 2};
             e->EntryScripts = {3};
             return e;
         },
         "element 2 has 2 entry names but 1 entry scripts."},
        {[] {
             auto e = std::make_unique<DialogBoxGraphElement>();
             e->Parameters = {1, 2, 3};
             return e;
         },
         "element 2 names 3 entries where its parameters come in pairs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DialogBoxDescriptorRecord descriptor;
        descriptor.NameId = library.AddString("Damaged Panel");
        // Set so that a background applied too early would show: the page's SolidColour must still
        // be 0 after the refusal.
        descriptor.BackgroundIsColour = 1;
        // A sound element comes first. It makes the damaged one element 2, as the messages count
        // from 1, and shows that reading gives all elements or none: the good one is not returned
        // either.
        descriptor.Elements.push_back(std::make_unique<DialogBoxElement>());
        descriptor.Elements.push_back(c.make());
        const mapwin::PageElements read = mapwin::ReadPageElements(descriptor, &library);
        EXPECT_TRUE(read.elements.empty());
        const std::string message = "The control panel \"Damaged Panel\" is damaged and cannot be shown: " + c.why;
        EXPECT_EQ(read.error, message);

        // The page is left as it was.
        mapwin::CCVSDataSet panel;
        // An item already on the page, which would be missing if the build emptied the page before
        // it found the damage.
        panel.Container().AddItem(new TestFader, {});
        // Boxes add up over the rows, so the new one is found by the difference.
        const std::size_t boxes = ui.Boxes().size();
        // Shows in a message box the same text that ReadPageElements only returns in its error
        // field.
        EXPECT_FALSE(mapwin::BuildFromDialogDescriptor(panel, descriptor, &library, ValuesOfDevice()));
        ASSERT_EQ(ui.Boxes().size(), boxes + 1);
        EXPECT_EQ(ui.Boxes().back().text, message);
        EXPECT_EQ(panel.Container().ItemList().size(), 1u);
        EXPECT_EQ(panel.title, "");
        EXPECT_EQ(panel.SolidColour, 0);
    }
}

TEST_F(PageFromDescriptorTest, TheShippedEqualiserPanelBindsToItsObject)
{
    CDEVProcessingObjectInstance* eq = network->AddProcessingObject(kEq, device->Configurations[0].get(), device);
    ASSERT_NE(eq, nullptr);
    const DialogBoxDescriptorRecord* descriptor = library.GetClassDialog(kEq, 0);
    ASSERT_NE(descriptor, nullptr);

    // Built for the object, the panel holds the elements of the object's settings: of the
    // graphs for four and for six bands, the one for four. Built for no object, it holds both.
    std::unique_ptr<mapwin::CCVSDataSet> every = mapwin::MakeControlPanelPage(
        "//Stage/EQ", *descriptor, &library, mapwin::ValuesOf(*eq, *GetDesignRegistry()));
    ASSERT_NE(every, nullptr);
    int graphs = 0;
    for (diagram::CDiagramItem* item : every->Container().ItemList())
        graphs += item->GetKind() == mapwin::kMapParametricEqGraph ? 1 : 0;
    EXPECT_EQ(graphs, 2);
    std::unique_ptr<mapwin::CCVSDataSet> made = mapwin::MakeControlPanelPage(
        "//Stage/EQ", *descriptor, &library, mapwin::ValuesOf(*eq, *GetDesignRegistry()), {nullptr, eq});
    ASSERT_NE(made, nullptr);
    mapwin::CCVSDataSet& panel = *made;
    // A control panel page and a map window page exclude each other; the panel also shows no title
    // block.
    EXPECT_TRUE(panel.IsControlPanel());
    EXPECT_FALSE(panel.IsMapWindow());
    EXPECT_EQ(panel.ShowTitleBlock, 0);
    EXPECT_EQ(panel.title, "EQ Controls");
    EXPECT_EQ(panel.SolidColour, 1);
    EXPECT_EQ(panel.BackgroundColour, 0x303030u);
    mapwin::cCVSObjectList& page = panel.Container();
    EXPECT_EQ(page.mode, mapwin::kModeOperate);
    // Picture, title, graph, scale, button, list, window link button with a caption on each
    // button, the combo box on the first band's shape with its label, and three bands of
    // fader, rotary, switch and label.
    std::map<int, int> counts;
    for (diagram::CDiagramItem* item : page.ItemList())
        ++counts[item->GetKind()];
    // The seven texts are the title, the captions of the two buttons, the combo box's label and
    // the labels of the three bands: 1 + 2 + 1 + 3.
    EXPECT_EQ(counts, (std::map<int, int>{{mapwin::kMapBitmapImage, 1},
                                          {mapwin::kMapFader, 3},
                                          {mapwin::kMapTextObject, 7},
                                          {mapwin::kMapRotary, 3},
                                          {mapwin::kMapSwitch, 3},
                                          {mapwin::kMapWindowLinkButton, 1},
                                          {mapwin::kMapParametricEqGraph, 1},
                                          {mapwin::kMapScale, 1},
                                          {mapwin::kMapScriptButton, 1},
                                          {mapwin::kMapDropDownList, 1},
                                          {mapwin::kMapComboBox, 1}}));
    gfx::Rect extent;
    page.GetExtent(extent);
    // The left margin is repeated on the right, and the top one at the bottom: items reaching from
    // x = 10 to x = 400 give an extent of 410.
    EXPECT_EQ(panel.extentX, extent.right + extent.left);
    EXPECT_EQ(panel.extentY, extent.bottom + extent.top);

    // The graph is live: bound to the equaliser's four bands, it draws what their values
    // say, and a band dragged in Operate mode changes them.
    controls::cCVSParametricEqGraph* graph = nullptr;
    for (diagram::CDiagramItem* item : page.ItemList())
        if (auto* found = dynamic_cast<controls::cCVSParametricEqGraph*>(item))
            graph = found;
    ASSERT_NE(graph, nullptr);
    // The order matters: Validate comes before the question whether the graph is bound, and
    // RefreshClusters before the bands are read.
    graph->Validate();
    ASSERT_TRUE(graph->IsBound());
    graph->RefreshClusters();
    ASSERT_EQ(graph->Bands().size(), 4u);
    // The tolerance is relative, a millionth of each centre, so 0.0001 at 100 and 0.004 at 4000.
    for (auto [band, centre] : {std::pair{0, 100.0}, {1, 400.0}, {2, 1000.0}, {3, 4000.0}})
        EXPECT_NEAR(graph->Bands()[static_cast<std::size_t>(band)].frequency, centre, centre * 1e-6) << band;
    // The object's continuous values by method code; the cast leaves out switches and other types.
    // Codes 1 and 5 are the frequencies of bands 1 and 2, and 6 is the gain of band 2.
    std::map<std::uint32_t, CCOMManagedContinuous*> reals;
    for (const Identity& id : eq->ValueIds)
        if (auto* value = dynamic_cast<CCOMManagedContinuous*>(GetDesignRegistry()->Find(id)))
            reals[value->methodCode] = value;
    // Looked up with count first, because the index operator would add a null pointer for a
    // missing code, which is then dereferenced.
    ASSERT_TRUE(reals.count(5) && reals.count(6)) << "band 2's frequency and gain";

    CCOMManagedContinuous& gain = *reals[6];
    // Changes the stored value only. The notice sent next tells the value's holders, and as
    // RefreshClusters is not called again, the graph has to follow from that notice.
    gain.law.SetValue(6.0);
    PossessionValueNotice changed(kNoticeValueChanged, 0);
    gain.NotifyHolders(changed, nullptr, true, false);
    const controls::cCVSParametricEqGraph::Band& second = graph->Bands()[1];
    EXPECT_NEAR(second.gain, 6.0, 1e-4);
    // Magnitude is a plain factor, so it is turned into decibels: about 1.995 at the band's centre
    // gives 20 * log10(1.995) = 6.0.
    EXPECT_NEAR(20.0 * std::log10(second.section.Magnitude(400.0)), 6.0, 0.05) << "the curve rises at the band";
    // The first band's own section stays flat at 400, a factor of 1 or 0 dB, so the rise belongs
    // to the second band alone.
    EXPECT_NEAR(20.0 * std::log10(graph->Bands()[0].section.Magnitude(400.0)), 0.0, 1e-6);

    // A copy of the point, so it still gives the start of the drag after the handle has moved.
    const gfx::Point handle = second.handle.Position();
    EXPECT_EQ(handle, (gfx::Point{graph->Plot().PixelOfFrequency(400.0), graph->Plot().PixelOfGain(6.0)}));
    // The same height as the start, so the drag moves the frequency and should leave the gain
    // where it was.
    const gfx::Point to{graph->Plot().PixelOfFrequency(2000.0), handle.y};
    graph->OnOperateLButtonDown(0, handle, {});
    // A short move on the way. The frequency expected at the end is that of the last point, so the
    // steps must not add up.
    graph->OnOperateMouseMove(0, {handle.x + 10, handle.y});
    graph->OnOperateMouseMove(0, to);
    graph->OnOperateLButtonUp(0, to);
    // The pointer stands on whole pixels, so 2000 is met only roughly: 2 percent allows 1960 to
    // 2040.
    EXPECT_NEAR(reals[5]->law.GetValue(), 2000.0, 2000.0 * 0.02) << "band 2's frequency";
    // One pixel is 38 / 70, or about 0.54 dB, which the 0.6 allowed just covers.
    EXPECT_NEAR(gain.law.GetValue(), 6.0, 0.6) << "within a pixel of the 70 the plot gives 38 dB";
    EXPECT_NEAR(reals[1]->law.GetValue(), 100.0, 1e-6) << "band 1 stays";
}

TEST_F(PageFromDescriptorTest, TheShippedCrossoverPanelsSpanTheirPlotWithTheFrequencyRange)
{
    for (std::uint32_t classId : {320u, 321u}) {
        SCOPED_TRACE(classId);
        CDEVProcessingObjectInstance* crossover =
            network->AddProcessingObject(classId, device->Configurations[0].get(), device);
        ASSERT_NE(crossover, nullptr);
        const DialogBoxDescriptorRecord* descriptor = library.GetClassDialog(classId, 0);
        ASSERT_NE(descriptor, nullptr);
        // The object is passed along with its values, so the panel holds the elements that fit
        // this object's settings.
        std::unique_ptr<mapwin::CCVSDataSet> made =
            mapwin::MakeControlPanelPage("//Stage/X", *descriptor, &library,
                                         mapwin::ValuesOf(*crossover, *GetDesignRegistry()), {nullptr, crossover});
        ASSERT_NE(made, nullptr);
        controls::cCVSCrossoverGraph* graph = nullptr;
        for (diagram::CDiagramItem* item : made->Container().ItemList())
            if (auto* found = dynamic_cast<controls::cCVSCrossoverGraph*>(item))
                graph = found;
        ASSERT_NE(graph, nullptr);
        graph->Validate();
        ASSERT_TRUE(graph->IsBound());
        graph->RefreshClusters();
        // The range's ends at the plot's edges, wherever the panel put the graph.
        const gfx::Rect plot = graph->Plot();
        // One pixel is allowed for rounding a frequency to a whole position.
        EXPECT_NEAR(graph->XOfFrequency(graph->lowerLimit), plot.left, 1);
        EXPECT_NEAR(graph->XOfFrequency(graph->upperLimit), plot.right, 1);
        // Every corner stands inside the plot.
        for (int band = 0; band < static_cast<int>(graph->Bands().size()); ++band) {
            // Only the outer sides are compared: the lower corner with the left edge and the upper
            // corner with the right one.
            const auto shape = graph->ShapeOf(band);
            EXPECT_GE(shape.lowerCorner.x, plot.left) << band;
            EXPECT_LE(shape.upperCorner.x, plot.right) << band;
        }
    }
}

}  // namespace
}  // namespace korvalin::test
