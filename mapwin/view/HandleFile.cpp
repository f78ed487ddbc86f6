/*
 * Saves the handles of a network's exported processing objects as quoted, comma-separated text.
 * The whole text is built in memory before the user is asked for a path, and a cancelled dialog
 * touches no file. A design without a network gives an empty file.
 */
#include "mapwin/view/HandleFile.h"

#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "document/KorvalinDoc.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"

#include <fstream>

namespace korvalin::mapwin {

namespace {

// For example, a"b comes out as "a""b", outer quotes included.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::string HandleFileText(const CDEVInfo& network)
{
    std::string text;
    for (const CDEVDeviceInstance* device : network.GetDevices())
        for (const auto& configuration : device->Configurations)
            for (const CDEVProcessingObjectInstance* object : configuration->GetProcessingObjects()) {
                if (!object->ExportFlag)
                    continue;
                const std::string& name = object->Label.empty() ? object->GetPath().GetObjectName() : object->Label;
                // An object labelled Gain with handle 12 gives the line "Gain","12".
                text += Quoted(name) + ',' + Quoted(std::to_string(object->GetHandle())) + "\r\n";
            }
    return text;
}

bool ExportHandleFile(CAPPKorvalinDoc& document)
{
    const std::string text = document.Network() ? HandleFileText(*document.Network()) : std::string();
    uikit::FileDialogRequest request;
    request.open = false;
    request.title = "Export Handles Info";
    request.filter = "Handles File (*.hdl)|*.hdl|Comma Seperated Values (*.csv)|*.csv||";
    request.defaultExtension = "hdl";
    request.overwritePrompt = true;
    const std::string& title = document.Title();
    // Cut at the first dot: "rack.v2.x" proposes "rack". A title without a dot is proposed whole.
    request.initialPath = title.substr(0, title.find('.'));
    const std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return false;
    // Binary mode keeps each "\r\n" as it is; text mode on Windows would write an extra carriage
    // return.
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing here makes a failed write, such as on a full disk, show up while it can still be
    // reported.
    if (!file || !file.flush()) {
        platform::Ui().MessageBox("Could not open file");
        return false;
    }
    return true;
}

}  // namespace korvalin::mapwin
