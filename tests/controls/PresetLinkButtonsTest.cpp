// The link and preset buttons: a link button that does not follow its link, leaves a linked
// move on one device, or outlives its link, and a preset button that recalls another preset,
// forgets its captured windows or shares them with its copy would mislead the operator.
#include "ControlFixture.h"

#include "controls/cCVSLinkButton.h"
#include "controls/cCVSPresetButton.h"
#include "document/DocClasses.h"
#include "document/DocumentWindows.h"
#include "mapwin/ControlPages.h"
#include "values/LawTable.h"
#include "values/Links.h"

#include <set>

namespace korvalin::test {
namespace {

using controls::cCVSLinkButton;
using controls::cCVSPresetButton;

/// The design as the buttons' scripts see it: the presets, and captured window
/// states that log their restore.
struct ButtonHost : PresetHost {
    void CaptureWindowStates(std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) override
    {
        list.clear();
        for (const std::string& open : openWindows) {
            list.push_back(std::make_unique<CCOMDataSetStatus>());
            list.back()->name = open;
        }
    }
    void RestoreWindowStates(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) override
    {
        for (const auto& state : list)
            log.push_back("restore " + state->name);
    }
    std::vector<std::string> openWindows;
};

class PresetLinkButtonsTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterDocClasses();
        scripts.registry = &registry;
        scripts.Add({"Matinee", "Evening"});
        mapwin::SetActionScriptHost(&scripts);
    }
    void TearDown() override
    {
        mapwin::SetActionScriptHost(nullptr);
        ControlFixture::TearDown();
    }
    /// The mute of "Stage" linked with the mute of a second device "Foh" as a matched group; the
    /// link is on.
    CLNKAssociation* LinkTwoDevices()
    {
        foh = network->CreateDevice(kProcessor, CAES24Path("", "Foh", ""));
        foh->Live = 1;
        network->RecomputeValueHandles();
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (v->GetDevice() == foh && (v->methodCode & 0xFFFF) == 2)
                fohMute = v;
        std::vector<CCOMManagedAES24Link*> linked{mute, fohMute};
        Identity name;
        for (LawDefinition* law : GetDesignLawTable().FindApplicable(linked, false))
            if (law->name == "Matched group")
                return law->CreateLinkFromLaw(name, linked, true, &registry);
        return nullptr;
    }
    cCVSLinkButton* PlaceLinkButton(const CLNKAssociation& link, gfx::Rect r)
    {
        auto* button = new cCVSLinkButton;
        button->SetLinkTarget(link.GetIdentity());
        button->SetRect(r);
        page->AddItem(button, {});
        Show();
        return button;
    }
    /// The devices the messages sent since `from` went to.
    std::set<std::uint32_t> Reached(std::size_t from) const
    {
        std::set<std::uint32_t> to;
        for (std::size_t i = from; i < host.sent.size(); ++i)
            to.insert(host.sent[i].Destination());
        return to;
    }
    void MoveStageMute(std::int32_t state)
    {
        // As a switch moves it: the state set, then the change told.
        static_cast<CCOMManagedDiscrete*>(mute)->intValue = state;
        PossessionValueNotice changed(kNoticeValueChanged, state);
        mute->Notify(changed, nullptr, true);
    }

    ButtonHost scripts;
    CDEVDeviceInstance* foh = nullptr;
    CCOMManagedAES24Link* fohMute = nullptr;
};

TEST_F(PresetLinkButtonsTest, ALinkButtonSwitchesItsLinkAndTheLinkedMoveReachesBothDevices)
{
    CLNKAssociation* link = LinkTwoDevices();
    ASSERT_NE(link, nullptr);
    cCVSLinkButton* first = PlaceLinkButton(*link, {0, 0, 20, 20});
    cCVSLinkButton* second = PlaceLinkButton(*link, {30, 0, 50, 20});
    EXPECT_EQ(first->scripts[0], "LINK " + link->GetName());
    EXPECT_EQ(first->State(), 1);

    // Online the devices carry out the link: a press sends them its new state.
    const struct {
        const char* name;
        bool enabled;
    } presses[] = {{"off", false}, {"on again", true}};
    for (const auto& c : presses) {
        SCOPED_TRACE(c.name);
        const std::size_t from = host.sent.size();
        first->OnOperateLButtonDown(uikit::kMkLButton, {10, 10}, {});
        EXPECT_EQ(link->IsEnabled(), c.enabled);
        EXPECT_EQ(first->State(), c.enabled ? 1 : 0);
        EXPECT_EQ(second->State(), c.enabled ? 1 : 0) << "the other button follows the link";
        ASSERT_EQ(host.sent.size(), from + 1);
        EXPECT_EQ(host.sent.back().Payload().back(), c.enabled ? 1 : 0);
    }

    // Offline the design carries it out: a move of Stage's mute moves Foh's while the link is on.
    host.online = false;
    for (const auto& c : {presses[0], presses[1]}) {
        SCOPED_TRACE(c.name);
        first->OnOperateLButtonDown(uikit::kMkLButton, {10, 10}, {});
        ASSERT_EQ(link->IsEnabled(), c.enabled);
        mute->intValue = fohMute->intValue = 0;
        MoveStageMute(1);
        EXPECT_EQ(fohMute->intValue, c.enabled ? 1 : 0);
    }

    // A design whose link went: the button leaves its page when the page is shown.
    const std::vector<std::uint8_t> stored = mapwin::test::Stored(*first);
    auto* orphan = new cCVSLinkButton;
    ReadAtVersion(*orphan, stored, kCurrentDesignFileVersion);
    EXPECT_TRUE(orphan->target.IsEqual(link->GetIdentity()));
    link->Dissolve();
    const std::size_t before = page->ItemList().size();
    page->AddItem(orphan, {});
    Show();
    EXPECT_EQ(page->ItemList().size(), before);
}

TEST_F(PresetLinkButtonsTest, APresetButtonRecallsItsPresetByNameThenRestoresItsCapturedWindows)
{
    auto* button = new cCVSPresetButton;
    button->presetName = "Evening";
    page->AddItem(button, {});
    Show();
    EXPECT_EQ(button->preset, scripts.presets[1].get());
    EXPECT_EQ(button->scripts[0], "PRESET Evening");

    scripts.openWindows = {"Map Window 1", "Map Window 2"};
    button->OnControlCommand(controls::kCmdCapture);
    auto* copy = static_cast<cCVSPresetButton*>(button->Duplicate());
    scripts.openWindows = {"Map Window 3"};
    copy->OnCapture();  // a copy on no view captures nothing

    const struct {
        const char* name;
        std::vector<std::string> log;
    } cases[] = {
        {"the preset, then the captured windows", {"recall Evening", "restore Map Window 1", "restore Map Window 2"}},
        {"a renamed preset is not found by its old name", {"restore Map Window 1", "restore Map Window 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripts.log.clear();
        button->OnOperateLButtonDown(uikit::kMkLButton, {10, 10}, {});
        EXPECT_EQ(scripts.log, c.log);
        scripts.presets[1]->name = "Late Show";
    }
    ASSERT_EQ(copy->windowStates.size(), 2u);
    EXPECT_EQ(copy->windowStates[0]->name, "Map Window 1");
    delete copy;

    // The Preset page lists the design's presets; choosing one renames the script.
    mapwin::ControlPages pages;
    button->LoadAttributes(pages);
    EXPECT_EQ(pages.preset.presets, (std::vector<std::string>{"Matinee", "Late Show"}));
    EXPECT_EQ(pages.preset.preset.value, -1);
    pages.preset.preset.Set(0);
    button->StoreAttributes(pages);
    EXPECT_EQ(button->presetName, "Matinee");
    EXPECT_EQ(button->scripts[0], "PRESET Matinee");
}

TEST_F(PresetLinkButtonsTest, StoredPresetButtonReadsBackItsNameWindowsAndReservedField)
{
    auto* button = new cCVSPresetButton;
    button->presetName = "Matinee";
    button->reserved = 7;
    page->AddItem(button, {});
    Show();
    scripts.openWindows = {"Map Window 1"};
    button->OnCapture();
    cCVSPresetButton back;
    ReadAtVersion(back, mapwin::test::Stored(*button), kCurrentDesignFileVersion);
    EXPECT_EQ(back.presetName, "Matinee");
    EXPECT_EQ(back.reserved, 7);
    EXPECT_EQ(back.ItemRect(), button->ItemRect());
    ASSERT_EQ(back.windowStates.size(), 1u);
    EXPECT_EQ(back.windowStates[0]->name, "Map Window 1");
}

}  // namespace
}  // namespace korvalin::test
