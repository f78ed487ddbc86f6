/*
 * Asks for a user name and a password in a small modal window, built anew for each call, and hands
 * both back only when the user accepts.
 */
#include "ui/DesignerLogin.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace korvalin::ui {

bool DesignerLogin::Ask(const std::vector<std::string>& userNames, std::string& name, std::string& password)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Login"));
    auto* layout = new QFormLayout(&dialog);
    auto* user = new QComboBox(&dialog);
    // Editable, so that a name missing from the list can be typed, and can be preset below.
    user->setEditable(true);
    for (const std::string& n : userNames)
        user->addItem(QString::fromStdString(n));
    user->setCurrentText(QString::fromStdString(name));
    auto* secret = new QLineEdit(&dialog);
    secret->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("User name:"), user);
    layout->addRow(QStringLiteral("Password:"), secret);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    secret->setFocus();
    // Leaving here on cancel keeps the caller's name and password as they were, since both are
    // written only below.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = user->currentText().toStdString();
    password = secret->text().toStdString();
    return true;
}

}  // namespace korvalin::ui
