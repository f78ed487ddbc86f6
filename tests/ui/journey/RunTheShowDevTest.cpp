// The online half of the journey on a starting point of its own: the design that the offline
// half leaves (a 4760 "Stage Rack" wired input -> Parametric EQ -> Gain -> output with a meter
// on the gain, a 4730 "Stage Panel", a map page with a fader, a meter, an EQ graph and a preset
// list), made quickly through the document, saved and open. Run on a private session bus.
#include "Journey.h"
#include "ModalUser.h"
#include "host/ui/QtUiServices.h"
#include "ProgramParts.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "classlib/BoxDescriptorRecord.h"
#include "config/ConfigurationInstance.h"
#include "controls/cCVSParametricEqGraph.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "values/ManagedValue.h"

#include <QDBusConnection>
#include <QDBusMetaType>

#include <gtest/gtest.h>

#include <unistd.h>

namespace korvalin::testing::journey {

#ifdef KORVALIN_JOURNEY_DEV_PICTURE_STUB
// Grabs the whole top-level window that holds the widget, not the widget alone. Step 3 with the
// name "meter" gives journey-03-meter.png. A failed save is recorded as a test failure but lets
// the journey go on.
void Journey::Picture(int step, const char* name, QWidget& widget) const
{
    QWidget* top = widget.window();
    // Pending layout and paint events are handled first, so the picture shows the window's settled
    // state.
    QApplication::processEvents();
    std::filesystem::create_directories(pictures);
    char file[64];
    // snprintf cuts the result at 63 characters. With a two-digit step that leaves 48 for the name
    // before the .png ending is lost, and QPixmap::save chooses the format from that ending.
    std::snprintf(file, sizeof file, "journey-%02d-%s.png", step, name);
    EXPECT_TRUE(top->grab().save(QString::fromStdString((pictures / file).string())));
}
#endif

namespace {

// QApplication keeps a reference to argc and uses argv as long as it lives, so both have static
// storage; arg0 is an array because argv needs writable characters.
int argc = 1;
char arg0[] = "journey_online_dev";
char* argv[] = {arg0, nullptr};


/// The rack's configuration: In1 -> Parametric EQ -> Gain -> Out1, the gain also to a meter.
void WireTheRack(CDEVInfo& network, CDEVDeviceInstance& rack)
{
    CDEVConfigurationInstance* configuration = rack.Configurations.at(0).get();
    // Casting to a reference throws std::bad_cast if the layout is of another type, so the wiring
    // never starts on a null layout.
    auto& layout = dynamic_cast<CCFGLayoutModel&>(*configuration->Layout);
    auto box = [&](std::uint32_t classId, int x) {
        CDEVProcessingObjectInstance* object = network.AddProcessingObject(classId, configuration, &rack);
        EXPECT_NE(object, nullptr) << classId;
        return layout.AddObjectBox(*object, {x, 100, x + 60, 160});
    };
    // The class ids 310, 300 and 340 are the ones the test later hands to ValueOf to find these
    // objects' values, so both places must change together. The boxes are 60 wide and 120 apart:
    // 120 to 180, 240 to 300, 360 to 420.
    CCFGObjectBox* eq = box(310, 120);
    CCFGObjectBox* gain = box(300, 240);
    CCFGObjectBox* meter = box(340, 360);
    auto* in = static_cast<CCFGPin*>(layout.AddInputBlock("In1", {"In1"}, {10, 110, 50, 130})->ports.front().get());
    auto* out = static_cast<CCFGPin*>(layout.AddOutputBlock("Out1", {"Out1"}, {480, 110, 520, 130})->ports.front().get());
    auto pin = [](CCFGObjectBox* b, int kind, const char* name) {
        CCFGPin* p = FindPin(*b, kind, name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    // Writing std::pair in the first entry gives the list its element type, which the bare braces
    // after it could not. The gain's output appears twice because it feeds both the output block
    // and the meter.
    for (auto [from, to] : {std::pair{in, pin(eq, CCFGPin::kInput, "Input")},
                            {pin(eq, CCFGPin::kOutput, "Output"), pin(gain, CCFGPin::kInput, "Input")},
                            {pin(gain, CCFGPin::kOutput, "Output"), out},
                            {pin(gain, CCFGPin::kOutput, "Output"), pin(meter, CCFGPin::kInput, "Input")}})
        EXPECT_NE(from && to ? layout.Connect(*from, *to) : nullptr, nullptr);
}

/// The rack's value of a class's method.
CCOMManagedAES24Link* ValueOf(CDEVInfo& network, std::uint32_t classId, std::uint32_t method)
{
    // The first match wins, which is enough here because WireTheRack adds one object of each class
    // looked up. Values without a processing object are passed over before the class id is read,
    // and just the low 16 bits of methodCode are compared: 0x10001 matches method 1.
    for (CCOMManagedAES24Link* v : network.GetValues())
        if (v->GetProcessingObject() && v->GetProcessingObject()->GetLibraryClassId() == classId &&
            (v->methodCode & 0xFFFF) == method)
            return v;
    return nullptr;
}

// Makes a control of the given type and puts it in the map's first view. An unknown type is
// recorded as a failure and returns null; the callers' dynamic_cast then also gives null, so their
// binding is skipped.
mapwin::cCVSControl* Place(mapwin::ui::MapWindow& map, std::int32_t type, gfx::Rect r)
{
    mapwin::cCVSControl* control = mapwin::MakeMapObject(type);
    EXPECT_NE(control, nullptr) << type;
    if (!control)
        return nullptr;
    control->SetRect(r);
    map.Frame().ViewAt(0).Container()->AddItem(control, {});
    return control;
}

}  // namespace

TEST(JourneyOnline, TheShowRunsOnTheDevicesAndItsEventsReachChronik)
{
    // The smallest screen the designer is made for, the designer maximised on it.
    ShowFolder show("kv_journey_online");
    // A fatal assertion inside ShowFolder returns just from its own function, so this body has to
    // look for it and stop by itself.
    if (::testing::Test::HasFatalFailure())
        return;
    show.Screen(1024, 768);
    QApplication qtApp(argc, argv);
    // Qt D-Bus can marshal a string-to-string map only after its type has been registered.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    ui::QtUiServices services;
    platform::SetUi(&services);
    const std::filesystem::path folder = show.Path();
    {
        DesignerOnScreen designer(services);
        // Declared after the designer so that it is destroyed first, also when an ASSERT leaves
        // the block early; it is built on the designer's app.
        std::optional<ProgramParts> program;
        {
            ModalUser welcome;
            welcome.Then(WelcomeOk());
            ASSERT_TRUE(designer.Start(show.Profile().string(), [&](DesignerApp& app) { program.emplace(app); }));
        }
        ASSERT_TRUE(MaximiseMainWindow());
        DesignerApp& app = designer.App();
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        const BoxDescriptorRecord* rackType = app.Library().FindBox(768);
        const BoxDescriptorRecord* panelType = app.Library().FindBox(772);
        ASSERT_TRUE(rackType && panelType);
        ModalUser user;
        // The answers are used in the order they are queued: the first AddDevice makes the rack,
        // the second the panel. Swapped, the variable rack would hold the panel.
        user.Then(NewDevice(QString::fromStdString(rackType->GetName()), kRackName));
        user.Then(NewDevice(QString::fromStdString(panelType->GetName()), kPanelName));
        CDEVDeviceInstance* rack = app.Document().AddDevice();
        ASSERT_NE(rack, nullptr);
        ASSERT_NE(app.Document().AddDevice(), nullptr);
        WireTheRack(app.Network(), *rack);
        CCOMManagedAES24Link* level = ValueOf(app.Network(), 300, 1);
        CCOMManagedAES24Link* meterLevel = ValueOf(app.Network(), 340, 1);
        ASSERT_TRUE(level && meterLevel);
        map->resize(760, 520);
        if (auto* fader = dynamic_cast<Identity*>(Place(*map, mapwin::kMapFader, {20, 20, 50, 180})))
            fader->AssignIdentity(level->GetIdentity());
        if (auto* meter = dynamic_cast<Identity*>(Place(*map, mapwin::kMapMeter, {70, 20, 90, 180})))
            meter->AssignIdentity(meterLevel->GetIdentity());
        if (auto* graph = dynamic_cast<controls::cCVSParametricEqGraph*>(
                Place(*map, mapwin::kMapParametricEqGraph, {120, 20, 480, 200}))) {
            // The graph reads the identities in the order of this method list. The cursor holds a
            // pointer to the vector, which therefore has to live until the binding is done.
            std::vector<Identity> ids;
            for (std::uint32_t method : {9u, 1u, 2u, 3u, 4u, 8u, 12u})
                ids.push_back(ValueOf(app.Network(), 310, method)->GetIdentity());
            mapwin::IdentityCursor cursor{&ids};
            graph->BindClustersFromList(cursor, 1);
            EXPECT_TRUE(graph->IsBound());
        }
        Place(*map, mapwin::kMapPresetCombo, {500, 20, 640, 40});
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        // Place adds controls without attaching them, so they are attached here in one pass once
        // the map is complete; items that are not controls are skipped.
        for (diagram::CDiagramItem* item : view.Container()->ItemList())
            if (auto* control = dynamic_cast<mapwin::cCVSControl*>(item))
                control->AttachView(&view);
        const auto designFile = folder / "Show.kdf";
        ASSERT_TRUE(app.Document().OnSaveDocument(designFile.string()));
        // The journey starts from an unmodified design; Journey::Look compares the star in the
        // main window's title with this flag.
        app.Document().SetModifiedFlag(false);

        Journey journey{designer, folder, designFile, folder / "pictures"};
#ifdef KORVALIN_JOURNEY_PICTURES
        journey.pictures = KORVALIN_JOURNEY_PICTURES;
#endif
        RunTheShow(journey);

        app.Document().SetModifiedFlag(false);
        // The program parts go while the designer they were built on still exists.
        program.reset();
    }
    // The services object is a local, so the global pointer to it is cleared before it is
    // destroyed.
    platform::SetUi(nullptr);
}

}  // namespace korvalin::testing::journey
