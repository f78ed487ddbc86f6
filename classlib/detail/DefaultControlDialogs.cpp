// The control dialogs, named style, region and macro of the default library: a control panel
// for the parametric equaliser that uses every kind of dialog element with a second panel its
// window link opens, panels for the gain, meter, delay, band levels and crossovers that between
// them hold every value control, and a channel-strip macro with a panel of its own.
#include "classlib/detail/DefaultParts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvalin::detail {

namespace {
constexpr std::uint32_t kGainClass = 300;
constexpr std::uint32_t kEqClass = 310;
constexpr std::uint32_t kCrossoverClasses[] = {320, 321};
constexpr std::uint32_t kDelayClass = 330;
constexpr std::uint32_t kMeterClass = 340;
constexpr std::uint32_t kBandLevelsClass = 391;
constexpr std::uint16_t kPanelTextStyle = 1;
// The equaliser's second panel, by the title its first panel's window link names.
constexpr const char* kEqDetailTitle = "EQ Detail";
// The first band's shape (bell, high shelf, low shelf).
constexpr std::uint32_t kEqShape1 = 23;

// Fader and meter codes of continuous elements; switch, graph and picture codes.
constexpr std::uint32_t kFaderCode = 0x100;
constexpr std::uint32_t kMeterCode = 0x101;
constexpr std::uint32_t kTextMeterCode = 0x104;
constexpr std::uint32_t kRotaryCode = 0x105;
constexpr std::uint32_t kSpinCode = 0x106;
constexpr std::uint32_t kPushButtonCode = 0;
constexpr std::uint32_t kSwitchCode = 0;
constexpr std::uint32_t kLedCode = 1;
constexpr std::uint32_t kComboCode = 0x40;
constexpr std::uint32_t kBitmapCode = 513;
// A parametric-EQ graph is coded 0x320 plus its number of bands, a crossover graph 0x340 plus
// its number of outputs and a graphic-EQ graph 0x360 plus its number of bands.
constexpr std::uint32_t kParametricEqGraphCode = 0x320;
constexpr std::uint32_t kCrossoverGraphCode = 0x340;
constexpr std::uint32_t kGraphicEqGraphCode = 0x360;

ClassLibRect Box(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    return ClassLibRect{x, y, x + w, y + h};
}

// The most a text takes drawn in a font of that point size, in pixels at 96 dots an inch: seven
// tenths of the size a character, more than the usual fonts of a desktop average, bold or not.
// The panels are laid out from it, so that their texts stay whole in whatever font the machine
// draws them.
std::int32_t TextWidthBound(const std::string& text, std::int32_t pointSize)
{
    return static_cast<std::int32_t>(text.size()) * pointSize * 96 * 7 / (72 * 10) + 1;
}

// The most a line of text takes down in a font of that point size, in pixels at 96 dots an
// inch: fifteen tenths of the size, more than the usual fonts' ascent, descent and leading
// together (Arial's stand-ins lead more than DejaVu Sans).
std::int32_t TextHeightBound(std::int32_t pointSize)
{
    return pointSize * 96 * 15 / (72 * 10) + 1;
}

// A label draws its text this far inside its box on every side.
constexpr std::int32_t kLabelInset = 3;

// What a combo box's face gives its text: its width less the drop button and the insets.
constexpr std::int32_t kComboFaceExtra = 20 + 2 * 3 + 2;

// Labels are white on the equaliser's dark panel and black on the panels that keep the page's
// own (light) background.
constexpr std::int32_t kOnDark = 0xFFFFFF;
constexpr std::int32_t kOnLight = 0x000000;

ControlStyle PanelText(std::int32_t colour = kOnDark)
{
    ControlStyle style;
    style.FontSize = 8;
    style.Bold = 1;
    style.TextColour = colour;
    style.Transparent = 1;
    style.TextAlignment = 1;
    return style;
}

std::unique_ptr<DialogBoxElement> Label(LibraryBuilder& b, const std::string& text, ClassLibRect rect,
                                        std::int32_t colour = kOnDark)
{
    auto label = std::make_unique<DialogBoxTextElement>();
    label->TextId = b.Text(text);
    label->Style = PanelText(colour);
    // The box grows about its middle until it holds the text whole in whatever font the
    // machine draws it: the text stays where it was centred.
    const std::int32_t wide = TextWidthBound(text, label->Style.FontSize) + 2 * kLabelInset;
    const std::int32_t tall = TextHeightBound(label->Style.FontSize) + 2 * kLabelInset;
    if (const std::int32_t more = wide - (rect.right - rect.left); more > 0) {
        rect.left -= more / 2;
        rect.right += more - more / 2;
    }
    if (const std::int32_t more = tall - (rect.bottom - rect.top); more > 0) {
        rect.top -= more / 2;
        rect.bottom += more - more / 2;
    }
    label->Rect = rect;
    return label;
}

// A button's caption, written on its face: a text drawn over the button, which a press goes
// through, as it goes through every text of a page in Operate mode. It takes the whole face,
// centred down it: a text drawn inside its box's margin needs the face's height for a line.
std::unique_ptr<DialogBoxElement> Caption(LibraryBuilder& b, const std::string& text, ClassLibRect face)
{
    auto caption = Label(b, text, face);
    caption->Style.TextColour = kOnLight;
    caption->Style.TextVertical = 1;  // centred
    return caption;
}

// A value control on the class's parameter of that name and key: a plain element for a
// continuous value (meter, text meter, rotary, spin or push button), a list element for a
// discrete one (switch, LED, combo box).
template <class Element>
std::unique_ptr<Element> ValueControl(LibraryBuilder& b, const std::string& parameter, std::uint32_t key,
                                      std::uint32_t code, ClassLibRect rect)
{
    auto control = std::make_unique<Element>();
    control->NameId = b.Text(parameter);
    control->ValueKey = key;
    control->ControlCode = code;
    control->Rect = rect;
    return control;
}

constexpr auto Continuous = &ValueControl<DialogBoxElement>;
constexpr auto Discrete = &ValueControl<DialogBoxListElement>;

std::unique_ptr<DialogBoxElement> Fader(LibraryBuilder& b, const std::string& parameter, std::uint32_t key,
                                        ClassLibRect rect)
{
    auto fader = std::make_unique<DialogBoxElement>();
    fader->NameId = parameter.empty() ? 0 : b.Text(parameter);
    fader->ValueKey = key;
    fader->ControlCode = kFaderCode;
    fader->Rect = rect;
    fader->Style.MinorsPerMajor = 4;
    fader->Style.NumericUnits = 2;
    // Without a slot, as a fader placed from the object bar starts (an element's default has one).
    fader->Style.FaderSlot = 0;
    return fader;
}

// A response graph over the values the list names, each by its method code and name.
std::unique_ptr<DialogBoxGraphElement> Graph(LibraryBuilder& b, std::uint32_t code, const std::vector<GraphValue>& values,
                                             ClassLibRect rect)
{
    auto graph = std::make_unique<DialogBoxGraphElement>();
    graph->ControlCode = code;
    graph->Rect = rect;
    for (const GraphValue& value : values) {
        graph->Parameters.push_back(static_cast<std::uint32_t>(value.code));
        graph->Parameters.push_back(b.Text(value.name));
    }
    return graph;
}

// One band of the equaliser: gain fader, frequency rotary and bypass switch. Their keys number
// the placement's bindings: 0 gain, 1 frequency, 2 bypass.
void AddBandRegion(LibraryBuilder& b)
{
    DialogBoxRegion& band = b.AddRegion("EQ Band");
    band.Elements.push_back(Fader(b, "", 0, Box(10, 40, 30, 120)));
    auto frequency = std::make_unique<DialogBoxElement>();
    frequency->ValueKey = 1;
    frequency->ControlCode = kRotaryCode;
    frequency->Rect = Box(5, 5, 40, 30);
    frequency->Style.RotaryDeadAngle = 60;
    band.Elements.push_back(std::move(frequency));
    auto bypass = std::make_unique<DialogBoxListElement>();
    bypass->ValueKey = 2;
    bypass->ControlCode = kSwitchCode;
    bypass->Rect = Box(10, 165, 30, 16);
    bypass->EntryTexts = {b.Text("In"), b.Text("Out")};
    bypass->Style.OnColour = 0x00FF00;
    band.Elements.push_back(std::move(bypass));
    band.Elements.push_back(Label(b, "Band", Box(5, 185, 40, 18)));
}

void AddEqualiserDialog(LibraryBuilder& b)
{
    // The buttons' row stands below the bands, whose labels end 314 down the panel.
    constexpr std::int32_t kBottomRow = 322;
    DialogBoxDescriptorRecord& dialog = b.AddDialog(kEqClass, "EQ Controls");
    dialog.BackgroundIsColour = 1;
    dialog.BackgroundColour = 0x303030;
    dialog.BackgroundIsImage = 1;
    dialog.BackgroundImageId = b.Text("Default Background");

    auto picture = std::make_unique<DialogBoxPictureElement>();
    picture->ImageId = b.Text("Default Background");
    picture->ControlCode = kBitmapCode;
    picture->Rect = Box(0, 0, 330, 20);
    picture->Style.ImageStretch = 1;
    dialog.Elements.push_back(std::move(picture));
    dialog.Elements.push_back(
        Label(b, "Parametric EQ", Box(10, 1, TextWidthBound("Parametric EQ", PanelText().FontSize) + 8, 18)));

    // The response graph of the bands the equaliser processes under its "Bands" setting, bound
    // to every value it edits: one graph for each setting, in the same place.
    for (std::int16_t setting = 0; setting < 2; ++setting) {
        const int bands = kEqBands[setting];
        auto graph = Graph(b, kParametricEqGraphCode + static_cast<std::uint32_t>(bands),
                           EqGraphValues(bands), Box(10, 25, 310, 90));
        graph->Condition = When(b, "Bands", setting);
        graph->Style.EqCurveColour = 0x00FFFF;
        dialog.Elements.push_back(std::move(graph));
    }

    auto scale = std::make_unique<DialogBoxScaleElement>();
    scale->Rect = Box(160, 160, 30, 120);
    scale->Minimum = -19.0f;  // the band faders' travel
    scale->Maximum = 19.0f;
    scale->ScaleType = 0;  // linear in dB, as the faders travel
    for (float mark = -15.0f; mark <= 15.0f; mark += 5.0f)
        scale->FloatList.push_back(mark);
    dialog.Elements.push_back(std::move(scale));

    // Opens the equaliser's second panel, by its title. Its lamp takes the colour of its face,
    // lit or not: a plain button, whose caption is written on it and never under a lamp.
    auto link = std::make_unique<DialogBoxWindowLinkElement>();
    link->Rect = Box(200, kBottomRow, 120, 20);
    link->TextId = b.Text(kEqDetailTitle);
    link->Style.OffColour = link->Style.FillColour;
    link->Style.OnColour = link->Style.FillColour;
    dialog.Elements.push_back(std::move(link));
    dialog.Elements.push_back(Caption(b, kEqDetailTitle, Box(200, kBottomRow, 120, 20)));

    // Recalls the "Flat" state of the equaliser's own parameter presets: every band at 0 dB.
    auto button = std::make_unique<DialogBoxScriptElement>();
    button->Mode = 0;
    button->Rect = Box(10, kBottomRow, 80, 20);
    button->Script = "PPRESET 0 " + std::string(kEqFlatState);
    button->SecondScript = "";
    dialog.Elements.push_back(std::move(button));
    dialog.Elements.push_back(Caption(b, "Reset", Box(10, kBottomRow, 80, 20)));

    auto presets = std::make_unique<DialogBoxScriptElement>();
    presets->Mode = 1;
    presets->Rect = Box(100, kBottomRow, 90, 20);
    // The equaliser's own parameter presets, as the Reset button recalls the first.
    presets->EntryTexts = {b.Text(kEqFlatState), b.Text(kEqSpeechState)};
    presets->EntryScripts = {b.Text("PPRESET 0 " + std::string(kEqFlatState)),
                             b.Text("PPRESET 0 " + std::string(kEqSpeechState))};
    dialog.Elements.push_back(std::move(presets));
    // The first band's shape, named as the graph draws it: bell, high shelf or low shelf. The
    // box is as wide as its longest name needs, at the panel's right edge, its label before it.
    const std::vector<std::string> shapes = {"Bell", "High Shelf", "Low Shelf"};
    std::int32_t widest = 0;
    for (const std::string& name : shapes)
        widest = std::max(widest, TextWidthBound(name, ControlStyle{}.FontSize));
    const std::int32_t comboWidth = widest + kComboFaceExtra;
    const std::int32_t comboLeft = 320 - comboWidth;
    auto shape = Discrete(b, "Shape 1", kEqShape1, kComboCode, Box(comboLeft, 1, comboWidth, 20));
    for (const std::string& name : shapes)
        shape->EntryTexts.push_back(b.Text(name));
    dialog.Elements.push_back(std::move(shape));
    const std::int32_t labelWidth = TextWidthBound("Shape 1", PanelText().FontSize) + 8;
    dialog.Elements.push_back(Label(b, "Shape 1", Box(comboLeft - 5 - labelWidth, 1, labelWidth, 18)));

    // Three bands from the region, side by side.
    for (int band = 1; band <= 3; ++band) {
        const std::string n = std::to_string(band);
        const auto base = static_cast<std::uint32_t>((band - 1) * 4);
        RegionPlacement placement;
        placement.RegionId = b.Text("EQ Band");
        placement.Dx = static_cast<std::int16_t>(10 + (band - 1) * 50);
        placement.Dy = 115;
        placement.Bindings = {{base + 2, b.Text("Gain " + n)},
                              {base + 1, b.Text("Frequency " + n)},
                              {base + 4, b.Text("Bypass " + n)}};
        dialog.Placements.push_back(std::move(placement));
    }
}

// The equaliser's second panel, which the first one's window link opens: each band's Q on a
// rotary.
void AddEqualiserDetailDialog(LibraryBuilder& b)
{
    DialogBoxDescriptorRecord& dialog = b.AddDialog(kEqClass, kEqDetailTitle);
    for (int band = 1; band <= 3; ++band) {
        const std::string n = std::to_string(band);
        const std::int32_t x = 10 + (band - 1) * 50;
        auto q = Continuous(b, "Q " + n, static_cast<std::uint32_t>((band - 1) * 4 + 3), kRotaryCode, Box(x, 10, 40, 40));
        q->Style.RotaryDeadAngle = 60;
        dialog.Elements.push_back(std::move(q));
        dialog.Elements.push_back(Label(b, "Q " + n, Box(x, 55, 40, 18), kOnLight));
    }
}

// The gain's panel: a fader on its level with spin buttons to step it, a button that sets
// it to 0 dB and one that turns it right down to its lowest; the meter's: a bar and a read-out
// of its reading and a combo box of its ballistics. What the engineer drags onto a map page to
// work and watch them.
void AddGainAndMeterDialogs(LibraryBuilder& b)
{
    DialogBoxDescriptorRecord& gain = b.AddDialog(kGainClass, "Gain Controls");
    gain.Elements.push_back(Fader(b, "Level", 1, Box(10, 10, 30, 120)));
    auto spin = Continuous(b, "Level", 1, kSpinCode, Box(50, 40, 20, 40));
    spin->Style.SpinStep = 0.5;  // dB a press
    gain.Elements.push_back(std::move(spin));
    gain.Elements.push_back(Continuous(b, "Level", 1, kPushButtonCode, Box(45, 100, 40, 20)));
    gain.Elements.push_back(Label(b, "0 dB", Box(45, 122, 40, 18), kOnLight));
    // Under the 0 dB button rather than beside it, so the panel stays as narrow as its fader
    // column and tiles beside the others on a small screen.
    // The gain's law goes on below its value range, down the lower half of the fader's travel:
    // Min sends the lowest level there, at the bottom of the travel.
    auto lowest = Continuous(b, "Level", 1, kPushButtonCode, Box(45, 145, 40, 20));
    lowest->Style.PushValue = kGainBottom;
    gain.Elements.push_back(std::move(lowest));
    gain.Elements.push_back(Label(b, "Min", Box(45, 167, 40, 18), kOnLight));
    gain.Elements.push_back(Label(b, "Level", Box(5, 150, 40, 18), kOnLight));

    DialogBoxDescriptorRecord& meter = b.AddDialog(kMeterClass, "Meter Display");
    meter.Elements.push_back(Continuous(b, "Level", 1, kMeterCode, Box(10, 10, 20, 120)));
    meter.Elements.push_back(Continuous(b, "Level", 1, kTextMeterCode, Box(40, 10, 60, 20)));
    auto ballistics = Discrete(b, "Ballistics", 2, kComboCode, Box(40, 40, 60, 20));
    ballistics->EntryTexts = {b.Text("Peak"), b.Text("VU"), b.Text("PPM")};
    meter.Elements.push_back(std::move(ballistics));
    meter.Elements.push_back(Label(b, "Level", Box(5, 135, 40, 18), kOnLight));
}

// The delay's panel: its time on a rotary, and its bypass on a switch with a lamp that shows it.
void AddDelayDialog(LibraryBuilder& b)
{
    DialogBoxDescriptorRecord& delay = b.AddDialog(kDelayClass, "Delay Controls");
    auto time = Continuous(b, "Delay Time", 1, kRotaryCode, Box(10, 10, 40, 40));
    time->Style.RotaryDeadAngle = 60;
    delay.Elements.push_back(std::move(time));
    delay.Elements.push_back(Label(b, "Time", Box(10, 55, 40, 18), kOnLight));
    auto bypass = Discrete(b, "Bypass", 2, kSwitchCode, Box(60, 15, 30, 16));
    bypass->EntryTexts = {b.Text("In"), b.Text("Out")};
    delay.Elements.push_back(std::move(bypass));
    delay.Elements.push_back(Discrete(b, "Bypass", 2, kLedCode, Box(68, 36, 14, 14)));
    delay.Elements.push_back(Label(b, "Bypass", Box(55, 55, 40, 18), kOnLight));
}

// The band levels' panel: the response of the bands over a fader for each band and the master.
void AddBandLevelsDialog(LibraryBuilder& b)
{
    DialogBoxDescriptorRecord& levels = b.AddDialog(kBandLevelsClass, "Band Levels");
    constexpr std::int32_t kPitch = 35;
    constexpr std::int32_t kTop = 120;
    levels.Elements.push_back(Graph(b, kGraphicEqGraphCode + kBandLevelBands, BandLevelGraphValues(),
                                    Box(10, 10, kPitch * (kBandLevelBands + 1) - 5, 100)));
    std::vector<GraphValue> faders;
    for (const GraphValue& value : BandLevelGraphValues())
        if (value.name.starts_with("Level "))
            faders.push_back(value);
    faders.push_back({4, "Master Level"});
    std::int32_t x = 10;
    for (const GraphValue& fader : faders) {
        levels.Elements.push_back(Fader(b, fader.name, static_cast<std::uint32_t>(fader.code), Box(x, kTop, 30, 120)));
        const std::string label = fader.code == 4 ? std::string("Master") : fader.name.substr(6);
        const bool master = fader.code == 4;
        levels.Elements.push_back(Label(b, label, Box(x - (master ? 7 : 2), kTop + 140, master ? 44 : 34, 18), kOnLight));
        x += kPitch;
    }
}

// A crossover's panel: the outputs' response graph, whose handles drag the outputs' filter
// frequencies, over each crossover frequency on a rotary and each output's level on a fader.
void AddCrossoverDialogs(LibraryBuilder& b)
{
    constexpr std::int32_t kGraphHeight = 110;
    for (std::uint32_t id : kCrossoverClasses) {
        const int ways = id == kCrossoverClasses[0] ? 2 : 3;
        DialogBoxDescriptorRecord& panel = b.AddDialog(id, std::to_string(ways) + "-Way Crossover");
        // The outputs' lines are drawn in light colours: the graph has a dark ground of its own.
        auto graph = Graph(b, kCrossoverGraphCode + static_cast<std::uint32_t>(ways), CrossoverGraphValues(ways),
                           Box(10, 10, 220, 100));
        graph->Style.Transparent = 0;
        graph->Style.FillColour = 0x303030;
        panel.Elements.push_back(std::move(graph));
        for (int split = 1; split < ways; ++split) {
            const std::int32_t x = 10 + (split - 1) * 50;
            auto frequency = Continuous(b, "Crossover Frequency " + std::to_string(split),
                                        static_cast<std::uint32_t>(split), kRotaryCode, Box(x, kGraphHeight + 10, 40, 40));
            frequency->Style.RotaryDeadAngle = 60;
            panel.Elements.push_back(std::move(frequency));
            panel.Elements.push_back(
                Label(b, "Split " + std::to_string(split), Box(x, kGraphHeight + 55, 40, 18), kOnLight));
        }
        for (int way = 1; way <= ways; ++way) {
            const std::int32_t x = 10 + (way - 1) * 45;
            panel.Elements.push_back(Fader(b, "Output Level " + std::to_string(way),
                                           static_cast<std::uint32_t>(10 + way), Box(x, kGraphHeight + 80, 30, 120)));
            panel.Elements.push_back(
                Label(b, "Out " + std::to_string(way), Box(x - 5, kGraphHeight + 220, 40, 18), kOnLight));
        }
    }
}

// A wire of the macro from a contained object's port: to a port of another contained object,
// or, with no object named, to the macro's own port of that name.
std::unique_ptr<ConnectionDescriptorRecord> Wire(LibraryBuilder& b, const std::string& fromObject,
                                                 const std::string& fromPort, const std::string& toObject,
                                                 const std::string& toPort)
{
    auto wire = std::make_unique<ConnectionDescriptorRecord>();
    wire->FromObject = b.Text(fromObject);
    wire->FromPort = b.Text(fromPort);
    wire->ToObjectPort = toObject.empty() ? 0 : 1;
    if (wire->ToObjectPort) {
        wire->ToObject = b.Text(toObject);
        wire->ToPort = b.Text(toPort);
    } else {
        wire->ToMacroPort = b.Text(toPort);
    }
    return wire;
}

// A gain followed by the equaliser, with the equaliser's first band lifted and its band
// option shown at the macro's level: Input -> Gain -> Parametric EQ -> Output.
void AddChannelStripMacro(LibraryBuilder& b)
{
    MacroDescriptor& strip = b.AddMacro("Channel Strip", "Macros");
    strip.ContainedInstances.push_back({b.Text("Gain"), kGainClass, 0x00000});
    strip.ContainedInstances.push_back({b.Text("Parametric EQ"), kEqClass, 0x10000});
    strip.Ports.push_back(Port(b, "Input", false));
    strip.Ports.push_back(Port(b, "Output", true));
    strip.Connections.push_back(Wire(b, "Gain", "Input", "", "Input"));
    strip.Connections.push_back(Wire(b, "Gain", "Output", "Parametric EQ", "Input"));
    strip.Connections.push_back(Wire(b, "Parametric EQ", "Output", "", "Output"));
    strip.StoredValues.push_back(StoredValueRecord::Make(0x10002, 3.0f));
    strip.OptionExports.push_back({b.Text("EQ Bands"), 0, 0x10000, b.Text("Bands"), 1});

    auto panel = std::make_unique<DialogBoxDescriptorRecord>();  // owner 0: this macro
    panel->NameId = b.Text("Strip");
    panel->Elements.push_back(Fader(b, "Level", 1, Box(10, 10, 30, 120)));
    panel->Elements.push_back(Fader(b, "Gain 1", 0x10002, Box(50, 10, 30, 120)));
    panel->Elements.push_back(Label(b, "Strip", Box(10, 135, 70, 18), kOnLight));
    strip.Dialogs.push_back(std::move(panel));
}
}  // namespace

void AddDefaultControlDialogs(LibraryBuilder& b)
{
    StyleDescriptor& text = b.AddStyle(kPanelTextStyle, "Panel Text");
    text.FromElement(PanelText());
    AddBandRegion(b);
    AddEqualiserDialog(b);
    AddEqualiserDetailDialog(b);
    AddGainAndMeterDialogs(b);
    AddDelayDialog(b);
    AddBandLevelsDialog(b);
    AddCrossoverDialogs(b);
    AddChannelStripMacro(b);
}

}  // namespace korvalin::detail
