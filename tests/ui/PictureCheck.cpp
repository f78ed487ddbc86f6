/*
 * Walks a program's menus and windows as a user would, saves a picture of each window it looks at
 * and lists what is wrong with its layout. A menu entry is triggered through Run, which catches
 * the windows it opens and hands them to Explore. Explore pictures and inspects every tab page,
 * presses the window's own buttons through Run again one level deeper, then closes the window so
 * that the blocked trigger can return. The set of windows being explored is shared by the nested
 * runs and keeps a window from being entered twice.
 */
#include "tests/ui/PictureCheck.h"

#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/QtWindowHost.h"
#include "uikit/ui/TextFit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QSizeGrip>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace korvalin::testing {

namespace {
// A control built from a dialog template carries its id as its name.
bool IsTemplateControl(const QWidget& w)
{
    // A name such as "1013" converts and counts as a template control; "networkMenus" does not.
    bool numeric = false;
    w.objectName().toInt(&numeric);
    return numeric;
}

// Inside a scrolled area (a list's rows, a sub-window in its area), a control may lie beyond
// the window's edge: that is what scrolling is for.
bool Scrolled(const QWidget& w, const QWidget& window)
{
    // A scroll area's content sits under its viewport, so the climb looks for an ancestor that is
    // the viewport of its own parent. Scroll bars and other children outside the viewport do not
    // count as scrolled.
    for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// Names a widget in a finding by class, object name and at most 40 characters of text. Kinds other
// than labels, buttons and group boxes get empty quotes, as in QLineEdit 1013 "".
std::string Describe(const QWidget& w)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(&w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(&w))
        text = button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(&w))
        text = group->title();
    // The three values go in with one call, so a "%1" inside a widget's own text is not replaced
    // in turn.
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w.metaObject()->className()), w.objectName(), text.left(40))
        .toStdString();
}

// Both geometries are relative to the parent, so the test holds only for siblings. A group box may
// contain a sibling without that being an overlap.
bool Frames(const QWidget& outer, const QWidget& inner)
{
    return qobject_cast<const QGroupBox*>(&outer) && outer.geometry().contains(inner.geometry());
}

// A window drawn by its logic that comes out nearly all black: what lies under it was never
// painted (no window of the programs is a black field).
bool Undrawn(QWidget& host)
{
    // Tiny hosts are not judged.
    if (host.width() < 32 || host.height() < 32)
        return false;
    // The mask drops alpha, so only pure black counts. At 100 by 50 pixels more than 4500 of the
    // 5000 must be black; 9L keeps the product in long arithmetic.
    const QImage picture = host.grab().toImage();
    long black = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            black += (picture.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    return black * 10 > 9L * picture.width() * picture.height();
}

// Qt's own dialogs lay themselves out; their texts are not ours to fit.
bool OwnWindow(const QWidget& window)
{
    return !window.inherits("QFileDialog") && !window.inherits("QPrintDialog") && !window.inherits("QPageSetupDialog") &&
           !window.inherits("QColorDialog") && !window.inherits("QFontDialog");
}
}  // namespace

// Returns one text for each problem, none when the window passes. Visibility is asked relative to
// the window, so controls on a tab page that is not current are left out; Explore brings each page
// forward before it asks.
std::vector<std::string> InspectWindow(QWidget& window)
{
    std::vector<std::string> problems;
    const QRect room = window.rect();
    const bool own = OwnWindow(window);
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(&window) || qobject_cast<QSizeGrip*>(w))
            continue;
        QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!Scrolled(*w, window) && !room.contains(at))
            problems.push_back(Describe(*w) + " lies outside its window");
        if (own && !uikit::ui::TextFits(*w))
            problems.push_back(Describe(*w) + " is too narrow for its text");
        if (auto* host = qobject_cast<uikit::ui::QtWindowHost*>(w); host && Undrawn(*host))
            problems.push_back(Describe(*w) + " shows a picture nobody drew");
        // The last column is not checked. The cast is needed because QTableView makes
        // sizeHintForColumn protected while its base class has it public.
        if (auto* table = qobject_cast<QTableView*>(w))
            for (int c = 0; c + 1 < table->model()->columnCount(); ++c)
                if (!table->isColumnHidden(c) &&
                    table->columnWidth(c) < static_cast<QAbstractItemView*>(table)->sizeHintForColumn(c))
                    problems.push_back(Describe(*w) + " cuts the texts of column " + std::to_string(c));
        // Qt shows this extension button when the bar is too short for its actions.
        if (auto* bar = qobject_cast<QToolBar*>(w)) {
            auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            if (more && more->isVisibleTo(bar))
                problems.push_back(Describe(*w) + " hides buttons behind its extension");
        }
    }
    // Template controls: siblings apart, and every label and frame shown on a shown page.
    QList<QWidget*> parents = window.findChildren<QWidget*>();
    // findChildren leaves out the window itself, whose direct children must be compared too.
    parents << &window;
    for (QWidget* parent : parents) {
        if (!parent->isVisibleTo(&window) && parent != &window)
            continue;
        std::vector<QWidget*> controls;
        for (QObject* child : parent->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && IsTemplateControl(*w))
                controls.push_back(w);
        for (QWidget* w : controls) {
            // The parent is shown here, so a label that is not was hidden itself. Those the
            // window's logic hid on purpose carry the property and are passed over.
            bool label = qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w);
            if (label && !w->isVisibleTo(&window) && !w->property(uikit::ui::kHiddenByLogic).toBool())
                problems.push_back(Describe(*w) + " is not shown");
        }
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                QWidget* a = controls[i];
                QWidget* b = controls[j];
                // Controls that merely touch do not intersect: x 0 to 9 beside x 10 to 19 is fine.
                if (!a->isVisibleTo(&window) || !b->isVisibleTo(&window) || !a->geometry().intersects(b->geometry()))
                    continue;
                if (!Frames(*a, *b) && !Frames(*b, *a))
                    problems.push_back(Describe(*a) + " overlaps " + Describe(*b));
            }
    }
    return problems;
}

// Different window names can shrink to the same file name, so repeats are numbered from 2: "File -
// Open..." gives File_Open_.png, then File_Open__2.png. The findings keep the full name.
void WindowExplorer::Look(QWidget& window, const QString& name)
{
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    file = file.left(120);
    std::string unique = file.toStdString() + ".png";
    for (int n = 2; std::find(pictures_.begin(), pictures_.end(), unique) != pictures_.end(); ++n)
        unique = file.toStdString() + "_" + std::to_string(n) + ".png";
    pictures_.push_back(unique);
    window.grab().save(QString::fromStdString((folder_ / unique).string()));
    for (const std::string& problem : InspectWindow(window))
        findings_.push_back(name.toStdString() + ": " + problem);
}

// Does `act` and explores every window it brings up. A modal dialog blocks inside act(), so a
// timer running in the dialog's own event loop finds it; Explore closes it and act() goes on,
// perhaps to the next dialog. Windows that do not block are found afterwards by comparing with
// those visible before.
void WindowExplorer::Run(const QString& from, const std::function<void()>& act, int depth)
{
    QWidget* before = QApplication::activeModalWidget();
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown.insert(w);
    auto poll = std::make_unique<QTimer>();
    // Explore processes events, so the timer may fire again while a window is still being
    // explored; those ticks must do nothing.
    bool busy = false;
    QObject::connect(poll.get(), &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (busy || !modal || modal == before || exploring_.count(modal))
            return;
        busy = true;
        Explore(*modal, from + QStringLiteral(" - ") + modal->windowTitle(), depth);
        busy = false;
    });
    poll->start(20);
    act();
    poll->stop();
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !shown.count(w) && !exploring_.count(w))
            Explore(*w, from + QStringLiteral(" - ") + w->windowTitle(), depth);
}

// At depth 0 the window's buttons are pressed as well; from depth 1 on it is only pictured, which
// bounds the recursion.
void WindowExplorer::Explore(QWidget& window, const QString& name, int depth)
{
    // Entered before events are processed, so that no poll takes this window up a second time.
    exploring_.insert(&window);
    QPointer<QWidget> alive(&window);
    QApplication::processEvents();
    std::vector<QWidget*> scopes{&window};
    auto* tabs = qobject_cast<QDialog*>(&window) ? window.findChild<QTabWidget*>() : nullptr;
    for (int page = 0; alive && page < (tabs ? tabs->count() : 1); ++page) {
        QString pageName = name;
        if (tabs) {
            tabs->setCurrentIndex(page);
            QApplication::processEvents();
            pageName += QStringLiteral(" - ") + tabs->tabText(page);
        }
        Look(window, pageName);
        if (depth >= 1)
            continue;
        // The window's own buttons lead to the windows behind it (the dialog's OK and Cancel
        // would end it).
        std::vector<QPointer<QPushButton>> buttons;
        // Only buttons visible now are taken, so with tabs each is pressed while its own page is
        // in front.
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (IsTemplateControl(*b) && b->objectName().toInt() > 2 && b->isVisible() && b->isEnabled())
                buttons.emplace_back(b);
        for (const QPointer<QPushButton>& b : buttons) {
            if (!alive || !alive->isVisible())
                break;
            // An earlier button's action may have deleted, hidden or disabled this one.
            if (b && b->isVisible() && b->isEnabled())
                Run(pageName + QStringLiteral(" - ") + b->text().remove(QLatin1Char('&')), [b] { b->click(); }, depth + 1);
        }
    }
    // Only the address is used, so this works even when the window has been deleted meanwhile.
    exploring_.erase(&window);
    if (alive)
        Close(*alive);
}

void WindowExplorer::Close(QWidget& window)
{
    if (!window.isVisible())
        return;
    // A message box is a QDialog too and must be tested first. It is answered with its escape
    // button, or the last listed one if it has none.
    if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        if (QAbstractButton* escape = box->escapeButton())
            escape->click();
        else if (!box->buttons().isEmpty())
            box->buttons().back()->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->reject();
        // A dialog may override reject() and stay open; it is then ended with done(), or the
        // exec() waiting on it would not return.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    } else {
        window.close();
    }
}

void WindowExplorer::RunMenus(QWidget& window, const QString& program, const std::vector<QString>& skip,
                              const std::function<void()>& beforeEach)
{
    QMenuBar* bar = window.findChild<QMenuBar*>();
    if (!bar)
        return;
    std::function<void(QMenu&, const QString&)> walk = [&](QMenu& menu, const QString& path) {
        // The menu never pops up here, so the signal is sent by hand to let its handlers fill it
        // and set what is enabled.
        emit menu.aboutToShow();
        // A menu that fills itself as it shows (the Window menu's list of windows) may delete
        // its entries between two of them.
        QList<QPointer<QAction>> entries;
        for (QAction* action : menu.actions())
            entries.push_back(action);
        for (const QPointer<QAction>& entry : entries) {
            QAction* action = entry.data();
            if (!action)
                continue;
            QString text = action->text().remove(QLatin1Char('&'));
            if (action->isSeparator())
                continue;
            if (QMenu* sub = action->menu()) {
                walk(*sub, path + QStringLiteral(" - ") + text);
                continue;
            }
            bool skipped = !action->isEnabled();
            // Matches any part of the text, case included and without '&': "Exit" also skips "Exit
            // Program".
            for (const QString& s : skip)
                skipped = skipped || text.contains(s);
            if (skipped)
                continue;
            if (beforeEach)
                beforeEach();
            QPointer<QAction> a(action);
            Run(path + QStringLiteral(" - ") + text, [a] {
                if (a)
                    a->trigger();
            });
            // The action may have changed what is allowed, so the entries are updated before the
            // next is tested. The list was taken once: entries added now are not visited, deleted
            // ones read as null.
            emit menu.aboutToShow();
        }
    };
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu())
            walk(*menu, program + QStringLiteral(" - ") + top->text().remove(QLatin1Char('&')));
}

}  // namespace korvalin::testing
