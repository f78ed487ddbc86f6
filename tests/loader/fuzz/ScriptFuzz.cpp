// Fuzz target: any bytes, read as a test script, must come back as lines (or the end) in
// bounded time, and the text functions must stay inside every line they are given; every line
// is also declared as a parameter, fed a reply made of its own bytes, read back through every
// reference, and evaluated as a comparison.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "loader/TemporaryFile.h"
#include "loader/script/cEnhancedFile.h"
#include "loader/script/cEval.h"
#include "loader/script/cParam.h"
#include "loader/script/cStringFunctions.h"
#include "loader/serial/cData.h"

namespace {

/// A receive line declares a parameter of the script, filled from the line's own last bytes as
/// the reply and read through every element and statistic; every line is also evaluated as a
/// comparison over the parameters declared so far.
void ExerciseParameters(const std::string& line, korvalin::cParamList& params)
{
    using namespace korvalin;
    if (cParam probe; probe.Parse(line) == 0) {
        if (cParam* param = params.Append()) {
            param->Parse(line);
            const std::size_t replySize = std::min<std::size_t>(line.size(), 8);
            cData reply;
            reply.Set(reinterpret_cast<const std::uint8_t*>(line.data() + line.size() - replySize), replySize,
                      param->Handle(), param->Method());
            for (int round = 0; round < 2; ++round) {
                param->Update(reply);
                std::int32_t value = 0;
                for (std::uint16_t i = 0; i <= std::min<std::uint16_t>(param->ElementCount(), 4); ++i)
                    param->GetValue(value, i);
                float floating = 0;
                for (int selector = 0; selector < 6; ++selector)
                    param->GetFloat(floating, selector);
            }
        }
    }
    cEval eval;
    if (eval.Evaluate(line, &params) == 0)
        eval.Compare();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    static TemporaryFile script("loader-script-fuzz", ".test");
    {
        std::ofstream out(script.Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The first byte picks the line size, so short buffers are exercised too.
    const int lineSize = size > 0 ? 2 + data[0] * 2 : 300;
    std::string buffer(static_cast<std::size_t>(lineSize), '\0');
    cEnhancedFile file;
    if (!file.Open(script.Path().c_str()))
        return 0;
    const cStringFunctions text;
    const char* const table[] = {"max", "min", "mean", "rms", "update_count", "", nullptr};
    std::string out;
    std::int32_t value = 0;
    std::uint16_t number = 0;
    cParamList params;
    while (file.ReadLine(buffer.data(), lineSize) >= 0) {
        const std::string line(buffer.c_str());
        for (int n = 0; n < 4; ++n) {
            text.GetWord(line, n, out);
            text.FindWordStart(line, n);
            text.FindWordEnd(line, n);
            text.GetRestAfterWord(line, out, n, n % 2 == 0);
            text.TruncateAtWord(out, line, n);
            text.WordNumber(line, n);
            text.ValueAfterChar(line, n, '=', value);
            text.GetQuoted(line, out, 40, n);
            SplitCommaField(n, out, line);
        }
        text.FindLetterField('T', out, line);
        text.GetBetween(line, '[', ']', out);
        text.NumberAfterChar(line, '=', number);
        text.ParseHex(line);
        text.IndexInTable(line, table);
        std::string copy = line;
        text.CutAtPoint(copy);
        std::string replaced = line;
        replaced.resize(line.size() + 16, '\0');
        text.ReplaceWord(replaced.data(), "VALUE", 1, static_cast<int>(replaced.size()));
        ExerciseParameters(line, params);
    }
    return 0;
}
