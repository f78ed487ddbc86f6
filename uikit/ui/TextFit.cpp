#include "uikit/ui/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>

namespace korvalin::uikit::ui {

namespace {
// The text as drawn: "&" marks the mnemonic and "&&" is one ampersand.
QString Shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.section(QLatin1Char('\t'), 0, 0);
}

// The widest line of the text.
int Advance(const QWidget& w, const QString& text)
{
    int widest = 0;
    for (const QString& line : Shown(text).split(QLatin1Char('\n')))
        widest = std::max(widest, w.fontMetrics().horizontalAdvance(line));
    return widest;
}
}  // namespace

int TextWidthNeeded(const QWidget& control)
{
    if (auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        return Advance(*label, label->text()) + 2 * (label->margin() + label->frameWidth());
    }
    if (qobject_cast<const QCheckBox*>(&control) || qobject_cast<const QRadioButton*>(&control)) {
        const auto& button = static_cast<const QAbstractButton&>(control);
        if (button.text().isEmpty())
            return 0;
        // The mark, the space after it and the text, as the style lays them out.
        return button.sizeHint().width();
    }
    if (auto* button = qobject_cast<const QPushButton*>(&control)) {
        if (button->text().isEmpty())
            return 0;
        const QStyle* style = button->style();
        return Advance(*button, button->text()) + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    if (auto* group = qobject_cast<const QGroupBox*>(&control)) {
        if (group->title().isEmpty())
            return 0;
        // The title sits inset from the frame's corner on both sides.
        return Advance(*group, group->title()) + 2 * group->fontMetrics().averageCharWidth() + 8;
    }
    return 0;
}

int CaptionWidthNeeded(const QWidget& window)
{
    if (!window.isWindow() || window.windowTitle().isEmpty())
        return 0;
    QFont font = window.font();
    font.setBold(true);
    const int title = QFontMetrics(font).horizontalAdvance(window.windowTitle());
    // The icon at the left, minimise, maximise and close at the right, each about a bar's
    // height wide, and a margin at either end.
    const int bar = std::max(24, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    return title + 4 * bar + 2 * 8;
}

bool TextFits(const QWidget& control)
{
    if (control.isWindow())
        return CaptionWidthNeeded(control) <= control.width();
    if (auto* label = qobject_cast<const QLabel*>(&control); label && label->wordWrap() && !label->text().isEmpty()) {
        QRect room = label->contentsRect();
        QRect needed = label->fontMetrics().boundingRect(room, Qt::TextWordWrap | int(label->alignment()),
                                                         Shown(label->text()));
        return needed.height() <= room.height() && needed.width() <= room.width();
    }
    return TextWidthNeeded(control) <= control.width();
}

}  // namespace korvalin::uikit::ui
