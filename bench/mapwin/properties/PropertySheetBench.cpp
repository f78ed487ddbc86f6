// The "Object Properties" sheet on a selection of 100 two-state controls of a map page, with
// the scripted dialog host standing for the windows: opening it (every control loaded, the
// pages made, both pages shown) and opening it with OK after one change (every control
// stored). Aim: each under 100 ms.
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSStateAttributes.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/PageSet.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "platform/RecordingUiServices.h"
#include "uikit/DialogHost.h"

#include <benchmark/benchmark.h>

namespace korvalin::mapwin {
namespace {

// A control made of two bases, each handling its own share of the attributes. The mask asks for
// the general and the two-state page, which are the pages those bases load and store.
struct BenchButton : cCVSControl, cCVSButtonAttributes {
    std::uint32_t GetPropertyPageMask() const override { return kPageGeneral | kPageBistate; }
    void LoadAttributes(ControlPages& pages) const override
    {
        // The calls name their base class because an unqualified one would come back to this
        // override.
        cCVSControl::LoadAttributes(pages);
        cCVSButtonAttributes::LoadIntoPage(pages, false);
    }
    void StoreAttributes(const ControlPages& pages) override
    {
        cCVSControl::StoreAttributes(pages);
        cCVSButtonAttributes::StoreFromPage(pages, false);
    }
};

// Passes the sheet request straight on to the real sheet code, and leaves the menu, the position
// panes and the modified mark without effect, so they add nothing to the time.
struct Services : MapWindowServices {
    bool RunPropertySheet(const std::string& caption, std::uint32_t mask, ControlPages& pages) override
    {
        return RunObjectPropertySheet(caption, mask, pages);
    }
    void TrackPopupMenu(int, int, gfx::Point, const std::function<void(uikit::MenuItem&)>&) override {}
    void SetPositionPanes(const std::string&, const std::string&) override {}
    void SetDocumentModified() override {}
};

constexpr int kSelected = 100;

// Installs the addresses of its own locals as the global services, so they must be in place before
// the page is used and be reset before returning. `page` is declared last and is therefore
// destroyed first, while the locals still exist.
void RunSheet(benchmark::State& state, bool ok)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    uikit::ScriptedDialogHost host;
    uikit::SetDialogHost(&host);
    Services services;
    SetMapWindowServices(&services);
    RegisterControlPropertyPages();
    cCVSObjectList page;
    for (int i = 0; i < kSelected; ++i) {
        auto* b = new BenchButton;
        // Ten by ten cells of 40 by 30, each control 36 by 26: control 37 is in column 7, row 3,
        // at (280, 90) to (316, 116).
        b->SetRect({(i % 10) * 40, (i / 10) * 30, (i % 10) * 40 + 36, (i / 10) * 30 + 26});
        // Colours 0 to 99, so no two selected controls agree.
        b->onColour = static_cast<gfx::Colour>(i);  // mixed
        page.AddItemAt0(b);
        b->selected = 1;
    }
    for (auto _ : state) {
        // Queued before the sheet is opened, because the call below runs it to its end and the
        // script has to be waiting by then.
        host.QueueSheet([ok](uikit::PropertySheet& sheet) {
            sheet.SetActivePage(1);
            if (ok) {
                // The one change before OK. The same controls serve every pass, so what OK stores
                // in one pass is what the next one loads.
                sheet.Page(1).UserClicks(cPRPPropPageBistate::kInvisibleId);
                sheet.PressOk();
            } else {
                sheet.PressCancel();
            }
        });
        page.ShowSelectionProperties();
    }
    // Clears the global pointers before the objects they point to go out of scope.
    SetMapWindowServices(nullptr);
    uikit::SetDialogHost(nullptr);
    platform::SetUi(nullptr);
}

void BM_OpenSheetOn100Controls(benchmark::State& state) { RunSheet(state, false); }
// Differs from the Cancel run only in the click and the OK, so the gap between the two times is
// the cost of storing.
void BM_OpenSheetOn100ControlsAndOk(benchmark::State& state) { RunSheet(state, true); }

BENCHMARK(BM_OpenSheetOn100Controls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSheetOn100ControlsAndOk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin::mapwin
