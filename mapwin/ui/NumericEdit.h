#pragma once

#include <QLineEdit>

#include <cstdint>

namespace korvalin::mapwin::ui {

/// @brief The number box of the control property pages. Every read and write keeps the user's
/// selection and caret, because the pages read their boxes on each change while the user types.
class NumericEdit : public QLineEdit {
public:
    explicit NumericEdit(QWidget* parent = nullptr);

    void SetInt(std::int32_t value);  ///< Only tests call it.
    std::int32_t GetInt() const;  ///< Only tests call it.
    /// A special value shows its word ("AUTO"), any other "%.6f". Only tests call it.
    void SetReal(double value);
    double GetReal() const;  ///< Only tests call it.
    /// Replaces the text as the page formats it, keeping the selection and caret.
    void ReplaceKeepingSelection(const QString& text);
};

/// Makes every number box of the dialogs (the property pages' number fields) a NumericEdit.
void InstallNumberBoxes();

}  // namespace korvalin::mapwin::ui
