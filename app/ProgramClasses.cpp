/*
 * Start-up wiring in two independent steps: one runs each subsystem's registration function in a
 * fixed order, the other hooks the shell pages and the script host onto an existing application
 * object. Neither step returns a result, so a caller learns nothing here about a failure.
 */
#include "app/ProgramClasses.h"

#include "app/DesignerMapServices.h"
#include "app/ShellPages.h"
#include "widgets/CStringPair.h"
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/elements/LayoutElementClasses.h"

#include "classlib/ClassLibClasses.h"
#include "controls/ControlClasses.h"
#include "document/DocClasses.h"
#include "images/ManagedImages.h"
#include "mapwin/MapWinClasses.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/descriptors/PageDescriptorClasses.h"
#include "mapwin/properties/RegisterAppearancePages.h"
#include "mapwin/view/MapViewClasses.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "panel/pages/PanelDeviceData.h"
#include "presets/PresetClasses.h"
#include "values/ValueClasses.h"

namespace korvalin {

void RegisterProgramClasses()
{
    // One line per subsystem with classes of its own, lowest layer first.
    RegisterModelClasses();
    RegisterClassLibraryClasses();
    RegisterValueClasses();
    RegisterNetworkClasses();
    RegisterConfigurationEditorClasses();
    RegisterLayoutElementClasses();
    RegisterDocClasses();
    RegisterPresetClasses();
    RegisterWidgetClasses();
    RegisterImageClasses();
    RegisterMapWindowClasses();
    mapwin::RegisterControlPropertyPages();
    mapwin::RegisterAppearancePages();
    RegisterControlClasses();
    RegisterMapViewClasses();
    RegisterPageDescriptorClasses();
    RegisterPanelPageCompiler();
}

void AttachProgramParts(CAPPDesignerApp& app)
{
    // Each call makes a new pages part that keeps a reference to `app`, so run this once per
    // application. The windows may be installed later: the commands look them up when used and
    // stay disabled until then.
    shellpages::Attach(app);
    AttachScriptHostPart(app);
}

}  // namespace korvalin
