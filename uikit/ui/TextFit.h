#pragma once

class QWidget;

namespace korvalin::uikit::ui {

/// The width a control needs to show its own text on one line (a label's, a button's, a
/// check box's or radio button's with its mark, a group box's title) by its font's metrics;
/// 0 for a control whose text is the user's (edits, lists) or that wraps its text.
int TextWidthNeeded(const QWidget& control);

/// The width a window needs for its title bar to show its whole title: the title in a bold face
/// of the window's font (as title bars commonly draw it), beside the bar's icon and buttons.
/// 0 for a widget that is not a window or has no title.
int CaptionWidthNeeded(const QWidget& window);

/// Whether a control shows all of its own text: on one line within its width, or, for a label
/// that wraps, within its height; a window, its whole title. Only tests call it.
bool TextFits(const QWidget& control);

}  // namespace korvalin::uikit::ui
