// The map view's Morph command: offered for one selected control to a user who may design
// the page in Design mode, and run through the descriptor layer.
#include "../view/MapViewFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSRotary.h"
#include "mapwin/descriptors/MorphDialogs.h"
#include "mapwin/descriptors/PageDescriptorClasses.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/MapViewCommands.h"
#include "uikit/DialogHost.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

namespace korvalin::test {
namespace {

// Runs the Morph command through a map view, from the query whether it is enabled to the changed
// page and design. The view stands on the design's page and the recording host on the view, so
// they are made in the order doc, view, host and released in reverse. The answer to the choice
// dialog must be queued before the command is routed, as the dialog opens during that call.
class MorphViewTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        RegisterControlClasses();
        RegisterPageDescriptorClasses();
        uikit::SetDialogHost(&dialogs);
        doc = NewDesign(1);
        SetDesignRegistry(&doc->Registry());
    }
    void TearDown() override
    {
        uikit::SetDialogHost(nullptr);
        mapwin::SetMapMorpher({});
        host.reset();
        view.reset();
        doc.reset();
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }
    // Asks as a menu would: an update for the command is routed through the view, and the state
    // the view left in it is read back. The view must exist by then.
    bool Enabled()
    {
        uikit::CommandUi ui(mapwin::kCmdMorph);
        view->RouteUpdate(ui);
        return ui.Enabled();
    }

    uikit::ScriptedDialogHost dialogs;
    std::unique_ptr<CAPPKorvalinDoc> doc;
    std::unique_ptr<mapwin::CCVSView> view;
    std::unique_ptr<uikit::RecordingWindowHost> host;
};

TEST_F(MorphViewTest, MorphIsOfferedForOneSelectedControlInDesignAndMarksTheDesignChanged)
{
    mapwin::CCVSDataSet& page = Page(*doc);
    auto* fader = Place<TestFader>(page, Level(*doc), {20, 20, 50, 140});
    doc->currentUserLevel = 1;
    view = std::make_unique<mapwin::CCVSView>(*doc, page);
    host = std::make_unique<uikit::RecordingWindowHost>(*view, gfx::Size{400, 300});
    view->OnInitialUpdate();
    view->RouteCommand(mapwin::view_cmd::kDesign);
    // Cleared after the set-up, so that the flag checked at the end can only come from what
    // follows.
    doc->SetModifiedFlag(false);

    EXPECT_FALSE(Enabled()) << "nothing selected";
    fader->selected = 1;
    view->RouteCommand(mapwin::view_cmd::kOperate);
    EXPECT_FALSE(Enabled()) << "in Operate mode";
    view->RouteCommand(mapwin::view_cmd::kDesign);
    // Selected again, so that the check holds whether or not the two mode changes kept the
    // selection.
    fader->selected = 1;
    ASSERT_TRUE(Enabled());

    dialogs.Queue([](uikit::Dialog& d) {
        d.UserSelects(mapwin::MorphChoiceDialog::kListId, 1);  // "Rotary"
        d.UserClicks(uikit::kIdOk);
    });
    view->RouteCommand(mapwin::kCmdMorph);
    ASSERT_EQ(page.Container().ItemList().size(), 1u);
    auto* rotary = dynamic_cast<controls::cCVSRotary*>(page.Container().ItemList()[0]);
    ASSERT_NE(rotary, nullptr);
    EXPECT_TRUE(rotary->IsEqual(*Level(*doc)));
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
}  // namespace korvalin::test
