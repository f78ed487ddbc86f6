/*
 * Turns menu and accelerator tables into Qt actions that route command ids to a target.
 * BuildMenuBar records each action's id and label; ApplyAccelerators looks actions up in that
 * record, so it has to run after the menus are built. Later update passes ask the target for each
 * command's state and write it to the actions, falling back on the recorded label.
 */
#include "uikit/ui/QtCommandBinding.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

namespace korvalin::uikit::ui {

namespace {
// Menu texts carry their shortcut after a tab; the action shows its own shortcut instead.
QString MenuLabel(const std::string& text)
{
    QString label = QString::fromStdString(text);
    // "Open\tCtrl+O" gives "Open" here and "Ctrl+O" in ShortcutText.
    return label.section(QLatin1Char('\t'), 0, 0);
}

QString ShortcutText(const std::string& text)
{
    QString label = QString::fromStdString(text);
    return label.contains(QLatin1Char('\t')) ? label.section(QLatin1Char('\t'), 1) : QString();
}
}  // namespace

void FillMenu(QMenu& menu, const std::vector<MenuItem>& items, CommandTarget* target,
              std::map<QAction*, CommandId>& ids)
{
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (item.IsPopup()) {
            QMenu* sub = menu.addMenu(MenuLabel(item.text));
            // The same map goes down the recursion, so commands in nested menus are recorded along
            // with the top ones.
            FillMenu(*sub, item.items, target, ids);
        } else {
            QAction* action = menu.addAction(MenuLabel(item.text));
            action->setEnabled(item.enabled);
            if (item.check != 0) {
                action->setCheckable(true);
                // A check of 1 shows the mark; another nonzero value leaves the item checkable but
                // unmarked.
                action->setChecked(item.check == 1);
            }
            QString keys = ShortcutText(item.text);
            if (!keys.isEmpty())
                action->setShortcut(QKeySequence(keys));
            if (const std::string* prompt = CommandPrompt(item.id))
                action->setStatusTip(QString::fromStdString(*prompt));
            ids[action] = item.id;
            if (target) {
                CommandId id = item.id;
                // With the action as context the connection ends with it, but the target is held
                // as a bare pointer and must outlive the action.
                QObject::connect(action, &QAction::triggered, action, [target, id] { target->RouteCommand(id); });
            }
        }
    }
}

QKeySequence KeySequenceOf(const Accelerator& accelerator)
{
    return QKeySequence(QString::fromStdString(AcceleratorTable::KeyText(accelerator.key, accelerator.modifiers)));
}

QtCommandBinding::QtCommandBinding(CommandTarget& target, QObject* parent) : QObject(parent), target_(target) {}

void QtCommandBinding::BuildMenuBar(QMenuBar& bar, const MenuBar& table)
{
    for (const MenuItem& popup : table) {
        QMenu* menu = bar.addMenu(MenuLabel(popup.text));
        std::map<QAction*, CommandId> added;
        FillMenu(*menu, popup.items, &target_, added);
        for (const auto& [action, id] : added) {
            ids_[action] = id;
            // UpdateAction returns to this label whenever the route supplies no text.
            texts_[action] = action->text();
        }
        // Items show the state their update handlers give whenever the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateAll(); });
    }
}

void QtCommandBinding::ApplyAccelerators(const AcceleratorTable& table, QWidget& window, MenuTextKeys menuKeys)
{
    // This pass comes before the table's keys are handed out, because clearing a shortcut frees
    // the action for a key from the table. If the text names Ctrl+K and the table gives F5, Ctrl+K
    // remains as label text and F5 becomes the shortcut.
    if (menuKeys == MenuTextKeys::ShownOnly) {
        for (const auto& [action, id] : ids_) {
            const QKeySequence named = action->shortcut();
            const auto& entries = table.Entries();
            if (named.isEmpty() || std::any_of(entries.begin(), entries.end(), [&](const Accelerator& a) {
                    return a.id == id && KeySequenceOf(a) == named;
                }))
                continue;
            // The menu shows the text after a tab where it shows a key.
            texts_[action] += QLatin1Char('\t') + named.toString(QKeySequence::NativeText);
            action->setShortcut(QKeySequence());
            action->setText(texts_[action]);
        }
    }
    for (const Accelerator& a : table.Entries()) {
        QKeySequence keys = KeySequenceOf(a);
        QAction* action = ActionFor(a.id);
        // The first table key fills an empty shortcut. When the item already has a different key,
        // the new one goes to an extra action on the window.
        if (action && action->shortcut().isEmpty()) {
            action->setShortcut(keys);
            continue;
        }
        if (action && action->shortcut() == keys)
            continue;
        // A second key for a command, or a key without a menu item.
        auto* extra = new QAction(&window);
        extra->setShortcut(keys);
        CommandId id = a.id;
        connect(extra, &QAction::triggered, this, [this, id] {
            // Extra actions are not in ids_, so UpdateAll never refreshes them; the route is asked
            // at the key press, and a disabled command does not run.
            CommandUi ui(id);
            target_.RouteUpdate(ui);
            if (ui.Enabled())
                target_.RouteCommand(id);
        });
        window.addAction(extra);
    }
}

QAction* QtCommandBinding::ActionFor(CommandId id) const
{
    for (const auto& [action, actionId] : ids_)
        if (actionId == id)
            return action;
    return nullptr;
}

void QtCommandBinding::UpdateAction(QAction& action, CommandId id)
{
    CommandUi ui(id);
    target_.RouteUpdate(ui);
    action.setEnabled(ui.Enabled());
    // Once checkable, an action stays so; a check going from 1 back to 0 just clears the mark.
    action.setCheckable(ui.Check() != 0 || action.isCheckable());
    action.setChecked(ui.Check() == 1);
    action.setText(ui.Text() ? MenuLabel(*ui.Text()) : texts_[&action]);
    // An empty text from the route hides the item, while no text at all leaves it visible. A
    // command in hidden_ stays out of sight either way.
    action.setVisible(hidden_.count(id) == 0 && (!ui.Text() || !ui.Text()->empty()));
}

void QtCommandBinding::Hide(CommandId id)
{
    // Recording the id first makes the hiding last, since UpdateAction sets visibility anew on
    // each pass.
    hidden_.insert(id);
    if (QAction* action = ActionFor(id))
        action->setVisible(false);
}

void QtCommandBinding::UpdateAll()
{
    for (const auto& [action, id] : ids_)
        UpdateAction(*action, id);
}

}  // namespace korvalin::uikit::ui
