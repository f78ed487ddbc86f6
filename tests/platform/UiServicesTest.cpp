// Guards the recording UI services that every model test relies on: scripted answers, posted
// work run in order (also work posted while running), and timers that can stop themselves.
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

using namespace korvalin::platform;

TEST(RecordingUiServices, RecordsAndAnswers)
{
    RecordingUiServices ui;
    SetUi(&ui);
    ui.QueueAnswer(MessageBoxResult::No);
    EXPECT_EQ(Ui().MessageBox("Save changes?", kMbYesNo | kMbIconQuestion), MessageBoxResult::No);
    EXPECT_EQ(Ui().MessageBox("Done"), MessageBoxResult::Ok);
    ASSERT_EQ(ui.Boxes().size(), 2u);
    EXPECT_EQ(ui.Boxes()[0].title, "Korvalin Designer");
    {
        WaitCursor wait;
        EXPECT_EQ(ui.WaitCursorDepth(), 1);
    }
    EXPECT_EQ(ui.WaitCursorDepth(), 0);

    std::vector<int> order;
    ui.PostToUiThread([&] {
        order.push_back(1);
        Ui().PostToUiThread([&] { order.push_back(3); });
    });
    ui.PostToUiThread([&] { order.push_back(2); });
    EXPECT_EQ(ui.RunPosted(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    int ticks = 0;
    UiServices::TimerId id = 0;
    id = ui.StartTimer(std::chrono::milliseconds(10), [&] {
        ++ticks;
        ui.StopTimer(id);
    });
    ui.FireTimers();
    ui.FireTimers();
    EXPECT_EQ(ticks, 1);
    SetUi(nullptr);
}
