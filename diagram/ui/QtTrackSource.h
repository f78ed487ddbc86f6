#pragma once

#include "diagram/CDiagramItem.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvalin::diagram::ui {

/// @brief The pointer path of a resize through an item's handles, taken from a widget: runs a
/// nested event loop that collects the mouse moves over the widget (client coordinates) until
/// the left button is released or the widget loses the mouse. The loop registers as a modal
/// one: a watch whose object goes ends it as Cancel (an empty path), and so does the widget's
/// going.
class QtTrackSource : public QObject, public TrackSource {
public:
    explicit QtTrackSource(QWidget* widget);
    std::vector<Point> TrackPoints() override;
    /// The widget the next path is taken from (a source shared by several widgets follows the
    /// one that took the press). A widget that goes away leaves an empty path.
    void Follow(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    std::vector<Point> points_;
    bool tracking_ = false;
    bool cancelled_ = false;
};

}  // namespace korvalin::diagram::ui
