/*
 * Shows the event list in a table with menus and filter boxes, and turns user actions into calls
 * on the list view object and the document. The rows, selection and filters belong to list_; the
 * table model only reads them. A change in the list comes back through its callback to
 * SyncFromList(), while a selection made in the table goes the other way through
 * SyncSelectionToList(), and syncing_ keeps the two from feeding each other. Timers refresh the
 * commands, drive the change of day and, under automation, watch for the designer's end.
 * InitialUpdate() has to run once before the day timer can start.
 */
#include "chronik/ui/ChronikMainWindow.h"

#include "chronik/CChronikDoc.h"
#include "chronik/CChronikViewRS.h"
#include "chronik/ChronikBusy.h"
#include "chronik/ChronikExport.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ChronikStartup.h"
#include "chronik/ChronikTexts.h"
#include "chronik/ui/ChronikDBus.h"
#include "chronik/ui/ChronikDialogs.h"
#include "chronik/ui/ChronikPrinting.h"
#include "platform/ProgramPath.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <vector>

namespace korvalin::ui {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

/// The type's picture: a small coloured mark per picture number, 17 pixels wide.
QIcon TypeIcon(int index)
{
    static const QColor colours[] = {Qt::red, QColor(255, 165, 0), Qt::darkGreen, Qt::blue, Qt::darkMagenta, Qt::gray};
    const int count = static_cast<int>(sizeof colours / sizeof colours[0]);
    QPixmap pixmap(17, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The double modulo keeps the index inside the table for negative numbers too: with 6 colours,
    // 7 gives 1 (orange), and -1 gives (-1 + 6) % 6 = 5 (gray).
    p.setBrush(colours[((index % count) + count) % count]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(3, 2, 11, 11);
    return QIcon(pixmap);
}

}  // namespace

// --- the list's model -------------------------------------------------------------------------

ChronikListModel::ChronikListModel(const CChronikView& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list), regular_(QStringLiteral("Arial"), 10), bold_(regular_)
{
    // bold_ began as a copy of regular_, so the two differ in weight alone.
    bold_.setWeight(QFont::Bold);
}

// A cell has no children, so a valid parent gets 0. For the table itself the count is read from
// the list at the time of the call; the model keeps no copy of the rows.
int ChronikListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(list_.Rows().size());
}

int ChronikListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : CChronikView::kColumnCount;
}

QVariant ChronikListModel::data(const QModelIndex& index, int role) const
{
    // The list may already hold fewer rows than the view last heard of, so the row is checked
    // against the current count before it is used as an index.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const EventRow& row = list_.Rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // At most 255 characters of a text are drawn.
        return Q(row.texts[static_cast<std::size_t>(index.column())]).left(255);
    }
    // Unread events stand out in bold.
    case Qt::FontRole: return row.data.read ? regular_ : bold_;
    case Qt::ForegroundRole:
        if (row.data.deleted)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::DecorationRole:
        if (index.column() == CChronikView::kType) {
            // The view asks for the picture again at each repaint, so a drawn icon is kept per
            // picture number. The numbers 1 and 7 get separate entries although both are orange.
            static QHash<int, QIcon> icons;
            auto it = icons.find(row.iconIndex);
            if (it == icons.end())
                it = icons.insert(row.iconIndex, TypeIcon(row.iconIndex));
            return *it;
        }
        return {};
    default: return {};
    }
}

QVariant ChronikListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section is checked before it indexes kHeaders; row headers and other roles get an empty
    // value.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < CChronikView::kColumnCount)
        return QString::fromLatin1(CChronikView::kHeaders[static_cast<std::size_t>(section)]);
    return {};
}

// Nothing happens between begin and end because the list has changed its rows already; the pair
// just makes the view read everything anew. A reset also drops the table's selection, which is why
// SyncFromList() selects the rows again afterwards.
void ChronikListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// --- the main frame ---------------------------------------------------------------------------

ChronikMainWindow::ChronikMainWindow(CChronikDoc& doc, CChronikView& list, ChronikSettings& settings,
                                     bool automation, QWidget* parent)
    : QMainWindow(parent), doc_(doc), list_(list), settings_(settings), automation_(automation)
{
    setWindowTitle(QStringLiteral("Chronik"));
    resize(975, 350);

    model_ = new ChronikListModel(list_, this);
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for the rows, the font's height plus 4 pixels: a 16 pixel font gives rows
    // of 20.
    view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(QFont(QStringLiteral("Arial"), 10)).height() + 4);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < CChronikView::kColumnCount; ++c)
        view_->setColumnWidth(c, CChronikView::kWidths[static_cast<std::size_t>(c)]);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCentralWidget(view_);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        list_.OnColumnClick(column);
    });
    connect(view_, &QTableView::doubleClicked, this, [this] { OnViewDetails(); });
    // setModel() above created this selection model, so the connection must come after it. While
    // syncing_ is set, the change stems from SyncFromList() and must not be written back to the
    // list.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!syncing_)
            SyncSelectionToList();
    });

    // The menus come first: the bar takes its actions from them by name and adds its toggles to
    // the View menu. Both must stand before the list's callback is set, since SyncFromList() uses
    // the filter boxes and the commands.
    CreateMenus();
    CreateFilterBar();
    statusBar()->showMessage(QStringLiteral("Ready"));

    list_.SetOnChanged([this] { SyncFromList(); });
    list_.SetOnScrollTo([this](int row) { view_->scrollTo(model_->index(row, 0)); });

    // Commands follow the state as it changes, also through automation calls (new events
    // enable Update).
    auto* commandTimer = new QTimer(this);
    connect(commandTimer, &QTimer::timeout, this, [this] { UpdateCommands(); });
    commandTimer->start(500);

    // Only prepared here. InitialUpdate() starts it, and only when the list's own initial update
    // returns true.
    dayTimer_ = new QTimer(this);
    dayTimer_->setInterval(ChronikStartup::kDayCheckMs);
    connect(dayTimer_, &QTimer::timeout, this, [this] { list_.OnTimer(); });

    // An instance serving the designer ends within two seconds of the designer's end.
    if (automation_) {
        watchTimer_ = new QTimer(this);
        watchTimer_->setInterval(ChronikStartup::kDesignerWatchMs);
        connect(watchTimer_, &QTimer::timeout, this, [this] { OnDesignerWatch(); });
        watchTimer_->start();
    }
    UpdateCommands();
}

// The list is held by reference and is not freed here, so the callbacks that captured this window
// are taken out before it goes.
ChronikMainWindow::~ChronikMainWindow()
{
    list_.SetOnChanged({});
    list_.SetOnScrollTo({});
}

// The actions are children of their menus, not of the window; findChild searches down through all
// levels. The result is null for a name that was not given to an action.
QAction* ChronikMainWindow::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

bool ChronikMainWindow::IsDayTimerActive() const
{
    return dayTimer_->isActive();
}

void ChronikMainWindow::CreateMenus()
{
    auto add = [this](QMenu* menu, const char* name, const char* text, const char* tip, QKeySequence key,
                      auto handler) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        // The object name is the key by which Action(), the tool bar and UpdateCommands() find the
        // command, so renaming it here means renaming it there.
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(QString::fromLatin1(tip));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, "open", "&Open Database...", "Open a new database file", QKeySequence(Qt::CTRL | Qt::Key_O),
        [this] { OnOpenDatabase(); });
    add(file, "defaultPath", "Set Default &Database Path...", "Set the path of the default database file", {},
        [this] { OnSetDefaultDatabasePath(); });
    file->addSeparator();
    add(file, "print", "&Print...", "Print the currently displayed list", QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] { OnPrint(); });
    add(file, "printSetup", "P&rint Setup...", "Change the printer and printing options", {}, [this] {
        // The dialog works on the same QPrinter as OnPrint(), so what is chosen here still holds
        // at the next print. Its result is not needed, as accepting it prints nothing by itself.
        QPrintDialog dialog(&Printer(), this);
        RunModal(dialog);
    });
    file->addSeparator();
    add(file, "export", "&Export...", "Export the currently displayed list into a text file",
        QKeySequence(Qt::CTRL | Qt::Key_E), [this] { OnExport(); });
    file->addSeparator();
    add(file, "exit", "E&xit", "Quit the application", {}, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, "delete", "&Delete", "Delete the selected event(s)", QKeySequence(Qt::Key_Delete),
        [this] { list_.OnDelete(); });
    add(edit, "selectAll", "Select &All", "Select the entire list", QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { list_.OnSelectAll(); });
    edit->addSeparator();
    add(edit, "clearOut", "&Clear Out Deleted Events", "Permanently removes deleted events from the database", {},
        [this] { OnClearOutDeleted(); });
    add(edit, "preferences", "&Preferences...", "Edit Chronik Properties", {}, [this] { OnPreferences(); });
    // Ctrl+M has always been there without doing anything; it stays so.
    auto* markRead = new QAction(this);
    markRead->setObjectName(QStringLiteral("markRead"));
    markRead->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    markRead->setStatusTip(QStringLiteral("Mark the selected event(s) as read"));
    addAction(markRead);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // The tool bar and status bar toggles are added with the bar below.
    view->setObjectName(QStringLiteral("viewMenu"));
    add(view, "update", "Update &List", "Update the event list", QKeySequence(Qt::CTRL | Qt::Key_L),
        [this] { list_.OnUpdateList(); });
    add(view, "details", "View &Details...", "View details of selected event", QKeySequence(Qt::CTRL | Qt::Key_D),
        [this] { OnViewDetails(); });
    view->addSeparator();
    QAction* undeleted = add(view, "viewUndeleted", "View &Undeleted events only", "Only undeleted events are listed",
                             {}, [this] { list_.OnViewUndeleted(); });
    QAction* all = add(view, "viewAll", "View &All Events", "All events are listed (including deleted events)", {},
                       [this] { list_.OnViewAll(); });
    // A click flips the tick of a checkable action by itself; UpdateCommands() then sets both
    // ticks from ShowsDeleted(), so exactly one of the two is ticked.
    undeleted->setCheckable(true);
    all->setCheckable(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, "about", "&About Chronik...", "Display program information, version number and copyright", {},
        [this] { ShowAbout(this); });

    // Refreshes the commands just before a menu opens; otherwise it could show a state up to half
    // a second old, the period of the command timer.
    for (QMenu* menu : {file, edit, view, help})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
}

void ChronikMainWindow::CreateFilterBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->addAction(Action(QStringLiteral("update")));
    bar->addSeparator();
    bar->addAction(Action(QStringLiteral("details")));
    bar->addAction(Action(QStringLiteral("selectAll")));
    bar->addAction(Action(QStringLiteral("delete")));
    bar->addSeparator();
    bar->addAction(Action(QStringLiteral("print")));
    QAction* beforeFilters = bar->addSeparator();
    // Measured while the bar holds nothing but the commands; after the filters are added the hint
    // would count them as well.
    const int commandsWidth = bar->sizeHint().width();
    const char* labels[] = {"Show", "from", "and"};
    const char* tips[] = {"Select which class of events are listed", "Select which device will have its events listed",
                          "Select which .kdf file will have its events listed"};
    // The filters are gathered first and placed later, because the row they go to depends on their
    // total width.
    std::vector<QWidget*> filters;
    for (int b = 0; b < CChronikView::kBoxCount; ++b) {
        // A filter's word and its box stay together.
        auto* filter = new QWidget;
        auto* row = new QHBoxLayout(filter);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* label = new QLabel(QString::fromLatin1(labels[b]));
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(4, 0, 4, 0);
        row->addWidget(label);
        auto* box = new QComboBox;
        // As wide as its widest "All ..." entry in the font it is drawn in.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(static_cast<int>(std::strlen(CChronikView::kAllEntries[0])));
        box->setStatusTip(QString::fromLatin1(tips[b]));
        box->setObjectName(QStringLiteral("filter%1").arg(b));
        boxes_[static_cast<std::size_t>(b)] = box;
        row->addWidget(box);
        filters.push_back(filter);
        // activated is emitted for a choice made by the user, not for setCurrentIndex(), so
        // filling the box from the list does not select a filter again. b is captured by value, as
        // the loop variable is gone when the choice is made.
        connect(box, qOverload<int>(&QComboBox::activated), this, [this, b](int index) {
            list_.SelectFilter(static_cast<CChronikView::Box>(b), index);
        });
    }
    // The window is as wide as the commands and every filter in one row, as far as the screen
    // allows. On a narrower screen the window stays whole on it (its title bar's buttons and the
    // list's right-hand columns in view) and the filters take a second row of the bar, so that
    // none of them waits unseen behind the bar's "»".
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    int filtersWidth = 0;
    for (QWidget* filter : filters)
        filtersWidth += filter->sizeHint().width() + bar->layout()->spacing();
    // With a window of 975, commands of 300, filters of 750 together and a frame of 4, wide is
    // max(975, 1054) = 1054. A screen with 1920 free takes one row and a window of 1054; one with
    // 1024 gets the second row and a window of 1024.
    const int wide = std::max(width(), commandsWidth + filtersWidth + frame);
    // Without a screen, room equals wide, so the bar is not split and the width is not cut.
    const int room = screen() ? screen()->availableGeometry().width() : wide;
    QToolBar* filterRow = bar;
    if (wide > room) {
        // This separator stood between the commands and the filters; with the filters in their own
        // row it would end the first bar with nothing behind it.
        bar->removeAction(beforeFilters);
        addToolBarBreak();
        filterRow = addToolBar(QStringLiteral("Filters"));
        filterRow->setObjectName(QStringLiteral("filterBar"));
        // One bar to the user: shown and hidden together, from View > Toolbar.
        connect(bar, &QToolBar::visibilityChanged, filterRow, [bar, filterRow](bool) {
            // isHidden() is asked instead of the signal's argument because the signal also reports
            // false when the whole window is hidden. The bar itself then still counts as not
            // hidden, and the filter row must not be switched off.
            filterRow->setVisible(!bar->isHidden());
        });
    }
    for (QWidget* filter : filters)
        filterRow->addWidget(filter);
    // Each insertion goes directly before the entry that was first, so the menu begins with
    // Toolbar, Status Bar and a separator, followed by Update List.
    QMenu* view = findChild<QMenu*>(QStringLiteral("viewMenu"));
    QAction* first = view->actions().value(0);
    QAction* toggleBar = bar->toggleViewAction();
    toggleBar->setText(QStringLiteral("&Toolbar"));
    view->insertAction(first, toggleBar);
    QAction* toggleStatus = new QAction(QStringLiteral("&Status Bar"), this);
    toggleStatus->setCheckable(true);
    toggleStatus->setChecked(true);
    connect(toggleStatus, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    view->insertAction(first, toggleStatus);
    view->insertSeparator(first);
    resize(std::min(wide, room), height());
}

// Carries the list's state into the window: rows, selection, the widths of the name columns and
// the filter boxes. It runs whenever the list reports a change and once from InitialUpdate().
void ChronikMainWindow::SyncFromList()
{
    // The select() below makes the table report a changed selection. Without this flag
    // SyncSelectionToList() would answer by clearing and rewriting the list's selection in the
    // middle of the copy.
    syncing_ = true;
    model_->Reset();
    QItemSelection selection;
    const auto& rows = list_.Rows();
    for (std::size_t i = 0; i < rows.size();) {
        if (!rows[i].selected) {
            ++i;
            continue;
        }
        // Neighbouring selected rows are joined into one range: with rows 2, 3, 4 and 7 selected
        // the ranges are 2 to 4 and 7 to 7, and a fully selected list needs a single range. Going
        // on at end + 1 skips the rows already covered.
        std::size_t end = i;
        while (end + 1 < rows.size() && rows[end + 1].selected)
            ++end;
        selection.select(model_->index(static_cast<int>(i), 0),
                         model_->index(static_cast<int>(end), CChronikView::kColumnCount - 1));
        i = end + 1;
    }
    // ClearAndSelect replaces what was selected, so an empty selection leaves no row marked.
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The columns of names (type, event, device) grow to their longest name in this font;
    // the details column keeps its width.
    for (int c : {0, 1, 3})
        view_->setColumnWidth(c, std::max({view_->columnWidth(c), static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(c),
                                           view_->horizontalHeader()->sectionSizeHint(c)}));
    for (int b = 0; b < CChronikView::kBoxCount; ++b) {
        QComboBox* box = boxes_[static_cast<std::size_t>(b)];
        const korvalin::FilterBox& f = list_.GetBox(static_cast<CChronikView::Box>(b));
        // Emptying and refilling a combo box changes its current index; the signals stay blocked
        // until the list's own selection is set. The items have to be in the box before that index
        // can be.
        box->blockSignals(true);
        box->clear();
        for (const std::string& item : f.items)
            box->addItem(Q(item));
        box->setCurrentIndex(f.selection);
        box->blockSignals(false);
    }
    syncing_ = false;
    UpdateCommands();
}

// The way back from the table to the list: the list's marks are cleared first, then set for the
// rows selected now, so that rows the user has let go do not stay marked.
void ChronikMainWindow::SyncSelectionToList()
{
    list_.ClearSelection();
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        list_.SetSelected(index.row(), true);
    UpdateCommands();
}

// Asks the list for its state afresh and remembers nothing, so it may be called at any time after
// CreateMenus(). The timer, the opening menus and both Sync methods rely on that.
void ChronikMainWindow::UpdateCommands()
{
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    enable("update", list_.CanUpdateList());
    enable("delete", list_.CanDelete());
    enable("selectAll", list_.CanSelectAll());
    const bool anySelected = std::any_of(list_.Rows().begin(), list_.Rows().end(),
                                         [](const EventRow& r) { return r.selected; });
    enable("details", anySelected);
    // Unlike enable(), these two lines do not test for null, so both actions must exist under
    // exactly these names.
    Action(QStringLiteral("viewUndeleted"))->setChecked(!list_.ShowsDeleted());
    Action(QStringLiteral("viewAll"))->setChecked(list_.ShowsDeleted());
}

// Does its work on the first call only. The flag is set before the list is asked, so a call that
// arrives during the update returns at once instead of starting a second one.
void ChronikMainWindow::InitialUpdate()
{
    if (initialised_)
        return;
    initialised_ = true;
    if (list_.OnInitialUpdate())
        dayTimer_->start();
    SyncFromList();
}

// Hiding leaves the loaded list and the running timers as they are. Showing may be asked for
// repeatedly: the first time it also loads the list, later it just brings the window to the front.
void ChronikMainWindow::ShowFromAutomation(bool show)
{
    if (!show) {
        hide();
        return;
    }
    showNormal();
    InitialUpdate();
    raise();
    activateWindow();
}

void ChronikMainWindow::OnDesignerWatch()
{
    if (IsDesignerRunning())
        return;
    // Stopped before the signal goes out, so the designer's end is reported once and not again at
    // the next tick.
    watchTimer_->stop();
    emit DesignerGone();
}

// Builds the whole text before the file is touched, so a failed database read leaves an existing
// file as it was. Both failures are told to the user here; without a query it returns false
// silently.
bool ChronikMainWindow::ExportTo(const QString& path)
{
    if (!list_.Query())
        return false;
    std::string text;
    try {
        text = ChronikExport::ExportText(list_.Rows(), *list_.Query());
    } catch (const std::exception& e) {
        TellDatabaseFailed(e);
        return false;
    }
    QString error;
    if (!WriteExportFile(path, text, &error)) {
        platform::Ui().MessageBox("Could not open file", platform::kMbOk | platform::kMbIconError);
        return false;
    }
    return true;
}

void ChronikMainWindow::OnExport()
{
    // The order matters: Query() is tested for null before its record count is read. With nothing
    // to export the command ends without a message.
    if (IsChronikBusy() || list_.IsUnusable() || !list_.Query() || list_.Query()->GetRecordCount() == 0)
        return;
    // The dialog adds ".txt" to a name typed without it before it asks whether an existing
    // file may be replaced, so the file written is the one the user agreed to. It opens in the
    // user's documents: the viewer may have been started by the bus, in "/".
    const QString folder = QString::fromStdString(platform::UserDocumentsDirectory());
    QFileDialog dialog(this, QStringLiteral("Export Log"), folder, QStringLiteral("Text File (*.txt)"));
    dialog.selectFile(QStringLiteral("Event Log.txt"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportTo(dialog.selectedFiles().constFirst());
}

// Returns what PrintEventList() returns, or 0 after a failed database read, which is told to the
// user here. An unusable or busy list is not refused but passed on as false in the last argument.
int ChronikMainWindow::PrintTo(QPrinter& printer)
{
    try {
        return PrintEventList(printer, list_.Rows(), list_.Query(), !list_.IsUnusable() && !IsChronikBusy());
    } catch (const std::exception& e) {
        TellDatabaseFailed(e);
        return 0;
    }
}

void ChronikMainWindow::TellDatabaseFailed(const std::exception& failure)
{
    // The rows are there; the records behind them could not be read.
    platform::Ui().MessageBox(std::string(chronik_texts::kDatabaseFailed) + "\n" + failure.what(),
                              platform::kMbOk | platform::kMbIconWarning);
}

// Created on first use and then kept, so setup and print share one object with its settings.
QPrinter& ChronikMainWindow::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

void ChronikMainWindow::OnPrint()
{
    QPrintDialog dialog(&Printer(), this);
    if (RunModal(dialog) == QDialog::Accepted)
        PrintTo(Printer());
}

// Edits the event in a local copy of its details. The notes are stored by the logId taken before
// the dialog opened, so they reach that event even if the selection has changed in the meantime.
void ChronikMainWindow::OnViewDetails()
{
    auto details = list_.GetDetails();
    if (!details)
        return;
    DetailsDialog dialog(*details, this);
    // Only OK stores the notes: another way out keeps what is stored, even when it changed
    // meanwhile. The change of day waits for the dialog, so the notes reach the event before
    // a backup takes it away.
    if (RunModal(dialog) == QDialog::Accepted)
        list_.SetNotes(details->logId, dialog.Notes());
}

void ChronikMainWindow::OnOpenDatabase()
{
    if (IsChronikBusy())
        return;
    // The chooser opens in the folder of the default database; an empty result means cancelled and
    // keeps the current database.
    const QString path =
        ChooseDatabase(QStringLiteral("Select New Database"), Q(doc_.GetDefaultDatabasePath()), this);
    if (!path.isEmpty())
        list_.OnOpenDatabase(path.toStdString());
}

void ChronikMainWindow::OnSetDefaultDatabasePath()
{
    if (IsChronikBusy())
        return;
    // The field starts with the stored path or, if none is stored, with the document's default.
    const std::string current = settings_.ReadString("DBPath").value_or(doc_.GetDefaultDatabasePath());
    SetDefaultPathDialog dialog(Q(current), this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const QString path = dialog.Path();
    // Stored before the question is asked, so answering No still keeps the new default. An emptied
    // field is stored as well, but then there is no file to offer for opening.
    settings_.WriteString("DBPath", path.toStdString());
    if (!path.isEmpty() && ConfirmOpenDefaultDatabase(path, this))
        list_.OnOpenDatabase(path.toStdString());
}

void ChronikMainWindow::OnPreferences()
{
    PreferencesDialog dialog(doc_.GetPreferences(), this);
    // When the document refuses the values, its message is shown and the same dialog object runs
    // again with the user's entries still in it. The loop ends when the values are accepted, on
    // Cancel, or when RunModal() is refused.
    while (RunModal(dialog) == QDialog::Accepted) {
        const auto problem = doc_.ApplyPreferences(dialog.Values());
        if (!problem)
            return;
        platform::Ui().MessageBox(*problem, platform::kMbOk | platform::kMbIconWarning);
    }
}

void ChronikMainWindow::OnClearOutDeleted()
{
    // Checked before the question, so the user is not asked to confirm something that cannot run
    // now.
    if (IsChronikBusy() || list_.IsUnusable())
        return;
    if (ConfirmClearEvents(this))
        list_.OnClearOutDeleted();
}

}  // namespace korvalin::ui
