/*
 * Makes the control property pages once and adds those a mask asks for to a sheet. Makers are
 * registered by page bit, the constructor runs them, and AddPages picks from the results. A maker
 * must therefore be registered before the PageSet is built.
 */
#include "mapwin/properties/PageSet.h"

#include "uikit/PropertySheet.h"

#include <map>

namespace korvalin::mapwin {
namespace {

// The sheet's order is by bit except that the momentary "Operation" page follows the discrete
// one, Text comes before Fader, and the continuous "Operation" page follows Fader.
constexpr std::array<PageSetEntry, 19> kEntries{{
    {kPageGeneral, 1, 2, 179, "General"},
    {kPageDiscrete, 2, 3, 181, "Operation"},
    {kPageMonostate, 3, 5, 316, "Operation"},
    {kPageBistate, 4, 4, 182, "Operation"},
    {kPageText, 5, 6, 183, "Text"},
    {kPageFader, 6, 7, 184, "Fader"},
    {kPageContinuous, 7, 8, 180, "Operation"},
    {kPageMeter, 8, 9, 185, "Meter"},
    {kPageTargetWindow, 9, 10, 186, "Target Window"},
    {kPageRotary, 10, 11, 187, "Rotary"},
    {kPageBitmap, 11, 12, 199, "Bitmap"},
    {kPagePreset, 12, 13, 204, "Preset"},
    {kPageScale, 13, 14, 207, "Scale"},
    {kPageParametricEq, 14, 15, 208, "Parametric EQ"},
    {kPageCrossover, 15, 16, 209, "Crossover"},
    {kPageCombo, 16, 17, 258, "Combo"},
    {kPageNumeric, 17, 18, 259, "Numeric"},
    {kPageLocalPreset, 18, 19, 268, "Local Preset"},
    {kPagePresets, 19, 1, 317, "Presets"},
}};

// Being local, the map is created at the first call, so registering during static initialisation
// works in any order.
std::map<std::uint32_t, PropertyPageMaker>& Makers()
{
    static std::map<std::uint32_t, PropertyPageMaker> makers;
    return makers;
}

}  // namespace

const std::array<PageSetEntry, 19>& PageSetEntries()
{
    return kEntries;
}

void RegisterPropertyPageMaker(std::uint32_t bit, PropertyPageMaker maker)
{
    // A second maker for the same bit replaces the first.
    Makers()[bit] = std::move(maker);
}

// Pages are made by constructionOrder but stored at their table index. A bit with no maker leaves
// its slot empty, and AddPages skips it.
PageSet::PageSet(ControlPages& fields)
{
    for (int made = 1; made <= static_cast<int>(kEntries.size()); ++made)
        for (std::size_t i = 0; i < kEntries.size(); ++i)
            if (kEntries[i].constructionOrder == made)
                if (auto maker = Makers().find(kEntries[i].bit); maker != Makers().end() && maker->second)
                    pages_[i] = maker->second(fields);
}

PageSet::~PageSet() = default;

// The table sets the order: a mask of kPageText and kPageGeneral adds General first.
void PageSet::AddPages(uikit::PropertySheet& sheet, std::uint32_t mask)
{
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        if ((mask & kEntries[i].bit) != 0 && pages_[i])
            sheet.AddPage(*pages_[i]);
}

}  // namespace korvalin::mapwin
