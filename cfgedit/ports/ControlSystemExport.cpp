#include "cfgedit/ports/ControlSystemExport.h"

#include "controls/cCVSComboBox.h"
#include "controls/cCVSSpinButton.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "network/DeviceData.h"
#include "network/DeviceInstance.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

namespace korvalin::ports {

namespace {

constexpr const char* kEol = "\r\n";

std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // A long name: format again into a buffer of the right size.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.pop_back();
    return text;
}

/// The pieces of the include file, each built line by line in page order.
struct Pieces {
    std::string listing, runCall, comboTranslation, exclusive, latching, spinTable;
    int spins = 0;
    bool anyOption = false;

    void Line(std::string& piece, const std::string& line) { piece += line + kEol; }

    void Add(const ExportedControl& c)
    {
        switch (c.kind) {
        case mapwin::kMapMeter:
        case mapwin::kMapFader:
        case mapwin::kMapRotary:
            Line(listing, Format("(* '%s' has level code :- %d *)", c.name.c_str(), c.code));
            break;
        case mapwin::kMapComboBox:
            AddCombo(c);
            break;
        case mapwin::kMapSwitch:
            Line(listing, Format("(* '%s' has channel code :- %d *)", c.name.c_str(), c.code));
            Line(runCall, Format("    PUSH [PANEL, %d]", c.code));
            Line(runCall, "    {");
            Line(runCall, Format("        CALL 'TOGGLE HANDLER'(%d)", c.code));
            Line(runCall, "    }");
            Line(runCall, "");
            break;
        case mapwin::kMapPresetButton:
            Line(listing, Format("(* Preset '%s' has channel code :- %d *)", c.name.c_str(), c.code));
            AddPresetCall(c.code);
            break;
        case mapwin::kMapSpinButton: {
            const char* way = c.up ? "INC" : "DEC";
            Line(listing, Format(c.up ? "(* '%s'(up) has channel code :- %d *)" : "(* '%s'(down) has channel code :- %d *)",
                                 c.name.c_str(), c.code));
            Line(runCall, Format("    PUSH [PANEL, %d]", c.code));
            Line(runCall, "    {");
            Line(runCall, Format("        CALL 'SPIN HANDLER'(%d, %s, 1)", c.handler, way));
            Line(runCall, "    }");
            Line(runCall, Format("    RELEASE [PANEL, %d]", c.code));
            Line(runCall, "    {");
            Line(runCall, Format("        CALL 'SPIN HANDLER'(%d, %s, 0)", c.handler, way));
            Line(runCall, "    }");
            Line(spinTable, Format("    GV_SPINLOOKUP[%d] = %d", ++spins, c.code));
            break;
        }
        case mapwin::kMapParamPresetBar:
            for (std::size_t i = 0; i < c.codes.size(); ++i) {
                const std::string name = i < c.texts.size() ? c.texts[i] : std::string();
                Line(listing, Format("(* Local preset '%s' has channel code :- %d *)", name.c_str(), c.codes[i]));
                AddPresetCall(c.codes[i]);
            }
            break;
        default:
            break;
        }
    }

    void AddPresetCall(std::int32_t code)
    {
        Line(runCall, Format("    PUSH [PANEL, %d]", code));
        Line(runCall, "    {");
        Line(runCall, Format("        CALL 'SEND KORVALIN'(AMX_Preset, %d, 1)", code));
        Line(runCall, "    }");
        Line(runCall, "");
    }

    void AddCombo(const ExportedControl& c)
    {
        Line(comboTranslation, Format("    IF (CHANNEL = %d)", c.code));
        Line(comboTranslation, "        SELECT");
        Line(comboTranslation, "\t      {");
        std::string group = "(";
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            const int option = static_cast<int>(i);
            const std::int32_t code = c.codes[i];
            const std::string text = i < c.texts.size() ? c.texts[i] : std::string();
            Line(listing, Format("(* Combo '%s' option '%s' has channel code :- %d *)", c.name.c_str(), text.c_str(), code));
            Line(runCall, Format("    PUSH [PANEL, %d]", code));
            Line(runCall, "    {");
            Line(runCall, Format("        ON[PANEL, %d]", code));
            Line(runCall, Format("        CALL 'SEND KORVALIN'(AMX_Source, %d, %d)", c.code, option));
            Line(runCall, "    }");
            Line(runCall, "");
            Line(comboTranslation, Format("            ACTIVE (VALUE = %d) : ON[PANEL, %d]", option, code));
            const std::string entry = Format("[PANEL, %d]", code);
            group += (i == 0 ? "" : ",") + entry;
            // The latching entries are joined across every combo of the page.
            latching += (anyOption ? "," : "") + entry;
            anyOption = true;
        }
        if (!c.codes.empty())
            latching += kEol;
        Line(comboTranslation, "\t      }");
        Line(exclusive, group + ")");
    }
};

/// A line of the comment box: 61 characters wide.
std::string BoxLine(const std::string& content)
{
    std::string line = "(*" + content;
    line.resize(59, ' ');
    return line + "*)";
}

}  // namespace

std::string ControlSystemText(const std::vector<ExportedControl>& controls, ExportKind kind, std::int32_t highestChannel)
{
    Pieces p;
    for (const ExportedControl& c : controls)
        p.Add(c);
    if (kind == ExportKind::CodeList)
        return p.listing;

    std::string text;
    auto line = [&text](const std::string& l) { text += l + kEol; };
    line("PROGRAM_NAME='KVFUNC - Korvalin controls'");
    const std::string stars = "(" + std::string(59, '*') + ")";
    const std::string empty = BoxLine("");
    for (const std::string& l : {stars, empty, BoxLine("    Korvalin control-system codes of one device"), empty,
                                 BoxLine("    FILE :"), BoxLine("      KVFUNC.AXI"), empty,
                                 BoxLine("    This file is automatically generated. DO NOT EDIT."), empty, stars})
        line(l);
    line("");
    line("");
    text += p.listing;
    line("");
    line("DEFINE_CONSTANT");
    line(Format("NUM_AMX_CONTROLS = %d (* maximum AMX controls on panel *)", highestChannel));
    line(Format("NUM_SPINS = %d", p.spins));
    line("PANEL = 128");
    line(Format("MAX_SPINS = %d", p.spins == 0 ? 1 : p.spins));
    line("");
    line("");
    line("DEFINE_CALL 'COMBO_TRANS'(CHANNEL, VALUE)");
    line("{");
    text += p.comboTranslation;
    line("}");
    line("");
    line("");
    line("INCLUDE 'KVLIB.AXI'");
    if (p.anyOption) {
        line("");
        line("DEFINE_MUTUALLY_EXCLUSIVE");
        text += p.exclusive;
        line("");
        line("DEFINE_LATCHING");
        text += p.latching;
    }
    line("");
    line("");
    line("DEFINE_CALL 'RUN KORVALIN'");
    line("{");
    text += p.runCall;
    line("    CALL 'HOUSEKEEPING'");
    line("}");
    line("");
    line("");
    line("DEFINE_CALL 'INIT KORVALIN'");
    line("{");
    text += p.spinTable;
    line("}");
    return text;
}

// ---------------------------------------------------------------- the page's controls

namespace {

bool StepsUp(const controls::cCVSSpinButton& spin) { return spin.increment > 0; }

/// What the control binds and where its codes live; none for a control without codes.
struct CodedControl {
    mapwin::cCVSControl* control = nullptr;
    CCOMManagedAES24Link* value = nullptr;
    AmxControl amx;
};

std::optional<CodedControl> ReadCodes(mapwin::cCVSControl& control)
{
    CodedControl c;
    c.control = &control;
    c.amx.kind = control.GetKind();
    switch (c.amx.kind) {
    case mapwin::kMapMeter:
    case mapwin::kMapFader:
    case mapwin::kMapRotary:
    case mapwin::kMapComboBox:
    case mapwin::kMapSwitch:
    case mapwin::kMapSpinButton:
        break;
    default:
        return std::nullopt;  // the preset controls do not exist on a page yet
    }
    c.value = control.GetBoundValue();
    if (c.value == nullptr)
        return std::nullopt;
    switch (c.amx.kind) {
    case mapwin::kMapComboBox:
        c.amx.items = c.value->GetReservedList();
        if (auto* discrete = dynamic_cast<CCOMManagedDiscrete*>(c.value))
            c.amx.stateCount = discrete->stateCount;
        c.amx.level = c.value->GetReservedWord();
        break;
    case mapwin::kMapSwitch:
        c.amx.channel = c.value->GetReservedWord();
        break;
    case mapwin::kMapSpinButton:
        c.amx.channel = static_cast<controls::cCVSSpinButton&>(control).spare;
        break;
    default:
        c.amx.level = c.value->GetReservedWord();
        break;
    }
    return c;
}

ExportedControl Describe(const CodedControl& c)
{
    ExportedControl e;
    e.kind = c.amx.kind;
    e.name = c.value->GetDescription();
    switch (e.kind) {
    case mapwin::kMapComboBox: {
        e.code = c.amx.level;
        const auto& combo = static_cast<const controls::cCVSComboBox&>(*c.control);
        // The options are the value's states; a state the combo has no name for is unnamed.
        e.codes = c.amx.items;
        if (e.codes.empty())
            e.codes.assign(static_cast<std::size_t>(std::max(c.amx.stateCount, 0)), -1);
        for (std::size_t i = 0; i < e.codes.size(); ++i)
            e.texts.push_back(i < combo.stateNames.size() ? combo.stateNames[i] : std::string());
        break;
    }
    case mapwin::kMapSwitch:
        e.code = c.amx.channel;
        break;
    case mapwin::kMapSpinButton:
        e.code = c.amx.channel;
        e.up = StepsUp(static_cast<const controls::cCVSSpinButton&>(*c.control));
        break;
    default:
        e.code = c.amx.level;
        break;
    }
    return e;
}

}  // namespace

std::vector<ExportedControl> CollectExportedControls(mapwin::cCVSObjectList& page, std::int32_t& highestChannel)
{
    std::vector<CodedControl> coded;
    for (diagram::CDiagramItem* item : page.ItemList())
        if (auto* control = dynamic_cast<mapwin::cCVSControl*>(item))
            if (std::optional<CodedControl> c = ReadCodes(*control))
                coded.push_back(std::move(*c));
    std::vector<AmxControl> amx;
    amx.reserve(coded.size());
    for (const CodedControl& c : coded)
        amx.push_back(c.amx);
    std::int32_t counters[5];
    highestChannel = CollectAmxControls(amx, counters);

    std::vector<ExportedControl> exported;
    // The spin buttons of one value share the handler number of the first of them.
    std::map<const CCOMManagedAES24Link*, std::int32_t> handlers;
    for (std::size_t i = 0; i < coded.size(); ++i) {
        CodedControl& c = coded[i];
        c.amx = amx[i];
        switch (c.amx.kind) {
        case mapwin::kMapComboBox:
            c.value->SetReservedList(c.amx.items);
            c.value->SetReservedWord(c.amx.level);
            break;
        case mapwin::kMapSwitch:
            c.value->SetReservedWord(c.amx.channel);
            break;
        case mapwin::kMapSpinButton:
            static_cast<controls::cCVSSpinButton&>(*c.control).spare = c.amx.channel;
            break;
        default:
            c.value->SetReservedWord(c.amx.level);
            break;
        }
        ExportedControl e = Describe(c);
        if (e.kind == mapwin::kMapSpinButton)
            e.handler = handlers.emplace(c.value, e.code).first->second;
        exported.push_back(std::move(e));
    }
    return exported;
}

std::optional<ExportedControl> DescribeControl(mapwin::cCVSControl& control)
{
    std::optional<CodedControl> c = ReadCodes(control);
    if (!c)
        return std::nullopt;
    return Describe(*c);
}

std::string ControlCodeStatusText(const ExportedControl& c)
{
    auto codes = [&c] {
        std::string text = "Channel codes : ";
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            const std::string name = i < c.texts.size() ? c.texts[i] : std::string();
            text += c.codes[i] == -1 ? Format("'%s':unknown ", name.c_str()) : Format("'%s':%d ", name.c_str(), c.codes[i]);
        }
        return text;
    };
    switch (c.kind) {
    case mapwin::kMapMeter:
    case mapwin::kMapFader:
    case mapwin::kMapRotary:
        return c.code == -1 ? "Level code : unknown\r\n" : Format("Level code : %d\r\n", c.code);
    case mapwin::kMapComboBox:
    case mapwin::kMapParamPresetBar:
        return codes();
    case mapwin::kMapSwitch:
    case mapwin::kMapPresetButton:
        return c.code == -1 ? "Channel code : unknown\r\n" : Format("Channel code : %d", c.code);
    case mapwin::kMapSpinButton:
        if (c.code == -1)
            return "Channel code : unknown\r\n";
        return Format(c.up ? "Up has channel code : %d\r\n" : "Down has channel code : %d\r\n", c.code);
    default:
        return {};
    }
}

// ---------------------------------------------------------------- the files

ExportFileChoice FileChoiceOf(ExportKind kind)
{
    if (kind == ExportKind::Axcess)
        return {"kvfunc.axi", "axi", "Axcess Include Files (*.axi)|*.axi|All Files (*.*)|*.*||"};
    return {"serial.txt", "txt", "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"};
}

WriteResult WriteFileInFolder(const std::filesystem::path& folder, const std::string& name, const std::string& text)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return WriteResult::Refused;
    const std::filesystem::path target = folder / name;
    const std::filesystem::path temporary = folder / ("." + name + ".part");
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return WriteResult::Failed;
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.flush();
        if (!file) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return WriteResult::Failed;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return WriteResult::Failed;
    }
    return WriteResult::Written;
}

WriteResult WriteChosenFile(const std::filesystem::path& chosen, const std::string& text)
{
    for (const auto& part : chosen)
        if (part == "..")
            return WriteResult::Refused;
    const std::filesystem::path folder = chosen.has_parent_path() ? chosen.parent_path() : std::filesystem::path(".");
    return WriteFileInFolder(folder, chosen.filename().string(), text);
}

bool ExportControlSystemFile(CDEVDeviceInstance& device, ExportKind kind)
{
    const ExportFileChoice choice = FileChoiceOf(kind);
    uikit::FileDialogRequest request;
    request.open = false;
    request.filter = choice.filter;
    request.defaultExtension = choice.extension;
    request.initialPath = choice.fileName;
    request.overwritePrompt = true;
    const std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return false;
    std::vector<ExportedControl> controls;
    std::int32_t highest = 1;
    if (auto* page = dynamic_cast<mapwin::CCVSDataSet*>(device.AmxDataSet.get()))
        controls = CollectExportedControls(page->Container(), highest);
    if (WriteChosenFile(*path, ControlSystemText(controls, kind, highest)) != WriteResult::Written) {
        platform::Ui().MessageBox("Could not open file.");
        return false;
    }
    return true;
}

}  // namespace korvalin::ports
