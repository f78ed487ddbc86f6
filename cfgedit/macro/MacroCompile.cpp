#include "cfgedit/macro/MacroCompile.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/macro/MacroBuilder.h"
#include "config/ConfigurationInstance.h"
#include "config/ConfigurationParts.h"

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
    ++data.Revision;
}

std::string CompileMacroFile(CDEVInfo& network, const std::vector<MacroSource>& macros, const std::string& path)
{
    MacroBuilder builder(network);
    for (const MacroSource& source : macros) {
        AddConfigurationMacro(builder, *source.configuration);
        builder.SetPage(source.panel);
    }
    return builder.WriteFile(path);
}

}  // namespace korvalin
