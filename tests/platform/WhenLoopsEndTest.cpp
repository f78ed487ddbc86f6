#include "platform/ModalWatch.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalin::platform {
namespace {

int design = 0;
int view = 0;

/// The program's loop in a test: the posted work runs when the test says, as the main loop
/// runs it once the event in progress is done.
class WhenLoopsEndTest : public ::testing::Test {
protected:
    void SetUp() override { SetUi(&ui_); }
    void TearDown() override
    {
        ui_.RunPosted();
        SetUi(nullptr);
    }
    /// A going that records its name when it runs.
    std::function<void()> Going(std::string name)
    {
        return [this, name = std::move(name)] { ran_.push_back(name); };
    }
    RecordingUiServices ui_;
    std::vector<std::string> ran_;
};

TEST_F(WhenLoopsEndTest, WithNoLoopRunningAGoingRunsAtOnce)
{
    ModalWatch watch({&view});
    WhenLoopsEnd(nullptr, Going("close"));
    EXPECT_EQ(ran_, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(watch.Lost()) << "nothing ran under a loop";
    EXPECT_FALSE(GoingWaits());
}

// Asked inside a dialog over a load's wait: both end as Cancel, innermost first, every watch
// learns it at once, nothing opens meanwhile, and the goings run in the order asked once the
// outermost loop has returned and the program's loop runs again.
TEST_F(WhenLoopsEndTest, AGoingAskedUnderLoopsEndsThemAndRunsOnceTheyHaveReturned)
{
    std::vector<std::string> closed;
    {
        ModalWatch command({&view});
        RunningModal wait([&] { closed.push_back("wait"); });
        {
            ModalWatch dialogWatch({&design});
            RunningModal dialog([&] { closed.push_back("dialog"); });
            EXPECT_EQ(LoopsRunning(), 2u);
            WhenLoopsEnd(nullptr, Going("close"));
            WhenLoopsEnd(nullptr, Going("offline"));
            EXPECT_TRUE(ran_.empty());
            EXPECT_EQ(closed, (std::vector<std::string>{"dialog", "wait"}));
            EXPECT_TRUE(dialogWatch.Lost());
            EXPECT_TRUE(command.Lost());
            EXPECT_TRUE(dialog.Ended());
            EXPECT_TRUE(GoingWaits());
            RunningModal later([&] { closed.push_back("later"); });
            EXPECT_TRUE(later.Refused());
        }
        // The code after the dialog runs with its objects alive; nothing is posted yet.
        EXPECT_EQ(ui_.RunPosted(), 0);
        EXPECT_TRUE(ran_.empty());
    }
    EXPECT_EQ(LoopsRunning(), 0u);
    EXPECT_TRUE(ran_.empty()) << "the event that ended the loops finishes first";
    EXPECT_EQ(ui_.RunPosted(), 1);
    EXPECT_EQ(ran_, (std::vector<std::string>{"close", "offline"}));
    EXPECT_FALSE(GoingWaits());
    EXPECT_EQ(closed.size(), 2u);
}

// The posted work may be reached by a pass of pending events inside a later wait: it waits on
// for that loop too. A going's own loops (the save question) are not refused.
TEST_F(WhenLoopsEndTest, AGoingRunsOnlyFromTheProgramsLoopAndMayAskItsOwnQuestions)
{
    bool questionRefused = true;
    {
        RunningModal wait(nullptr);
        WhenLoopsEnd(nullptr, [&] {
            RunningModal question(nullptr);
            questionRefused = question.Refused();
        });
    }
    {
        RunningModal pass(nullptr);
        EXPECT_EQ(ui_.RunPosted(), 1);
        EXPECT_TRUE(questionRefused) << "not run inside the pass";
    }
    EXPECT_EQ(ui_.RunPosted(), 1);
    EXPECT_FALSE(questionRefused);
}

// A going asked of a view that goes before it runs (the design closed first) is dropped.
TEST_F(WhenLoopsEndTest, AGoingWhoseOwnerWentFirstIsDropped)
{
    {
        RunningModal menu(nullptr);
        WhenLoopsEnd(nullptr, [this] {
            ran_.push_back("close");
            ModalWatch::Gone(&view);
        });
        WhenLoopsEnd(&view, Going("delete"));
        WhenLoopsEnd(&design, Going("rename"));
        ModalWatch::Gone(&design);
    }
    ui_.RunPosted();
    EXPECT_EQ(ran_, (std::vector<std::string>{"close"}));
}

// A going that asks the user something (the save question) while a second going is asked: the
// question ends as Cancel, the first going finishes, then the goings asked before the second,
// then the second; none runs inside another.
TEST_F(WhenLoopsEndTest, AGoingAskedInsideAGoingRunsAfterItNotWithinIt)
{
    std::vector<std::string> closed;
    {
        RunningModal dialog([&] { closed.push_back("dialog"); });
        WhenLoopsEnd(&design, [&] {
            ran_.push_back("first begins");
            {
                RunningModal question([&] { closed.push_back("question"); });
                EXPECT_FALSE(question.Refused());
                WhenLoopsEnd(&view, Going("second"));
                EXPECT_TRUE(question.Ended());
                EXPECT_TRUE(ran_.size() == 1) << "the second waits for the question's loop";
            }
            ran_.push_back("first ends");
        });
        WhenLoopsEnd(nullptr, Going("third"));
    }
    ui_.RunPosted();
    EXPECT_EQ(ran_, (std::vector<std::string>{"first begins", "first ends", "third", "second"}));
    EXPECT_EQ(closed, (std::vector<std::string>{"dialog", "question"}));
    EXPECT_FALSE(GoingWaits());
}

// What a command ended by a going tells the user comes once the going has run, its question
// answered (not posted to come up inside that question); with no going it comes at once.
TEST_F(WhenLoopsEndTest, WhatFollowsTheGoingsRunsAfterThemAndTheirQuestions)
{
    AfterGoings(Going("told at once"));
    EXPECT_EQ(ran_, std::vector<std::string>{"told at once"});
    ran_.clear();
    {
        RunningModal wait(nullptr);
        WhenLoopsEnd(nullptr, [this] {
            RunningModal question(nullptr);
            // The question's loop runs what was posted meanwhile.
            ui_.RunPosted();
            ran_.push_back("closed after the question");
        });
    }
    AfterGoings(Going("load stopped"));
    EXPECT_TRUE(ran_.empty());
    ui_.RunPosted();
    EXPECT_EQ(ran_, (std::vector<std::string>{"closed after the question", "load stopped"}));
    EXPECT_FALSE(GoingWaits());
}

}  // namespace
}  // namespace korvalin::platform
