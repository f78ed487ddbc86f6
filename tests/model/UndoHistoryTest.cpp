// Guards the undo history's limits and order: records undone out of order or a record leaked
// or freed twice when the history trims, clears or replays; and the record kinds, which must
// tell every record class of the program from every other.
#include "model/UndoHistory.h"
#include "model/UndoRecordKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace korvalin {
namespace {

std::vector<std::string> undone;
int liveRecords = 0;

class Record : public CDiagramUndoRecord {
public:
    Record(std::string name, UndoHistory* replayInto = nullptr) : name_(std::move(name)), history_(replayInto) { ++liveRecords; }
    ~Record() override { --liveRecords; }
    std::int32_t GetKind() const override { return 1; }
    void Undo() override
    {
        undone.push_back(name_);
        if (history_) {
            // The editing code that undoes a change records it again: the history must not keep it.
            history_->AddRecord(new Record(name_ + "'"));
            history_->Commit();
            history_->Clear();
        }
    }

private:
    std::string name_;
    UndoHistory* history_;
};

class UndoHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        undone.clear();
        liveRecords = 0;
    }
    void TearDown() override
    {
        history.reset();
        EXPECT_EQ(liveRecords, 0);
    }
    std::unique_ptr<UndoHistory> history = std::make_unique<UndoHistory>();
};

TEST_F(UndoHistoryTest, RecordsAreUndoneLastAddedFirst)
{
    history->AddRecord(new Record("a"));
    history->AddRecord(new Record("b"));
    history->Commit();
    history->Undo();
    EXPECT_EQ(undone, (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(history->CanUndo());
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(UndoHistoryTest, ElevenCommitsKeepTheLastTen)
{
    for (int i = 0; i < 11; ++i) {
        history->AddRecord(new Record(std::to_string(i)));
        history->Commit();
    }
    EXPECT_EQ(history->GetCommittedCount(), 10);
    EXPECT_EQ(liveRecords, 10);
    while (history->CanUndo())
        history->Undo();
    EXPECT_EQ(undone.back(), "1");  // "0" went with the oldest transaction
    history->Undo();  // nothing committed: nothing happens
    EXPECT_EQ(undone.size(), 10u);
}

TEST_F(UndoHistoryTest, EmptyCommitCountsAndUndoesNothing)
{
    history->AddRecord(new Record("a"));
    history->Commit();
    history->Commit();
    EXPECT_EQ(history->GetCommittedCount(), 2);
    history->Undo();
    EXPECT_TRUE(undone.empty());
    EXPECT_TRUE(history->CanUndo());
}

TEST_F(UndoHistoryTest, AnEditItCanUndoAndItsUndoAreToldAnEmptyOrUnrecordedOneIsNot)
{
    int told = 0;
    history->SetEditedHook([&] { ++told; });
    history->Commit();
    EXPECT_EQ(told, 0) << "a commit of nothing changed nothing";
    {
        UndoHistory::Unrecorded making(*history);
        history->AddRecord(new Record("made"));
        history->Commit();
    }
    EXPECT_EQ(told, 0) << "what is being made is no edit";
    history->AddRecord(new Record("a"));
    history->Commit();
    EXPECT_EQ(told, 1);
    history->Undo();
    EXPECT_EQ(told, 2) << "the undo changes what the record points into";
    history->Undo();  // the empty commit
    EXPECT_EQ(told, 2);
    history->SetEditedHook(nullptr);
}

TEST_F(UndoHistoryTest, RecordsAddedWhileReplayingAreFreedNotKept)
{
    history->AddRecord(new Record("a", history.get()));
    history->Commit();
    history->AddRecord(new Record("open"));  // the open transaction is left alone
    history->Undo();
    EXPECT_EQ(undone, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(history->CanUndo());
    EXPECT_EQ(history->GetOpenRecordCount(), 1);
    EXPECT_EQ(liveRecords, 1);
    history->Clear();
    EXPECT_EQ(liveRecords, 0);
}

/// The undo record classes the program's sources declare (the diagram's one class that takes
/// its kind as an argument aside), by name.
std::set<std::string> RecordClassesInTheSources()
{
    namespace fs = std::filesystem;
    const std::regex declared(R"((?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*(?:public\s+)?(?:\w+::)*)"
                              R"((?:CDiagramUndoRecord|CDiagramEditUndo)\b)");
    std::set<std::string> found;
    const fs::path root(KORVALIN_SOURCE_DIR);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && it.depth() == 0 && (name == "tests" || name.starts_with("build") || name.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(it->path());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (text.find("Undo") == std::string::npos)
            continue;  // the pattern is slow; most files cannot match
        for (std::sregex_iterator m(text.begin(), text.end(), declared); m != std::sregex_iterator(); ++m)
            found.insert((*m)[1].str());
    }
    found.erase("CDiagramEditUndo");
    return found;
}

TEST(UndoRecordKinds, EveryRecordClassOfTheProgramHasAKindNoOtherHas)
{
    std::set<std::string> listed;
    std::set<std::int32_t> kinds;
    for (const UndoRecordClass& c : kUndoRecordClasses) {
        EXPECT_TRUE(listed.insert(std::string(c.name)).second) << c.name << " listed twice";
        EXPECT_TRUE(kinds.insert(c.kind).second) << c.name << " shares kind " << c.kind;
    }
    // A record class the table does not know could take any number; one the sources no longer
    // declare keeps a number from being reused knowingly. That each class's objects give the
    // kind the table has for it is checked where its editor is tested (the classes are private
    // to their editors), through tests/support/UndoRecordClasses.h.
    EXPECT_EQ(RecordClassesInTheSources(), listed);
}

}  // namespace
}  // namespace korvalin
