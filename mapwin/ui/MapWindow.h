#pragma once

#include <QWidget>

#include <memory>

class QTabWidget;

namespace korvalin {
class CAPPKorvalinDoc;
class CMapWindowRecord;
namespace mapwin {
class CMAPFrame;
}
namespace uikit::ui {
class QtScrollViewHost;
}
}  // namespace korvalin

namespace korvalin::mapwin::ui {

/// @brief A map window on screen: the frame's pages as tabs, each view in its scroll host.
/// Tabs follow the frame as it adds and removes them.
class MapWindow : public QWidget {
public:
    MapWindow(CAPPKorvalinDoc& document, CMapWindowRecord& record, QWidget* parent = nullptr);
    ~MapWindow() override;

    CMAPFrame& Frame() { return *frame_; }
    QTabWidget& Tabs() { return *tabs_; }
    uikit::ui::QtScrollViewHost& HostAt(int index);

private:
    void AddTab(int index);

    std::unique_ptr<CMAPFrame> frame_;
    QTabWidget* tabs_;
};

}  // namespace korvalin::mapwin::ui
