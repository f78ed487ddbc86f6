#pragma once

// Playing the user of the designer's real windows: the modal windows answered in turn, the
// controls of a template dialog found by their ids, and waits that keep the event loop going.

#include "tests/support/ui/ModalGuard.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

namespace korvalin::testing {

/// Plays the user at every modal window: each step handles one window and says whether it did.
/// A window nobody expected, or one that never gets where the step waits, is left to the guard,
/// which fails the test and closes it.
class ModalUser {
public:
    using Step = std::function<bool(QWidget&)>;
    ModalUser()
    {
        test::ModalGuard::Ensure();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
        timer_.start(20);
    }
    void Then(Step step) { steps_.push_back(std::move(step)); }
    std::vector<QString> seen;
    bool Done() const { return steps_.empty(); }

private:
    void Act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || acting_)
            return;
        acting_ = true;
        if (!steps_.empty() && steps_.front()(*modal)) {
            seen.push_back(modal->windowTitle());
            steps_.pop_front();
        }
        acting_ = false;
    }
    QTimer timer_;
    std::deque<Step> steps_;
    bool acting_ = false;
};

template <class W> W* Control(QWidget& surface, int id)
{
    return surface.findChild<W*>(QString::number(id));
}

/// A message box whose text starts with `start`, answered with `button`.
inline ModalUser::Step Box(QString start, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    return [start, button](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        if (!box)
            return false;
        EXPECT_TRUE(box->text().startsWith(start)) << box->text().toStdString();
        box->button(button)->click();
        return true;
    };
}

/// The file dialog answered with `path`, as a user types it into the dialog's file-name box and
/// presses Open (or Save). The dialog reads the typed path at once; a file chosen in its list
/// would count only once the dialog has read the folder, which it does in the background.
inline ModalUser::Step ChooseFile(std::filesystem::path path)
{
    return [path](QWidget& w) {
        auto* dialog = qobject_cast<QFileDialog*>(&w);
        if (!dialog)
            return false;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        EXPECT_TRUE(name && buttons) << "the dialog's file-name box and buttons";
        if (!name || !buttons)
            return false;
        const QString typed = QString::fromStdString(path.string());
        if (name->text() != typed) {
            name->setText(typed);
            emit name->textEdited(typed);
        }
        QPushButton* press = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                             : QDialogButtonBox::Save);
        // The button follows what was typed; until it is enabled the step waits, as a user would.
        if (!press || !press->isEnabled())
            return false;
        press->click();
        return true;
    };
}

/// The new-device dialog: the type named `type`, the name typed, OK.
inline ModalUser::Step NewDevice(QString type, QString name)
{
    return [type, name](QWidget& w) {
        auto* types = Control<QListWidget>(w, 1004);
        if (!types)
            return false;
        auto found = types->findItems(type, Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty()) << type.toStdString();
        if (!found.isEmpty())
            types->setCurrentItem(found.front());
        auto* edit = Control<QLineEdit>(w, 1011);
        edit->setText(name);
        emit edit->textEdited(name);
        Control<QPushButton>(w, 1)->click();
        return true;
    };
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline QStringList ListTexts(QWidget& form, int id)
{
    QStringList texts;
    if (auto* list = Control<QListWidget>(form, id))
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    return texts;
}

}  // namespace korvalin::testing
