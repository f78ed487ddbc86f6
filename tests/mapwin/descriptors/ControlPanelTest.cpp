// The control panel of a processing object: opened once as control-panel pages tied to the
// object, shown again while it exists, closed when the object or its device goes.
#include "../../document/FakeWindows.h"
#include "../view/MapViewFixture.h"

#include "controls/ControlClasses.h"
#include "mapwin/descriptors/PageDescriptorClasses.h"
#include "classlib/BoxDescriptorRecord.h"
#include "widgets/RenameDialog.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "document/MapWindowRecord.h"
#include "uikit/DialogHost.h"
#include "mapwin/view/MapViewCommands.h"
#include "uikit/Window.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin::test {
namespace {

class ControlPanelTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        RegisterControlClasses();
        RegisterPageDescriptorClasses();
        doc = NewDesign();
        SetDesignRegistry(&doc->Registry());
        windows.doc = doc.get();
        doc->SetWindows(&windows);
        stage = doc->Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        ASSERT_NE(stage, nullptr);
        eq = doc->Network()->AddProcessingObject(kEq, stage->Configurations[0].get(), stage);
        ASSERT_NE(eq, nullptr);
    }
    void TearDown() override
    {
        doc.reset();
        SetControlPanelOpener({});
        mapwin::SetMapMorpher({});
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }

    testing_doc::FakeWindows windows;
    std::unique_ptr<CAPPKorvalinDoc> doc;
    CDEVDeviceInstance* stage = nullptr;
    CDEVProcessingObjectInstance* eq = nullptr;
};

TEST_F(ControlPanelTest, APanelOpensOnceAndClosesWhenItsObjectGoes)
{
    // The equaliser has two panels, each a page of the one window: an index past them shows
    // the first, and opening again shows the page asked for.
    const std::size_t pages = doc->pages.size();
    struct Open {
        std::size_t index;
        const char* title;
        const char* call;
    };
    for (const Open& open : {Open{2, "EQ Controls", "open EQ Controls EQ Detail"}, Open{1, "EQ Detail", "show EQ Detail"},
                             Open{0, "EQ Controls", "show EQ Controls"}}) {
        SCOPED_TRACE(open.index);
        windows.calls.clear();
        DesignPage* shown = doc->OpenControlPanel(*eq, open.index);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetTitle(true), std::string(open.title) + " : " + eq->Path.GetText());
        EXPECT_EQ(shown->typeName, eq->Path.GetText());
        EXPECT_EQ(shown->pageKind, DesignPage::kKindControlPanel);
        EXPECT_EQ(eq->Associations.GetDataSet(open.index == 1 ? 1 : 0), shown);
        EXPECT_EQ(doc->pages.size(), pages + 2) << "opened once";
        EXPECT_EQ(windows.calls, std::vector<std::string>{open.call});
    }

    // Out of use, the page goes with its window.
    windows.calls.clear();
    doc->Network()->RemoveProcessingObject(eq, stage->Configurations[0].get(), stage);
    EXPECT_EQ(windows.calls, std::vector<std::string>{"close EQ Controls"});
    EXPECT_TRUE(std::none_of(doc->pages.begin(), doc->pages.end(),
                             [](const auto& page) { return page->GetTitle(false) == "EQ Controls"; }));
}

TEST_F(ControlPanelTest, ADeletedDeviceClosesItsPanelAndAnInstanceWithoutPanelsOpensNothing)
{
    EXPECT_EQ(doc->OpenControlPanel(*stage, 0), nullptr) << "the device type has no panel";
    EXPECT_TRUE(windows.calls.empty());

    // A page tied to the device as its panel would be goes with it.
    DesignPage* page = doc->NewMapPage();
    const std::string title = page->GetTitle(false);
    const std::size_t pages = doc->pages.size();
    stage->Associations.Add(*page);
    doc->Network()->DeleteDevice(stage);
    EXPECT_EQ(windows.calls, std::vector<std::string>{"close " + title});
    EXPECT_EQ(doc->pages.size(), pages - 1);
}

TEST_F(ControlPanelTest, TheMapViewsControlPanelCommandOpensTheSelectedDevicesPanel)
{
    // The device type gets a panel of one fader on the device's first value.
    BoxDescriptorRecord* type = library.FindBox(kProcessor);
    ASSERT_NE(type, nullptr);
    auto panel = std::make_unique<DialogBoxDescriptorRecord>();
    panel->NameId = library.AddString("Device Panel");
    auto fader = std::make_unique<DialogBoxElement>();
    fader->ValueKey = 1;
    fader->ControlCode = 256;
    fader->Rect = {10, 10, 40, 130};
    panel->Elements.push_back(std::move(fader));
    type->Dialogs.push_back(std::move(panel));

    mapwin::CCVSView view(*doc, Page(*doc));
    uikit::RecordingWindowHost host(view, {400, 300});
    view.OnInitialUpdate();
    windows.calls.clear();
    ASSERT_EQ(doc->Network()->GetSelectedDevice(), stage);  // the device made last
    view.RouteCommand(mapwin::view_cmd::kControlPanel);
    view.RouteCommand(mapwin::view_cmd::kControlPanel);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open Device Panel", "show Device Panel"}));
    auto* page = dynamic_cast<mapwin::CCVSDataSet*>(stage->Associations.GetDataSet(0));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Container().ItemList().size(), 1u);
    EXPECT_EQ(page->Container().owningDevice, stage);
    type->Dialogs.pop_back();
}

/// The windows of the design, keeping the record of the window opened last.
struct RecordKeepingWindows : testing_doc::FakeWindows {
    void OpenMapFrame(CMapWindowRecord* record, DesignPage* page, const RecordRect* placement) override
    {
        opened = record;
        FakeWindows::OpenMapFrame(record, page, placement);
    }
    CMapWindowRecord* opened = nullptr;
};

TEST_F(ControlPanelTest, RenamingAPanelTurnsItIntoAMapWindowThatTheDesignSaves)
{
    RecordKeepingWindows panels;
    panels.doc = doc.get();
    doc->SetWindows(&panels);
    uikit::ScriptedDialogHost dialogs;
    uikit::SetDialogHost(&dialogs);
    auto* shown = dynamic_cast<mapwin::CCVSDataSet*>(doc->OpenControlPanel(*eq, 0));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(panels.opened, nullptr);
    // The window's record is the design's, not the program's: it goes with the design.
    ASSERT_EQ(doc->panelRecords.size(), 1u);
    EXPECT_EQ(doc->panelRecords.front().get(), panels.opened);
    const std::size_t records = doc->records.size();
    const std::string titled = shown->GetTitle(true);
    auto frame = std::make_unique<mapwin::CMAPFrame>(*doc, *panels.opened);
    ASSERT_TRUE(frame->IsControlPanel());

    // Cancel in the question leaves a control panel.
    ui.QueueAnswer(platform::MessageBoxResult::Cancel);
    EXPECT_FALSE(frame->RenameCurrentPage());
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "This operation will turn this control panel into a map window.");
    EXPECT_TRUE(frame->IsControlPanel());
    EXPECT_EQ(shown->pageKind, DesignPage::kKindControlPanel);
    EXPECT_EQ(doc->records.size(), records);

    // OK: a map window of the design; its page keeps the suffix in its title and is asked a name.
    ui.QueueAnswer(platform::MessageBoxResult::Ok);
    std::string prompt;
    dialogs.Queue([&prompt](uikit::Dialog& d) {
        prompt = d.Caption();
        d.UserCancels();
    });
    EXPECT_FALSE(frame->RenameCurrentPage());
    EXPECT_EQ(prompt, "Enter new name for '" + titled + "'");
    EXPECT_FALSE(frame->IsControlPanel());
    ASSERT_EQ(doc->records.size(), records + 1);
    EXPECT_EQ(doc->RecordOf(shown), doc->records.back().get());
    EXPECT_EQ(shown->pageKind, DesignPage::kKindMapWindow);
    EXPECT_EQ(shown->GetTitle(true), titled);
    EXPECT_TRUE(shown->suffix.empty());

    // A map window's rename cancelled changes nothing; a new name is a change to save.
    doc->SetModifiedFlag(false);
    dialogs.Queue([](uikit::Dialog& d) { d.UserCancels(); });
    EXPECT_FALSE(frame->RenameCurrentPage());
    EXPECT_FALSE(doc->IsModified());
    dialogs.Queue([](uikit::Dialog& d) {
        d.UserTypes(RenameDialog::kEditId, "Stage EQ");
        d.UserClicks(uikit::kIdOk);
    });
    EXPECT_TRUE(frame->RenameCurrentPage());
    EXPECT_EQ(ui.Boxes().size(), 2u) << "a map window is renamed without the question";
    EXPECT_TRUE(doc->IsModified()) << "closing would not ask to save the new name";
    frame.reset();
    uikit::SetDialogHost(nullptr);

    // Saved and opened again, the design has the window with its page and its control.
    const std::filesystem::path file = dir / "panel.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(file.string()));
    const std::size_t controls = shown->Container().ItemList().size();
    std::unique_ptr<CAPPKorvalinDoc> back = Open(file);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->records.size(), records + 1);
    const CMapWindowRecord& window = *back->records.back();
    ASSERT_EQ(window.pages.size(), 2u) << "the equaliser's panel and its detail page";
    auto* page = dynamic_cast<mapwin::CCVSDataSet*>(window.pages[0].page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTitle(true), "Stage EQ");
    EXPECT_EQ(page->pageKind, DesignPage::kKindMapWindow);
    EXPECT_EQ(page->Container().ItemList().size(), controls);
    doc->SetWindows(&windows);
}

}  // namespace
}  // namespace korvalin::test
