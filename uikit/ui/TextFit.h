#pragma once

class QWidget;

namespace korvalin::uikit::ui {

/// The width a control needs to show its own text on one line (a label's, a button's, a
/// check box's or radio button's with its mark, a group box's title) by its font's metrics;
/// 0 for a control whose text is the user's (edits, lists) or that wraps its text.
int TextWidthNeeded(const QWidget& control);

/// Whether a control shows all of its own text: on one line within its width, or, for a label
/// that wraps, within its height. Only tests call it.
bool TextFits(const QWidget& control);

}  // namespace korvalin::uikit::ui
