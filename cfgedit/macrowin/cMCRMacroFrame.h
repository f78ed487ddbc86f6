#pragma once

#include "cfgedit/macrowin/MacroForm.h"
#include "cfgedit/window/CCFGFrame.h"

#include <memory>

namespace korvalin {
class CAPPKorvalinDoc;
namespace mapwin {
class cCVSDevicelessView;
}
}  // namespace korvalin

namespace korvalin::macrowin {

/// The macro window's first pane sizes: the side panes' rows, and the layout and panel columns.
inline constexpr int kPaneWidth = 300;
inline constexpr int kPaneHeight = 100;

/// @brief The macro creation window without its window: a configuration window turned towards
/// the "User Macro" pseudo-device. The macro form and the processing objects on the left, the
/// macro's layout in the middle and, on the right, its panel page, on which the user builds the
/// macro's control panel. No background resource check runs here. While it exists the design
/// knows it as its macro frame.
class cMCRMacroFrame : public cfgwin::CCFGFrame {
public:
    explicit cMCRMacroFrame(CAPPKorvalinDoc& document);
    ~cMCRMacroFrame() override;

    MacroForm& Form() { return form_; }
    /// The panel view; null when the design has no macro page to show.
    mapwin::cCVSDevicelessView* PanelView() { return panel_.get(); }
    CAPPKorvalinDoc& Document() { return document_; }

    /// The panes' first update once the window exists (the panel view's too).
    void InitialUpdate(int formHeight);

    /// The design's open macro creation window, or null.
    static cMCRMacroFrame* FrameOf(const CAPPKorvalinDoc& document);

private:
    CAPPKorvalinDoc& document_;
    std::unique_ptr<mapwin::cCVSDevicelessView> panel_;
    MacroForm form_;
};

}  // namespace korvalin::macrowin
