/*
 * Gives the glyph lists of the action dialog their own painting, through a decorator registered
 * with the dialog host. The open list is painted by an item delegate and the closed box by an
 * event filter; both end in the same glyph routine, so a character looks alike in either place. A
 * list row is taken as the character's offset from the first glyph, so the rows must stay in
 * character order without gaps.
 */
#include "panel/designer/ui/GlyphCombo.h"

#include "panel/PreviewRenderer.h"
#include "panel/designer/PanelItemDialogs.h"
#include "panel/ui/PanelPreviewPainter.h"
#include "uikit/ui/QtDialogHost.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace korvalin::paneldesigner::ui {

namespace {

constexpr int kItemSize = 18;
const QColor kSelected(0x00, 0xFF, 0x00);
const QColor kNormal(0x00, 0x80, 0x00);
const QColor kDisabled(0xC0, 0xC0, 0xC0);
const QColor kDisabledText(0x80, 0x80, 0x80);

/// One glyph in its square: the item rectangle shrunk by 1 holds the character, unframed.
void PaintGlyph(QPainter& painter, const QRect& square, int item, bool selected, bool enabled)
{
    // Disabled wins over selected, so a greyed list shows no bright square.
    painter.fillRect(square, !enabled ? kDisabled : selected ? kSelected : kNormal);
    // A list with no current item passes -1 and gets the coloured square alone.
    if (item < 0)
        return;
    panel::PreviewRenderer renderer;
    panel::PreviewBlit blit;
    blit.bitmap.fill(0xFF);
    const panel::PreviewSize size = renderer.RenderTextPreview(
        std::string(1, static_cast<char>(CPanelActionDialog::kFirstGlyph + item)), blit.bitmap, false);
    const QRect inside = square.adjusted(1, 1, -1, -1);
    // The limits are half the inner square: 18 less 1 on each side leaves 16, so at most 8 by 8
    // dots are passed on and a larger glyph is cut.
    blit.width = std::min(size.width, inside.width() / 2);
    blit.height = std::min(size.height, inside.height() / 2);
    blit.x = inside.left();
    blit.y = inside.top();
    panel::ui::PaintPreview(painter, blit, enabled ? Qt::black : kDisabledText);
}

class GlyphDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keyboard focus counts as selection here.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        const QRect square(option.rect.topLeft(), QSize(kItemSize, kItemSize));
        PaintGlyph(*painter, square, index.row(), selected, option.state & QStyle::State_Enabled);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kItemSize, kItemSize}; }
};

/// Paints the closed list: the box as the style draws it with the chosen glyph in its field.
class GlyphBoxPainter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo || event->type() != QEvent::Paint)
            return false;
        QStylePainter painter(combo);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = true;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const QRect square(field.left() + 2, field.center().y() - kItemSize / 2, kItemSize, kItemSize);
        PaintGlyph(painter, square, combo->currentIndex(), combo->hasFocus(), combo->isEnabled());
        // Returning true keeps the combo's own paint handler from running, which would draw over
        // the glyph.
        return true;
    }
};

}  // namespace

void InstallPageDesignerDialogs(uikit::ui::QtDialogHost& host)
{
    host.AddDecorator([](uikit::Dialog& dialog, QWidget& surface) {
        if (!dynamic_cast<CPanelActionDialog*>(&dialog))
            return;
        for (int id : {CPanelActionDialog::kOnCombo, CPanelActionDialog::kOffCombo})
            if (auto* combo = surface.findChild<QComboBox*>(QString::number(id))) {
                // The combo does not take ownership of a delegate or a filter, so each is made its
                // child and goes with it.
                combo->setItemDelegate(new GlyphDelegate(combo));
                combo->installEventFilter(new GlyphBoxPainter(combo));
            }
    });
}

}  // namespace korvalin::paneldesigner::ui
