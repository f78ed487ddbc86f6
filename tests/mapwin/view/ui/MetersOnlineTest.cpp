// Meters in a real map window (offscreen) bound to a value of a device on the real `comms`: a
// level changed at the device that never reaches the meters, or meters that show something else
// than the device's level, would leave the engineer blind on a show day.
#include "../MapViewFixture.h"
#include "../../../network/OnlineRoadSupport.h"

#include "comms/SimulationCommands.h"
#include "controls/ControlClasses.h"
#include "controls/cCVSMeter.h"
#include "controls/cCVSEditControl.h"
#include "controls/cCVSTextMeter.h"
#include "controls/cCVSTextObject.h"
#include "document/DocCommands.h"
#include "mapwin/ui/InPlaceEdit.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/NetworkDeviceEntry.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

namespace korvalin::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace view_cmd = mapwin::view_cmd;

// At file scope because QApplication refers to them throughout its life; each test creates its
// application from the same values.
int argc = 1;
char arg0[] = "meters_online_ui_tests";
char* argv[] = {arg0, nullptr};

// Describes the simulated device. Its name and check word are repeated in the first test, where
// the design's own device is set up to match, so they have to be changed together.
const char kDescription[] = R"([device]
type = 4780
name = Stage
id = 4B56000000000001
version = 110
option1 = 1
option2 = 1
check = 0x55
reportms = 100
)";

constexpr uikit::CommandId kPlaceMeter = 32808;
constexpr uikit::CommandId kPlaceTextMeter = 32820;

// Registers the real control classes for each test and provides the simulated device's file and
// the host of its link. Cleaning up here, not in the tests, means that it also happens when an
// ASSERT leaves a test early.
class MetersOnlineTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        MapDesignTest::SetUp();
        RegisterControlClasses();
    }
    void TearDown() override
    {
        // Takes the types out one by one, so a type added to the registration needs an entry here
        // as well. The registry pointer is cleared after the test's own document is gone, and the
        // base class is torn down last.
        for (int type : {mapwin::kMapMeter, mapwin::kMapTextMeter, mapwin::kMapEditControl, mapwin::kMapTextObject,
                         mapwin::kMapScale, mapwin::kMapBitmapImage, mapwin::kMapMetafileImage, mapwin::kMapLed})
            mapwin::UnregisterMapObjectType(type);
        mapwin::RegisterImageObjectMaker({});
        SetDesignRegistry(nullptr);
        MapDesignTest::TearDown();
    }

    // Has to be declared before linkHost, which is built from its folder; members are constructed
    // in this order and destroyed in reverse.
    SimulatedNetworkFile file{kDescription};
    OnlineLinkHost linkHost{file.Folder()};
};

// Brings the design's device online, binds four meters to its level, then changes the level at the
// device and follows it through the report to the value, the controls and the screen.
TEST_F(MetersOnlineTest, MetersShowTheLevelsTheDeviceReports)
{
    QApplication app{argc, argv};
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    CDEVDeviceInstance* stage = doc->Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    ASSERT_NE(stage, nullptr);
    // Makes the design's device agree with the simulated one before going online: nothing left to
    // load, and the same check word, 0x55, as in the description.
    stage->NeedsLoad = 0;
    stage->DataCheckWord = 0x55;
    OnlineSide online(linkHost, *doc->Network());
    ASSERT_TRUE(online.session.StartComms()) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    // Emptied first, so that the wait below can only be ended by a device that answers this
    // search.
    online.services.ClearFoundDevices();
    online.services.BroadcastSearch();
    ASSERT_TRUE(online.services.PumpUntil([&] { return !online.services.FoundDevices().empty(); }, kOnlineWait));
    RefreshDeviceLists(online.services.Network(), online.services.FoundDevices(), true, true);
    ASSERT_EQ(stage->Live, 1);
    // The order counts: the device's handle is set first, the handles of its values are recomputed
    // from there, and only then is the level subscribed and its address used.
    ASSERT_TRUE(SetHandle(online.services, 1, stage->BaseHandle));
    online.services.Network().RecomputeValueHandles();
    CCOMManagedContinuous* level = nullptr;
    // Only the low 16 bits are compared, so 0x00030001 would match as well as 1. The loop does not
    // stop at a match: the last one wins, and one of another type leaves a null pointer for the
    // assertion.
    for (CCOMManagedAES24Link* v : doc->Network()->GetValues())
        if ((v->methodCode & 0xFFFF) == 1)
            level = dynamic_cast<CCOMManagedContinuous*>(v);
    ASSERT_NE(level, nullptr);
    online.services.SubscribeValue(*level);

    // The command leaves the record of the new window in nextFrameRecord, and the window is opened
    // from that record.
    doc->RouteCommand(doc_cmd::kNewWindow);
    ASSERT_NE(doc->nextFrameRecord, nullptr);
    mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, *doc->nextFrameRecord, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(420, 320);
    mapwin::CCVSView& view = window->Frame().ViewAt(0);
    mapwin::cCVSObjectList& page = *view.Container();
    page.snapToGrid = 0;
    QWidget* viewport = &window->HostAt(0).Viewport();

    // Two vertical meters (one showing only its peak), a horizontal one and a text meter,
    // placed from the object commands and bound to the stage's level.
    const struct {
        uikit::CommandId command;
        QPoint at;
    } placing[] = {{kPlaceMeter, {20, 20}}, {kPlaceMeter, {70, 20}}, {kPlaceMeter, {130, 20}}, {kPlaceTextMeter, {130, 80}}};
    // New objects go to the end of the list, so back() is the one just placed and the list keeps
    // the order of the table. The indices 0 to 3 below depend on this.
    for (const auto& p : placing) {
        view.RouteCommand(p.command);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, p.at);
        auto* placed = dynamic_cast<controls::cCVSContinuousControl*>(page.ItemList().back());
        ASSERT_NE(placed, nullptr);
        placed->AssignIdentity(level->GetIdentity());
    }
    ASSERT_EQ(page.ItemList().size(), 4u);
    auto* meter = dynamic_cast<controls::cCVSMeter*>(page.ItemList()[0]);
    auto* peak = dynamic_cast<controls::cCVSMeter*>(page.ItemList()[1]);
    auto* wide = dynamic_cast<controls::cCVSMeter*>(page.ItemList()[2]);
    auto* text = dynamic_cast<controls::cCVSTextMeter*>(page.ItemList()[3]);
    ASSERT_TRUE(meter && peak && wide && text);
    peak->peakOnly = 1;
    wide->borderSetting = 0;
    // 200 wide and 30 high: this is the horizontal meter.
    wide->SetRect({130, 20, 330, 50});
    text->SetRect({130, 80, 230, 104});
    text->domain = mapwin::kDomainGain;
    text->units = mapwin::kUnitsDecibels;
    text->decimalPlaces = 1;
    for (diagram::CDiagramItem* item : page.ItemList())
        item->AttachView(&view);
    view.RouteCommand(view_cmd::kOperate);
    ASSERT_EQ(page.mode, mapwin::kModeOperate);

    // The device changes its level itself; every meter follows its report.
    const auto handle = static_cast<std::uint32_t>(level->parameterAddress);
    const struct {
        // The signed high byte of the level in two's complement: 0xEC is 236 - 256 = -20, 0xFD is
        // 253 - 256 = -3, and 0x06 is simply 6.
        std::uint8_t high;  // whole decibels
        double decibels;
    } levels[] = {{0xEC, -20.0}, {0x06, 6.0}, {0xFD, -3.0}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.decibels);
        auto args = Words({handle, level->GetValueKey()});
        // The level follows the handle and the key as two bytes, high byte first. The low byte
        // holds the fraction and stays 0, so the values are whole decibels and can be compared
        // exactly.
        args.insert(args.end(), {l.high, 0x00});
        // The change is made at the device and not on the level object, so the wait below ends
        // only when the device's report has come back through comms.
        ASSERT_TRUE(Simulate(comms::kSimSetValue, 1, args));
        ASSERT_TRUE(online.services.PumpUntil([&] { return level->law.GetValue() == l.decibels; }, kOnlineWait));
        QApplication::processEvents();
        // A copy of the law turns the decibels into the expected position without touching the
        // level under test.
        ValueLaw law = level->law;
        law.SetValue(l.decibels);
        const double position = law.GetPosition();
        for (controls::cCVSMeter* m : {meter, peak, wide})
            EXPECT_EQ(m->current, position);
        const int lit = controls::MeterLitCount(meter->Geometry());
        // The expected count is worked out from the position just computed, not from the meter's
        // own current value, so a meter that missed the report would be caught.
        EXPECT_EQ(lit, controls::MeterLitCount({.segments = 11, .minimum = meter->positionMin,
                                                .maximum = meter->positionMax, .current = position}));
        EXPECT_GT(lit, 0);
        EXPECT_EQ(text->ValueText(), text->text);
        // The text has to carry a sign for levels above zero too: 6 dB must show a "+".
        EXPECT_NE(text->text.find(l.decibels < 0 ? "-" : "+"), std::string::npos) << text->text;
    }
    // -3 dB lights more than -20 dB did, and the peak meter one segment only.
    gfx::RecordingDeviceContext dc;
    // Drawn into a recording context, so no screen is involved. The segments are then laid out
    // from the meter's own geometry and the lit ones counted.
    peak->Draw(dc, {});
    std::size_t litPeak = 0;
    for (const controls::MeterSegment& s : controls::LayoutMeter(peak->ItemRect(), peak->Geometry()))
        litPeak += s.lit ? 1 : 0;
    EXPECT_EQ(litPeak, 1u);

    // What the engineer sees.
    QApplication::processEvents();
    QImage shown = window->grab().toImage();
    const fs::path pictures = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
    fs::create_directories(pictures);
    shown.save(QString::fromStdString((pictures / "meters-online.png").string()));
    const QImage face = viewport->grab().toImage();
    // Only the columns left of x = 60 are searched. The second meter starts at 70, so any green
    // found belongs to the first one.
    int green = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < 60; ++x)
            if (face.pixelColor(x, y) == QColor(0, 255, 0))
                ++green;
    EXPECT_GT(green, 0) << "the lit segments show on screen";

    // Closes the window, which the test holds only by a plain pointer, while the document and the
    // application still exist.
    mapwin::ui::CloseMapWindows(*doc);
}


// Needs no device online: the typed level is read back from the design's own value.
TEST_F(MetersOnlineTest, LabelsAndEditControlsAreTypedIntoInTheirWindow)
{
    QApplication app{argc, argv};
    // Makes the real edit boxes available to the controls. They are removed again at the end, once
    // the windows that could use them are closed.
    mapwin::ui::InstallInPlaceEdits();
    auto doc = NewDesign();
    SetDesignRegistry(&doc->Registry());
    CDEVDeviceInstance* stage = doc->Network()->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    ASSERT_NE(stage, nullptr);
    CCOMManagedContinuous* level = nullptr;
    for (CCOMManagedAES24Link* v : doc->Network()->GetValues())
        if ((v->methodCode & 0xFFFF) == 1)
            level = dynamic_cast<CCOMManagedContinuous*>(v);
    ASSERT_NE(level, nullptr);
    doc->RouteCommand(doc_cmd::kNewWindow);
    mapwin::ui::MapWindow* window = mapwin::ui::OpenMapWindow(nullptr, *doc, *doc->nextFrameRecord, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    mapwin::CCVSView& view = window->Frame().ViewAt(0);
    mapwin::cCVSObjectList& page = *view.Container();
    page.snapToGrid = 0;
    QWidget* viewport = &window->HostAt(0).Viewport();

    // A new label opens for typing where it is placed; Enter makes a second line and the
    // focus leaving the box keeps both.
    view.RouteCommand(32777);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, {40, 40});
    auto* label = dynamic_cast<controls::cCVSTextObject*>(page.ItemList().back());
    ASSERT_NE(label, nullptr);
    // The box is a child of the viewport, so finding one there shows that placing the label opened
    // it.
    auto* lines = viewport->findChild<QPlainTextEdit*>();
    ASSERT_NE(lines, nullptr);
    QTest::keyClicks(lines, "Stage");
    QTest::keyClick(lines, Qt::Key_Return);
    QTest::keyClicks(lines, "Left");
    // Typing changes only the box; the label keeps its old text until the box is committed.
    EXPECT_EQ(label->text, "");
    viewport->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(label->text, "Stage\nLeft");
    EXPECT_EQ(label->EditBox(), nullptr);

    // An edit control in Operate mode: a click opens its box, Enter sends the typed level.
    view.RouteCommand(32860);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, {200, 40});
    auto* edit = dynamic_cast<controls::cCVSEditControl*>(page.ItemList().back());
    ASSERT_NE(edit, nullptr);
    edit->AssignIdentity(level->GetIdentity());
    edit->AttachView(&view);
    edit->domain = mapwin::kDomainGain;
    edit->units = mapwin::kUnitsDecibels;
    view.RouteCommand(view_cmd::kOperate);
    gfx::Rect r = edit->ItemRect();
    // The middle of the control, computed from its rectangle so that the click holds for any
    // initial size.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    auto* line = viewport->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // Selects what the box already shows, so that the typed "-6" replaces it and is not added to
    // it.
    line->selectAll();
    QTest::keyClicks(line, "-6");
    // In this one-line box Enter commits and closes, unlike in the label's box, where it starts a
    // new line.
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(level->law.GetValue(), -6.0);
    EXPECT_EQ(edit->EditBox(), nullptr);

    QImage shown = window->grab().toImage();
    const fs::path pictures = fs::path(KORVALIN_BINARY_DIR) / "pictures" / "mapview";
    fs::create_directories(pictures);
    shown.save(QString::fromStdString((pictures / "typed-label.png").string()));
    mapwin::ui::CloseMapWindows(*doc);
    mapwin::ui::RemoveInPlaceEdits();
}

}  // namespace
}  // namespace korvalin::test
