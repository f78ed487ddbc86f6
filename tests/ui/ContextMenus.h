#pragma once

// Context menus of the running designer worked by a test: a menu runs its own event loop, so
// the test looks for it on a timer once it shows.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace korvalin::test {

/// Runs `work` on the next context menu once it shows.
inline void WhenNextMenuShows(std::function<void(QMenu&)> work)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, work = std::move(work)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        poll->deleteLater();
        work(*menu);
    });
    poll->start(20);
}

/// Chooses the item of that text as the keyboard would; closes the menu when it has none.
inline void ChooseInMenu(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text) {
            menu.setActiveAction(action);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&menu, &enter);
            return;
        }
    menu.close();
}

}  // namespace korvalin::test
