// The window link button: a button that opens another window than its target, keeps pointing
// at a window deleted from the design, or a panel button that never finds its panel would
// send the operator looking for the controls of a show.
#include "tests/mapwin/view/MapViewFixture.h"

#include "controls/cCVSWindowLinkButton.h"
#include "mapwin/ControlPages.h"
#include "mapwin/DialogBoxElement.h"
#include "model/CurrentDocument.h"
#include "tests/document/FakeWindows.h"

namespace korvalin::test {
namespace {

using controls::cCVSWindowLinkButton;

class WindowLinkButtonTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        doc = NewDesign(1);
        SetDesignRegistry(&doc->Registry());
        SetCurrentDocument(doc.get());
        doc->SetWindows(&windows);
        doc->currentUserLevel = 1;
        for (DesignPage* target : {doc->NewMapPage(), doc->NewMapPage()}) {
            // Closed windows of no map-window record.
            target->inUse = false;
            target->windowOpen = false;
            targets.push_back(target);
        }
        button = new cCVSWindowLinkButton;
        button->SetRect({10, 10, 30, 30});
        Page(*doc).Container().AddItem(button, {});
    }
    void TearDown() override
    {
        doc->SetWindows(nullptr);
        SetCurrentDocument(nullptr);
        doc.reset();
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }
    void Press() { button->OnOperateLButtonDown(0, {15, 15}, {}); }
    /// The page's selection, as the Target Window page shows it.
    std::int32_t ShownTarget() const
    {
        mapwin::ControlPages pages;
        button->LoadAttributes(pages);
        EXPECT_EQ(pages.targetWindow.titles.size(), doc->pages.size());
        return pages.targetWindow.target.value;
    }
    void ChooseTarget(std::int32_t index)
    {
        mapwin::ControlPages pages;
        button->LoadAttributes(pages);
        pages.targetWindow.target.Set(index);
        button->StoreAttributes(pages);
    }

    std::unique_ptr<CAPPKorvalinDoc> doc;
    testing_doc::FakeWindows windows;
    std::vector<DesignPage*> targets;
    cCVSWindowLinkButton* button = nullptr;
};

TEST_F(WindowLinkButtonTest, APressOpensTheChosenWindowAndATargetDeletedLeavesNone)
{
    EXPECT_EQ(ShownTarget(), -1);
    ChooseTarget(1);
    ChooseTarget(2);  // replaces the first choice
    ASSERT_EQ(button->associations.Items.size(), 1u);
    EXPECT_EQ(ShownTarget(), 2);
    EXPECT_EQ(button->GetPropertyPageMask(), 0x20021u);

    Press();
    ASSERT_FALSE(windows.calls.empty());
    EXPECT_EQ(windows.calls.front(), "open " + targets[1]->GetTitle(false) + " placed");
    EXPECT_EQ(button->currentState, 0) << "one-state: the face does not change";

    // Copies open the same window; once it is deleted neither keeps a target.
    std::unique_ptr<cCVSWindowLinkButton> copy(static_cast<cCVSWindowLinkButton*>(button->Duplicate()));
    ASSERT_EQ(copy->associations.Items.size(), 1u);
    doc->RemoveDataSet(targets[1]);
    windows.calls.clear();
    Press();
    EXPECT_TRUE(windows.calls.empty());
    EXPECT_TRUE(button->associations.Items.empty());
    EXPECT_EQ(ShownTarget(), -1);
    EXPECT_FALSE(copy->OpenTarget());
}

TEST_F(WindowLinkButtonTest, TheTargetComesBackWithThePage)
{
    ChooseTarget(1);
    cCVSWindowLinkButton read;
    StoreAndReadBack(*button, read);
    ASSERT_EQ(read.associations.Items.size(), 1u);
    EXPECT_EQ(read.associations.Items[0]->TypeName, targets[0]->typeName);
    EXPECT_EQ(read.associations.Items[0]->Number, targets[0]->number);
    EXPECT_EQ(read.forcedOff, 1);
}

TEST_F(WindowLinkButtonTest, ADescriptorsButtonOpensThePanelNamedByItsTextAndTheDevicesPath)
{
    const PRSInfo* library = doc->Network()->GetLibrary();
    ASSERT_NE(library, nullptr);
    std::uint16_t number = 1;
    while (number < 2000 && library->GetString(number).empty())
        ++number;
    const std::string text = library->GetString(number);
    ASSERT_FALSE(text.empty());
    CDEVDeviceInstance* device = doc->Network()->GetDevices().at(0);
    Page(*doc).Container().owningDevice = device;

    mapwin::DialogBoxElement element;
    element.stringNumber = number;
    element.right = element.bottom = 20;
    auto* made = new cCVSWindowLinkButton;
    made->owner = &Page(*doc).Container();
    made->ApplyDescriptor(element);
    Page(*doc).Container().AddItem(made, {});
    ASSERT_EQ(made->associations.Items.size(), 1u);
    EXPECT_EQ(made->associations.Items[0]->TitleSuffix, " : " + device->Path.GetText());

    targets[0]->title = text;
    targets[0]->suffix = " : " + device->Path.GetText();
    // A page the user deleted is never a link's target, however it is titled.
    EXPECT_FALSE(made->OpenTarget());
    EXPECT_EQ(made->associations.Items.size(), 1u) << "the title keeps waiting";
    targets[0]->inUse = true;  // a panel's page, part of the design
    EXPECT_TRUE(made->OpenTarget());
    ASSERT_FALSE(windows.calls.empty());
    EXPECT_EQ(windows.calls.front(), "open " + text + " placed");
}

}  // namespace
}  // namespace korvalin::test
