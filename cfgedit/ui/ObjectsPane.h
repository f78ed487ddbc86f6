#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvalin {
namespace uikit::ui {
class QtScrollViewHost;
class QtWindowHost;
}  // namespace uikit::ui
namespace cfgwin {
class CCFGProcessingObjectsView;
}
}  // namespace korvalin

namespace korvalin::cfgwin::ui {

/// @brief The processing-objects pane on screen: the label, the class tree, and (in a device's
/// window) the Compile button and the resource gauge, each where the window-free pane puts it.
class ObjectsPane : public QWidget {
public:
    /// `withCompile`: the Compile button and the gauge show (not in the macro window).
    ObjectsPane(CCFGProcessingObjectsView& pane, bool withCompile, QWidget* parent = nullptr);

    /// Only tests call it.
    uikit::ui::QtScrollViewHost& TreeHost() { return *treeHost_; }
    /// Only tests call it.
    QPushButton& CompileButton() { return *compile_; }
    /// Tall enough for the label, three lines of the tree and, below it, the Compile button and
    /// the gauge: squeezed further, the window-free layout would lay the button over the label.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CCFGProcessingObjectsView& pane_;
    QLabel* label_ = nullptr;
    QPushButton* compile_ = nullptr;
    uikit::ui::QtScrollViewHost* treeHost_ = nullptr;
    uikit::ui::QtWindowHost* gaugeHost_ = nullptr;
};

}  // namespace korvalin::cfgwin::ui
