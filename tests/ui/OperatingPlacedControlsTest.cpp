// Controls placed on a map page of the running designer with the object commands the Object bar
// and the page menu send, then worked in Operate mode with the mouse: a spin button that does
// not step its value, a LED that does not follow its value or a preset button that recalls
// nothing leaves the engineer guessing at the desk.
#include "DesignerOnScreen.h"
#include "OperateClicks.h"
#include "TestPictures.h"

#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSLed.h"
#include "controls/cCVSMetafileImage.h"
#include "controls/cCVSPresetButton.h"
#include "controls/cCVSSpinButton.h"
#include "document/KorvalinDoc.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/PossessionNotice.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/CommonDialogs.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "operating_ui_tests";
char* argv[] = {arg0, nullptr};

constexpr std::uint32_t kProcessor = 773;  // the 4760II
constexpr uikit::CommandId kPlaceSpin = 32866, kPlaceLed = 32835, kPlacePresetButton = 32844;

QImage Picture(QWidget& widget, const std::string& name)
{
    static const std::filesystem::path folder = test::PictureFolder("operating");
    return test::SavePicture(widget, folder / name);
}

using test::CentreOf;
using test::ClickHeld;

/// The file dialogs of a user who answers every file question with one path.
struct AnsweringFileDialogs : uikit::CommonDialogs {
    explicit AnsweringFileDialogs(std::string answer) : path(std::move(answer)) {}
    std::optional<std::string> AskFile(const uikit::FileDialogRequest&) override { return path; }
    std::optional<gfx::Colour> AskColour(gfx::Colour) override { return std::nullopt; }
    std::optional<uikit::FontChoice> AskFont(const uikit::FontChoice&) override { return std::nullopt; }
    std::string path;
};

TEST(OperatingPlacedControls, SpinLedPresetButtonAndMetafileImagePlacedByCommandWork)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("operating_placed");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        map->resize(420, 260);
        CAPPKorvalinDoc& document = designer.App().Document();
        CDEVInfo& network = *document.Network();
        CDEVDeviceInstance* stage = network.CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
        ASSERT_NE(stage, nullptr);
        CDEVProcessingObjectInstance* gain = network.AddProcessingObject(300, stage->Configurations[0].get(), stage);
        CDEVProcessingObjectInstance* delay = network.AddProcessingObject(330, stage->Configurations[0].get(), stage);
        ASSERT_TRUE(gain && delay);
        auto value = [&](const CDEVProcessingObjectInstance* object, std::uint32_t method) -> CCOMManagedAES24Link* {
            for (CCOMManagedAES24Link* v : network.GetValues())
                if (v->GetProcessingObject() == object && (v->methodCode & 0xFFFF) == method)
                    return v;
            return nullptr;
        };
        auto* level = dynamic_cast<CCOMManagedContinuous*>(value(gain, 1));
        auto* bypass = dynamic_cast<CCOMManagedDiscrete*>(value(delay, 2));
        ASSERT_TRUE(level && bypass);

        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        mapwin::cCVSObjectList& page = *view.Container();
        page.snapToGrid = 0;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map, &key);
        QWidget* viewport = &map->HostAt(0).Viewport();

        // Each placed where the user clicks after choosing its command; the value controls are
        // given their values as a panel or Morph gives them.
        auto place = [&](uikit::CommandId command, QPoint at) -> mapwin::cCVSControl* {
            EXPECT_TRUE(view.RouteCommand(command));
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            return dynamic_cast<mapwin::cCVSControl*>(page.ItemList().back());
        };
        auto* spin = dynamic_cast<controls::cCVSSpinButton*>(place(kPlaceSpin, {40, 40}));
        auto* led = dynamic_cast<controls::cCVSLed*>(place(kPlaceLed, {120, 50}));
        auto* recall = dynamic_cast<controls::cCVSPresetButton*>(place(kPlacePresetButton, {200, 40}));
        ASSERT_TRUE(spin && led && recall);
        spin->AssignIdentity(level->GetIdentity());
        led->AssignIdentity(bypass->GetIdentity());
        spin->AttachView(&view);
        led->AttachView(&view);

        // A preset "Matinee" of the gain at -10 dB; the button recalls it by name.
        level->law.SetValue(-10.0);
        DesignPreset* matinee = document.AddNewPreset("Matinee");
        ASSERT_NE(matinee, nullptr);
        matinee->Store();
        recall->presetName = "Matinee";
        recall->AttachView(&view);
        EXPECT_EQ(recall->scripts[0], "PRESET Matinee");
        level->law.SetValue(0.0);
        Picture(*map, "placed-design.png");

        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kOperate));
        ASSERT_EQ(page.mode, mapwin::kModeOperate);

        // The spin button steps the level on each click.
        const double before = level->law.GetValue();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOf(*spin, view));
        const double once = level->law.GetValue();
        EXPECT_GT(once, before) << "a click steps the level up";
        QTest::mouseClick(viewport, Qt::LeftButton, {}, CentreOf(*spin, view));
        EXPECT_GT(level->law.GetValue(), once) << "and again";
        Picture(*map, "spin-stepped.png");

        // The LED lights when the bypass comes on and goes dark when it goes off.
        auto ledColour = [&](const char* name) {
            const QImage image = Picture(*viewport, name);
            return image.pixelColor(CentreOf(*led, view));
        };
        auto setBypass = [&](std::int32_t state) {
            bypass->intValue = state;
            PossessionValueNotice changed(kNoticeValueChanged, state);
            bypass->Notify(changed, nullptr, true);
        };
        setBypass(0);
        const QColor off = ledColour("led-off.png");
        setBypass(1);
        const QColor on = ledColour("led-on.png");
        EXPECT_NE(on, off) << "the lamp shows the new state";
        EXPECT_EQ(on, QColor(0xFF, 0, 0)) << "lit in the lamp's on colour";
        setBypass(0);
        EXPECT_EQ(ledColour("led-off-again.png"), off);

        // The preset button recalls its preset: the level is back at -10 dB.
        ClickHeld(viewport, CentreOf(*recall, view));
        EXPECT_NEAR(level->law.GetValue(), -10.0, 0.01) << "the preset's level recalled";
        Picture(*map, "preset-recalled.png");

        // The page exported as a Windows metafile comes back on it as a metafile image that
        // draws the page's controls.
        const std::filesystem::path wmf =
            std::filesystem::temp_directory_path() / ("kv_ui_operating_" + std::to_string(::getpid()) + ".wmf");
        AnsweringFileDialogs files(wmf.string());
        uikit::CommonDialogs& previous = uikit::Common();
        uikit::SetCommonDialogs(&files);
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kDesign));
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kExportMetafile));
        ASSERT_TRUE(std::filesystem::exists(wmf));
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kImage));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, 120));
        uikit::SetCommonDialogs(&previous);
        std::filesystem::remove(wmf);
        auto* image = dynamic_cast<controls::cCVSMetafileImage*>(page.ItemList().back());
        ASSERT_NE(image, nullptr) << "placed as a metafile image";
        image->SetRect({40, 120, 300, 200});
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kOperate));
        const QImage shown = Picture(*viewport, "metafile-image.png");
        int drawn = 0;
        const gfx::Rect r = image->ItemRect();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                drawn += shown.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        EXPECT_GT(drawn, 100) << "the picture's controls are drawn in the image";

        document.SetModifiedFlag(false);
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
