#pragma once

#include "document/MapWindowRecord.h"
#include "network/DeviceData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CDEVDeviceInstance;
class CDEVNetworkServices;
class BoxDescriptorRecord;

/// @brief What the design document asks of the windows that show it: the map frames and their
/// views, the other windows of the design, and the main frame's map-window and preset combo
/// boxes. The application shell implements it; without one the document keeps its model and
/// opens nothing.
class DocumentWindows {
public:
    /// The design's windows other than map windows.
    enum class Window { Presets, KitList, Network, MacroCreation };
    enum class Combo { MapWindows, Presets };

    virtual ~DocumentWindows() = default;

    /// Creates a map frame from the map-window template: it takes `record` (may be null) and
    /// its first view shows `page` (may be null); `placement` (may be null) places the frame.
    virtual void OpenMapFrame(CMapWindowRecord* record, DesignPage* page, const RecordRect* placement) = 0;
    /// Whether a map view shows `page`.
    virtual bool HasViewOf(const DesignPage& page) = 0;
    /// Brings the frame of the view showing `page` to the top, restores it when minimised and
    /// selects the page's tab.
    virtual void ShowViewOf(DesignPage& page) = 0;
    /// Selects the page's tab in its frame.
    virtual void SelectTabOf(DesignPage& page) = 0;
    /// Destroys the frame of the map view that shows `page`.
    virtual void CloseFrameOf(DesignPage& page) = 0;
    /// Removes the active view's page from its tab window.
    virtual void RemoveTabOf(DesignPage& page) = 0;
    /// Empties the undo history of the design's edits.
    virtual void ClearUndoHistory() = 0;
    /// The page of the main frame's active view when that is a map view, else null.
    virtual DesignPage* ActiveMapPage() = 0;
    /// How many views the document has.
    virtual int ViewCount() = 0;

    /// Brings an existing window of that kind to the top; false when there is none.
    virtual bool ActivateWindow(Window window) = 0;
    /// Opens a window of that kind from its template.
    virtual void OpenWindow(Window window) = 0;

    virtual void SetComboItems(Combo combo, const std::vector<std::string>& items) = 0;
    virtual int ComboSelection(Combo combo) = 0;
    virtual void SelectComboItem(Combo combo, int index) = 0;
    virtual void EnableCombos(bool on) = 0;

    /// The new-device dialog over `types` with `initial` selected: false on Cancel or without
    /// a selection; otherwise the chosen type and the typed name.
    virtual bool AskNewDevice(const std::vector<const BoxDescriptorRecord*>& types, const BoxDescriptorRecord* initial,
                              const BoxDescriptorRecord*& chosen, std::string& name) = 0;
};

/// @brief What the document asks of a global preset (the presets belong to the presets window's
/// folder, which derives them from this and stores them in the design's preset block).
class DesignPreset : public platform::Object {
public:
    std::string name;
    /// The highest user level that may recall the preset (1 is the most privileged).
    std::int32_t recallLevel = 1;

    /// A device joined the design (the preset takes a record for it).
    virtual void DeviceAdded(CDEVDeviceInstance& device) = 0;
    /// Takes the current values.
    virtual void Store() = 0;
    /// Puts its values back, telling the owners (the devices switch configurations).
    virtual void Recall() = 0;
    /// A device recalled it: its values come back into the design; the devices are not told.
    virtual void RecallFromDevice() { Recall(); }
    /// Drops the cached data image.
    virtual void DiscardImage() = 0;
    /// Drops what it stored of objects that are no longer registered (a link dissolved); true
    /// when anything went.
    virtual bool PurgeStores() { return false; }
    /// The bytes of the preset's data on `device`.
    virtual std::int64_t DataSizeFor(const CDEVDeviceInstance& device) const = 0;
    /// The preset's block in the device's load: the configuration the device runs in it and
    /// the values that lie in that configuration's handles (none: the preset leaves the device
    /// out).
    virtual DesignPresetImage DeviceBlockFor(const CDEVDeviceInstance& device) const
    {
        (void)device;
        return {};
    }
    /// Sends the stored values to every device the preset includes that is on the network;
    /// answers the devices that did not take them.
    virtual std::vector<CDEVDeviceInstance*> SendToDevices(CDEVNetworkServices& services)
    {
        (void)services;
        return {};
    }
};

}  // namespace korvalin
