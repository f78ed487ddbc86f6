#include "cfgedit/window/ConfigWindowRules.h"

#include "platform/NumberCast.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvalin::cfgwin {

int ControlRowHeight(int formHeight, int rowHeight, int clientHeight)
{
    if (rowHeight == 0)
        return 0;
    if (formHeight + kObjectsPaneReserve > clientHeight)
        return std::max(clientHeight - kObjectsPaneReserve, kMinControlRow);
    return rowHeight < formHeight ? formHeight : rowHeight;
}

ContextMenu ChooseContextMenu(const ContextHit& hit)
{
    const int b = hit.selectedElements;
    const int c = hit.selectedWires;
    if (hit.elementKind) {
        if (c == 0 && b > 1)
            return kMenuMultipleObjects;
        if (b > 0 && c > 0)
            return kMenuMixed;
        switch (*hit.elementKind) {
        case 2:
            return kMenuObject;
        case 4:
        case 5:
            return kMenuPredef;
        case 6:
            return kMenuFixed;
        default:
            return kMenuGraphics;
        }
    }
    if (hit.wire) {
        if (b == 0 && c > 1)
            return kMenuMultipleNets;
        if (b > 0 && c > 0)
            return kMenuMixed;
        return kMenuNet;
    }
    return kMenuNothing;
}

int LevelIndex(double position)
{
    // The position comes from a probe's report: one that is no number shows the lowest level.
    const int p = std::clamp(platform::TruncateTo<int>(position), 0, 100);
    return (p + 5) / 10;
}

std::vector<std::uint8_t> ProbePayload(std::uint32_t tag)
{
    return {static_cast<std::uint8_t>(tag >> 24), static_cast<std::uint8_t>(tag >> 16),
            static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag)};
}

std::string HandleStatusText(std::optional<std::int32_t> handle)
{
    if (!handle)
        return {};
    if (*handle == -1)
        return "Handle = Undefined";
    return Format("Handle = 0x%08X", static_cast<unsigned>(*handle));
}

int ZOrderTarget(ZOrder order, int position, int count)
{
    switch (order) {
    case ZOrder::ToBack:
        return 1;
    case ZOrder::BackOne:
        return position - 1;
    case ZOrder::ToFront:
        return count;
    case ZOrder::ForwardOne:
        return position + 1;
    }
    return position;
}

std::optional<std::string> PinNameProblem(const std::string& name, bool taken)
{
    if (name.empty())
        return std::string("Ports must be assigned unique names of 1 or more characters\n");
    if (taken)
        return std::string("A port already has this name\n");
    return std::nullopt;
}

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

/// One number as "%f" reads it (leading white space skipped); its length in `used`.
std::optional<double> ReadNumber(std::string_view text, std::size_t& used)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    // from_chars takes no leading '+'; after one, a '-' is no number either ("+-1").
    std::size_t start = i;
    if (i < text.size() && text[i] == '+') {
        start = ++i;
        if (i < text.size() && text[i] == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    used = static_cast<std::size_t>(end - text.data());
    return value;
}

}  // namespace

CoefficientImport ReadCoefficients(std::string_view text, bool datFile, std::size_t count)
{
    CoefficientImport result;
    // Kept as read until the scale is known: a number beyond a float's range is still
    // scaled into -1 to 1 rather than stored as infinity first.
    std::vector<double> numbers(count, 0.0);
    double largest = 0;
    std::size_t at = 0;
    for (;;) {
        std::size_t used = 0;
        const std::optional<double> number = ReadNumber(text.substr(at), used);
        if (!number)
            break;
        // from_chars takes "nan" and "inf" as numbers; a coefficient must be one the
        // scaling and the compile can work with, so such a number ends the reading as a
        // failed read does.
        if (!std::isfinite(*number))
            break;
        at += used;
        if (!datFile) {
            // "%f ,": white space, then one optional comma.
            while (at < text.size() && IsSpace(text[at]))
                ++at;
            if (at < text.size() && text[at] == ',')
                ++at;
        }
        if (result.numbersRead < count) {
            numbers[result.numbersRead] = *number;
            largest = std::max(largest, std::fabs(*number));
        }
        ++result.numbersRead;
    }
    // Reading stops at the first thing that is not a number (a comment, a trailer, damage):
    // the numbers before it are imported.
    if (result.numbersRead > count) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Too many coefficients!\r\n\r\n%d coefficients in file, but object only has room for %d.",
                      static_cast<int>(result.numbersRead), static_cast<int>(count));
        result.warnings.emplace_back(line);
    }
    const double factor = largest > 1.0 ? 1.0 / largest : 1.0;
    result.values.reserve(count);
    for (double v : numbers)
        result.values.push_back(std::clamp(static_cast<float>(v * factor), -1.0f, 1.0f));
    if (largest > 1.0) {
        result.scaledDb = 20.0 * std::log10(factor);
        char line[160];
        std::snprintf(line, sizeof line, "Out of range coefficients!\nAll coefficients have been scaled by %f dBs.",
                      *result.scaledDb);
        result.warnings.emplace_back(line);
    }
    return result;
}

bool IsDatFile(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext == ".DAT";
}

}  // namespace korvalin::cfgwin
