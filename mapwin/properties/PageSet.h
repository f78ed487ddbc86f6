#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace korvalin::uikit {
class PropertyPage;
class PropertySheet;
}  // namespace korvalin::uikit

namespace korvalin::mapwin {

struct ControlPages;

/// Mask bits of the shared control pages: a control kind's page mask is a combination.
enum PropertyPageBit : std::uint32_t {
    kPageGeneral = 0x1,
    kPageContinuous = 0x2,
    kPageDiscrete = 0x4,
    kPageBistate = 0x8,
    kPageText = 0x10,
    kPageTargetWindow = 0x20,
    kPageFader = 0x40,
    kPageMeter = 0x80,
    kPageRotary = 0x100,
    kPageBitmap = 0x200,
    kPagePreset = 0x400,
    kPageScale = 0x800,
    kPageParametricEq = 0x1000,
    kPageCrossover = 0x2000,
    kPageCombo = 0x4000,
    kPageNumeric = 0x8000,
    kPageLocalPreset = 0x10000,
    kPageMonostate = 0x20000,
    kPagePresets = 0x40000,
};

/// @brief One shared page kind: its bit, where the sheet adds it (1..19), where it is made
/// (1..19), its dialog template and caption.
struct PageSetEntry {
    std::uint32_t bit;
    int order;
    int constructionOrder;
    int templateId;
    const char* caption;
};

/// The 19 page kinds in the order a sheet adds them. Only tests call it.
const std::array<PageSetEntry, 19>& PageSetEntries();

/// Makes the window-free page of one kind over the sheet's page fields (which outlive it).
using PropertyPageMaker = std::function<std::unique_ptr<uikit::PropertyPage>(ControlPages&)>;

/// Registers the maker of the page of `bit` (replacing an earlier one); a bit without a maker
/// contributes no page. Registration functions of the folders that build pages call it.
void RegisterPropertyPageMaker(std::uint32_t bit, PropertyPageMaker maker);

/// @brief The shared control pages of one "Object Properties" sheet. Made fresh for every
/// sheet (so every field count starts at 0 with the page fields), it makes every registered
/// page in construction order, adds those of a mask to a sheet in the fixed order, and deletes
/// them when it goes, after the sheet has closed.
class PageSet {
public:
    /// `CreatePages`: one page per registered kind, over `fields`.
    explicit PageSet(ControlPages& fields);
    ~PageSet();
    PageSet(const PageSet&) = delete;
    PageSet& operator=(const PageSet&) = delete;

    /// `AddPages`: every made page whose bit is set in `mask`, in the table's order.
    void AddPages(uikit::PropertySheet& sheet, std::uint32_t mask);

private:
    std::array<std::unique_ptr<uikit::PropertyPage>, 19> pages_;
};

}  // namespace korvalin::mapwin
