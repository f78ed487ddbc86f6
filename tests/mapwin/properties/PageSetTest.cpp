// The page set: a page added out of its place, or one a mask does not select, shows a sheet
// whose tabs the user does not expect, and a mask's AND for a selection must leave only the
// pages every selected control has.
#include "mapwin/ControlPages.h"
#include "mapwin/properties/PageSet.h"
#include "uikit/PropertySheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalin::mapwin {
namespace {

/// A page that only names its kind, and counts the pages made.
class StubPage : public uikit::PropertyPage {
public:
    explicit StubPage(std::string name) : PropertyPage(uikit::DialogTemplate{}) { SetCaption(std::move(name)); }
};

std::vector<std::string> made;

class PageSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        made.clear();
        for (const PageSetEntry& e : PageSetEntries())
            RegisterPropertyPageMaker(e.bit, [name = std::string(std::to_string(e.templateId))](ControlPages&) {
                made.push_back(name);
                return std::make_unique<StubPage>(name);
            });
    }
    void TearDown() override
    {
        for (const PageSetEntry& e : PageSetEntries())
            RegisterPropertyPageMaker(e.bit, nullptr);
    }

    static std::vector<std::string> Added(std::uint32_t mask)
    {
        ControlPages fields;
        PageSet pages(fields);
        uikit::PropertySheet sheet("Object Properties");
        pages.AddPages(sheet, mask);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < sheet.PageCount(); ++i)
            names.push_back(sheet.Page(i).Caption());
        return names;
    }
};

TEST_F(PageSetTest, MasksAddTheirPagesInTheSheetsOrder)
{
    using Names = std::vector<std::string>;
    const struct {
        std::uint32_t mask;
        Names templates;
    } cases[] = {
        {0x43, {"179", "184", "180"}},                        // fader: General, Fader, continuous Operation
        {0x20001, {"179", "316"}},                            // momentary script button
        {0x8011, {"179", "183", "259"}},                      // text meter
        {0x43 & 0x103, {"179", "180"}},                       // a fader and a rotary selected
        {0x2000D, {"179", "181", "316", "182"}},              // momentary between discrete and two-state
        {0x40011, {"179", "183", "317"}},                     // preset combo
        {0x7FFFF, {"179", "181", "316", "182", "183", "184", "180", "185", "186", "187", "199", "204", "207", "208",
                   "209", "258", "259", "268", "317"}},
        {0, {}},
        {0xFFF80000, {}},  // bits above the table select nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(Added(c.mask), c.templates) << std::hex << c.mask;
}

TEST_F(PageSetTest, EveryPageIsMadeInConstructionOrderAndABitWithoutAMakerAddsNothing)
{
    RegisterPropertyPageMaker(kPageFader, nullptr);
    EXPECT_EQ(Added(0x43), (std::vector<std::string>{"179", "180"}));
    EXPECT_EQ(made, (std::vector<std::string>{"317", "179", "181", "182", "316", "183", "180", "185", "186", "187",
                                              "199", "204", "207", "208", "209", "258", "259", "268"}));
}

}  // namespace
}  // namespace korvalin::mapwin
