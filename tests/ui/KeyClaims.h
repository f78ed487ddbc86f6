#pragma once

// The keys a window claims, found as Qt finds them when a key is pressed: the mnemonics of its
// menu bars' menus (hidden menus included: Qt keeps their keys), the keys of its actions and
// shortcuts, the mnemonics of its buttons, labels, group boxes and tabs. Inside an MDI client
// area only the active sub-window's claims count, as Qt sends a key to that one alone. A key
// claimed twice reaches neither claim ("Ambiguous shortcut overload").

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTabBar>
#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvalin::testing {

/// Whether a key claimed by `w` can reach it while `window` is active: `w` is in `window`, and
/// when it stands in an MDI sub-window, that sub-window is the active one.
inline bool InKeyScope(const QWidget& w, const QWidget& window)
{
    if (w.window() != &window)
        return false;
    for (const QWidget* p = &w; p && p != &window; p = p->parentWidget())
        if (auto* sub = qobject_cast<const QMdiSubWindow*>(p))
            if (!sub->mdiArea() || sub->mdiArea()->currentSubWindow() != sub || !sub->isVisible())
                return false;
    return true;
}

/// Whether an action's keys reach it in `window`: through a widget it is added to, or through
/// the menu it is an item of, up to a menu bar.
inline bool ActionInKeyScope(const QAction& action, const QWidget& window, int depth = 0)
{
    if (depth > 8)
        return false;
    if (action.shortcutContext() == Qt::ApplicationShortcut)
        return true;
    for (QObject* object : action.associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            if (ActionInKeyScope(*menu->menuAction(), window, depth + 1))
                return true;
        } else if (auto* widget = qobject_cast<QWidget*>(object); widget && InKeyScope(*widget, window)) {
            return true;
        }
    }
    return false;
}

/// The mnemonic of a text ("&File" is Alt+F), empty when it has none.
inline QKeySequence Mnemonic(const QString& text) { return QKeySequence::mnemonic(text); }

/// Every key claimed in `window` as it stands, with who claims it.
inline std::multimap<QString, QString> KeyClaims(QWidget& window)
{
    std::multimap<QString, QString> claims;
    auto claim = [&](const QKeySequence& keys, const QString& by) {
        if (!keys.isEmpty())
            claims.emplace(keys.toString(QKeySequence::PortableText), by);
    };
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        if (bar->isVisible() && InKeyScope(*bar, window))
            for (QAction* menu : bar->actions())
                claim(Mnemonic(menu->text()), QStringLiteral("menu \"%1\"").arg(menu->text()));
    std::set<const QAction*> seen;
    for (QAction* action : window.findChildren<QAction*>()) {
        if (!seen.insert(action).second || !ActionInKeyScope(*action, window))
            continue;
        for (const QKeySequence& keys : action->shortcuts())
            claim(keys, QStringLiteral("command \"%1\"").arg(action->text()));
    }
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        if (auto* parent = qobject_cast<QWidget*>(shortcut->parent()); parent && InKeyScope(*parent, window))
            for (const QKeySequence& keys : shortcut->keys())
                claim(keys, QStringLiteral("shortcut of %1").arg(parent->metaObject()->className()));
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !InKeyScope(*w, window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            claim(Mnemonic(button->text()), QStringLiteral("button \"%1\"").arg(button->text()));
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            claim(Mnemonic(label->text()), QStringLiteral("label \"%1\"").arg(label->text()));
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            claim(Mnemonic(group->title()), QStringLiteral("group \"%1\"").arg(group->title()));
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                claim(Mnemonic(tabs->tabText(i)), QStringLiteral("tab \"%1\"").arg(tabs->tabText(i)));
    }
    return claims;
}

/// The keys claimed more than once in `window`, each with its claims: "Alt+O: a, b".
inline std::vector<std::string> KeysClaimedTwice(QWidget& window)
{
    const std::multimap<QString, QString> claims = KeyClaims(window);
    std::vector<std::string> twice;
    for (auto it = claims.begin(); it != claims.end(); it = claims.upper_bound(it->first)) {
        if (claims.count(it->first) < 2)
            continue;
        QString line = it->first + QStringLiteral(":");
        auto [from, to] = claims.equal_range(it->first);
        for (auto c = from; c != to; ++c)
            line += QStringLiteral(" ") + c->second;
        twice.push_back(line.toStdString());
    }
    return twice;
}

/// Items of one menu (and of each menu under it) that share a mnemonic: a key there picks
/// neither at once.
inline std::vector<std::string> MnemonicsSharedInMenu(QMenu& menu, const QString& path)
{
    std::vector<std::string> shared;
    std::map<QString, QString> taken;
    emit menu.aboutToShow();
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString name = path + QStringLiteral(" > ") + action->text();
        const QString keys = Mnemonic(action->text()).toString(QKeySequence::PortableText);
        if (!keys.isEmpty()) {
            auto [it, added] = taken.emplace(keys, name);
            if (!added)
                shared.push_back((keys + QStringLiteral(": ") + it->second + QStringLiteral(", ") + name).toStdString());
        }
        if (action->menu())
            for (const std::string& s : MnemonicsSharedInMenu(*action->menu(), name))
                shared.push_back(s);
    }
    return shared;
}

/// Every key claimed twice in `window` and in each of its menus.
inline std::vector<std::string> KeyClashes(QWidget& window)
{
    std::vector<std::string> clashes = KeysClaimedTwice(window);
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        if (bar->isVisible() && InKeyScope(*bar, window))
            for (QAction* top : bar->actions())
                if (top->menu())
                    for (const std::string& s : MnemonicsSharedInMenu(*top->menu(), top->text()))
                        clashes.push_back(s);
    return clashes;
}

/// The clashes of `window`, one a line; empty when there is none.
inline std::string KeyClashText(QWidget& window)
{
    std::string text;
    for (const std::string& line : KeyClashes(window))
        text += line + "\n";
    return text;
}

}  // namespace korvalin::testing
