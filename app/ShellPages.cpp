// The preference pages, the gallery, the kit list and the design's property sheet, opened
// through the windows the program installs, and the least of the document's windows the shell
// itself provides: the main frame's map-window and preset combo boxes.
#include "app/ShellPages.h"

#include "app/DesignerApp.h"
#include "app/DesignerCommands.h"
#include "document/DocCommands.h"
#include "document/DocumentWindows.h"
#include "mapwin/properties/ObjectPages.h"
#include "netwin/NetworkView.h"
#include "classlib/NameCounter.h"
#include "model/UndoHistory.h"
#include "netwin/NewDeviceDialog.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "network/SimulatedDesignNetwork.h"

#include <algorithm>
#include <memory>

namespace korvalin::shellpages {

namespace {

ShellPageWindows* g_windows = nullptr;

/// @brief The document's windows as far as the shell has them: the combo boxes are the main
/// frame's; the kit list, the network window and the map windows are the installed windows.
/// The other windows come with their own folders: until then the document keeps its model and
/// nothing opens.
class FrameDocumentWindows final : public DocumentWindows {
public:
    explicit FrameDocumentWindows(CAPPDesignerApp& app) : app_(app) {}

    void OpenMapFrame(CMapWindowRecord* record, DesignPage* page, const RecordRect* placement) override
    {
        if (!g_windows || !app_.HasDesign())
            return;
        CAPPKorvalinDoc& document = app_.Document();
        // A window shows the pages of its record: a page of its own gets a record of its own.
        if (!record)
            record = document.NewMapWindowRecord();
        if (page && !record->HasPage(page))
            record->AddPage(page);
        g_windows->SetMapWindowsFullSize(app_.MapsFullSize());
        g_windows->OpenMapWindow(document, *record, placement);
    }
    bool HasViewOf(const DesignPage& page) override { return g_windows && g_windows->HasMapViewOf(page); }
    void ShowViewOf(DesignPage& page) override
    {
        if (g_windows)
            g_windows->ShowMapViewOf(page);
    }
    void SelectTabOf(DesignPage& page) override
    {
        if (g_windows)
            g_windows->SelectMapTabOf(page);
    }
    void CloseFrameOf(DesignPage& page) override
    {
        if (g_windows)
            g_windows->CloseMapWindowOf(page);
    }
    void RemoveTabOf(DesignPage& page) override
    {
        if (g_windows)
            g_windows->RemoveMapTabOf(page);
    }
    void ClearUndoHistory() override { UndoHistory::Instance().Clear(); }
    DesignPage* ActiveMapPage() override
    {
        return g_windows && app_.HasDesign() ? g_windows->ActiveMapPage(app_.Document()) : nullptr;
    }
    int ViewCount() override { return g_windows && app_.HasDesign() ? g_windows->MapViewCount(app_.Document()) : 0; }

    bool ActivateWindow(Window window) override
    {
        if (!g_windows || !app_.HasDesign())
            return false;
        if (window == Window::Presets)
            return g_windows->ActivatePresetsWindow(app_.Document());
        if (window == Window::MacroCreation)
            return g_windows->ActivateMacroWindow(app_.Document());
        return window == Window::Network && g_windows->ActivateNetworkWindow(app_.Document());
    }
    void OpenWindow(Window window) override
    {
        if (!g_windows || !app_.HasDesign())
            return;
        if (window == Window::KitList)
            g_windows->ShowKitList(app_.Document(), app_.DesignTitle());
        else if (window == Window::Network)
            g_windows->OpenNetworkWindow(app_.Document(), networkWindowHost_);
        else if (window == Window::Presets)
            g_windows->OpenPresetsWindow(app_.Document());
        else if (window == Window::MacroCreation)
            g_windows->OpenMacroWindow(app_.Document());
    }

    void SetComboItems(Combo combo, const std::vector<std::string>& items) override
    {
        if (BarComboBox* box = Box(combo)) {
            box->items = items;
            box->selection = -1;
            Changed(*box);
        }
    }
    int ComboSelection(Combo combo) override
    {
        BarComboBox* box = Box(combo);
        return box ? box->selection : -1;
    }
    void SelectComboItem(Combo combo, int index) override
    {
        if (BarComboBox* box = Box(combo)) {
            box->selection = index >= 0 && index < static_cast<int>(box->items.size()) ? index : -1;
            Changed(*box);
        }
    }
    void EnableCombos(bool on) override
    {
        for (Combo combo : {Combo::MapWindows, Combo::Presets})
            if (BarComboBox* box = Box(combo)) {
                box->enabled = on;
                Changed(*box);
            }
    }

    bool AskNewDevice(const std::vector<const BoxDescriptorRecord*>& types, const BoxDescriptorRecord* initial,
                      const BoxDescriptorRecord*& chosen, std::string& name) override
    {
        if (!app_.HasDesign() || !app_.Document().Network())
            return false;
        CNewDeviceDialog dialog(types, app_.Library().Strings, *app_.Document().Network(), DeviceNameCounter());
        const auto at = std::find(types.begin(), types.end(), initial);
        dialog.selectedType = at == types.end() ? -1 : static_cast<int>(at - types.begin());
        // The dialog checks names against the design's network: it closes as Cancel when the
        // design goes while it waits.
        dialog.Hold(uikit::WatchKey(app_.Document()));
        if (dialog.DoModal() != uikit::kIdOk || !dialog.SelectedType())
            return false;
        chosen = dialog.SelectedType();
        name = dialog.Name();
        return true;
    }

private:
    // The frame goes before the application's design: every call finds it anew.
    BarComboBox* Box(Combo combo)
    {
        CAPPMainFrame* frame = app_.MainFrame();
        if (!frame)
            return nullptr;
        return combo == Combo::MapWindows ? &frame->MapCombo() : &frame->PresetCombo();
    }
    void Changed(const BarComboBox& box)
    {
        if (CAPPMainFrame* frame = app_.MainFrame(); frame && frame->Host())
            frame->Host()->ComboBoxChanged(box.id);
    }

    /// The network window's view of the application's online side.
    class OnlineSide final : public NetworkWindowHost {
    public:
        explicit OnlineSide(CAPPDesignerApp& app) : app_(app) {}
        CDEVNetworkServices* Services() override { return app_.Services(); }
        bool IsOnline() override { return app_.IsOnline(); }
        bool StartComms() override { return app_.StartComms(); }
        void StopComms() override { app_.StopComms(); }
        platform::Profile& Profile() override { return app_.Profile(); }
        const PRSInfo* Library() override { return &app_.Library(); }
        void SetModified() override { app_.Document().SetModifiedFlag(true); }
        std::string SimulatedNetwork() override
        {
            return app_.HasDesign() ? SimulatedDesignNetwork::Describe(app_.ProgramDirectoryPath(), app_.Network())
                                    : std::string();
        }

        bool ShowDeviceProperties(CDEVDeviceInstance& device) override
        {
            if (!mapwin::ShowDeviceProperties(device, app_.Library()))
                return false;
            app_.Document().SetModifiedFlag(true);
            return true;
        }

    private:
        CAPPDesignerApp& app_;
    };

    CAPPDesignerApp& app_;
    OnlineSide networkWindowHost_{app_};
};

/// @brief The pages as a part of the application: their commands in its table, the document's
/// windows given to each design it takes, the pages' windows closed before a design goes.
class ShellPagesPart final : public DesignerAppPart {
public:
    ~ShellPagesPart() override { FilePropertiesSheet() = nullptr; }
    explicit ShellPagesPart(CAPPDesignerApp& app) : app_(app), windows_(app)
    {
        // The preference pages, gallery, kit list, design properties, network window and map
        // windows open through their own entry points.
        // Properties... (Alt+Enter) is a map page's or a layout's: with neither active it is disabled.
        for (uikit::CommandId id : {dcmd::kPreferences, dcmd::kImageGallery, dcmd::kKitList, dcmd::kFileProperties,
                                    dcmd::kNetworkView, dcmd::kNewWindow, dcmd::kGoTo, dcmd::kMacroCreationView}) {
            app.OnCommand(id, [&app, id] { Run(app, id); });
            app.OnCommandUpdate(id, [&app, id](uikit::CommandUi& ui) { ui.Enable(IsAvailable(app, id)); });
        }
        // The design's File Properties, reached through the document while one of its
        // windows is active, are the whole sheet.
        FilePropertiesSheet() = [&app](CAPPKorvalinDoc& document) {
            if (g_windows)
                g_windows->ShowFileProperties(document, app.Profile());
        };
        // Configure... opens the window of the device the design has selected.
        app.OnCommand(dcmd::kConfigure, [&app] {
            if (g_windows && app.HasDesign()) {
                g_windows->SetConfigurationWindowsFullSize(app.ConfigsFullSize());
                g_windows->OpenConfigurationWindow(app.Document());
            }
        });
        app.OnCommandUpdate(dcmd::kConfigure, [&app](uikit::CommandUi& ui) {
            ui.Enable(g_windows && app.HasDesign() && app.Document().Network() &&
                      app.Document().Network()->GetSelectedDevice());
        });
        // Control Ports..., Serial... and Button Setup... open the selected device's control-port
        // window on its first or second tab; a remote panel's is its one tab of button setup.
        for (auto [id, tab] : {std::pair{dcmd::kControlPorts, 0}, std::pair{dcmd::kSerial, 1},
                               std::pair{dcmd::kButtonSetup, 1}}) {
            app.OnCommand(id, [&app, tab = tab] {
                if (g_windows && app.HasDesign())
                    g_windows->OpenControlPortWindow(app.Document(), tab);
            });
            // Button setup is a remote panel's: for any other device it is greyed, as on the
            // device block's menu.
            app.OnCommandUpdate(id, [&app, id = id](uikit::CommandUi& ui) {
                const CDEVDeviceInstance* device =
                    app.HasDesign() && app.Document().Network() ? app.Document().Network()->GetSelectedDevice() : nullptr;
                ui.Enable(g_windows && app.HasDesign() && g_windows->CanOpenControlPortWindow(app.Document()) &&
                          (id != dcmd::kButtonSetup || (device && device->HasButtonSetup())));
            });
        }
        // Rename belongs to the active map window's frame, Delete to the document; the document
        // says when either is open to the user.
        static_assert(dcmd::kRenameMap == doc_cmd::kRenameMapWindow && dcmd::kDeleteMap == doc_cmd::kDeleteMapWindow);
        app.OnCommand(dcmd::kRenameMap, [&app] {
            if (g_windows && app.HasDesign())
                g_windows->RunMapWindowCommand(app.Document(), dcmd::kRenameMap);
        });
        app.OnCommand(dcmd::kDeleteMap, [&app] {
            if (app.HasDesign())
                app.Document().HandleOwnCommand(doc_cmd::kDeleteMapWindow);
        });
        for (uikit::CommandId id : {dcmd::kRenameMap, dcmd::kDeleteMap})
            app.OnCommandUpdate(id, [&app](uikit::CommandUi& ui) {
                if (app.HasDesign())
                    app.Document().HandleOwnUpdate(ui);
                else
                    ui.Enable(false);
            });
    }

    void DocumentTaken(CAPPKorvalinDoc& document) override
    {
        document.designFilesDirectory = app_.DesignFilesDirectory();
        document.SetWindows(&windows_);
        CAPPDesignerApp& app = app_;
        if (CAPPMainFrame* frame = app.MainFrame())
            frame->MapCombo().selectionChanged = [&app](int) { app.Document().HandleOwnCommand(doc_cmd::kMapCombo); };
        // A design is read before it is taken, so before its open could reach the lists.
        if (!document.pathName.empty())
            windows_.EnableCombos(true);
        document.RefreshMapWindowCombo();
        document.RefreshPresetCombo();
    }

    void DocumentClosing(CAPPKorvalinDoc& document) override
    {
        if (g_windows) {
            g_windows->CloseKitList(document);
            g_windows->CloseNetworkWindow(document);
            g_windows->ClosePresetsWindow(document);
            g_windows->CloseMapWindows(document);
            g_windows->CloseConfigurationWindows(document);
            g_windows->CloseButtonSetupWindows(document);
            g_windows->CloseMacroWindow(document);
            g_windows->CloseControlPortWindows(document);
        }
    }

private:
    CAPPDesignerApp& app_;
    FrameDocumentWindows windows_;
};

/// The document's own commands that open its windows: Network View, New Window, Go To and
/// Macro Creation View.
bool IsDocumentWindowCommand(uikit::CommandId id)
{
    static_assert(dcmd::kNetworkView == doc_cmd::kNetworkView && dcmd::kNewWindow == doc_cmd::kNewWindow &&
                  dcmd::kGoTo == doc_cmd::kGoTo && dcmd::kMacroCreationView == doc_cmd::kMacroCreationView);
    return id == dcmd::kNetworkView || id == dcmd::kNewWindow || id == dcmd::kGoTo || id == dcmd::kMacroCreationView;
}

}  // namespace

void SetWindows(ShellPageWindows* windows)
{
    g_windows = windows;
}

bool IsShellPageCommand(uikit::CommandId id)
{
    return id == dcmd::kPreferences || id == dcmd::kImageGallery || id == dcmd::kKitList ||
           id == dcmd::kFileProperties || IsDocumentWindowCommand(id);
}

bool IsAvailable(CAPPDesignerApp& app, uikit::CommandId id)
{
    if (!g_windows || !IsShellPageCommand(id))
        return false;
    if (id == dcmd::kPreferences)
        return true;
    if (!app.HasDesign())
        return false;
    // The gallery changes the design's images: only the administrator level may.
    if (id == dcmd::kImageGallery)
        return app.Document().currentUserLevel == 1;
    // Macros are made on the "User Macro" pseudo-device, which a library without the
    // all-classes device type does not give.
    if (id == dcmd::kMacroCreationView)
        return app.Document().MacroDevice() != nullptr;
    return true;
}

void Run(CAPPDesignerApp& app, uikit::CommandId id)
{
    if (!IsAvailable(app, id))
        return;
    if (id == dcmd::kPreferences) {
        if (g_windows->ShowPreferences(app.Profile())) {
            app.LoadPreferences();
            app.ApplyLoggingPreferences();
            app.Document().designFilesDirectory = app.DesignFilesDirectory();
        }
    } else if (id == dcmd::kImageGallery) {
        g_windows->ShowGallery(app.Document(), app.Profile());
    } else if (id == dcmd::kKitList) {
        g_windows->ShowKitList(app.Document(), app.DesignTitle());
    } else if (IsDocumentWindowCommand(id)) {
        // The document takes these when one of its views is active; with none, they come here.
        app.Document().HandleOwnCommand(id);
    } else {
        g_windows->ShowFileProperties(app.Document(), app.Profile());
    }
}

void Attach(CAPPDesignerApp& app)
{
    app.AddPart(std::make_unique<ShellPagesPart>(app));
}

}  // namespace korvalin::shellpages
