// The maker of configurations' layouts.
#include "config/ConfigurationLayout.h"

namespace korvalin {

namespace {
CCFGLayoutFactory& Factory()
{
    // Made on first use, so static initialisers elsewhere can already call it.
    static CCFGLayoutFactory factory;
    return factory;
}
}  // namespace

void SetConfigurationLayoutFactory(CCFGLayoutFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CCFGLayout> MakeConfigurationLayout(CDEVConfigurationInstance& configuration)
{
    // An empty std::function tests false, which selects the record-only layout. Existing
    // configurations keep theirs.
    if (Factory())
        return Factory()(configuration);
    return std::make_unique<CCFGRecordOnlyLayout>();
}

}  // namespace korvalin
