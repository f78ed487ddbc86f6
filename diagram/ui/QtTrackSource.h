#pragma once

#include "diagram/CDiagramItem.h"

#include <QObject>

class QWidget;

namespace korvalin::diagram::ui {

/// @brief The pointer path of a resize through an item's handles, taken from a widget: runs a
/// nested event loop that collects the mouse moves over the widget (client coordinates) until
/// the left button is released or the widget loses the mouse.
class QtTrackSource : public QObject, public TrackSource {
public:
    explicit QtTrackSource(QWidget* widget);
    std::vector<Point> TrackPoints() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    std::vector<Point> points_;
    bool tracking_ = false;
};

}  // namespace korvalin::diagram::ui
