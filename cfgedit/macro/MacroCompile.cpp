/*
 * Turns configurations of the user-macro pseudo-device into builder entries and has one
 * MacroBuilder write them to a single file. CompileDesignMacros pairs configurations with macro
 * pages by index, CompileMacroFile adds an entry per pair, and WriteFile then runs once. Entries
 * point at exports and panels without owning them, so both must live until that call returns.
 */
#include "cfgedit/macro/MacroCompile.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/macro/MacroBuilder.h"
#include "cfgedit/macro/MacroEntry.h"
#include "config/ConfigurationInstance.h"
#include "config/ConfigurationParts.h"
#include "document/KorvalinDoc.h"
#include "mapwin/view/CCVSDataSet.h"
#include "network/DeviceInstance.h"
#include "mapwin/descriptors/PageToDescriptor.h"

namespace korvalin {

void AddConfigurationMacro(MacroBuilder& builder, CDEVConfigurationInstance& configuration)
{
    if (!configuration.MacroData)
        configuration.MacroData = std::make_unique<CCFGMacroData>();
    CCFGMacroData& data = *configuration.MacroData;
    builder.BeginMacro();
    data.UpdateOptionExports(configuration);
    builder.SetOptionExports(&data.Exports);
    builder.SetMacroName(configuration.Name, data.Revision);
    builder.SetLayout(dynamic_cast<CCFGLayoutModel*>(configuration.Layout.get()));
    builder.SetGroup(data.Group);
    // The name was set with the old value: a macro at revision 4 is written as 4 and left at 5.
    ++data.Revision;
}

std::string CompileMacroFile(CDEVInfo& network, const std::vector<MacroSource>& macros, const std::string& path)
{
    MacroBuilder builder(network);
    // The panel's elements carry their styles as the class library reads them back.
    builder.styleWriter = mapwin::WriteLibraryElementStyle;
    for (const MacroSource& source : macros) {
        AddConfigurationMacro(builder, *source.configuration);
        // The page comes second because AddConfigurationMacro begins the entry it belongs to.
        builder.SetPage(source.panel);
    }
    return builder.WriteFile(path);
}

namespace {
// A macro page as its panel: its background (a colour or a picture) first, then its controls.
class DesignPagePanel final : public PagePanel {
public:
    // The base class answers value queries from the container, while the descriptor is written
    // from the data set itself.
    explicit DesignPagePanel(mapwin::CCVSDataSet& page) : PagePanel(page.Container()), page_(page) {}
    void WriteDialogDescriptor(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar) override
    {
        mapwin::WriteDialogDescriptor(page_, ar, builder);
    }

private:
    mapwin::CCVSDataSet& page_;
};
}  // namespace

std::string CompileDesignMacros(CAPPKorvalinDoc& design, const std::string& path)
{
    CDEVDeviceInstance* macros = design.MacroDevice();
    if (!macros || !design.Network())
        return "The design has no macros to compile.";
    // The sources hold raw panel pointers; owning each panel through unique_ptr keeps its address
    // when the vector grows.
    std::vector<std::unique_ptr<DesignPagePanel>> panels;
    std::vector<MacroSource> sources;
    for (std::size_t i = 0; i < macros->Configurations.size(); ++i) {
        // The panel stays null when no page has this index or the page is not a CCVSDataSet.
        MacroSource source{macros->Configurations[i].get(), nullptr};
        if (i < design.macroPages.size())
            if (auto* page = dynamic_cast<mapwin::CCVSDataSet*>(design.macroPages[i].get()))
                source.panel = panels.emplace_back(std::make_unique<DesignPagePanel>(*page)).get();
        sources.push_back(source);
    }
    return CompileMacroFile(*design.Network(), sources, path);
}

}  // namespace korvalin
