/*
 * Turns test-run data into the texts shown to the user: a device record into labelled lines, and a
 * script's command line into a prompt and its button captions. The first quoted text of a command
 * line is the prompt and the later ones are the buttons. The comma-separated parts behind the
 * prompt are the arguments that replace its "%" places, resolved through the script's parameter
 * list.
 */
#include "loader/app/TestRunTexts.h"

#include "loader/script/cParam.h"
#include "loader/serial/BoxRecord.h"

#include <cstdio>

namespace korvalin {

namespace {

constexpr std::uint16_t kBoardBox = 4760;

std::string BoardName(std::uint16_t code)
{
    switch (code) {
    case 0: return "empty";
    case 1: return "Mic board";
    case 2: return "Lineboard";
    default: return "UNKNOWN";
    }
}

/// The quoted texts of a line, in order, with the position just after each closing quote.
struct Quoted {
    std::string text;
    std::size_t end;
};

// The line "Go?",5 gives the text Go? with end 5, the index of the comma. An opening quote without
// a closing one ends the scan and its text is dropped.
std::vector<Quoted> QuotedTexts(const std::string& line)
{
    std::vector<Quoted> texts;
    std::size_t at = 0;
    while (true) {
        std::size_t open = line.find('"', at);
        if (open == std::string::npos)
            break;
        std::size_t close = line.find('"', open + 1);
        if (close == std::string::npos)
            break;
        texts.push_back({line.substr(open + 1, close - open - 1), close + 1});
        at = close + 1;
    }
    return texts;
}

}  // namespace

DeviceInfoTexts MakeDeviceInfo(const BoxRecord& record)
{
    DeviceInfoTexts t;
    t.boxType = "Box type: " + std::to_string(record.boxType);
    t.name = "Device name: " + record.Name();
    char text[64];
    // The last two digits are printed separately so that a zero is kept: 105 becomes "1.05".
    std::snprintf(text, sizeof text, "Software version: %d.%d%d", record.version / 100, record.version % 100 / 10,
                  record.version % 10);
    t.version = text;
    t.serial = "Device serial number: ";
    // Bytes 2 to 7 are shown, each as two hexadecimal digits, so 0x0A appears as "0A".
    for (std::size_t i = 2; i < 8; ++i) {
        std::snprintf(text, sizeof text, "%X%X", record.serial[i] >> 4, record.serial[i] & 0xF);
        t.serial += text;
    }
    if (record.boxType == kBoardBox) {
        t.board1 = "Board 1: " + BoardName(record.board1);
        t.board2 = "Board 2: " + BoardName(record.board2);
    }
    t.jumpers = "Jumper settings: ";
    // Bit 0 is A and bit 3 is D. A clear bit adds a blank, so each letter keeps its column: 5
    // gives "A C ".
    for (int bit = 0; bit < 4; ++bit)
        t.jumpers += (record.jumpers >> bit & 1) ? static_cast<char>('A' + bit) : ' ';
    return t;
}

std::string MakePromptText(const std::string& commandLine, cParamList& params)
{
    const auto quoted = QuotedTexts(commandLine);
    // A line without a quoted text, or with a prompt longer than kMaxPromptText, gives an empty
    // prompt.
    if (quoted.empty() || quoted[0].text.size() > kMaxPromptText)
        return {};
    const std::string& text = quoted[0].text;

    // The arguments: after the first comma behind the closing quote, one per comma.
    std::vector<std::string> arguments;
    // Starting behind the closing quote keeps commas inside the prompt from being taken as
    // separators.
    std::size_t comma = commandLine.find(',', quoted[0].end);
    while (comma != std::string::npos) {
        std::size_t next = commandLine.find(',', comma + 1);
        std::string argument = commandLine.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        // For an argument of blanks only, nothing is found and the erase empties it.
        argument.erase(0, argument.find_first_not_of(" \t"));
        arguments.push_back(argument);
        comma = next;
    }
    // Without arguments the prompt is returned unchanged, with its "%" signs still in it.
    if (arguments.empty() || text.find('%') == std::string::npos)
        return text;

    std::string shown;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            shown += text[i];
            continue;
        }
        // Only "f" is told apart; any other character after the "%" selects the integer form.
        const bool floating = i + 1 < text.size() && text[i + 1] == 'f';
        ++i;  // the character after the "%" goes with it
        // A place with no argument left adds nothing to the text.
        if (next >= arguments.size())
            continue;
        // The argument is used up even if its lookup fails, so later places still get their own.
        const std::string& argument = arguments[next++];
        char value[64];
        if (floating) {
            float f = 0;
            if (params.GetFloatByText(f, argument)) {
                std::snprintf(value, sizeof value, "%f", static_cast<double>(f));
                shown += value;
            }
        } else {
            std::int32_t v = 0;
            // Only the low 16 bits are shown, unsigned, so -1 appears as 65535.
            if (params.GetValueByText(v, argument))
                shown += std::to_string(static_cast<std::uint16_t>(v));
        }
    }
    return shown;
}

std::vector<std::string> PromptButtonTexts(const std::string& commandLine)
{
    std::vector<std::string> buttons;
    const auto quoted = QuotedTexts(commandLine);
    // Index 0 is the prompt, so buttons start at 1; texts beyond kMaxPromptButtons are ignored.
    for (std::size_t i = 1; i < quoted.size() && buttons.size() < kMaxPromptButtons; ++i)
        buttons.push_back(quoted[i].text);
    return buttons;
}

}  // namespace korvalin
