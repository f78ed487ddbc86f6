#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "loader/script/cEnhancedFile.h"
#include "loader/script/cStringList.h"

namespace korvalin {

class cParamList;
class cSerial;
class cTestPrompter;

/// @brief What every test of a script shares: the parameter list, the connection (may be
/// null), the operator prompts, and the message file, opened by the first send and read again
/// for the next script.
struct cTestShared {
    cParamList& params;
    cSerial* serial = nullptr;
    cTestPrompter& prompter;
    std::string messageFilePath = "Messages.txt";
    std::unique_ptr<cEnhancedFile> messageFile;
};

/// @brief One test of a script: a name and procedure lines, run one line per step.
class cTestObject {
public:
    enum StepResult : int { kGoOn = 0, kFinished = 1, kRestart = 2, kWait = 3, kTerminate = 4, kError = 5 };
    /// Waiting for values ends after this many milliseconds of steps.
    static constexpr std::uint16_t kReceiveTimeout = 900 * 10;
    /// A send the connection keeps refusing ends the run after this many tries.
    static constexpr int kMaxSendTries = 10;

    explicit cTestObject(cTestShared& shared) : shared_(shared) {}
    cTestObject(const cTestObject&) = delete;
    cTestObject& operator=(const cTestObject&) = delete;

    /// Reads the name line and the procedure lines up to "[END]"; 0 at the end of the file.
    int Load(cEnhancedFile& script);
    int Step();
    void Reset();
    bool HasFailed() const { return failed_ != 0; }

    const std::string& Name() const { return name_; }
    const cStringList& Lines() const { return lines_; }
    std::uint16_t LineIndex() const { return lineIndex_; }
    std::uint16_t WaitTime() const { return waitTime_; }
    /// The error code of the last step result 5; reading clears it.
    int TakeError()
    {
        int error = error_;
        error_ = 0;
        return error;
    }

private:
    int RunLine();
    int RunAction();
    /// Runs the command `keyword` with `text` (the line, or the segment from its first word on).
    int Run(int keyword, std::string_view text);
    int SendNamedMessage(std::string_view text);
    int Prompt(std::string_view text);
    int Jump(std::string_view text);
    int Fail(int error)
    {
        error_ = error;
        return kError;
    }

    cTestShared& shared_;
    std::string name_;
    cStringList lines_;
    std::uint16_t lineIndex_ = 0;
    std::int32_t state_ = 0;
    std::uint16_t waitTime_ = 0;
    std::uint16_t elapsed_ = 0;
    std::int32_t error_ = 0;
    std::uint16_t branch_ = 0;
    std::int32_t failed_ = 0;
    int sendTries_ = 0;
};

/// The text of an error code of the test engine ("NO_ERROR" for 0); empty for an unknown code.
const char* TestErrorText(int code);

}  // namespace korvalin
