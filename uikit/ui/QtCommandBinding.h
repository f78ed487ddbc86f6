#pragma once

#include "uikit/CommandTarget.h"
#include "uikit/MenuTable.h"

#include <QObject>

#include <map>
#include <set>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace korvalin::uikit::ui {

/// Adds the items of a menu table to `menu`; commands become actions that route their id to
/// `target` (null: the actions only carry their ids, recorded in `ids`).
void FillMenu(QMenu& menu, const std::vector<MenuItem>& items, CommandTarget* target,
              std::map<QAction*, CommandId>& ids);

/// The Qt key sequence of an accelerator.
QKeySequence KeySequenceOf(const Accelerator& accelerator);

/// @brief Menus and accelerators of a frame built from tables of ids: each command routes to
/// the frame's command target, and before a menu opens (and on `UpdateAll`) every item asks the
/// route for its enabled state, check mark and text.
class QtCommandBinding : public QObject {
    Q_OBJECT
public:
    QtCommandBinding(CommandTarget& target, QObject* parent = nullptr);

    /// Fills the menu bar from the table.
    void BuildMenuBar(QMenuBar& bar, const MenuBar& table);
    /// Whether a key that a menu text names (after a tab) works without the table giving it.
    enum class MenuTextKeys { Work, ShownOnly };
    /// Gives the commands their keys: a menu item shows its key, and a key without a menu item
    /// still works through an action added to `window`. With `ShownOnly`, a key that only a
    /// menu text names stays in the text and does nothing.
    void ApplyAccelerators(const AcceleratorTable& table, QWidget& window, MenuTextKeys menuKeys = MenuTextKeys::Work);
    /// The command-update pass over every bound action.
    void UpdateAll();
    QAction* ActionFor(CommandId id) const;
    /// Takes the command's item out of its menu for good: no update pass shows it again.
    void Hide(CommandId id);

private:
    void UpdateAction(QAction& action, CommandId id);

    CommandTarget& target_;
    std::map<QAction*, CommandId> ids_;
    std::map<QAction*, QString> texts_;
    std::set<CommandId> hidden_;
};

}  // namespace korvalin::uikit::ui
