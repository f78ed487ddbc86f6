// The presets window through its real widgets (offscreen): the list of the design's presets,
// the buttons a user of a given level may use, a click that selects, and the list that follows
// the window's bottom edge.
#include "tests/presets/PresetFixture.h"

#include "presets/PresetView.h"
#include "gfx/ui/QtGfx.h"
#include "presets/ui/PresetWindow.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/Resources.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace korvalin {
namespace {

using namespace testing_presets;
using V = CCOMPresetView;

int argc = 1;
char arg0[] = "presets_ui_tests";
char* argv[] = {arg0, nullptr};

template <class T>
T* Control(QWidget& form, int id)
{
    return form.findChild<T*>(QString::number(id));
}

class PresetWindowQtTest : public PresetTest {
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        resources_ = uikit::Resources::Open(KORVALIN_BINARY_DIR "/bin/Resources");
        uikit::SetProgramResources(&resources_);
        uikit::ProgramBitmaps().Load({221});
    }
    void TearDown() override
    {
        uikit::ProgramBitmaps().Clear();
        uikit::SetProgramResources(nullptr);
        PresetTest::TearDown();
    }
    QApplication qt{argc, argv};
    uikit::Resources resources_;
};

TEST_F(PresetWindowQtTest, TheWindowListsThePresetsAndEnablesWhatTheUserMayDo)
{
    auto doc = Design({"U1"});
    for (const char* name : {"Matinee", "Evening", "Late Show"})
        AddPreset(*doc, name).Store();
    auto& guarded = dynamic_cast<CCOMPreset&>(*doc->presets[1]);
    guarded.editLevel = 1;
    guarded.recallLevel = 2;
    doc->currentUserLevel = 2;

    CCOMPresetFrame* frame = OpenPresetsWindow(nullptr, *doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Presets");
    EXPECT_EQ(OpenPresetsWindow(nullptr, *doc), frame) << "one window per design";
    QWidget& form = *frame->Form();
    auto* list = Control<QListWidget>(form, V::kList);
    auto* store = Control<QPushButton>(form, V::kStore);
    auto* recall = Control<QPushButton>(form, V::kRecall);
    auto* editLevel = Control<QComboBox>(form, V::kEditLevel);
    ASSERT_TRUE(list && store && recall && editLevel);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text().toStdString(), "Late Show");
    EXPECT_EQ(editLevel->count(), 10);

    // A click on the guarded preset: the user may recall it but not edit it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(frame->View().CurrentIndex(), 1);
    EXPECT_FALSE(store->isEnabled());
    EXPECT_FALSE(editLevel->isEnabled());
    EXPECT_TRUE(recall->isEnabled());
    EXPECT_EQ(editLevel->currentText().toStdString(), "Level 1");

    // The list follows the window's bottom edge.
    frame->resize(frame->width(), frame->height() + 120);
    QApplication::processEvents();
    EXPECT_EQ(list->geometry().bottom(), form.height() - 12);

    // The program's background picture is tiled behind the form.
    const auto tile = uikit::ProgramBitmaps().Get(221);
    ASSERT_NE(tile, nullptr);
    const QImage shown = form.grab().toImage();
    EXPECT_EQ(gfx::FromQColor(shown.pixelColor(250, 390)), tile->GetPixel(250 % tile->Width(), 390 % tile->Height()));

    const std::filesystem::path shots = KORVALIN_BINARY_DIR "/shots";
    std::filesystem::create_directories(shots);
    frame->grab().save(QString::fromStdString((shots / "presets-window.png").string()));
    ClosePresetsWindow(*doc);
    EXPECT_EQ(FindPresetsWindow(*doc), nullptr);
}

}  // namespace
}  // namespace korvalin
