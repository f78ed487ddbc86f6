// A preset combo in a real map window (offscreen): placed by its command, given its presets on
// the Presets page, and picked from its list in Operate mode. A combo that recalls nothing or
// shows another preset than the one on stage would mislead the operator.
#include "../MapViewFixture.h"

#include "controls/cCVSDropListBox.h"
#include "controls/cCVSPresetCombo.h"
#include "controls/cCVSPresetList.h"
#include "mapwin/ControlPages.h"
#include "mapwin/scripts/DocumentScriptHost.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "presets/GlobalPreset.h"
#include "presets/PresetClasses.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/ValueKinds.h"

#include <QApplication>
#include <QTest>

namespace korvalin::test {
namespace {

// Stores one control at two values as two presets, moves it to a third, and then works only
// through mouse clicks and commands, so the value found at the end shows which preset was
// recalled. The design registry, script host and combo type are installed through global calls
// before the window exists. The window lives in an inner block and is gone before these are taken
// back and the document is released.
int argc = 1;
char arg0[] = "preset_combo_ui_tests";
// QApplication refers to argc and argv for as long as it lives, so they stand at namespace scope;
// argv ends with a null after its single entry.
char* argv[] = {arg0, nullptr};

using PresetComboWindowTest = MapDesignTest;

TEST_F(PresetComboWindowTest, APresetPickedFromTheCombosListIsRecalledAndShown)
{
    QApplication app{argc, argv};
    RegisterPresetClasses();
    platform::ClassRegistry::Instance().Register(controls::cCVSPresetList::Class());
    mapwin::RegisterMapObjectType(mapwin::kMapPresetCombo, [] { return new controls::cCVSPresetCombo; });
    auto doc = NewDesign(1);
    SetDesignRegistry(&doc->Registry());
    doc->currentUserLevel = 1;
    auto* level = dynamic_cast<CCOMManagedContinuous*>(Level(*doc));
    ASSERT_NE(level, nullptr);
    for (const auto& [name, real] : {std::pair{"Matinee", -6.0}, std::pair{"Evening", -12.0}}) {
        // The value is set before Store(), so "Matinee" captures -6.0 and "Evening" -12.0.
        level->law.SetValue(real);
        doc->presets.push_back(doc->presetFactory(name));
        for (CDEVDeviceInstance* device : doc->Network()->GetDevices())
            doc->presets.back()->DeviceAdded(*device);
        doc->presets.back()->Store();
    }
    // The loop leaves the law at -12.0, the very value expected after picking "Evening"; moving it
    // to 0.0 means only a recall can bring it back.
    level->law.SetValue(0.0);
    mapwin::DocumentScriptHost scripts(*doc);
    mapwin::SetActionScriptHost(&scripts);
    {
        mapwin::ui::MapWindow window(*doc, *doc->records.at(0));
        window.resize(360, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        mapwin::CCVSView& view = window.Frame().ViewAt(0);
        mapwin::CCVSDataSet& page = *view.DataSet();
        page.Container().snapToGrid = 0;

        // The command and the following click together add the combo, which is then found as the
        // last item in the page's list.
        view.RouteCommand(32925);
        QWidget* viewport = &window.HostAt(0).Viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 30));
        auto* combo = dynamic_cast<controls::cCVSPresetCombo*>(page.Container().ItemList().back());
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(combo->List(), nullptr);
        mapwin::ControlPages pages;
        combo->LoadAttributes(pages);
        EXPECT_EQ(pages.presets.designPresets, (std::vector<std::string>{"Matinee", "Evening"}));
        // The order given here fixes the entry numbers used below: "Matinee" is 0 and "Evening" is
        // 1.
        pages.presets.names.Set({"Matinee", "Evening"});
        combo->StoreAttributes(pages);

        view.RouteCommand(mapwin::view_cmd::kOperate);
        // This point lies 50 right of and 10 below the placing click, on the combo itself; in
        // Operate mode the click opens its list.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(90, 40));
        ASSERT_TRUE(controls::DropList().IsOpenFor(*combo));
        auto* list = dynamic_cast<QWidget*>(controls::DropList().Host());
        ASSERT_NE(list, nullptr);
        const std::filesystem::path pictures = std::filesystem::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
        std::filesystem::create_directories(pictures);
        list->grab().save(QString::fromStdString((pictures / "preset-combo-list.png").string()));

        // The second entry: "Evening".
        int y = 0;
        // Probes down the column x = 10 until a point belongs to entry 1, so no row height is
        // assumed. If none does, y reaches the list's height and the assertion below stops the
        // test.
        while (y < list->height() && controls::DropList().EntryAt({10, y}) != 1)
            ++y;
        ASSERT_LT(y, list->height());
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, y + 2));
        EXPECT_FALSE(controls::DropList().IsOpen());
        EXPECT_EQ(doc->currentPresetName, "Evening");
        EXPECT_DOUBLE_EQ(level->law.GetValue(), -12.0);
        EXPECT_EQ(combo->currentEntry, 1);
        EXPECT_EQ(combo->List()->current, 1);

        // A recall from elsewhere moves the combo too.
        doc->RecallPreset(0);
        EXPECT_EQ(combo->currentEntry, 0);
        QApplication::processEvents();
        viewport->grab().save(QString::fromStdString((pictures / "preset-combo.png").string()));
    }
    // The script host is a local object, so the global pointer to it is cleared before it goes out
    // of scope.
    mapwin::SetActionScriptHost(nullptr);
    doc.reset();
    SetDesignRegistry(nullptr);
    SetPresetMaker(nullptr);
    mapwin::UnregisterMapObjectType(mapwin::kMapPresetCombo);
}

}  // namespace
}  // namespace korvalin::test
