#include "shell/ShellCommands.h"

#include "doc/KorvalinDoc.h"
#include "network/NetworkInfo.h"
#include "shell/Preferences.h"
#include "shell/TitleBlockPage.h"

namespace korvalin {

bool RunPreferences(platform::Profile& profile)
{
    PreferencesSheet preferences(profile);
    return preferences.Sheet().DoModal() == uikit::kIdOk;
}

bool RunTitleBlockPage(CAPPKorvalinDoc& document, platform::Profile* profile)
{
    cPRPPropPageTitleBlock page(&document, profile);
    page.LoadFrom(document);
    uikit::PropertySheet sheet("File Properties");
    sheet.AddPage(page);
    if (sheet.DoModal() != uikit::kIdOk)
        return false;
    page.ApplyTo(document);
    return true;
}

std::vector<CEventFilterBits*> DeviceEventFilters(CAPPKorvalinDoc& document)
{
    std::vector<CEventFilterBits*> filters;
    if (CDEVInfo* network = document.Network())
        for (CDEVDeviceInstance* device : network->GetDevices())
            if (device)
                filters.push_back(&device->EventFilter);
    return filters;
}

bool RunChronikFilters(CAPPKorvalinDoc& document, std::vector<EventClassEntry> classes)
{
    CAPPPrefsChronikFilters page(std::move(classes));
    const std::vector<CEventFilterBits*> filters = DeviceEventFilters(document);
    for (CEventFilterBits* filter : filters)
        page.sourceFilters.push_back(filter);
    uikit::PropertySheet sheet("File Properties");
    sheet.AddPage(page);
    if (sheet.DoModal() != uikit::kIdOk)
        return false;
    if (page.ApplyTo(filters))
        document.SetModifiedFlag();
    return true;
}

}  // namespace korvalin
