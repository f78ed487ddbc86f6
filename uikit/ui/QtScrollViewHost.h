#pragma once

#include "uikit/ScrollView.h"
#include "uikit/ui/QtWindowHost.h"

#include <QWidget>

class QScrollBar;

namespace korvalin::uikit::ui {

/// @brief A scroll view's window: the view's own window with scroll bars beside it that follow
/// the view's scroll sizes and position and move it. The wheel scrolls by lines.
class QtScrollViewHost : public QWidget {
    Q_OBJECT
public:
    explicit QtScrollViewHost(ScrollView& view, QWidget* parent = nullptr);
    QtWindowHost& Viewport() { return *viewport_; }

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    void Sync();

    ScrollView& view_;
    QtWindowHost* viewport_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    bool syncing_ = false;
};

}  // namespace korvalin::uikit::ui
