#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/script/cTestObject.h"

namespace korvalin {

class cTestFile;

/// @brief The tests of a script and the run through them, one step per tick of the test-run
/// dialog.
class cTestList {
public:
    enum StepResult : int { kGoOn = 0, kNextTest = 1, kWait = 3, kTerminated = 4, kAllDone = 5, kError = 6 };

    cTestList(cParamList& params, cSerial* serial, cTestPrompter& prompter);
    ~cTestList();

    /// Reads every "[TEST]" section; 0 when one could not be read (those before it stay).
    int Load(cTestFile& script);
    int Step();
    void ResetAll();
    bool AllPassed() const;
    /// The names of the failed tests, each followed by a line feed, while they fit `size`.
    std::string GetFailedNames(std::size_t size) const;
    void SetCurrent(std::uint16_t index) { current_ = index; }
    std::uint16_t GetCurrent() const { return current_; }
    std::uint16_t GetCount() const { return static_cast<std::uint16_t>(tests_.size()); }
    bool GetTestName(std::uint16_t index, std::string& out) const;
    bool GetLineText(std::uint16_t index, std::string& out) const;
    std::uint16_t GetCurrentLine() const;
    std::uint16_t GetCurrentWait() const;
    std::uint16_t GetCurrentLineCount() const;
    int TakeCurrentError();
    /// Where the message file is read from ("Messages.txt" in the current folder).
    void SetMessageFile(std::string path) { shared_.messageFilePath = std::move(path); }

private:
    cTestShared shared_;
    std::vector<std::unique_ptr<cTestObject>> tests_;
    std::uint16_t current_ = 0;
};

}  // namespace korvalin
