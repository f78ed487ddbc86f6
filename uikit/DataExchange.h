#pragma once

#include <stdexcept>
#include <string>

namespace korvalin::uikit {

class Dialog;

/// @brief One data exchange of a dialog: each call moves one member to its control (loading)
/// or from its control (saving, with validation). A failed validation shows the framework's
/// message, puts the focus on the control and stops the exchange.
class DataExchange {
public:
    /// Thrown by a failed validation; `Dialog::UpdateData` catches it.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool Saving() const { return saving_; }
    Dialog& Owner() { return dialog_; }

    void Text(int id, std::string& value);
    /// A decimal integer; text that is not one fails with "Please enter an integer.".
    void Int(int id, int& value);
    void Check(int id, int& state);
    void Check(int id, bool& on);
    /// The selected index of a list or combo box (-1 for none).
    void Index(int id, int& index);
    /// The radio group starting at `firstId`: the index of the checked button (-1 for none).
    void Radio(int firstId, int& index);

    /// On saving, a value outside min..max fails with the framework's range message.
    void MinMax(int id, int value, int min, int max);
    /// Shows `message`, focuses control `id` and stops the exchange.
    [[noreturn]] void Fail(int id, const std::string& message);

private:
    Dialog& dialog_;
    bool saving_;
};

}  // namespace korvalin::uikit
