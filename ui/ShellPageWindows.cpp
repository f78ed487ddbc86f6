/*
 * Carries the application's window requests to the modules that show them, through the pointer
 * registered with shellpages during this object's life. SetParent supplies two widgets:
 * preferences, file properties and the gallery use parent_, while the kit list and the design's
 * windows are opened with client_. Both are QPointers, so they turn null once their widget is
 * destroyed. No window is remembered here: later calls to activate, select or close name the
 * design or page again.
 */
#include "ui/ShellPageWindows.h"

#include "cfgedit/ports/ui/ControlPortWindow.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/MacroWindow.h"
#include "document/KorvalinDoc.h"
#include "images/ui/ImageWindows.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "netwin/ui/NetworkWindow.h"
#include "panel/designer/ui/PageDesignerWindow.h"
#include "presets/ui/PresetWindow.h"
#include "shell/ui/ShellWindows.h"
#include "ui/MainWindow.h"

#include <QMdiArea>

namespace korvalin::ui {

ShellPageWindows::ShellPageWindows()
{
    shellpages::SetWindows(this);
}

// Clears the registration without comparing it with this object, so two of these must not overlap:
// the end of one would unregister the other.
ShellPageWindows::~ShellPageWindows()
{
    shellpages::SetWindows(nullptr);
}

void ShellPageWindows::SetParent(QWidget* parent)
{
    parent_ = parent;
    // The cast gives null for a null parent or another class of window, and the parent itself is
    // then used for the design's windows too. The client area is read only here, so the main
    // window must have built it before this call.
    auto* main = qobject_cast<MainWindow*>(parent);
    client_ = main ? static_cast<QWidget*>(main->ClientArea()) : parent;
}

bool ShellPageWindows::ShowPreferences(platform::Profile& profile)
{
    return korvalin::ShowPreferences(parent_, profile);
}

void ShellPageWindows::ShowFileProperties(CAPPKorvalinDoc& document, platform::Profile& profile)
{
    korvalin::ShowFileProperties(parent_, document, &profile);
}

void ShellPageWindows::ShowGallery(CAPPKorvalinDoc& document, platform::Profile& profile)
{
    // The gallery works on the design's images at once; the image chosen on OK is for callers
    // that pick one, not for the command.
    korvalin::ShowGallery(parent_, document, &profile);
}

void ShellPageWindows::ShowKitList(CAPPKorvalinDoc& document, const std::string& title)
{
    korvalin::ShowKitList(client_, document, title);
}

void ShellPageWindows::CloseKitList(CAPPKorvalinDoc& document)
{
    // The qualifier is needed: the plain name would find this member, whose parameter matches, and
    // call itself without end.
    korvalin::CloseKitList(document);
}

bool ShellPageWindows::ActivateNetworkWindow(CAPPKorvalinDoc& document)
{
    // OpenNetworkWindow does not try this first, so the caller decides whether to open after a
    // false result; the presets and macro windows work the same way.
    return korvalin::ActivateNetworkWindow(document);
}

void ShellPageWindows::OpenNetworkWindow(CAPPKorvalinDoc& document, NetworkWindowHost& host)
{
    korvalin::OpenNetworkWindow(client_, document, host);
}

void ShellPageWindows::CloseNetworkWindow(CAPPKorvalinDoc& document)
{
    korvalin::CloseNetworkWindow(document);
}

bool ShellPageWindows::ActivatePresetsWindow(CAPPKorvalinDoc& document)
{
    return korvalin::ActivatePresetsWindow(document);
}

void ShellPageWindows::OpenPresetsWindow(CAPPKorvalinDoc& document)
{
    korvalin::OpenPresetsWindow(client_, document);
}

void ShellPageWindows::ClosePresetsWindow(CAPPKorvalinDoc& document)
{
    korvalin::ClosePresetsWindow(document);
}

void ShellPageWindows::OpenMapWindow(CAPPKorvalinDoc& document, CMapWindowRecord& record, const RecordRect* placement)
{
    mapwin::ui::OpenMapWindow(client_, document, record, placement);
}

void ShellPageWindows::SetMapWindowsFullSize(bool full)
{
    mapwin::ui::SetMapWindowsOpenFullSize(full);
}

void ShellPageWindows::SetConfigurationWindowsFullSize(bool full)
{
    cfgwin::ui::SetConfigurationWindowsOpenFullSize(full);
}

bool ShellPageWindows::HasMapViewOf(const DesignPage& page)
{
    return mapwin::ui::FindMapWindowOf(page) != nullptr;
}

void ShellPageWindows::ShowMapViewOf(const DesignPage& page)
{
    mapwin::ui::ShowMapWindowOf(page);
}

void ShellPageWindows::SelectMapTabOf(const DesignPage& page)
{
    mapwin::ui::SelectMapTabOf(page);
}

void ShellPageWindows::CloseMapWindowOf(const DesignPage& page)
{
    mapwin::ui::CloseMapWindowOf(page);
}

void ShellPageWindows::CloseMapWindows(CAPPKorvalinDoc& document)
{
    mapwin::ui::CloseMapWindows(document);
}

int ShellPageWindows::MapViewCount(const CAPPKorvalinDoc& document)
{
    return mapwin::ui::MapViewCount(document);
}

DesignPage* ShellPageWindows::ActiveMapPage(const CAPPKorvalinDoc& document)
{
    return mapwin::ui::ActiveMapPage(document);
}

void ShellPageWindows::RemoveMapTabOf(const DesignPage& page)
{
    mapwin::ui::RemoveMapTabOf(page);
}

bool ShellPageWindows::RunMapWindowCommand(CAPPKorvalinDoc& document, uikit::CommandId id)
{
    // With no active map window the result is false. HandleOwnCommand looks only in the frame's
    // own table, so a command known only to other targets on the route gives false too. True means
    // a handler ran, not that it succeeded.
    mapwin::ui::MapWindow* window = mapwin::ui::ActiveMapWindow(document);
    return window && window->Frame().HandleOwnCommand(id);
}

void ShellPageWindows::OpenConfigurationWindow(CAPPKorvalinDoc& document)
{
    cfgwin::ui::OpenConfigurationWindow(client_, document.Registry(), &document);
}

void ShellPageWindows::CloseConfigurationWindows(CAPPKorvalinDoc& document)
{
    cfgwin::ui::CloseConfigurationWindows(document.Registry());
}

void ShellPageWindows::CloseButtonSetupWindows(CAPPKorvalinDoc& document)
{
    paneldesigner::ui::CloseButtonSetupWindows(document);
}

bool ShellPageWindows::ActivateMacroWindow(CAPPKorvalinDoc& document)
{
    return cfgwin::ui::ActivateMacroWindow(document);
}

void ShellPageWindows::OpenMacroWindow(CAPPKorvalinDoc& document)
{
    cfgwin::ui::OpenMacroWindow(client_, document);
}

void ShellPageWindows::CloseMacroWindow(CAPPKorvalinDoc& document)
{
    cfgwin::ui::CloseMacroWindow(document);
}

// The tab matters only to the first attempt; the button setup fallback is opened without it.
void ShellPageWindows::OpenControlPortWindow(CAPPKorvalinDoc& document, int tab)
{
    // A remote panel's control-port window is its one tab of button setup.
    if (!ports::ui::OpenControlPortWindow(client_, document, tab))
        paneldesigner::ui::OpenButtonSetupWindow(client_, document);
}

bool ShellPageWindows::CanOpenControlPortWindow(CAPPKorvalinDoc& document)
{
    // Asks about the same two windows as OpenControlPortWindow, so a further kind must be added to
    // both or they disagree.
    return ports::ui::CanOpenControlPortWindow(document) || paneldesigner::ui::CanSetUpButtons(document);
}

void ShellPageWindows::CloseControlPortWindows(CAPPKorvalinDoc& document)
{
    // The button setup window opened as a fallback has its own call, CloseButtonSetupWindows.
    ports::ui::CloseControlPortWindows(document);
}

}  // namespace korvalin::ui
