#include "cfgedit/ui/ObjectsPane.h"

#include "cfgedit/window/CCFGProcessingObjectsView.h"
#include "cfgedit/window/ConfigWindowRules.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace korvalin::cfgwin::ui {

namespace {
/// The dialog base units of the pane's font (average character width, line height).
gfx::Size BaseUnits(const QWidget& widget)
{
    const QFontMetrics metrics(widget.font());
    const int width = std::max(1, metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
    return {width, std::max(1, metrics.height())};
}
}  // namespace

ObjectsPane::ObjectsPane(CCFGProcessingObjectsView& pane, bool withCompile, QWidget* parent) : QWidget(parent), pane_(pane)
{
    label_ = new QLabel(QStringLiteral("Processing Objects"), this);
    treeHost_ = new uikit::ui::QtScrollViewHost(pane.Tree(), this);
    compile_ = new QPushButton(QStringLiteral("Compile"), this);
    gaugeHost_ = new uikit::ui::QtWindowHost(pane.Gauge(), this);
    compile_->setVisible(withCompile);
    gaugeHost_->setVisible(withCompile);
    QObject::connect(compile_, &QPushButton::clicked, this, [&pane] { pane.RouteCommand(kCompileCommand); });
}

QSize ObjectsPane::minimumSizeHint() const
{
    // The tree takes what the pane's height leaves it: measured on a tall pane, the rest is what
    // the label, the button and the gauge keep whatever the height.
    constexpr int kTall = 10000;
    const gfx::Size units = BaseUnits(*this);
    const ObjectsPaneLayout tall = pane_.LayoutFor({width(), kTall}, units);
    return {QWidget::minimumSizeHint().width(), kTall - tall.tree.Height() + 3 * units.cy};
}

void ObjectsPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const ObjectsPaneLayout at = pane_.LayoutFor({width(), height()}, BaseUnits(*this));
    auto place = [](QWidget* w, const gfx::Rect& r) { w->setGeometry(r.left, r.top, r.Width(), r.Height()); };
    place(label_, at.label);
    place(treeHost_, at.tree);
    if (compile_->isVisibleTo(this)) {
        place(compile_, at.compileButton);
        place(gaugeHost_, at.gauge);
    }
}

}  // namespace korvalin::cfgwin::ui
