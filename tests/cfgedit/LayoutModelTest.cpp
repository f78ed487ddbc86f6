#include "tests/cfgedit/LayoutFixture.h"

#include "cfgedit/layout/CCFGLabel.h"
#include "cfgedit/layout/LayoutFeeds.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/OptionDescriptorRecord.h"
#include "classlib/PortDescriptorRecord.h"
#include "config/ConfigurationCompiler.h"
#include "model/ObjectRegistry.h"
#include "values/ManagedValue.h"

#include <algorithm>
#include <optional>

namespace korvalin::test {
namespace {

using gfx::Rect;

/// The graph of the chain In1 -> equaliser -> gain -> Out1, fed straight to the compiler.
struct DirectFeed : CCFGLayout {
    // Both objects are borrowed and have to be set before Compile, because EmitConnections hands
    // them straight to the graph.
    CDEVProcessingObjectInstance* eq = nullptr;
    CDEVProcessingObjectInstance* gain = nullptr;
    // One tag per connection, in the order in which the first test draws its wires. That test
    // compares tags and wires by index, so the two orders must stay the same.
    CCFGSignalTag tags[3];
    // The next three overrides do nothing: the test sets the object pointers itself, so there is
    // nothing to store, to find again after a read, or to drop.
    void Serialize(platform::Archive&) override {}
    void ResolveObjects(const std::function<Possession*(const std::string&)>&) override {}
    void RemoveObject(const CDEVProcessingObjectInstance*) override {}
    // The indexes that the Add calls return are what the Connect calls take, so objects and pins
    // come first. The && chain stops at the first connection the graph refuses and passes that
    // failure on as false.
    bool EmitConnections(CompileGraph& graph) override
    {
        const std::int32_t e = graph.AddObject(eq);
        const std::int32_t g = graph.AddObject(gain);
        const std::int32_t in = graph.AddPin(false, "In1");
        const std::int32_t out = graph.AddPin(true, "Out1");
        return graph.ConnectPinToObject(&tags[0], in, e, "Input") &&
               graph.ConnectObjectToObject(&tags[1], e, "Output", g, "Input") &&
               graph.ConnectObjectToPin(&tags[2], g, "Output", out);
    }
};

// Base of the tests below. It is kept apart from BuildChain so that a test can start without the
// chain and add just the boxes it needs; the four pointers are null until then.
class LayoutModel : public LayoutTest {
protected:
    /// The chain of DirectFeed on the layout, wires not drawn yet.
    void BuildChain()
    {
        // The rectangles are fixed because some tests click and drag at coordinates: eq covers
        // 200..260 by 40..80, so its centre is (230, 60).
        StartEmpty();
        Bind();
        eq = Box(kEq, {200, 40, 260, 80});
        gain = Box(kGain, {200, 160, 260, 200});
        in = layout().AddInputBlock("Inputs", {"In1"}, {20, 40, 80, 80});
        out = layout().AddOutputBlock("Outputs", {"Out1"}, {400, 40, 460, 80});
        // Closes the undo record of the setup, so that what a test does next is not recorded
        // together with it.
        diagram::CommitUndo();
    }
    // Both pin helpers need their block to exist and to have a pin: they dereference the pointer
    // and take the first port unchecked.
    CCFGPin* InPin() { return static_cast<CCFGPin*>(in->ports.front().get()); }
    CCFGPin* OutPin() { return static_cast<CCFGPin*>(out->ports.front().get()); }

    CCFGObjectBox* eq = nullptr;
    CCFGObjectBox* gain = nullptr;
    // Also tells WireStrip whether the port blocks exist already: it adds the two blocks when this
    // is null.
    CCFGInputBlock* in = nullptr;
    CCFGOutputBlock* out = nullptr;
};

// Compiles one configuration twice, first from the drawn layout and then from DirectFeed, and
// expects identical bytes. A difference points at what the layout emits, since device,
// configuration and objects are the same.
TEST_F(LayoutModel, WiredWithTheMouseItCompilesToTheImageOfTheSameGraphFedDirectly)
{
    BuildChain();
    WireByMouse(InPin(), Pin(eq, CCFGPin::kInput, "Input"));
    WireByMouse(Pin(eq, CCFGPin::kOutput, "Output"), Pin(gain, CCFGPin::kInput, "Input"));
    WireByMouse(Pin(gain, CCFGPin::kOutput, "Output"), OutPin());
    ASSERT_EQ(layout().WireList().size(), 3u);
    for (diagram::CDiagramWire* wire : layout().WireList())
        EXPECT_TRUE(static_cast<CCFGWire*>(wire)->Valid);

    // Layout is left unset in this compiler, while the second one gets the direct feed through
    // that member.
    ConfigurationCompiler fromLayout;
    ASSERT_TRUE(fromLayout.Compile(device, config(), nullptr, NoQuestions)) << fromLayout.FailureText;
    const std::vector<std::uint8_t> image = fromLayout.CompiledImage();
    DirectFeed direct;
    // The direct graph takes the very objects shown by the boxes, so their settings cannot make
    // the images differ.
    direct.eq = eq->GetObject();
    direct.gain = gain->GetObject();
    ConfigurationCompiler fromGraph;
    fromGraph.Layout = &direct;
    ASSERT_TRUE(fromGraph.Compile(device, config(), nullptr, NoQuestions)) << fromGraph.FailureText;
    // Two empty images would also be equal, so the comparison below needs this check.
    EXPECT_FALSE(image.empty());
    EXPECT_EQ(image, fromGraph.CompiledImage());
    // The compiler wrote where each signal lives into the wires, as into the direct tags.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<CCFGWire*>(layout().WireList()[i])->SignalLocation, direct.tags[i].SignalLocation);
}

// Runs each edit, undoes it completely and compares the state text with the one from before. The
// edits build on each other: the drag and the deletion need the wire drawn by the first, which is
// why an edit is run again after its undo.
TEST_F(LayoutModel, EveryEditUndoesBackToTheExactEarlierState)
{
    BuildChain();
    struct Edit {
        const char* what;
        // Called twice, with an undo in between. The drag therefore works by coordinates and the
        // deletion looks its wire up afresh, neither holding on to an item that an undo could
        // replace.
        std::function<void()> run;
    };
    const std::vector<Edit> edits = {
        {"wire", [&] { WireByMouse(InPin(), Pin(eq, CCFGPin::kInput, "Input")); }},
        {"drag a box, its wire following", [&] { Click({300, 300}), Drag({230, 60}, {230, 120}); }},
        {"delete a wire", [&] {
             Click({300, 300});
             // Selects the wire directly, which spares the test from hitting a thin line with a
             // click.
             layout().WireList().front()->selected = 1;
             layout().DeleteSelection({});
         }},
    };
    for (const Edit& edit : edits) {
        // Without this the undo loop below would run on into the earlier edits, and the state
        // would end up older than the one noted in before.
        UndoHistory::Instance().Clear();
        const std::string before = State();
        edit.run();
        diagram::CommitUndo();
        // An edit that changed nothing would pass the undo comparison too, so it has to show a
        // change first.
        EXPECT_NE(State(), before) << edit.what;
        // Every step the edit left is undone (drawing a wire leaves one per click).
        while (UndoHistory::Instance().CanUndo())
            UndoHistory::Instance().Undo();
        EXPECT_EQ(State(), before) << edit.what;
        edit.run();  // the next edit starts from this one
        diagram::CommitUndo();
    }
}

// Follows the tie between a box and its object through deletion, an undone change and an undone
// paste. After each step the configuration has to hold exactly the objects that the remaining
// boxes show.
TEST_F(LayoutModel, ABoxLeavingTheLayoutTakesItsObjectOutOfTheDesign)
{
    BuildChain();
    WireByMouse(Pin(eq, CCFGPin::kOutput, "Output"), Pin(gain, CCFGPin::kInput, "Input"));
    diagram::CommitUndo();
    CDEVProcessingObjectInstance* eqObject = eq->GetObject();
    // Copied by value, and the registry fetched, while the object still exists: the lookup after
    // the deletion must not go through eqObject.
    const Identity eqIdentity = *eqObject;
    ObjectRegistry& registry = *eqObject->GetRegistry();
    ASSERT_EQ(config()->GetProcessingObjects().size(), 2u);

    // Deleted: the object leaves the configuration and the registry, and no undo can bring back
    // a box without its object.
    Click({300, 300});
    // Selects the equaliser by a click at its centre, (230, 60), after the click at (300, 300),
    // where no box or block lies.
    Click(eq->ItemRect().Centre());
    layout().DeleteSelection({});
    diagram::CommitUndo();
    EXPECT_EQ(config()->GetProcessingObjects(), std::vector<CDEVProcessingObjectInstance*>{gain->GetObject()});
    EXPECT_EQ(registry.Find(eqIdentity), nullptr);
    // Undoes whatever the history still offers. One box has to remain, the gain, since the
    // equaliser's object is gone for good.
    while (UndoHistory::Instance().CanUndo())
        UndoHistory::Instance().Undo();
    ASSERT_EQ(layout().Boxes().size(), 1u);
    EXPECT_EQ(config()->GetProcessingObjects().size(), 1u);

    // A box changed and put back by undo keeps its object: the copy shows it.
    CDEVProcessingObjectInstance* gainObject = gain->GetObject();
    // Records the box as changed without changing it, which is enough for the undo to put a copy
    // in its place. From here on the box is fetched from Boxes() and no longer through gain.
    diagram::RecordItem(diagram::kUndoItemChanged, &layout(), gain);
    diagram::CommitUndo();
    UndoHistory::Instance().Undo();
    ASSERT_EQ(layout().Boxes().size(), 1u);
    EXPECT_EQ(layout().Boxes()[0]->GetObject(), gainObject);
    EXPECT_EQ(config()->GetProcessingObjects(), std::vector<CDEVProcessingObjectInstance*>{gainObject});

    // Pasted, then the paste undone: the pasted box's new object goes with it.
    diagram::CDiagramClipboard clipboard;
    layout().SelectItem(layout().Boxes()[0], 1, {});
    layout().Copy(clipboard, {});
    // Leaves the paste as the one thing to undo, so that the single Undo below has to remove both
    // the box and its new object.
    UndoHistory::Instance().Clear();
    layout().Paste(clipboard, {});
    ASSERT_EQ(layout().Boxes().size(), 2u);
    // The paste made a second object instead of letting two boxes share one.
    ASSERT_EQ(config()->GetProcessingObjects().size(), 2u);
    UndoHistory::Instance().Undo();
    EXPECT_EQ(layout().Boxes().size(), 1u);
    EXPECT_EQ(config()->GetProcessingObjects(), std::vector<CDEVProcessingObjectInstance*>{gainObject});
}

TEST_F(LayoutModel, ABoxReadFromAFileTakesOnlyAnObjectItsConfigurationHolds)
{
    // A read box finds its object by path among the device's objects. A damaged file can name
    // one that only another configuration holds, or none holds, which the check after the read
    // deletes: the box must not take it.
    StartEmpty();
    // A second configuration on the same device: both objects made below have the same class and
    // device, so the configuration is what sets them apart.
    CDEVConfigurationInstance* other = device->AddConfiguration("Evening");
    ASSERT_NE(other, nullptr);
    CDEVProcessingObjectInstance* own = network->AddProcessingObject(kEq, config(), device);
    CDEVProcessingObjectInstance* foreign = network->AddProcessingObject(kEq, other, device);
    ASSERT_TRUE(own && foreign);
    struct Case {
        const char* what;
        // The object whose path the box carries and which the resolver hands out, followed by the
        // one the box should end up with, null when it has to refuse.
        CDEVProcessingObjectInstance* named;
        CDEVProcessingObjectInstance* taken;
    };
    for (const Case& c : {Case{"held by the box's configuration", own, own},
                          Case{"held by another configuration", foreign, nullptr}}) {
        SCOPED_TRACE(c.what);
        auto* box = new CCFGObjectBox;
        // Fills in by hand what a read box would know: its class and the path of its object, but
        // no object yet.
        box->ClassId = kEq;
        box->ClassName = c.named->GetClass()->GetName();
        box->Path = c.named->GetPath();
        layout().AddItem(box, {});
        // The resolver gives out the foreign object as readily as the own one. The refusal
        // therefore has to come from the layout or the box, not from a failed lookup.
        layout().ResolveObjects([&](const std::string& text) -> Possession* {
            return text == c.named->GetPath().GetText() ? c.named : nullptr;
        });
        EXPECT_EQ(box->GetObject(), c.taken);
    }
}

// Merges freshly made port blocks into a layout that already has some. Blocks are matched by name:
// "Inputs" finds its predecessor and takes over place and wire, while "Renamed" finds none, so the
// old "Outputs" goes and its wire hangs loose.
TEST_F(LayoutModel, MergeKeepsPlaceAndWiresOfBlocksThatKeepTheirName)
{
    BuildChain();
    layout().Connect(*InPin(), *Pin(eq, CCFGPin::kInput, "Input"));
    layout().Connect(*Pin(gain, CCFGPin::kOutput, "Output"), *OutPin());
    // MergePortBlocks tells old blocks from new ones by this flag, so the blocks from BuildChain
    // have to give it up before the new ones are added.
    in->Fresh = out->Fresh = false;  // as read from a file
    const Rect unplaced = Rect::FromSize({CCFGLayoutModel::kUnplaced, CCFGLayoutModel::kUnplaced}, {60, 40});
    CCFGInputBlock* inputs = layout().AddInputBlock("Inputs", {"In1"}, unplaced);
    CCFGOutputBlock* renamed = layout().AddOutputBlock("Renamed", {"Out1"}, unplaced);
    // The old blocks are replaced here, so in and out, and with them InPin and OutPin, are not
    // used again below.
    layout().MergePortBlocks();

    auto& items = layout().ItemList();
    // Two port blocks and two boxes: the new blocks have taken the places of the old ones instead
    // of joining them.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], inputs);
    EXPECT_EQ(items[1], renamed);
    EXPECT_FALSE(inputs->Fresh || renamed->Fresh);
    // The rectangle of the old block. The new one was made at the unplaced corner with the same
    // size, 60 by 40, so it is the position that shows the takeover.
    EXPECT_EQ(inputs->ItemRect(), (Rect{20, 40, 80, 80}));
    // Returns the items at the ends of wire w in the order in which the wire yields its end
    // vertices, with null for an end bound to nothing.
    auto endItems = [&](std::size_t w) {
        std::vector<diagram::CDiagramItem*> ends;
        diagram::VertexList list;
        layout().WireList()[w]->CollectVerticesOfKind(list, diagram::kVertexPortEnd);
        for (auto* v : list)
            ends.push_back(static_cast<diagram::CDiagramPortVertex*>(v)->item);
        return ends;
    };
    EXPECT_EQ(endItems(0), (std::vector<diagram::CDiagramItem*>{inputs, eq}));
    // The renamed port's old block went, and its wire lost that end.
    EXPECT_EQ(endItems(1), (std::vector<diagram::CDiagramItem*>{gain, nullptr}));
    // The wire stays in the list with a loose end and is marked invalid rather than deleted.
    EXPECT_FALSE(static_cast<CCFGWire*>(layout().WireList()[1])->Valid);
}

TEST_F(LayoutModel, PlacingStacksInColumnsOneGridStepApart)
{
    // Nothing placed: the left column starts one grid step in.
    EXPECT_EQ(layout().PlaceItem({0, 0, 40, 30}, CCFGLayoutModel::kLeft), (Rect{10, 10, 50, 40}));
    // The corner at kUnplaced marks an item as waiting for a place; its size is kept for when it
    // gets one.
    const Rect unplaced = Rect::FromSize({CCFGLayoutModel::kUnplaced, CCFGLayoutModel::kUnplaced}, {60, 40});
    for (int i = 0; i < 3; ++i)
        Box(kGain, unplaced);
    // The client size has to be known before the view is attached, because the column for boxes is
    // worked out from its width.
    layout().SetClientRect({0, 0, 600, 400});
    layout().AttachView(&view);
    std::vector<Rect> rects;
    for (CCFGObjectBox* box : layout().Boxes())
        rects.push_back(box->ItemRect());
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].top, 10);
    // Each box starts one grid step of 10 below the previous one. With boxes 40 high the tops are
    // 10, 60 and 110.
    for (std::size_t i = 1; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].left, rects[0].left);
        EXPECT_EQ(rects[i].top, rects[i - 1].bottom + 10);
    }
    // The column is centred and rounded down to the grid by the integer division: (600 - 60) / 2
    // is 270, and 270 / 10 * 10 leaves 270.
    EXPECT_EQ(rects[0].left, (600 - 60) / 2 / 10 * 10);
}

TEST_F(LayoutModel, TheScrollRangeCoversWhatIsPlacedNotWhatWaitsUnplaced)
{
    Box(kGain, {100, 50, 160, 90});
    layout().AddItemAt0(new CCFGLabel("Note", {0, 0, 40, 20}));
    // Sends the box and the label to the unplaced corner. Attaching the view brings back the box
    // but not the label, which gives the scroll range one item of either kind.
    layout().MarkAllUnplaced();
    layout().SetClientRect({0, 0, 600, 400});
    layout().BindView(&view);
    layout().AttachView(&view);
    layout().UpdateExtent();
    // The box is placed again in its column; the label waits at the unplaced corner.
    const gfx::Size total = view.TotalSize();
    // Above 0 because the box counts, and below 1000 because the label's waiting position must not
    // stretch the range.
    EXPECT_GT(total.cx, 0);
    EXPECT_LT(total.cx, 1000);
    EXPECT_LT(total.cy, 1000);
}

// Finding an object by its label also selects its box, and the settings copy and paste then work
// on that selection. A paste is refused with a message as soon as the selection mixes in something
// that is not an object box of the same kind.
TEST_F(LayoutModel, LocateIgnoresCaseAndPasteChecksTheSelection)
{
    BuildChain();
    gain->GetObject()->Label = "Main Gain";
    EXPECT_TRUE(layout().LocateObject("MAIN gain"));
    EXPECT_EQ(layout().GetSingleSelectedItem(), gain);
    EXPECT_FALSE(layout().LocateObject("nothing"));

    // Locates the gain again after the failed search, so that CopySettings surely has it as its
    // selection.
    ASSERT_TRUE(layout().LocateObject("Main Gain"));
    ASSERT_TRUE(CopySettings(layout()));
    SettingsClipboard::Instance().Coefficients.push_back(0);  // something to paste
    CCFGObjectBox* other = Box(kGain, {300, 160, 360, 200});
    // Selects a second gain together with the input block, which makes the selection dissimilar.
    layout().SelectItem(other, 1, {});
    layout().SelectItem(in, 1, {});
    const std::vector<std::uint16_t> options = [&] {
        std::vector<std::uint16_t> v;
        for (auto& s : other->GetObject()->Settings)
            v.push_back(s->Value);
        return v;
    }();
    EXPECT_FALSE(PasteSettings(layout()));
    // Exactly one message: the refused paste explains itself once, and the copy before it stayed
    // silent.
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes().back().text, "Cannot copy settings between dissimilar objects");
    // The 0 takes the port block out of the selection. Nothing else changes, so it was the block
    // that stood in the way of the paste.
    layout().SelectItem(in, 0, {});
    EXPECT_TRUE(PasteSettings(layout()));
    EXPECT_EQ(other->GetObject()->Settings.size(), options.size());
}

// Copies the equaliser's values twice, the second time with one value not sending and another tied
// to a control port, and expects just those two to be missing. The filter for pasting differs: it
// skips the port's value but accepts the one that does not send.
TEST_F(LayoutModel, CopySettingsLeavesOutValuesDrivenByAControlPortOrNotSending)
{
    BuildChain();
    // Turns the stored settings back into the live values they were taken from, in clipboard
    // order, so that two copies can be compared by pointer.
    auto storedSources = [&] {
        std::vector<Possession*> sources;
        for (const auto& store : SettingsClipboard::Instance().Stores)
            sources.push_back(store->FindStoredObject());
        return sources;
    };
    layout().SelectItem(eq, 1, {});
    ASSERT_TRUE(CopySettings(layout()));
    const std::vector<Possession*> all = storedSources();
    // Two values are needed, one for each reason to be left out.
    ASSERT_GE(all.size(), 2u) << "the equaliser has values to copy";
    auto* notSending = dynamic_cast<CCOMManagedAES24Link*>(all[0]);
    auto* onPort = dynamic_cast<CCOMManagedAES24Link*>(all[1]);
    ASSERT_TRUE(notSending && onPort);
    notSending->sendEnabled = 0;
    // An input port item whose Value refers to the second value is what makes that value count as
    // driven by a control port. The configuration has to own the item before the next copy.
    auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
    item->Value = *onPort;
    config()->PortItems.push_back(std::move(item));

    ASSERT_TRUE(CopySettings(layout()));
    // The first two values fall out and the rest keep their order: from a, b, c, d there would
    // remain c, d.
    std::vector<Possession*> expected(all.begin() + 2, all.end());
    EXPECT_EQ(storedSources(), expected);
    // Pasting leaves the port's value alone as well.
    const auto copyable = CollectCopyableValues(*eq);
    EXPECT_EQ(std::count(copyable.begin(), copyable.end(), onPort), 0);
    EXPECT_EQ(std::count(copyable.begin(), copyable.end(), notSending), 1);
}

/// A class whose last port applies only under its first option's current value (the shipped
/// library has no such port, so the test's library gets one): the option, the values before
/// and after, the port that goes and one that stays.
struct PortChange {
    // Filled by MakePortFollowOption. The option is identified by the id of its name; kept and
    // lost hold a pin's direction and name, as the pin lookups take them.
    std::uint32_t classId = 0;
    std::uint16_t option = 0;
    std::uint16_t before = 0, after = 0;
    std::pair<int, std::string> kept, lost;
};

std::optional<PortChange> MakePortFollowOption(PRSInfo& library)
{
    for (ClassDescriptor* cls : library.GetClasses(false)) {
        const auto options = cls->GetOptions();
        // The option needs two values so that before and after differ, and the class two ports so
        // that the first can stay while the last goes.
        if (options.empty() || options.front()->ValueNames.size() < 2 || cls->Ports.size() < 2)
            continue;
        const OptionDescriptorRecord* option = options.front();
        PortDescriptorRecord& first = *cls->Ports.front();
        PortDescriptorRecord& last = *cls->Ports.back();
        PortChange c;
        c.classId = cls->Id;
        c.option = option->NameId;
        c.before = option->DefaultValue;
        // The next value, wrapping round at the end: with two values a default of 1 gives (1 + 1)
        // % 2 = 0, and a default of 0 gives 1.
        c.after = static_cast<std::uint16_t>((option->DefaultValue + 1) % option->ValueNames.size());
        c.kept = {first.IsOutput ? CCFGPin::kOutput : CCFGPin::kInput, library.GetString(first.NameId)};
        c.lost = {last.IsOutput ? CCFGPin::kOutput : CCFGPin::kInput, library.GetString(last.NameId)};
        // Changes the class in the library, not a single object, so it has to happen before the
        // test creates an object of that class.
        last.Condition = {option->NameId, static_cast<std::int16_t>(c.before)};
        return c;
    }
    return std::nullopt;
}

TEST_F(LayoutModel, PinsFollowAnOptionChangeAndWiresStayOnThePinsThatRemain)
{
    const std::optional<PortChange> change = MakePortFollowOption(library);
    ASSERT_TRUE(change.has_value()) << "the library has no class with an option and two ports";
    Bind();
    CDEVProcessingObjectInstance* object = network->AddProcessingObject(change->classId, config(), device);
    ASSERT_NE(object, nullptr);
    // Sets the value under which the last port applies, so that both pins are there to be wired.
    object->SetOptionValue(change->option, change->before);
    CCFGObjectBox* box = layout().AddObjectBox(*object, {200, 40, 260, 80});
    // One wire on a pin that stays and one on a pin that goes, each from or to a block.
    auto wireTo = [&](const std::pair<int, std::string>& p) {
        CCFGPin* pin = Pin(box, p.first, p.second);
        // The direction of the pin decides the other end: an input is fed from a new input block,
        // an output leads to a new output block.
        if (p.first == CCFGPin::kInput)
            return layout().Connect(*static_cast<CCFGPin*>(layout().AddInputBlock("I", {"In1"}, {20, 40, 80, 80})->ports[0].get()), *pin);
        return layout().Connect(*pin, *static_cast<CCFGPin*>(layout().AddOutputBlock("O", {"Out1"}, {400, 40, 460, 80})->ports[0].get()));
    };
    CCFGWire* kept = wireTo(change->kept);
    CCFGWire* lost = wireTo(change->lost);
    ASSERT_TRUE(kept && lost);
    EXPECT_TRUE(kept->Valid && lost->Valid);

    // The order matters: the option decides which ports apply, RebuildPins brings the box's pins
    // in line with it, and TidyConnections then settles which wires still have both ends.
    object->SetOptionValue(change->option, change->after);
    box->RebuildPins();
    layout().TidyConnections({});
    EXPECT_EQ(FindPin(*box, change->lost.first, change->lost.second), nullptr);
    EXPECT_NE(FindPin(*box, change->kept.first, change->kept.second), nullptr);
    // Both pointers are still good here: the wire that lost its pin is marked invalid but not
    // deleted.
    EXPECT_TRUE(kept->Valid);
    EXPECT_FALSE(lost->Valid);
}

/// Records what the macro feed asks.
struct RecordingMacroSink : MacroConnectionSink {
    // Objects are numbered 1, 2 and so on without an entry in the log, so they show up there
    // through the connections that use them.
    std::int32_t AddObject(CDEVProcessingObjectInstance&) override { return ++objects; }
    std::int32_t AddPort(std::int32_t kind, std::int32_t direction, const std::string& name) override
    {
        calls.push_back("port " + std::to_string(kind) + " " + std::to_string(direction) + " " + name);
        // The number follows from the length of the log after this entry: a port logged first gets
        // 101, the next one 102.
        return 100 + static_cast<std::int32_t>(calls.size());
    }
    std::int32_t AddString(const std::string& text) override
    {
        calls.push_back("string " + text);
        // The same id for every text, so the pin numbers in a logged inner connection are both 7.
        return 7;
    }
    void ReportThroughConnection(std::int32_t a, std::int32_t b) override
    {
        calls.push_back("through " + std::to_string(a) + " " + std::to_string(b));
    }
    void AddInputConnection(std::int32_t port, std::int32_t box, std::int32_t pin, std::int32_t flag) override
    {
        calls.push_back("input " + std::to_string(port) + " " + std::to_string(box) + " " + std::to_string(pin) + " " +
                        std::to_string(flag));
    }
    void AddOutputConnection(std::int32_t box, std::int32_t pin, std::int32_t port) override
    {
        calls.push_back("output " + std::to_string(box) + " " + std::to_string(pin) + " " + std::to_string(port));
    }
    void AddInnerConnection(std::int32_t a, std::int32_t pa, std::int32_t b, std::int32_t pb) override
    {
        calls.push_back("inner " + std::to_string(a) + " " + std::to_string(pa) + " " + std::to_string(b) + " " +
                        std::to_string(pb));
    }
    int objects = 0;
    std::vector<std::string> calls;
};

// One wire runs straight from the input to the output block and one between the boxes. The
// compiler's graph receives both as connections, while the macro sink is told of the first through
// ReportThroughConnection and gets no input or output connection for it.
TEST_F(LayoutModel, AThroughWireReachesTheCompilerButTheMacroWriterRefusesIt)
{
    BuildChain();
    layout().Connect(*InPin(), *OutPin());
    layout().Connect(*Pin(eq, CCFGPin::kOutput, "Output"), *Pin(gain, CCFGPin::kInput, "Input"));
    CompileGraph graph;
    graph.Library = &library;
    graph.Device = device;
    graph.Configuration = config();
    ASSERT_TRUE(layout().EmitConnections(graph));
    ASSERT_EQ(graph.Connections.size(), 2u);
    // Pins 0 and 1 are In1 and Out1, so the through wire joins two pins with no object in between.
    EXPECT_EQ(graph.Connections[0]->Source, graph.Pins[0].get());
    EXPECT_EQ(graph.Connections[0]->Destination, graph.Pins[1].get());

    RecordingMacroSink sink;
    // The ports are the first two entries and get 101 and 102, which the through report names. The
    // inner connection then runs from object 1, pin 7, to object 2, pin 7.
    layout().EmitMacroConnections(sink);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"port 768 0 In1", "port 768 1 Out1", "through 101 102",
                                                    "string Output", "string Input", "inner 1 7 2 7"}));
}

/// The signal path the compiler placed, whichever processors it chose: each primitive's id with
/// the ids of what feeds its inputs ("pin" for a configuration pin), looking through the
/// transfers between processors, sorted.
std::string SignalPath(const CompileContext& graph)
{
    // The ids of the two primitives that carry a signal between processors. They depend on the
    // placement, so the result leaves them out.
    constexpr std::int32_t kTransferOut = 16, kTransferIn = 17;
    auto transfer = [](const PrimitiveInstance* p) {
        return p && (p->PrimitiveId == kTransferOut || p->PrimitiveId == kTransferIn);
    };
    auto feeder = [&](const GraphTerminal* input) -> std::string {
        const PrimitiveInstance* source = nullptr;
        // Walks back from the input, stepping through a transfer to whatever feeds it. The limit
        // of 8 hops ends the walk even if transfers should feed each other in a ring.
        for (int hops = 0; hops < 8; ++hops) {
            const GraphConnection* feed = input ? input->Incoming : nullptr;
            if (!feed || !feed->Source)
                return "none";
            source = feed->Source->Owner;
            // A transfer without inputs also ends the walk and is then reported under its own id.
            if (!transfer(source) || source->Inputs.empty())
                break;
            input = source->Inputs.front().get();
        }
        // A source terminal without an owning primitive is a configuration pin.
        return source ? std::to_string(source->PrimitiveId) : "pin";
    };
    std::vector<std::string> lines;
    for (const auto& primitive : graph.Primitives) {
        if (transfer(primitive.get()))
            continue;
        // Builds entries such as "20<10,": primitive 20, whose one input is fed by primitive 10.
        std::string line = std::to_string(primitive->PrimitiveId) + "<";
        for (const auto& input : primitive->Inputs)
            line += feeder(input.get()) + ",";
        lines.push_back(line);
    }
    // The order of the primitives depends on how they were placed. The lines sort as text, which
    // is enough for comparing, since equal paths give equal strings.
    std::sort(lines.begin(), lines.end());
    std::string path;
    for (const std::string& line : lines)
        path += line + " ";
    return path;
}

class ChannelStrip : public LayoutModel {
protected:
    /// In1 -> the shipped "Channel Strip" macro -> Out1, wired with the mouse.
    CDEVProcessingObjectInstance* WireStrip()
    {
        // An id of 0 means that the library has no macro of that name.
        const std::uint32_t id = library.FindMacroIdByName("Channel Strip");
        EXPECT_NE(id, 0u);
        Bind();
        CCFGObjectBox* strip = Box(id, {200, 100, 260, 140});
        if (!in) {
            in = layout().AddInputBlock("Inputs", {"In1"}, {20, 40, 80, 80});
            out = layout().AddOutputBlock("Outputs", {"Out1"}, {400, 40, 460, 80});
        }
        diagram::CommitUndo();
        WireByMouse(InPin(), Pin(strip, CCFGPin::kInput, "Input"));
        WireByMouse(Pin(strip, CCFGPin::kOutput, "Output"), OutPin());
        // Checks the whole wire list, so wires from an earlier setup have to be gone or valid by
        // now.
        for (diagram::CDiagramWire* wire : layout().WireList())
            EXPECT_TRUE(static_cast<CCFGWire*>(wire)->Valid);
        return strip->GetObject();
    }
};

// Wires gain and equaliser by hand, notes the signal path, clears them away and puts the macro in
// their place. The macro has to compile to the same path, which shows that its contents are
// expanded like ordinary objects.
TEST_F(ChannelStrip, CompilesToTheSignalPathOfItsGainAndEqualiserWiredByHand)
{
    BuildChain();  // In1 -> EQ -> gain -> Out1: the strip runs the other way round
    WireByMouse(InPin(), Pin(gain, CCFGPin::kInput, "Input"));
    WireByMouse(Pin(gain, CCFGPin::kOutput, "Output"), Pin(eq, CCFGPin::kInput, "Input"));
    WireByMouse(Pin(eq, CCFGPin::kOutput, "Output"), OutPin());
    ConfigurationCompiler byHand;
    ASSERT_TRUE(byHand.Compile(device, config(), nullptr, NoQuestions)) << byHand.FailureText;
    // Read as a chain, the expected text runs pin, 10, 20, four times 22, then 12. Its seven
    // entries are sorted as text, so 12 stands before 20.
    const std::string expected = SignalPath(byHand);
    // Analog in, gain, four bands in a chain, analog out.
    ASSERT_EQ(expected, "10<pin, 12<22, 20<10, 22<20, 22<22, 22<22, 22<22, ");
    // The boxes and wires go; the port blocks stay for the strip.
    for (CCFGObjectBox* box : {eq, gain})
        layout().SelectItem(box, 1, {});
    // DeleteSelection takes the selected items and wires together, so the wires are marked
    // directly as well.
    for (diagram::CDiagramWire* wire : layout().WireList())
        wire->selected = 1;
    layout().DeleteSelection({});
    diagram::CommitUndo();
    ASSERT_TRUE(layout().Boxes().empty() && layout().WireList().empty());

    CDEVProcessingObjectInstance* object = WireStrip();
    ConfigurationCompiler strip;
    ASSERT_TRUE(strip.Compile(device, config(), nullptr, NoQuestions)) << strip.FailureText;
    EXPECT_FALSE(strip.CompiledImage().empty());
    EXPECT_EQ(SignalPath(strip), expected);

    // The equaliser's band option, shown at the macro's level, reaches the contained object.
    object->SetOptionValue(library.FindString("EQ Bands"), 1);
    // Compiles again with the same box and wires; the option value is the one thing that changed.
    ConfigurationCompiler sixBands;
    ASSERT_TRUE(sixBands.Compile(device, config(), nullptr, NoQuestions)) << sixBands.FailureText;
    // Two more entries "22<22," than before: the chain now holds six bands, the first fed by 20
    // and the other five by the band before them.
    EXPECT_EQ(SignalPath(sixBands), "10<pin, 12<22, 20<10, 22<20, 22<22, 22<22, 22<22, 22<22, 22<22, ");
}

}  // namespace
}  // namespace korvalin::test
