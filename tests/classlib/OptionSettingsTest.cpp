// Guards the option decisions of an instance: which conditional records it keeps, and when
// the option-change hook runs.
#include "classlib/OptionSettings.h"
#include "platform/File.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

// Holds settings built from id and value pairs, in the order given, and logs each hook call as
// text such as "8:1->4", so a test can compare both the calls and their order.
class RecordingSettings : public OptionSettings {
public:
    explicit RecordingSettings(std::vector<std::pair<std::uint16_t, std::uint16_t>> settings)
    {
        for (auto [id, value] : settings) {
            auto s = std::make_unique<CDEVOptionSetting>();
            s->Id = id;
            s->Name = "opt" + std::to_string(id);
            s->Value = value;
            Settings.push_back(std::move(s));
        }
    }
    std::vector<std::string> calls;

protected:
    // The new value arrives before the old one, but the log puts the old one first.
    void OnOptionChanged(std::uint16_t id, std::uint16_t now, std::uint16_t old) override
    {
        calls.push_back(std::to_string(id) + ":" + std::to_string(old) + "->" + std::to_string(now));
    }
    // Returns a number found nowhere else in the hooks, so a test can see that ApplyOptionSettings
    // passes this result on.
    int OnOptionsApplied() override
    {
        calls.push_back("applied");
        return 7;
    }
};

TEST(OptionSettingsTest, ApplicableRecordsFollowTheSettings)
{
    RecordingSettings withOption({{7, 2}});
    RecordingSettings without({});
    std::vector<std::unique_ptr<PRSRecord>> in;
    for (OptionCondition c : {OptionCondition{7, 2}, OptionCondition{7, 1}, OptionCondition{3, -1}})
        in.push_back(std::make_unique<PRSRecord>(c));
    std::vector<PRSRecord*> view;
    for (auto& r : in)
        view.push_back(r.get());

    // The overload for plain pointers leaves its source alone, while the owning one below empties
    // it. The view points into that source, so it has to be used first.
    std::vector<PRSRecord*> keptView;
    without.SelectApplicable(keptView, view);
    ASSERT_EQ(keptView.size(), 1u);  // an option the instance lacks matches no condition
    EXPECT_TRUE(keptView[0]->Condition.IsUnconditional());

    std::vector<std::unique_ptr<PRSRecord>> kept;
    withOption.SelectApplicable(kept, in);
    EXPECT_TRUE(in.empty());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->Condition, (OptionCondition{7, 2}));
    // An option the instance lacks reads as 0xFFFF but as flag 0. A flag is 1 for a set option
    // even when its value is 2.
    EXPECT_EQ(withOption.GetOptionValue(9), 0xFFFF);
    EXPECT_EQ(withOption.GetOptionValueByName("opt7"), 2);
    EXPECT_EQ(withOption.GetOptionFlag(7), 1);
    EXPECT_EQ(withOption.GetOptionFlag(9), 0);
}

TEST(OptionSettingsTest, HookRunsOnceUnlessTheOptionWasNeverSet)
{
    // 0xFFFF marks an option as never set: moving 7 from it to 3 stores the value without calling
    // the hook.
    RecordingSettings s({{7, 0xFFFF}, {8, 1}});
    s.SetOptionValue(7, 3);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(s.GetOptionValue(7), 3);
    s.SetOptionValue(8, 1);  // unchanged, still told
    s.SetOptionValue(9, 1);  // no such option
    EXPECT_EQ(s.calls, (std::vector<std::string>{"8:1->1"}));

    RecordingSettings other({{7, 3}, {8, 4}});
    s.calls.clear();
    // Unlike SetOptionValue, a copy reports real changes only: 7 is 3 on both sides and stays
    // silent, 8 goes from 1 to 4. Copying from itself adds nothing.
    s.CopyOptionSettings(other);
    s.CopyOptionSettings(s);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"8:1->4"}));
    s.calls.clear();
    EXPECT_EQ(s.ApplyOptionSettings(), 7);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"7:3->3", "8:4->4", "applied"}));
}

TEST(OptionSettingsTest, TheHookKnowsWhenEverySettingIsApplied)
{
    // What OnOptionsApplied rebuilds (a processing object's preset stores) need not be rebuilt
    // at each setting on the way: the hook is told it is one of them.
    struct Watching : RecordingSettings {
        using RecordingSettings::RecordingSettings;
        void OnOptionChanged(std::uint16_t id, std::uint16_t now, std::uint16_t old) override
        {
            // The base call comes first because it adds the log entry that the next line extends.
            RecordingSettings::OnOptionChanged(id, now, old);
            calls.back() += IsApplyingAllOptions() ? " all" : "";
        }
        int OnOptionsApplied() override
        {
            calls.push_back(IsApplyingAllOptions() ? "applied all" : "applied");
            return 0;
        }
    } s({{7, 1}, {8, 2}});
    s.ApplyOptionSettings();
    s.SetOptionValue(7, 3);
    // The mark is gone by the time OnOptionsApplied runs, and a single SetOptionValue afterwards
    // doesn't carry it either.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"7:1->1 all", "8:2->2 all", "applied", "7:1->3"}));
}

TEST(OptionSettingsTest, StoredFormKeepsNameAndValue)
{
    CDEVOptionSetting setting;
    setting.Id = 12;
    setting.Name = "Mode";
    setting.Value = 2;
    platform::MemFile file;
    {
        platform::Archive out(file, platform::Archive::Mode::Store);
        setting.Serialize(out);
        out.Close();
    }
    file.SeekToBegin();
    platform::Archive in(file, platform::Archive::Mode::Load);
    CDEVOptionSetting back;
    // Loading must overwrite this 5 with 0; the 12 of the stored setting does not come back
    // either.
    back.Id = 5;
    back.Serialize(in);
    EXPECT_EQ(back.Name, "Mode");
    EXPECT_EQ(back.Value, 2);
    EXPECT_EQ(back.Id, 0);
}

}  // namespace
}  // namespace korvalin
