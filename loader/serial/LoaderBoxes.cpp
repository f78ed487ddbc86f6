/*
 * Lends the shared UI service another title for one message box and puts the old title back once
 * the box has been answered.
 */
#include "loader/serial/LoaderBoxes.h"

namespace korvalin {

platform::MessageBoxResult TitledMessageBox(const std::string& text, const std::string& title, unsigned style)
{
    platform::UiServices& ui = platform::Ui();
    std::string productTitle = ui.ProductTitle();
    ui.SetProductTitle(title);
    platform::MessageBoxResult answer = ui.MessageBox(text, style);
    ui.SetProductTitle(productTitle);
    return answer;
}

}  // namespace korvalin
