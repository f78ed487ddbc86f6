/*
 * Loads the test sections of a script and runs them in order, one step per call. Load builds a
 * test object per section; Step then forwards to the test at current_ and translates its answer
 * into a result for the whole run, moving on when that test finishes. The tests are built on one
 * shared block, whose parameters are emptied between tests. The getters for the current test give
 * 0 or false when current_ is past the end.
 */
#include "loader/script/cTestList.h"

#include "loader/script/cParam.h"
#include "loader/script/cTestFile.h"

namespace korvalin {

cTestList::cTestList(cParamList& params, cSerial* serial, cTestPrompter& prompter) : shared_{params, serial, prompter, "Messages.txt", nullptr}
{
}

cTestList::~cTestList()
{
    // The tests go before the message file because they were built on the shared block that holds
    // it.
    tests_.clear();
    shared_.messageFile.reset();
}

int cTestList::Load(cTestFile& script)
{
    tests_.clear();
    current_ = 0;
    // The message file is read again for every script.
    shared_.messageFile.reset();
    script.Rewind();
    while (script.SkipTo("[TEST]")) {
        // Indexes and counts are 16 bits wide. With at most 65535 tests, current_ can still reach
        // the size without wrapping to 0.
        if (tests_.size() >= 0xFFFF)
            return 0;
        auto test = std::make_unique<cTestObject>(shared_);
        const int loaded = test->Load(script);
        if (!loaded)
            return 0;
        tests_.push_back(std::move(test));
    }
    return 1;
}

int cTestList::Step()
{
    if (current_ >= tests_.size())
        return kAllDone;
    switch (tests_[current_]->Step()) {
    case cTestObject::kFinished:
        ++current_;
        shared_.params.RemoveAll();
        if (current_ < tests_.size()) {
            // Only the test moved on to is reset; the first one is not reset when the run returns
            // to it, which is what ResetAll covers.
            tests_[current_]->Reset();
            return kNextTest;
        }
        current_ = 0;
        shared_.params.RemoveAll();
        return kAllDone;
    case cTestObject::kWait:
        return kWait;
    case cTestObject::kTerminate:
        current_ = 0;
        shared_.params.RemoveAll();
        return kTerminated;
    case cTestObject::kError:
        // Leaves current_ and the parameters alone, so TakeCurrentError and GetCurrentLine still
        // refer to the test that reported the error.
        return kError;
    default:
        return kGoOn;
    }
}

void cTestList::ResetAll()
{
    for (auto& test : tests_)
        test->Reset();
}

// Also true for an empty list.
bool cTestList::AllPassed() const
{
    for (const auto& test : tests_)
        if (test->HasFailed())
            return false;
    return true;
}

std::string cTestList::GetFailedNames(std::size_t size) const
{
    std::string names;
    // A name that does not fit is skipped and shorter ones after it may still be added. The strict
    // comparison leaves room for the line feed, so the result has at most size characters.
    for (const auto& test : tests_)
        if (test->HasFailed() && test->Name().size() + names.size() < size)
            names += test->Name() + "\n";
    return names;
}

bool cTestList::GetTestName(std::uint16_t index, std::string& out) const
{
    if (index >= tests_.size())
        return false;
    out = tests_[index]->Name();
    return true;
}

bool cTestList::GetLineText(std::uint16_t index, std::string& out) const
{
    if (current_ >= tests_.size())
        return false;
    const char* line = tests_[current_]->Lines().GetAt(index);
    if (!line)
        return false;
    out = line;
    return true;
}

std::uint16_t cTestList::GetCurrentLine() const
{
    return current_ < tests_.size() ? tests_[current_]->LineIndex() : 0;
}

std::uint16_t cTestList::GetCurrentWait() const
{
    return current_ < tests_.size() ? tests_[current_]->WaitTime() : 0;
}

std::uint16_t cTestList::GetCurrentLineCount() const
{
    return current_ < tests_.size() ? tests_[current_]->Lines().GetCount() : 0;
}

int cTestList::TakeCurrentError()
{
    return current_ < tests_.size() ? tests_[current_]->TakeError() : 0;
}

}  // namespace korvalin
