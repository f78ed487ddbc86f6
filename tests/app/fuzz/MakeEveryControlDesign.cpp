// Writes a design whose map page 1 holds one control of every type the map windows build,
// each bound as the designer binds it where it takes values (a value of its own kind; the
// response graphs to a parametric equaliser's bands), so that the fuzzing of Open starts from
// every control's stored form. The design is written and then opened again as File > Open
// does: a design that does not open cleanly is no seed.
//
// usage: korvalin_make_every_control <program folder> <output file>
#include "classlib/CAES24Path.h"
#include "config/ConfigurationInstance.h"
#include "document/KorvalinDoc.h"
#include "examples/DesignToolSession.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace korvalin;

namespace {

constexpr std::uint32_t k4760 = 768;
constexpr std::uint32_t kParametricEqClass = 310;
constexpr std::uint32_t kGainClass = 300;

std::vector<CCOMManagedAES24Link*> ValuesOf(CDEVInfo& network, const CDEVProcessingObjectInstance* object)
{
    std::vector<CCOMManagedAES24Link*> values;
    for (CCOMManagedAES24Link* value : network.GetValues())
        if (value->GetProcessingObject() == object)
            values.push_back(value);
    std::sort(values.begin(), values.end(),
              [](const CCOMManagedAES24Link* a, const CCOMManagedAES24Link* b) { return a->methodCode < b->methodCode; });
    return values;
}

/// Binds a control that takes values to the first of `values` of its kind; true when bound or
/// when the control takes none.
bool Bind(mapwin::cCVSControl& control, const std::vector<CCOMManagedAES24Link*>& values,
          const std::vector<Identity>& eqBands)
{
    const int kind = control.GetValueKind();
    if (kind != mapwin::kValueKindNone) {
        auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(&control);
        for (CCOMManagedAES24Link* value : values) {
            const bool continuous = dynamic_cast<CCOMManagedContinuous*>(value) != nullptr;
            const bool discrete = dynamic_cast<CCOMManagedDiscrete*>(value) != nullptr;
            if (ref && ((kind == mapwin::kValueKindContinuous && continuous) ||
                        (kind == mapwin::kValueKindDiscrete && discrete))) {
                ref->AssignIdentity(value->GetIdentity());
                return true;
            }
        }
        return false;
    }
    const std::int32_t type = control.GetKind();
    if (type == mapwin::kMapParametricEqGraph || type == mapwin::kMapGraphicEqGraph ||
        type == mapwin::kMapCrossoverGraph) {
        mapwin::IdentityCursor cursor{&eqBands};
        control.BindClustersFromList(cursor, static_cast<int>(eqBands.size() / 4));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const auto session = tools::DesignToolSession::Start("korvalin_make_every_control", argc, argv, status);
    if (!session)
        return status;
    const fs::path& output = session->Output();
    CAPPDesignerApp& app = session->App();
    CAPPKorvalinDoc& design = app.Document();
    CDEVInfo& network = app.Network();
    std::error_code ec;

    CDEVDeviceInstance* rack = network.CreateDevice(k4760, CAES24Path("", "Every Control", ""));
    if (!rack || rack->Configurations.empty())
        return session->Fail("the class library has no 4760");
    CDEVConfigurationInstance* configuration = rack->Configurations.front().get();
    CDEVProcessingObjectInstance* eq = network.AddProcessingObject(kParametricEqClass, configuration, rack);
    CDEVProcessingObjectInstance* gain = network.AddProcessingObject(kGainClass, configuration, rack);
    if (!eq || !gain)
        return session->Fail("the class library has no parametric equaliser or gain");
    network.RecomputeValueHandles();
    std::vector<CCOMManagedAES24Link*> values = ValuesOf(network, gain);
    const std::vector<CCOMManagedAES24Link*> eqValues = ValuesOf(network, eq);
    values.insert(values.end(), eqValues.begin(), eqValues.end());
    std::vector<Identity> eqBands;
    for (CCOMManagedAES24Link* value : eqValues)
        eqBands.push_back(value->GetIdentity());

    auto* page = design.pages.empty() ? nullptr : dynamic_cast<mapwin::CCVSDataSet*>(design.pages.front().get());
    if (!page)
        return session->Fail("the new design has no map page 1");
    mapwin::cCVSObjectList& container = page->Container();
    int placed = 0;
    for (std::int32_t type = mapwin::kMapPlainControl; type <= mapwin::kMapPushButton; ++type) {
        if (!mapwin::IsAssignedMapObjectType(type))
            continue;
        mapwin::cCVSControl* control = type == mapwin::kMapDeviceBlock ? mapwin::MakeDeviceBlock(CAES24Path(rack->Path))
                                                                       : dynamic_cast<mapwin::cCVSControl*>(container.CreateItem(type));
        if (!control)
            continue;  // a type whose control is not built
        if (!Bind(*control, values, eqBands)) {
            delete control;
            return session->Fail("no value to bind a " + mapwin::MapObjectClassName(type) + " to");
        }
        const int column = placed % 6, row = placed / 6;
        control->SetRect({20 + column * 110, 20 + row * 110, 100 + column * 110, 100 + row * 110});
        container.AddItem(control, {});
        ++placed;
    }
    const std::size_t count = container.ItemList().size();
    if (!design.OnSaveDocument(output.string()))
        return session->Fail("cannot write " + output.string());
    fs::path backup = output;
    fs::remove(backup.replace_extension(".bak"), ec);
    if (const auto message = session->FirstMessage())
        return session->Fail("the designer said: " + *message);

    // Opened again as the user opens it: every control comes back, nothing is reported.
    if (!app.OpenDocumentFile(output.string()))
        return session->Fail("the written design does not open: " + session->FirstMessage().value_or(""));
    if (const auto message = session->FirstMessage())
        return session->Fail("opening it, the designer said: " + *message);
    if (!app.Document().errorsFound.empty())
        return session->Fail("opening it, the designer repaired: " + app.Document().errorsFound.front());
    auto* reopened =
        app.Document().pages.empty() ? nullptr : dynamic_cast<mapwin::CCVSDataSet*>(app.Document().pages.front().get());
    if (!reopened || reopened->Container().ItemList().size() != count)
        return session->Fail("the controls did not all come back");
    std::printf("korvalin_make_every_control: %d controls\n", placed);
    return 0;
}
