#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QImage;
class QPushButton;
class QSplitter;

namespace korvalin {
class CAPPKorvalinDoc;
namespace gfx {
class DeviceContext;
}
namespace uikit::ui {
class QtScrollViewHost;
}
namespace macrowin {
class cMCRMacroFrame;
}
}  // namespace korvalin

namespace korvalin::cfgwin::ui {

class ObjectsPane;

/// @brief The macro creation window on screen: the macro form over the processing objects on
/// the left, the macro's layout in the middle and its panel page on the right, over the
/// window-free macro frame.
class MacroWindow : public QWidget {
public:
    explicit MacroWindow(CAPPKorvalinDoc& document, QWidget* parent = nullptr);
    ~MacroWindow() override;

    macrowin::cMCRMacroFrame& Frame() { return *frame_; }
    QComboBox& MacroList() { return *macros_; }
    QComboBox& GroupList() { return *groups_; }
    /// The form's button of that control id (New, Delete, Rename, Compile, Properties, INPUT,
    /// OUTPUT). Only tests call it.
    QPushButton& Button(int id);
    uikit::ui::QtScrollViewHost& LayoutHost() { return *layoutHost_; }
    uikit::ui::QtScrollViewHost& PanelHost() { return *panelHost_; }
    QSplitter& OuterSplitter() { return *outer_; }

    /// Room for the whole form, the objects pane's share below it and the layout and panel
    /// panes beside them: the least size at which every control shows whole.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* MakeForm();
    void ShowForm();
    void ShowGroups();

    std::unique_ptr<QImage> measuringImage_;
    std::unique_ptr<gfx::DeviceContext> measuring_;
    std::unique_ptr<macrowin::cMCRMacroFrame> frame_;
    QSplitter* outer_ = nullptr;
    QSplitter* inner_ = nullptr;
    QComboBox* macros_ = nullptr;
    QComboBox* groups_ = nullptr;
    ObjectsPane* objects_ = nullptr;
    uikit::ui::QtScrollViewHost* layoutHost_ = nullptr;
    uikit::ui::QtScrollViewHost* panelHost_ = nullptr;
};

/// *Macro Creation View*: the design's macro creation window, opened (a sub-window of `parent`
/// when that is a QMdiArea). The design must have its "User Macro" pseudo-device and a page for
/// its current macro.
MacroWindow* OpenMacroWindow(QWidget* parent, CAPPKorvalinDoc& document);
/// Brings the design's macro creation window to the front; false when it has none.
bool ActivateMacroWindow(CAPPKorvalinDoc& document);
/// Closes the design's macro creation window (before the design goes).
void CloseMacroWindow(CAPPKorvalinDoc& document);

}  // namespace korvalin::cfgwin::ui
