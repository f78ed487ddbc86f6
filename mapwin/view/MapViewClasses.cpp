#include "mapwin/view/MapViewClasses.h"

#include "config/DataSetMaker.h"
#include "document/PageMakers.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/MapPagesBlock.h"

namespace korvalin {

namespace {
std::unique_ptr<DesignPage> MakeMapPage(CAPPKorvalinDoc& document, const std::string& typeName)
{
    // The page's holder parts belong to the document's registry, whichever design is current.
    ObjectRegistry* previous = GetDesignRegistry();
    SetDesignRegistry(&document.Registry());
    auto page = std::make_unique<mapwin::CCVSDataSet>(typeName);
    SetDesignRegistry(previous);
    return page;
}

std::unique_ptr<DesignBlock> MakePagesBlock(CAPPKorvalinDoc&, std::vector<std::unique_ptr<DesignPage>>& list)
{
    return std::make_unique<mapwin::MapPagesBlock>(list);
}
}  // namespace

void RegisterMapViewClasses()
{
    platform::ClassRegistry& classes = platform::ClassRegistry::Instance();
    classes.Register(korvalin::CCVSDataSet::Class());
    // Every page read from a design file, a device's and a configuration's included, is a
    // map window's page with its objects.
    SetDataSetMaker([]() -> korvalin::CCVSDataSet* { return new mapwin::CCVSDataSet; });
    SetPageMakers(&MakeMapPage, &MakePagesBlock);
}

}  // namespace korvalin
