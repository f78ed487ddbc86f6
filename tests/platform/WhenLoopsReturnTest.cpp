#include "platform/ModalWatch.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalin::platform {
namespace {

int list = 0;

/// Work that must not run under a loop but ends none: the dialog under it stays open until the
/// user answers, and the work runs once every loop has returned, after the goings asked.
class WhenLoopsReturnTest : public ::testing::Test {
protected:
    void SetUp() override { SetUi(&ui_); }
    void TearDown() override
    {
        ui_.RunPosted();
        SetUi(nullptr);
    }
    std::function<void()> Work(std::string name)
    {
        return [this, name = std::move(name)] { ran_.push_back(name); };
    }
    RecordingUiServices ui_;
    std::vector<std::string> ran_;
};

TEST_F(WhenLoopsReturnTest, WaitsForTheLoopsWithoutEndingOrRefusingAny)
{
    WhenLoopsReturn(nullptr, Work("at once"));
    EXPECT_EQ(ran_, (std::vector<std::string>{"at once"}));
    ran_.clear();

    bool ended = false;
    {
        ModalWatch watch({&list});
        RunningModal details([&] { ended = true; });
        WhenLoopsReturn(nullptr, Work("day change"));
        EXPECT_FALSE(ended) << "the dialog stays open";
        EXPECT_FALSE(details.Ended());
        EXPECT_FALSE(watch.Lost());
        EXPECT_FALSE(GoingWaits());
        {
            RunningModal pass(nullptr);
            EXPECT_FALSE(pass.Refused()) << "a pass of pending events still pumps";
            EXPECT_EQ(ui_.RunPosted(), 0);
        }
        WhenLoopsEnd(nullptr, Work("close"));
        EXPECT_TRUE(ran_.empty());
    }
    EXPECT_EQ(ui_.RunPosted(), 1);
    EXPECT_EQ(ran_, (std::vector<std::string>{"close", "day change"}));
}

TEST_F(WhenLoopsReturnTest, WorkWhoseOwnerWentFirstIsDropped)
{
    {
        RunningModal dialog(nullptr);
        WhenLoopsReturn(&list, Work("day change"));
        WhenLoopsReturn(nullptr, Work("call"));
        ModalWatch::Gone(&list);
    }
    ui_.RunPosted();
    EXPECT_EQ(ran_, (std::vector<std::string>{"call"}));
}

}  // namespace
}  // namespace korvalin::platform
