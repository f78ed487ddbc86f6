#pragma once

#include <QWidget>

#include <memory>

namespace korvalin {

class CAPPKorvalinDoc;
class CNTWView;
class NetworkWindowHost;
class cKITView;
namespace uikit {
class DialogObserver;
namespace ui
{
class QtCommandBinding;
}
}

/// @brief The network window ("Network Window"): the network form above and its options
/// report below, in a splitter whose upper pane starts at the form's height.
class CNETFrame : public QWidget {
public:
    CNETFrame(CAPPKorvalinDoc& document, NetworkWindowHost& host, QWidget* parent = nullptr);
    ~CNETFrame() override;

    CNTWView& View() { return *view_; }
    cKITView& Report() { return *report_; }
    /// The form's pane (its controls are named by their ids).
    QWidget* Form() const { return form_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class DocumentUpdates;
    std::unique_ptr<cKITView> report_;
    std::unique_ptr<CNTWView> view_;
    QWidget* splitter_ = nullptr;
    QWidget* form_ = nullptr;
    std::unique_ptr<uikit::DialogObserver> binding_;
    std::unique_ptr<uikit::ui::QtCommandBinding> commands_;
    std::unique_ptr<DocumentUpdates> updates_;
    int formHeight_ = 0;
};

/// *Network View* (32818): opens the design's network window, as a sub-window of `parent` when
/// that is a QMdiArea, else as a window of its own.
CNETFrame* OpenNetworkWindow(QWidget* parent, CAPPKorvalinDoc& document, NetworkWindowHost& host);
/// The design's network window brought to the front; false when it has none.
bool ActivateNetworkWindow(CAPPKorvalinDoc& document);
/// The design's open network window, or null. Only tests call it.
CNETFrame* FindNetworkWindow(const CAPPKorvalinDoc& document);
/// Closes the design's network window (its view holds the design's network).
void CloseNetworkWindow(CAPPKorvalinDoc& document);

}  // namespace korvalin
