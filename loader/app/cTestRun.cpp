/*
 * Drives a scripted device test from a dialog, one engine step per one-shot timer tick. Opening
 * the dialog loads handles, title and tests from the script; New Unit registers the dialog with
 * the hub and identifies the devices; Start Test resets the tests and sets the timer. Each tick
 * takes in pending values, redraws the lists, runs a step and lets the result decide whether
 * another tick is set. The engine's boxes and prompts come back through this dialog. `timer_`,
 * `registered_` and `identifying_` decide which actions are accepted at a given moment.
 */
#include "loader/app/cTestRun.h"

#include "loader/app/TestRunTexts.h"
#include "loader/script/cParam.h"
#include "loader/script/cTestFile.h"
#include "loader/script/cTestList.h"
#include "loader/serial/LoaderBoxes.h"

#include <algorithm>
#include <utility>

namespace korvalin {

using namespace testrun_ids;
using uikit::ControlKind;

namespace {
// Also the shortest delay used when the engine asks to wait.
constexpr int kNextStepMs = 10;
constexpr int kFirstStepMs = 100;
constexpr std::size_t kFailedNamesSize = 485;
// These fields are cleared, hidden and shown as one group, so a new device field has to be added
// here as well.
constexpr int kDeviceFields[] = {kBoxType, kDeviceName, kSoftwareVersion, kSerialNumber, kBoard1, kBoard2, kJumpers};
}  // namespace

// ---- the operator prompt ----

cUserDialog::cUserDialog(cParamList& params, const std::string& commandLine)
    : Dialog(MakeTemplate(commandLine)), params_(params), commandLine_(commandLine),
      buttons_(static_cast<int>(PromptButtonTexts(commandLine).size()))
{
    // The loop index is both the offset of the button id and the choice reported. The count comes
    // from the same PromptButtonTexts call that MakeTemplate uses, so each button gets a handler.
    // `i` is captured by value because the handlers run long after the loop.
    for (int i = 0; i < buttons_; ++i)
        OnCommand(static_cast<uikit::CommandId>(kFirstPromptButton + i), [this, i] {
            choice_ = static_cast<std::uint16_t>(i);
            // Every button ends the dialog with the same code; the caller tells them apart by
            // `choice_`, which stays at kNoChoice when no button was pressed.
            EndDialog(uikit::kIdOk);
        });
}

// Three buttons give a height of 52 + 60 = 112 units, with buttons at 30, 50 and 70. The prompt
// text starts empty because filling it needs the parameters, which this static method does not
// have.
uikit::DialogTemplate cUserDialog::MakeTemplate(const std::string& commandLine)
{
    const auto buttons = PromptButtonTexts(commandLine);
    // 40 pixels a button are about 20 dialog units at the usual font.
    uikit::DialogTemplate t{136, "Test Message", 156, 52 + 20 * static_cast<int>(buttons.size()), {}};
    t.controls.push_back({kPromptText, ControlKind::Static, "", 3, 3, 150, 18});
    for (std::size_t i = 0; i < buttons.size(); ++i)
        t.controls.push_back({kFirstPromptButton + static_cast<int>(i), ControlKind::PushButton, buttons[i], 20,
                              30 + 20 * static_cast<int>(i), 116, 15});
    return t;
}

bool cUserDialog::OnInitDialog()
{
    // The operator is called: the prompt sounds as it opens.
    platform::Ui().Beep();
    if (!commandLine_.empty())
        SetItemText(kPromptText, MakePromptText(commandLine_, params_));
    return true;
}

// ---- the test run ----

cTestRun::cTestRun(LoaderHub& hub) : Dialog(MakeTemplate()), hub_(hub)
{
    OnCommand(kNewUnit, [this] { OnNewUnit(); });
    OnCommand(kStartTest, [this] { OnStartTest(); });
    OnCommand(kClose, [this] { OnCancel(); });
}

cTestRun::~cTestRun()
{
    // The timer callback and the hub both hold a pointer to this dialog, so both are released
    // before anything they could reach is destroyed.
    StopTimer();
    Unregister();
    // The queued values belong to the hub: the parameters let go of them first.
    if (params_)
        params_->SetDataList(nullptr);
    // The engine was built on `*params_`, so it has to go before the parameter list does.
    tests_.reset();
}

uikit::DialogTemplate cTestRun::MakeTemplate()
{
    uikit::DialogTemplate t{130, "", 468, 205, {}};
    t.controls = {
        {kNewUnit, ControlKind::DefPushButton, "New Unit", 356, 8, 50, 14},
        {kClose, ControlKind::DefPushButton, "Close", 410, 8, 50, 14},
        {kStartTest, ControlKind::PushButton, "Start Test", 410, 29, 50, 14},
        {0, ControlKind::Static, "Test name", 17, 8, 60, 8},
        {0, ControlKind::Static, "Parameters", 17, 95, 60, 8},
        {kTestList, ControlKind::ListBox, "", 17, 20, 180, 70},
        {kLineList, ControlKind::ListBox, "", 206, 50, 254, 40},
        {kParamList, ControlKind::ListBox, "", 17, 105, 443, 50},
        {kBoxType, ControlKind::Static, "", 17, 160, 130, 8},
        {kDeviceName, ControlKind::Static, "", 150, 160, 130, 8},
        {kSoftwareVersion, ControlKind::Static, "", 17, 170, 130, 8},
        {kSerialNumber, ControlKind::Static, "", 150, 170, 160, 8},
        {kBoard1, ControlKind::Static, "", 17, 180, 130, 8},
        {kBoard2, ControlKind::Static, "", 150, 180, 130, 8},
        {kJumpers, ControlKind::Static, "", 17, 190, 130, 8},
    };
    return t;
}

bool cTestRun::OnInitDialog()
{
    params_ = std::make_unique<cParamList>();
    // Without a script there is no engine: `tests_` stays null, and Start Test and the refresh
    // methods that need it return at once.
    if (!script_)
        return true;
    params_->SetDataList(&hub_.Values());

    const std::uint16_t first = script_->ReadFirstHandle();
    const std::uint16_t unit = script_->ReadTestUnitHandle();
    // A handle of 0 counts as missing. The hub gets both or neither, and loading goes on after the
    // message.
    if (first && unit)
        hub_.SetHandles(first, unit);
    else
        TitledMessageBox("Script file did not contain both\nhandles for the devices\nformat:\n[TEST_UNIT_HANDLE]\nhandle\n"
                         "[FIRST_HANDLE]\nhandle",
                         "Script error");
    std::string title;
    if (script_->ReadTitle(title))
        SetCaption(title);
    else
        TitledMessageBox("Script file did not contain a title\neg \n[TITLE]\n\"264 system test\"", "Script file error",
                         platform::kMbIconError);

    // Needs `params_` to exist already. The dialog passes itself as the operator, which is how Box
    // and Prompt get called.
    tests_ = std::make_unique<cTestList>(*params_, hub_.Connection(), *this);
    if (!messageFile_.empty())
        tests_->SetMessageFile(messageFile_);
    const bool loaded = tests_->Load(*script_) != 0;
    if (loaded) {
        for (std::uint16_t i = 0; i < tests_->GetCount(); ++i) {
            std::string name;
            tests_->GetTestName(i, name);
            AddString(kTestList, name);
        }
        RefreshCurrentTest();
    } else {
        // The tests read so far still run, with only the line list shown.
        ShowItem(kTestList, false);
        ShowItem(kParamList, false);
    }
    RefreshLineRows();
    RefreshParamRows();
    for (int id : kDeviceFields)
        SetItemText(id, "");
    return true;
}

// Refills the rows from the engine and then marks the current one, so callers need no separate
// call to RefreshCurrentLine.
void cTestRun::RefreshLineRows()
{
    if (!tests_)
        return;
    ResetContent(kLineList);
    for (std::uint16_t i = 0; i < tests_->GetCurrentLineCount(); ++i) {
        std::string line;
        tests_->GetLineText(i, line);
        AddString(kLineList, line);
    }
    RefreshCurrentLine();
}

void cTestRun::RefreshParamRows()
{
    // The list is hidden when the script's tests did not load fully; there is nothing to redraw
    // then.
    if (!params_ || !IsItemVisible(kParamList))
        return;
    ResetContent(kParamList);
    // A parameter the script uses without declaring it is named "Unknown": shown in red.
    for (std::uint16_t i = 0; i < params_->GetCount(); ++i) {
        cParam* param = params_->GetAt(i);
        const int row = AddString(kParamList, param->GetText());
        SetItemLook(kParamList, row, uikit::ItemLook{.colour = param->Name() == "Unknown" ? kUnknownRed : gfx::kBlack});
    }
}

void cTestRun::MarkRow(int list, int row)
{
    // Rows are all recoloured because the earlier green row is not remembered. A `row` outside the
    // list leaves every row black.
    for (int i = 0; i < static_cast<int>(Items(list).size()); ++i)
        SetItemLook(list, i, uikit::ItemLook{.colour = i == row ? kCurrentGreen : gfx::kBlack});
}

// A current line of 3 marks row 2; 0, before any line has run, is clamped to row 0.
void cTestRun::RefreshCurrentLine()
{
    if (!tests_)
        return;
    // The line that ran last is the one shown as current.
    const int line = std::max(0, tests_->GetCurrentLine() - 1);
    // A different count means the rows belong to another test. RefreshLineRows calls back here
    // after refilling; the counts then agree, so the mutual call ends after one round.
    if (static_cast<int>(Items(kLineList).size()) != tests_->GetCurrentLineCount()) {
        RefreshLineRows();
        return;
    }
    if (CurSel(kLineList) != line)
        SetCurSel(kLineList, line);
    MarkRow(kLineList, line);
}

void cTestRun::RefreshCurrentTest()
{
    if (!tests_ || !IsItemVisible(kTestList))
        return;
    if (CurSel(kTestList) != tests_->GetCurrent())
        SetCurSel(kTestList, tests_->GetCurrent());
    MarkRow(kTestList, tests_->GetCurrent());
}

void cTestRun::OnControlChanged(int id)
{
    // A click picks the test only while no step timer is set, since during a run the engine moves
    // through the tests itself.
    if (id == kTestList && tests_ && CurSel(kTestList) >= 0 && !Running()) {
        tests_->SetCurrent(static_cast<std::uint16_t>(CurSel(kTestList)));
        RefreshLineRows();
        RefreshCurrentTest();
    }
}

void cTestRun::OnNewUnit()
{
    // `identifying_` keeps a second request from starting inside the first.
    if (!hub_.Connection() || identifying_)
        return;
    // Hides the previous unit's details, so they are not taken for the new unit's if no record
    // arrives.
    ShowDeviceInfo(nullptr);
    // Registration comes before RequestIds, so that the answers reach OnBoxRecord. It lasts until
    // the dialog closes, and later presses do not register again.
    if (!registered_) {
        hub_.RegisterTestRun(true, this);
        registered_ = true;
    }
    // The connection takes the devices' replies inside these calls: the buttons wait, and a
    // close asked for meanwhile comes once the devices are named.
    identifying_ = true;
    for (int id : {kNewUnit, kStartTest, kClose})
        EnableItem(id, false);
    hub_.RequestIds();
    hub_.Connection()->NameDevices();
    for (int id : {kNewUnit, kStartTest, kClose})
        EnableItem(id, true);
    // Cleared before the kept close is carried out; OnCancel would otherwise only note it once
    // more.
    identifying_ = false;
    if (std::exchange(closeAsked_, false))
        OnCancel();
}

// The test harness answers too; its record is skipped so that the fields describe the unit under
// test.
void cTestRun::OnBoxRecord(const BoxRecord& record)
{
    if (record.Name() != "Test harness")
        ShowDeviceInfo(&record);
}

// Null hides the fields without clearing them. A record sets all seven texts before any is shown,
// so old and new values do not appear mixed.
void cTestRun::ShowDeviceInfo(const BoxRecord* record)
{
    if (!record) {
        for (int id : kDeviceFields)
            ShowItem(id, false);
        return;
    }
    const DeviceInfoTexts t = MakeDeviceInfo(*record);
    SetItemText(kBoxType, t.boxType);
    SetItemText(kDeviceName, t.name);
    SetItemText(kSoftwareVersion, t.version);
    SetItemText(kSerialNumber, t.serial);
    SetItemText(kBoard1, t.board1);
    SetItemText(kBoard2, t.board2);
    SetItemText(kJumpers, t.jumpers);
    for (int id : kDeviceFields)
        ShowItem(id, true);
}

// The New Unit check applies only when there is a connection; without one the run starts directly.
void cTestRun::OnStartTest()
{
    if (!tests_ || Running())
        return;
    // Only New Unit names the devices and has their answers come here: without it every
    // message would go unanswered.
    if (hub_.Connection() && !registered_) {
        TitledMessageBox(kNewUnitFirst, "Test error");
        return;
    }
    tests_->ResetAll();
    StartTimer(kFirstStepMs);
}

void cTestRun::StartTimer(int milliseconds)
{
    // Only one timer may exist: overwriting `timer_` while it is set would lose the id needed to
    // stop the old one.
    StopTimer();
    timer_ = platform::Ui().StartTimer(std::chrono::milliseconds(milliseconds), [this] { OnTimer(); });
}

void cTestRun::StopTimer()
{
    if (timer_ != 0)
        platform::Ui().StopTimer(timer_);
    // Zero is what Running() reads as no run, so the id must be reset along with the timer.
    timer_ = 0;
}

// Pending values are taken in before the step, so the step works with current parameters. The
// redraw comes before the step too and therefore shows the state the previous step left.
void cTestRun::OnTimer()
{
    if (params_ && params_->AnyPending())
        params_->UpdateFromValue();
    // No tick comes while a step runs: a step may show a box or the prompt.
    StopTimer();
    if (!tests_)
        return;
    RefreshCurrentLine();
    RefreshCurrentTest();
    RefreshParamRows();
    ReportResults(tests_->Step());
}

// Relies on OnTimer having stopped the timer: the results for the next test, a wait and the
// default set it again, while termination, completion and an error do not, which ends the run.
void cTestRun::ReportResults(int result)
{
    switch (result) {
    case cTestList::kNextTest:
        // The new test has other lines; its mark in the test list follows at the next tick.
        RefreshLineRows();
        StartTimer(kNextStepMs);
        break;
    case cTestList::kWait:
        // A wait of 0 becomes 10 ms, while 500 stays 500.
        StartTimer(std::max<int>(kNextStepMs, tests_->GetCurrentWait()));
        break;
    case cTestList::kTerminated:
        RefreshCurrentLine();
        RefreshCurrentTest();
        TitledMessageBox("Device has failed test", "Test failed");
        break;
    case cTestList::kAllDone:
        RefreshCurrentLine();
        RefreshCurrentTest();
        if (tests_->AllPassed())
            TitledMessageBox("Test completed successfully", "Test results");
        else
            TitledMessageBox("Test(s) failed:\n" + tests_->GetFailedNames(kFailedNamesSize), "Test results");
        break;
    case cTestList::kError: TitledMessageBox(TestErrorText(tests_->TakeCurrentError()), "Error"); break;
    default: StartTimer(kNextStepMs); break;
    }
}

void cTestRun::OnValueQueued()
{
    if (!params_)
        return;
    // Takes the value in at once instead of at the next tick, so parameters also update while no
    // run is under way.
    params_->UpdateFromValue();
    RefreshParamRows();
}

platform::MessageBoxResult cTestRun::Box(const std::string& text, const std::string& title, unsigned style)
{
    return TitledMessageBox(text, title, style);
}

// Blocks the engine's step until the operator answers. The timer is stopped during a step, so no
// tick arrives behind the prompt.
std::uint16_t cTestRun::Prompt(const std::string& commandLine, cParamList& params)
{
    cUserDialog prompt(params, commandLine);
    prompt.DoModal();
    return prompt.Choice();
}

// May be called repeatedly: after OnCancel has unregistered, the destructor's call does nothing.
void cTestRun::Unregister()
{
    if (registered_)
        hub_.RegisterTestRun(false, this);
    registered_ = false;
}

void cTestRun::OnCancel()
{
    // Closing now would end the dialog while OnNewUnit is still using it and the connection, so
    // the request is kept until that method finishes.
    if (identifying_) {
        closeAsked_ = true;
        return;
    }
    StopTimer();
    Unregister();
    EndDialog(uikit::kIdCancel);
}

}  // namespace korvalin
