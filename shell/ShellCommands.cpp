#include "shell/ShellCommands.h"

#include "document/KorvalinDoc.h"
#include "document/SecurityDialogs.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"
#include "shell/Preferences.h"
#include "shell/TitleBlockPage.h"

namespace korvalin {

bool RunPreferences(platform::Profile& profile)
{
    PreferencesSheet preferences(profile);
    return preferences.Sheet().DoModal() == uikit::kIdOk;
}

namespace {

/// The design's property pages that are built, filled from the design; after OK each page's
/// choices go back into it.
class FileProperties {
public:
  FileProperties(CAPPKorvalinDoc& document, platform::Profile* profile, std::vector<EventClassEntry> classes)
      : document_(document), titleBlock_(&document, profile), filters_(std::move(classes))
  {
      titleBlock_.LoadFrom(document);
      if (CDEVInfo* network = document.Network())
          for (CDEVDeviceInstance* device : network->GetDevices())
              if (device) {
                  devices_.push_back(device);
                  filters_.sourceFilters.push_back(&device->EventFilter);
              }
    }
    cPRPPropPageTitleBlock& TitleBlock() { return titleBlock_; }
    CAPPPrefsChronikFilters& Filters() { return filters_; }
    bool Run(uikit::PropertySheet& sheet, bool titleBlock, bool filters)
    {
        // The design, or a device whose filter a page shows, may go while the sheet waits: it
        // then closes as by Cancel, and OK stores into neither.
        std::vector<const void*> shown{uikit::WatchKey(document_)};
        shown.insert(shown.end(), devices_.begin(), devices_.end());
        platform::ModalWatch watch(std::move(shown));
        if (sheet.DoModal() != uikit::kIdOk || watch.Lost())
            return false;
        if (titleBlock)
            titleBlock_.ApplyTo(document_);
        if (filters && ApplyFilters())
            document_.SetModifiedFlag();
        return true;
    }

private:
  /// A device logs what it was loaded with: one whose filter changed must be loaded again.
  bool ApplyFilters()
  {
      bool changed = false;
      for (CDEVDeviceInstance* device : devices_)
          if (filters_.ApplyTo({&device->EventFilter})) {
              device->SetNeedsLoad(true);
              changed = true;
          }
      return changed;
  }

    CAPPKorvalinDoc& document_;
    cPRPPropPageTitleBlock titleBlock_;
    CAPPPrefsChronikFilters filters_;
    std::vector<CDEVDeviceInstance*> devices_;
};

}  // namespace

bool RunTitleBlockPage(CAPPKorvalinDoc& document, platform::Profile* profile)
{
    FileProperties properties(document, profile, {});
    uikit::PropertySheet sheet("File Properties");
    sheet.AddPage(properties.TitleBlock());
    return properties.Run(sheet, true, false);
}

bool RunFileProperties(CAPPKorvalinDoc& document, platform::Profile* profile, std::vector<EventClassEntry> classes)
{
    FileProperties properties(document, profile, std::move(classes));
    // The design's own Security page comes first.
    cPRPPropPageSecurity security;
    document.FillSecurityPage(security);
    uikit::PropertySheet sheet("File Properties");
    sheet.AddPage(security);
    sheet.AddPage(properties.TitleBlock());
    sheet.AddPage(properties.Filters());
    if (!properties.Run(sheet, true, true))
        return false;
    document.TakeSecurityPage(security);
    return true;
}

bool RunChronikFilters(CAPPKorvalinDoc& document, std::vector<EventClassEntry> classes)
{
    FileProperties properties(document, nullptr, std::move(classes));
    uikit::PropertySheet sheet("File Properties");
    sheet.AddPage(properties.Filters());
    return properties.Run(sheet, false, true);
}

}  // namespace korvalin
