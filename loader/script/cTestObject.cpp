/*
 * Runs one test of a script as a small state machine, one command per Step(). Load() fills the
 * line list; after that state_ picks the path: 0 runs the line at lineIndex_ from its first word,
 * 1 runs one colon-separated segment of that line, chosen by branch_, and 2 waits for received
 * values. Both running paths look up a keyword, advance lineIndex_ and hand over to Run(), whose
 * commands may move the index again. Parameters, prompter, connection and message file live in
 * shared_, so tests using the same cTestShared see each other's changes.
 */
#include "loader/script/cTestObject.h"

#include "loader/script/cEval.h"
#include "loader/script/cParam.h"
#include "loader/script/cStringFunctions.h"
#include "loader/script/cTestPrompter.h"
#include "loader/serial/cSerial.h"
#include "platform/Text.h"

#include <vector>

namespace korvalin {

namespace {
// The values are positions in kKeywords, because Run() switches on the table index, so a keyword
// must be inserted at the same place in both.
enum Keyword : int {
    kKwReceive = 0,
    kKwParam,
    kKwFParam,
    kKwSend,
    kKwPause,
    kKwDialog,
    kKwOk,
    kKwTerminate,
    kKwRestartTest,
    kKwContinueFailed,
    kKwSkipTest,
    kKwJump,
};
// "load" and "repeat" have no enumerator and end in the default case of Run(). The closing nullptr
// marks the end of the table.
constexpr const char* kKeywords[] = {"receive",   "param",           "fparam",    "send", "pause", "dialog", "OK",
                                     "TERMINATE", "RESTART_TEST", "CONTINUE_FAILED", "SKIP_TEST", "JUMP", "load", "repeat",
                                     nullptr};
constexpr int kLineSize = 300;

/// Word n of the text, words separated by single blanks (two blanks in a row make an empty
/// word); false when the text has fewer words.
bool SingleBlankWord(std::string_view text, int n, std::string& out)
{
    std::size_t start = 0;
    for (int k = 0; k < n; ++k) {
        std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos)
            return false;
        start = blank + 1;
    }
    // Without a further blank, find gives npos and min turns it into the end of the text. A
    // trailing blank therefore yields one more, empty word: "a " has the words "a" and "".
    std::size_t end = std::min(text.find(' ', start), text.size());
    out.assign(text.substr(start, end - start));
    return true;
}

std::vector<std::string> SingleBlankWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    // An empty text still gives one empty word, because word 0 exists in any text.
    for (int n = 0; SingleBlankWord(text, n, word); ++n)
        words.push_back(word);
    return words;
}

/// Position just after the n-th colon of the line (n from 1) that stands outside a quoted
/// text, or npos. Colons inside the quoted texts of prompts belong to the text.
std::size_t AfterColon(std::string_view line, int n)
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The short-circuit order matters: n is counted down only for a colon outside quotes. For
        // n = 2, "param x:send A:send B" gives the position of "send B". The result may equal the
        // line's size when the colon is the last character.
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted && --n == 0)
            return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

// The codes are those handed to Fail() and those returned by parameter parsing and evaluation.
// Codes without a case, such as 1, 10 and 19, give the empty string.
const char* TestErrorText(int code)
{
    switch (code) {
    case 0:
        return "NO_ERROR";
    case 2:
        return "Failed to instantiate class to open message file\npossible memory error";
    case 3:
        return "Failed to open message file, file could be\nlocked by another process or not found";
    case 4:
        return "Failed to read a message name which should\nbe provided after the send command";
    case 5:
        return "Could not find send message in the message file\ncheck spelling";
    case 6:
        return "Message file contained a bad message definition\n format should be\n\"Message_name\"\n data ";
    case 7:
        return "Message file contained a bad number in the message data\nData should be set out as space delimited "
               "bytes in hex or decimal eg\n0xff 0x32 45 0 0x87";
    case 8:
        return "A bad string was found on an OK prompt line\nCould be a missing closing \"";
    case 9:
        return "A number was expected after the keyword param";
    case 11:
        return "Could not allocate memory for params\nCheck array size";
    case 12:
        return "Parameter line contained duplicate type keywords\neg int or byte";
    case 13:
        return "Failed to initialise parameter data";
    case 14:
        return "Evaluate class failed to allocate memory";
    case 15:
        return "Term found on an evaluation line which could\nnot be deciphered";
    case 16:
        return "Parameter specified for comparison could not be obtained\nAn array index or parameter number could be "
               "bad\nelse the value has not been received";
    case 17:
        return "A bad logical operand was found";
    case 18:
        return "A bad comparison was found";
    case 20:
        return "Bad argument was found";
    default:
        return "";
    }
}

// The first line read becomes the name, whatever it holds. A script that ends without "[END]"
// still loads, while a file with no name line left, or a line the list refuses, gives 0.
int cTestObject::Load(cEnhancedFile& script)
{
    Reset();
    lines_.RemoveAll();
    char line[kLineSize] = {};
    if (script.ReadLine(line, kLineSize) < 0)
        return 0;
    name_ = line;
    for (;;) {
        int length = script.ReadLine(line, kLineSize);
        if (length < 0 || std::string_view(line) == "[END]")
            break;
        if (length == 0 || std::string_view(line) == "[PROCEDURE]")
            continue;
        if (!lines_.Add(line))
            return 0;
    }
    return 1;
}

// Empties the parameter list that all tests of the same cTestShared use, not just this test's own
// fields. error_ is left alone, so a pending code can still be fetched with TakeError().
void cTestObject::Reset()
{
    lineIndex_ = 0;
    state_ = 0;
    waitTime_ = 0;
    elapsed_ = 0;
    branch_ = 0;
    failed_ = 0;
    sendTries_ = 0;
    shared_.params.RemoveAll();
}

int cTestObject::Step()
{
    switch (state_) {
    case 2:
        // Time is counted in steps, 10 for each, matching the waitTime_ of 10 set by receive. It
        // equals real milliseconds only if the caller waits WaitTime() between steps.
        elapsed_ = static_cast<std::uint16_t>(elapsed_ + 10);
        // Arrival is tested before the timeout, so values that come in on the last step still
        // count. With a limit of 9000 the 901st waiting step, at 9010, is the one that gives up.
        if (!shared_.params.AnyPending()) {
            state_ = 0;
            return kGoOn;
        }
        if (elapsed_ > kReceiveTimeout) {
            shared_.prompter.Box("Data not received, check comms", "Test Error", platform::kMbOk);
            Reset();
            return kTerminate;
        }
        return kWait;
    case 1:
        return RunAction();
    default:
        return RunLine();
    }
}

int cTestObject::RunLine()
{
    const char* line = lines_.GetAt(lineIndex_);
    if (!line)
        return kFinished;
    const int keyword = cStringFunctions().IndexInTable(line, kKeywords);
    // The index moves on before the command runs. Commands that need this line again step it back,
    // and Jump() allows for it in its sum.
    ++lineIndex_;
    return Run(keyword, line);
}

int cTestObject::RunAction()
{
    const char* line = lines_.GetAt(lineIndex_);
    if (!line)
        return kFinished;
    const std::string_view text(line);
    // branch_ counts from 0 and AfterColon() from 1: branch 0 is the text after the first colon,
    // branch 1 the text after the second.
    const std::size_t start = AfterColon(text, branch_ + 1);
    if (start == std::string_view::npos)
        return kTerminate;
    // An empty segment means there is nothing to do for this branch, as in "param x::send B" when
    // the comparison holds. The test goes on with the next line.
    if (start >= text.size() || text[start] == ':') {
        state_ = 0;
        ++lineIndex_;
        return kGoOn;
    }
    const std::string_view segment = text.substr(start);
    const int keyword = cStringFunctions().IndexInTable(segment, kKeywords);
    ++lineIndex_;
    return Run(keyword, segment);
}

// The commands set state_ themselves, since it decides whether the next step starts a fresh line
// or enters a segment of the current one.
int cTestObject::Run(int keyword, std::string_view text)
{
    // Taken before the cases change state_, because a dialog needs to know whether it stands
    // inside a segment.
    const bool inAction = state_ == 1;
    switch (keyword) {
    case kKwReceive: {
        state_ = 0;
        cParam* param = shared_.params.Append();
        if (!param)
            return Fail(13);
        if (int error = param->Parse(text))
            return Fail(error);
        shared_.params.RemoveDuplicates(param);
        // From here Step() only polls the parameter list until nothing is pending; lineIndex_
        // already points to the line to run afterwards.
        state_ = 2;
        elapsed_ = 0;
        waitTime_ = 10;
        return kWait;
    }
    case kKwParam:
    case kKwFParam: {
        cEval eval;
        if (int error = eval.Evaluate(text, &shared_.params)) {
            state_ = 0;
            return Fail(error);
        }
        // Goes back to this same line, so that RunAction() can pick its segment: the first after a
        // comparison that holds, the second after one that fails.
        --lineIndex_;
        state_ = 1;
        branch_ = eval.Compare() ? 0 : 1;
        return kGoOn;
    }
    case kKwSend:
        state_ = 0;
        return SendNamedMessage(text);
    case kKwPause: {
        state_ = 0;
        // No number waits the longest; a number the wait cannot hold is a bad argument,
        // never a shorter wait.
        cStringFunctions functions;
        std::string word;
        std::uint32_t wait = 0xFFFF;
        const int read = functions.GetWord(text, 1, word) ? functions.ReadNumber(word, wait) : 0;
        if (read < 0 || wait > 0xFFFF)
            return Fail(20);
        waitTime_ = read > 0 ? static_cast<std::uint16_t>(wait) : 0xFFFF;
        return kWait;
    }
    case kKwDialog: {
        const std::uint16_t choice = shared_.prompter.Prompt(std::string(text), shared_.params);
        // A closed prompt chooses no segment, and the test goes on with the line after it.
        if (choice == cTestPrompter::kNoChoice) {
            branch_ = 0;
            state_ = 0;
            return kGoOn;
        }
        --lineIndex_;
        // The choices of a dialog inside a segment are the segments right after it. In segment 1,
        // the first button (choice 0) gives 1 + 1 + 0 = 2; a dialog that opens the line uses the
        // choice as it is.
        branch_ = static_cast<std::uint16_t>(inAction ? branch_ + 1 + choice : choice);
        state_ = 1;
        return kGoOn;
    }
    case kKwOk:
        state_ = 0;
        return Prompt(text);
    case kKwTerminate:
        // Reset() clears failed_, so the mark has to be set after it.
        Reset();
        failed_ = 1;
        return kTerminate;
    case kKwRestartTest:
        Reset();
        return kRestart;
    case kKwSkipTest:
        state_ = 0;
        lineIndex_ = 0;
        return kFinished;
    case kKwJump:
        state_ = 0;
        return Jump(text);
    default:  // no keyword, "load", "repeat", CONTINUE_FAILED
        failed_ = 1;
        state_ = 0;
        return kGoOn;
    }
}

// Moves relative to the line that holds the command; a sign is optional, and characters after the
// digits are ignored.
int cTestObject::Jump(std::string_view text)
{
    std::string word;
    if (!SingleBlankWord(text, 1, word) || word.empty())
        return Fail(20);
    std::size_t i = 0;
    const bool negative = word[0] == '-';
    if (negative || word[0] == '+')
        ++i;
    if (i >= word.size() || !IsDigit(word[i]))
        return Fail(20);
    long n = 0;
    // The bound on n stops the digits early and keeps the number below 1000000, so a long row of
    // digits cannot overflow.
    for (; i < word.size() && IsDigit(word[i]) && n < 100000; ++i)
        n = n * 10 + (word[i] - '0');
    if (negative)
        n = -n;
    const long target = static_cast<long>(lineIndex_) + n - 1;
    if (target < 0) {
        lineIndex_ = 0;
        return kFinished;
    }
    // A target beyond the line count starts the test again at its first line, whereas one before
    // the first line ends it.
    lineIndex_ = target > lines_.GetCount() ? 0 : static_cast<std::uint16_t>(target);
    return kGoOn;
}

int cTestObject::Prompt(std::string_view text)
{
    std::string quoted;
    if (!cStringFunctions().GetQuoted(text, quoted, kLineSize, 0))
        return Fail(8);
    std::string option;
    SingleBlankWord(text, 1, option);
    // Without one of these two options the operator can only confirm. Both options behave alike
    // and add a Cancel button.
    if (option != "CANCEL" && option != "FAIL") {
        shared_.prompter.Box(quoted, "Test message", platform::kMbOk);
        return kGoOn;
    }
    if (shared_.prompter.Box(quoted, "Test message", platform::kMbOkCancel) == platform::MessageBoxResult::Ok)
        return kGoOn;
    // A retry starts again at the first line, but without Reset(), so the parameters received so
    // far stay in the list.
    lineIndex_ = 0;
    if (shared_.prompter.Box("Click OK to retry the test", "Test failed", platform::kMbOkCancel) ==
        platform::MessageBoxResult::Ok)
        return kGoOn;
    return kTerminate;
}

int cTestObject::SendNamedMessage(std::string_view text)
{
    std::string name;
    if (!SingleBlankWord(text, 1, name) || name.empty())
        return Fail(4);
    if (name == "HANDLES") {
        if (shared_.serial)
            shared_.serial->NameDevices();
        return kGoOn;
    }
    if (!shared_.messageFile) {
        shared_.messageFile = std::make_unique<cEnhancedFile>();
        if (!shared_.messageFile->Open(shared_.messageFilePath.c_str())) {
            // Dropping the object after a failed open makes the next send try to open the file
            // again.
            shared_.messageFile.reset();
            return Fail(3);
        }
    }
    cEnhancedFile& file = *shared_.messageFile;
    // The file stays open between sends, so each search has to start from the top or it would miss
    // messages that stand before the last one used.
    file.Rewind();
    if (!file.SkipTo(name.c_str()))
        return Fail(5);
    char data[kLineSize] = {};
    if (file.ReadLine(data, kLineSize) <= 0)
        return Fail(6);

    std::vector<std::uint8_t> bytes;
    for (const std::string& word : SingleBlankWords(data)) {
        std::uint32_t number = 0;
        std::int32_t value = 0;
        // A number beyond 32 bits, or "1e308", is a bad number, not the byte of what is left.
        if (const int read = cStringFunctions().ReadNumber(word, number); read != 0) {
            if (read < 0)
                return Fail(7);
            // A result of 0 from ReadNumber() means the word is no number and is looked up as a
            // parameter instead. Either way only the low 8 bits are sent: 300 becomes 44.
            value = static_cast<std::int32_t>(number);
        } else if (!shared_.params.GetValueByText(value, word)) {
            return Fail(7);
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    // A message needs its destination and type: fewer bytes is a bad definition, not a send
    // to retry for ever.
    if (bytes.size() < 8)
        return Fail(6);
    // Without a connection the message is still looked up and checked, so script mistakes show up,
    // but nothing is sent.
    if (!shared_.serial)
        return kGoOn;
    if (shared_.serial->SendScriptMessage(bytes.data(), bytes.size())) {
        sendTries_ = 0;
        return kGoOn;
    }
    shared_.prompter.Beep();
    if (++sendTries_ >= kMaxSendTries) {
        // The connection has said why each time; the run cannot go on without it.
        Reset();
        failed_ = 1;
        return kTerminate;
    }
    // Repeats the line on the next step. state_ is already 0, so a send inside a segment runs its
    // whole line again, including the param or dialog in front.
    --lineIndex_;
    return kGoOn;
}

}  // namespace korvalin
