#include "cfgedit/ConfigEditorClasses.h"

#include "cfgedit/layout/CCFGLayoutModel.h"

namespace korvalin {

void RegisterConfigurationEditorClasses()
{
    SetConfigurationLayoutFactory([](CDEVConfigurationInstance& configuration) -> std::unique_ptr<CCFGLayout> {
        return std::make_unique<CCFGLayoutModel>(&configuration);
    });
}

}  // namespace korvalin
