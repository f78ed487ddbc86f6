#pragma once

#include <QWidget>

#include <memory>

namespace korvalin {

class CAPPKorvalinDoc;
class CCOMPresetView;
namespace uikit {
class DialogObserver;
}

/// @brief The presets window ("Presets"): the form of the design's global presets, whose list
/// follows the window's bottom edge.
class CCOMPresetFrame : public QWidget {
public:
    explicit CCOMPresetFrame(CAPPKorvalinDoc& document, QWidget* parent = nullptr);
    ~CCOMPresetFrame() override;

    CCOMPresetView& View() { return *view_; }
    /// The form's pane (its controls are named by their ids).
    QWidget* Form() const { return form_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CCOMPresetView> view_;
    QWidget* form_ = nullptr;
    std::unique_ptr<uikit::DialogObserver> binding_;
    QSize formSize_;
};

/// *Preset View* (32786): opens the design's presets window, as a sub-window of `parent` when
/// that is a QMdiArea, else as a window of its own.
CCOMPresetFrame* OpenPresetsWindow(QWidget* parent, CAPPKorvalinDoc& document);
/// The design's presets window brought to the front; false when it has none.
bool ActivatePresetsWindow(CAPPKorvalinDoc& document);
/// Only tests call it.
CCOMPresetFrame* FindPresetsWindow(const CAPPKorvalinDoc& document);
/// Closes the design's presets window (its form works on the design's presets).
void ClosePresetsWindow(CAPPKorvalinDoc& document);

}  // namespace korvalin
