#pragma once

// What a user can find and read in a window, asked of the real widgets: a sub-window of the
// client area the user cannot reach with the mouse (covered, outside the area, hidden), a title
// the frame cuts, a label or a button whose text its widget is too small for. Each returns why,
// or nothing when all is well, so that a test says what the user would have met.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionTitleBar>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvalin::test {

inline std::string Rect(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

/// Why the user cannot find `sub` in `area`, or empty: it must show, and the middle of its title
/// bar (of its bar in the row of minimised windows too) must lie in the area's view and be the
/// window itself there, not another window over it.
inline std::string WhyNotFindable(QMdiArea& area, QMdiSubWindow& sub)
{
    const std::string title = sub.windowTitle().toStdString();
    if (!sub.isVisible())
        return title + " is hidden";
    const QPoint bar = sub.geometry().topLeft() + QPoint(sub.width() / 2, 4);
    if (!area.viewport()->rect().contains(bar))
        return title + "'s title bar at " + Rect(sub.geometry()) + " outside the client area " +
               Rect(area.viewport()->rect());
    QWidget* seen = area.viewport()->childAt(bar);
    if (seen == &sub || sub.isAncestorOf(seen))
        return {};
    std::string over = seen ? seen->metaObject()->className() : "nothing";
    for (QWidget* w = seen; w != nullptr; w = w->parentWidget())
        if (auto* other = qobject_cast<QMdiSubWindow*>(w)) {
            over = other->windowTitle().toStdString();
            break;
        }
    return title + "'s title bar covered by " + over;
}

/// The room the style gives a framed sub-window's title at its width, against the title's
/// width in the title bar's font (bold, as some styles draw it): why it is cut, or empty.
inline std::string WhyTitleCut(QMdiSubWindow& frame)
{
    if (frame.isMinimized() || frame.isMaximized())
        return {};
    QStyleOptionTitleBar option;
    option.initFrom(&frame);
    option.text = frame.windowTitle();
    option.titleBarFlags = frame.windowFlags();
    option.titleBarState = frame.windowState().toInt();
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, frame.width(), frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &frame));
    const QRect label = frame.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &frame);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(option.text);
    if (label.width() >= needed)
        return {};
    return "the title " + option.text.toStdString() + " is cut: " + std::to_string(needed) + " px in " +
           std::to_string(label.width());
}

/// Why the text of a label or a button shown in `window` is not whole, one line each: an
/// elided text ("…"), or a text wider or taller than the room its widget gives it in its own
/// font. Widgets the window does not show (another page, a hidden pane) are left out.
inline std::vector<std::string> TextsCut(QWidget& window)
{
    std::vector<std::string> cut;
    auto check = [&cut](const QWidget& widget, QString text, QRect room) {
        text.remove(QLatin1Char('&'));
        const QString name = QString::fromLatin1(widget.metaObject()->className()) + QLatin1Char(' ') + text;
        if (text.contains(QChar(0x2026))) {
            cut.push_back(name.toStdString() + ": elided");
            return;
        }
        const QFontMetrics metrics = widget.fontMetrics();
        const QStringList lines = text.split(QLatin1Char('\n'));
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        const int height = static_cast<int>(lines.size()) * metrics.lineSpacing() - metrics.leading();
        if (width > room.width() || height > room.height())
            cut.push_back(name.toStdString() + ": " + std::to_string(width) + "x" + std::to_string(height) +
                          " in " + std::to_string(room.width()) + "x" + std::to_string(room.height()));
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->width() <= 0)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            if (label->indent() > 0)
                room.adjust(label->indent(), 0, 0, 0);
            QString text = label->text();
            if (Qt::mightBeRichText(text) || label->textFormat() == Qt::RichText) {
                QTextDocument document;
                document.setHtml(text);
                text = document.toPlainText();
            }
            if (label->wordWrap()) {
                // A wrapped text is whole when its lines fit the label's height at its width.
                if (label->heightForWidth(label->width()) > label->height())
                    cut.push_back("QLabel " + text.toStdString() + ": wraps to " +
                                  std::to_string(label->heightForWidth(label->width())) + " px in " +
                                  std::to_string(label->height()));
                continue;
            }
            check(*label, text, room);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(button))
                contents = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(button))
                contents = QStyle::SE_RadioButtonContents;
            else if (!qobject_cast<QPushButton*>(button))
                continue;  // a tool button shows its icon or its text as its style sets it
            QRect room = button->style()->subElementRect(contents, &option, button);
            if (!button->icon().isNull())
                room.adjust(button->iconSize().width() + 4, 0, 0, 0);
            check(*button, button->text(), room);
        }
    }
    return cut;
}

/// Every label and button `window` shows has its text whole (a failure names each that is not).
inline void ExpectTextsWhole(QWidget& window)
{
    for (const std::string& cut : TextsCut(window))
        ADD_FAILURE() << window.windowTitle().toStdString() << ": " << cut;
}

}  // namespace korvalin::test
