#include "platform/ModalWatch.h"

#include <gtest/gtest.h>


#include <string>
#include <vector>

namespace korvalin::platform {
namespace {

// Stand-ins for a design, a device and a control: a watch knows objects only by address.
int design = 0;
int device = 0;
int control = 0;

/// A modal window that records when it is asked to close, in the order the windows close.
class Window {
public:
    Window(std::string name, std::vector<std::string>& closed)
        : running_([this, &closed] { closed.push_back(name_); }), name_(std::move(name))
    {
    }
    bool Refused() const { return running_.Refused(); }

private:
    RunningModal running_;
    std::string name_;
};

TEST(ModalWatch, AnObjectGoingClosesTheWindowsOpenedWithinItsWatchInnermostFirst)
{
    std::vector<std::string> closed;
    Window before("before the watch", closed);
    ModalWatch watch({&design});
    Window dialog("dialog", closed);
    Window question("question", closed);
    Window picker("picker", closed);
    ModalWatch::Gone(&device);  // watched by no one
    EXPECT_TRUE(closed.empty());
    EXPECT_FALSE(watch.Lost());
    ModalWatch::Gone(&design);
    EXPECT_EQ(closed, (std::vector<std::string>{"picker", "question", "dialog"}));
    EXPECT_TRUE(watch.Lost());
    EXPECT_FALSE(watch.Holds(&design));
    // Each window is asked once, however often the loss is reported.
    ModalWatch::Gone(&design);
    EXPECT_EQ(closed.size(), 3u);
}

TEST(ModalWatch, NestedWatchesCloseOnlyTheWindowsOfTheWatchThatLostItsObject)
{
    std::vector<std::string> closed;
    ModalWatch outer({&design});
    Window sheet("sheet", closed);
    {
        ModalWatch inner({&control});
        Window picker("picker", closed);
        Window question("question", closed);
        ModalWatch::Gone(&control);
        EXPECT_EQ(closed, (std::vector<std::string>{"question", "picker"}));
        EXPECT_TRUE(inner.Lost());
        EXPECT_FALSE(outer.Lost());
    }
    // The inner loops have ended: the outer watch's going reaches its own window only.
    ModalWatch::Gone(&design);
    EXPECT_EQ(closed, (std::vector<std::string>{"question", "picker", "sheet"}));
    EXPECT_TRUE(outer.Lost());
}

TEST(ModalWatch, AnOuterObjectGoingClosesTheWindowsOfTheInnerWatchesToo)
{
    std::vector<std::string> closed;
    ModalWatch outer({&design});
    Window dialog("dialog", closed);
    ModalWatch inner({&control});
    Window question("question", closed);
    ModalWatch::Gone(&design);
    EXPECT_EQ(closed, (std::vector<std::string>{"question", "dialog"}));
    EXPECT_FALSE(inner.Lost()) << "the inner watch's own object is still there";
}

TEST(ModalWatch, AWatchOfSeveralObjectsIsLostByAnyOfThemAndKeepsTheOthers)
{
    for (const void* going : {static_cast<const void*>(&design), static_cast<const void*>(&device),
                              static_cast<const void*>(&control)}) {
        std::vector<std::string> closed;
        ModalWatch watch({&design, &device, &control});
        Window dialog("dialog", closed);
        ModalWatch::Gone(going);
        EXPECT_EQ(closed, std::vector<std::string>{"dialog"});
        EXPECT_TRUE(watch.Lost());
        for (const void* object : {static_cast<const void*>(&design), static_cast<const void*>(&device),
                                   static_cast<const void*>(&control)})
            EXPECT_EQ(watch.Holds(object), object != going);
    }
}

TEST(ModalWatch, AWindowOpenedWithinALostWatchIsRefusedAndNeverAskedToClose)
{
    std::vector<std::string> closed;
    ModalWatch outer({&design});
    ModalWatch::Gone(&design);
    {
        // A watch begun inside the lost one does not make its windows welcome.
        ModalWatch inner({&control});
        Window late("late", closed);
        EXPECT_TRUE(late.Refused());
        ModalWatch::Gone(&control);
    }
    EXPECT_TRUE(closed.empty());
}

TEST(ModalWatch, WindowsOutsideAnyLostWatchAreNeitherRefusedNorClosed)
{
    std::vector<std::string> closed;
    {
        ModalWatch ended({&design});
        ModalWatch::Gone(&design);
    }
    // The lost watch has ended: what opens now has nothing to do with it.
    ModalWatch fresh({&device});
    Window dialog("dialog", closed);
    EXPECT_FALSE(dialog.Refused());
    ModalWatch::Gone(&design);
    EXPECT_TRUE(closed.empty());
    EXPECT_FALSE(fresh.Lost());
}

// ------------------------------------------------------------------ the rule checked

TEST(LoopAge, AnObjectMayGoUnderTheLoopsThatWereRunningWhenItWasMadeOnly)
{
    std::vector<std::string> closed;
    const LoopAge beforeAnyLoop;
    EXPECT_FALSE(beforeAnyLoop.UnderYoungerLoop());
    Window dialog("dialog", closed);
    EXPECT_TRUE(beforeAnyLoop.UnderYoungerLoop());
    const LoopAge insideTheDialog;
    EXPECT_FALSE(insideTheDialog.UnderYoungerLoop());
    {
        Window question("question", closed);
        EXPECT_TRUE(insideTheDialog.UnderYoungerLoop());
    }
    // A loop that ended and another at the same depth: the object is older than the new one.
    EXPECT_FALSE(insideTheDialog.UnderYoungerLoop());
    Window picker("picker", closed);
    EXPECT_TRUE(insideTheDialog.UnderYoungerLoop());
    // A copy is a new object.
    const LoopAge copy(insideTheDialog);
    EXPECT_FALSE(copy.UnderYoungerLoop());
}

TEST(LoopAge, AWindowActingInItsOwnLoopMayDestroyItsSubjectButNotUnderAnyOtherLoop)
{
    const LoopAge subject;
    {
        RunningModal dialog(nullptr);
        const LoopsOwnWork own(&dialog);
        EXPECT_FALSE(subject.UnderYoungerLoop()) << "the dialog's Delete button";
        RunningModal question(nullptr);
        EXPECT_TRUE(subject.UnderYoungerLoop()) << "a question's loop began within its work";
    }
    RunningModal wait(nullptr);
    {
        RunningModal dialog(nullptr);
        const LoopsOwnWork own(&dialog);
        EXPECT_TRUE(subject.UnderYoungerLoop()) << "a load's wait under the dialog still counts";
    }
    {
        RunningModal dialog(nullptr);
        const LoopsOwnWork notInnermost(&wait);
        EXPECT_TRUE(subject.UnderYoungerLoop()) << "only the innermost loop's own window acts";
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOOP_RULE_CHECKED 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define LOOP_RULE_CHECKED 1
#endif

#ifdef LOOP_RULE_CHECKED
TEST(LoopAgeDeathTest, TheCheckedBuildStopsWhenAnObjectGoesUnderAYoungerLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LoopAge age;
    // Made inside the loop, or gone once it has returned: allowed.
    {
        RunningModal loop(nullptr);
        const LoopAge inside;
        ModalWatch::Gone(&device, inside, "device");
    }
    ModalWatch::Gone(&design, age, "design");
    EXPECT_DEATH(
        {
            RunningModal loop(nullptr);
            ModalWatch::Gone(&design, age, "design");
        },
        "design .* destroyed while 1 loop\\(s\\) ran that began after it was made");
}
#endif

}  // namespace
}  // namespace korvalin::platform
