/*
 * Gives the page set one maker per appearance page kind, so that a PageSet built later can make
 * those pages over its own sheet's fields. Registration therefore has to run before the first
 * PageSet that should offer them.
 */
#include "mapwin/properties/RegisterAppearancePages.h"

#include "mapwin/properties/AppearancePages.h"
#include "mapwin/properties/PageSet.h"

namespace korvalin::mapwin {
namespace {

template <class Page, class Fields> PropertyPageMaker MakerOf(Fields ControlPages::*fields)
{
    // Only the pointer to member is captured; the ControlPages object arrives at each call, so one
    // maker serves every sheet.
    return [fields](ControlPages& pages) -> std::unique_ptr<uikit::PropertyPage> {
        return std::make_unique<Page>(pages.*fields);
    };
}

}  // namespace

void RegisterAppearancePages()
{
    RegisterPropertyPageMaker(0x10, MakerOf<cPRPPropPageText>(&ControlPages::text));
    RegisterPropertyPageMaker(0x40, MakerOf<cPRPPropPageFader>(&ControlPages::fader));
    RegisterPropertyPageMaker(0x80, MakerOf<cPRPPropPageMeter>(&ControlPages::meter));
    RegisterPropertyPageMaker(0x100, MakerOf<cPRPPropPageRotary>(&ControlPages::rotary));
    RegisterPropertyPageMaker(0x200, MakerOf<cPRPPropPageBitmap>(&ControlPages::bitmap));
    RegisterPropertyPageMaker(0x800, MakerOf<cPRPPropPageScale>(&ControlPages::scale));
    RegisterPropertyPageMaker(0x1000, MakerOf<cPRPPropPageParametricEQ>(&ControlPages::parametricEq));
    RegisterPropertyPageMaker(0x2000, MakerOf<cPRPPropPageCrossover>(&ControlPages::crossover));
}

}  // namespace korvalin::mapwin
