/*
 * Gives the dialogs a number box whose text code can replace while the user is typing in it. Both
 * setters format their number and go through the one replacement method; the getters parse
 * whatever text the box holds at that moment.
 */
#include "mapwin/ui/NumericEdit.h"

#include "mapwin/ValueText.h"
#include "uikit/ui/QtDialogHost.h"

namespace korvalin::mapwin::ui {

NumericEdit::NumericEdit(QWidget* parent) : QLineEdit(parent)
{
    // One line, shown in the clear, whatever a form asked for.
    setEchoMode(QLineEdit::Normal);
}

void NumericEdit::ReplaceKeepingSelection(const QString& text)
{
    // All three are read before setText, which clears the selection and moves the caret to the
    // end.
    const int start = selectionStart();
    const int length = selectionLength();
    const int caret = cursorPosition();
    setText(text);
    // selectionStart is -1 when nothing is selected, and then only the caret has to go back.
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(caret);
}

void NumericEdit::SetInt(std::int32_t value) { ReplaceKeepingSelection(QString::fromStdString(NumericEditTextOfInt(value))); }

std::int32_t NumericEdit::GetInt() const { return NumericEditIntOfText(text().toStdString()); }

void NumericEdit::SetReal(double value) { ReplaceKeepingSelection(QString::fromStdString(NumericEditTextOfReal(value))); }

double NumericEdit::GetReal() const { return NumericEditRealOfText(text().toStdString()); }

void InstallNumberBoxes()
{
    uikit::ui::SetNumberBoxes({[](QWidget& surface) -> QLineEdit* { return new NumericEdit(&surface); },
                               [](QLineEdit& box, const QString& text) {
                                   // The cast holds because the function above makes each of these
                                   // boxes as a NumericEdit.
                                   static_cast<NumericEdit&>(box).ReplaceKeepingSelection(text);
                               }});
}

}  // namespace korvalin::mapwin::ui
