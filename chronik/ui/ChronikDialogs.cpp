/*
 * Builds the viewer's dialogs and message boxes and hands back what the user entered. The dialog
 * classes create their widgets in the constructor and are read through Notes(), Values() or Path()
 * once the caller has seen an accepted result; they store nothing themselves. The confirmations,
 * the file chooser and the About box run through RunModal(), which reports a refused start as
 * QDialog::Rejected, so callers treat it like a cancel. The backup notice stays outside that path
 * because it is modeless.
 */
#include "chronik/ui/ChronikDialogs.h"

#include "chronik/CChronikDoc.h"
#include "chronik/ChronikFiles.h"
#include "chronik/ChronikTexts.h"
#include "platform/ModalWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvalin::ui {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QFont Arial(int points, bool bold)
{
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(bold);
    return f;
}

QLineEdit* ReadOnly(const std::string& text)
{
    auto* e = new QLineEdit(Q(text));
    e->setReadOnly(true);
    e->setFont(Arial(10, true));
    return e;
}

QLabel* Label(const std::string& text, int points, bool bold)
{
    auto* l = new QLabel(Q(text));
    l->setFont(Arial(points, bold));
    l->setWordWrap(true);
    return l;
}

/// "Microsoft Access Files (*.mdb)|*.mdb||" in Qt's form: "SQLite Event Databases (*.sqlite)".
QString QtFilter(const char* filter)
{
    // Takes the part before the first bar: "A (*.x)|*.x||" gives "A (*.x)". A text without a bar
    // comes back whole.
    const QString f = QString::fromLatin1(filter);
    return f.section(QLatin1Char('|'), 0, 0);
}

}  // namespace

DetailsDialog::DetailsDialog(const EventDetails& d, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Details"));
    auto* form = new QFormLayout;
    auto row = [&](const char* label, const std::string& value) {
        auto* l = new QLabel(QString::fromLatin1(label));
        l->setFont(Arial(10, false));
        form->addRow(l, ReadOnly(value));
    };
    row("ID:-", d.id);
    row("Device:-", d.device);
    row("Time:-", d.time);
    row("Date:-", d.date);
    row("KDF:-", d.kdf);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Label(d.subtypeName, 12, true));
    layout->addWidget(Label(d.description, 12, false));
    layout->addWidget(Label(d.classAndType, 10, false));
    layout->addWidget(Label("Extended Info:-", 10, true));
    layout->addWidget(Label(d.details, 10, false));
    layout->addWidget(Label("Help:-", 10, true));
    layout->addWidget(Label(d.help, 10, false));
    layout->addWidget(new QLabel(QStringLiteral("Notes:")));
    notes_ = new QPlainTextEdit(Q(d.notes));
    notes_->setObjectName(QStringLiteral("notes"));
    layout->addWidget(notes_);
    // OK is the one button; Escape or the title bar's close button rejects the dialog, and the
    // caller then leaves the edited text unused.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Reads the editor as it stands, whichever way the dialog was closed, so the caller has to look at
// the result first.
std::string DetailsDialog::Notes() const
{
    return notes_->toPlainText().toStdString();
}

PreferencesDialog::PreferencesDialog(const BackupPreferences& prefs, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(chronik_texts::kPrefsCaption));
    auto* group = new QGroupBox(QStringLiteral("Backup Chronik Files"));
    auto* grid = new QVBoxLayout(group);
    // box is a reference to the member pointer, so a call creates the spin box and also stores it
    // in days_ or maxDays_, which Values() reads.
    auto numberRow = [&](const char* before, QSpinBox*& box, int min, int max, int value, const char* after) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QString::fromLatin1(before)));
        box = new QSpinBox;
        // The range has to be set before the value: a new QSpinBox ends at 99, so a stored 120
        // would be cut to 99 if the value came first. A value outside min to max is pulled to the
        // nearer limit.
        box->setRange(min, max);
        box->setValue(value);
        line->addWidget(box);
        line->addWidget(new QLabel(QString::fromLatin1(after)));
        grid->addLayout(line);
    };
    numberRow("Create a back-up database file every", days_, BackupPreferences::kMinDaysTillBackup,
              BackupPreferences::kMaxDaysTillBackup, prefs.daysTillBackup, "day(s).");
    numberRow("Delete backup files that are at least", maxDays_, BackupPreferences::kMinFileMaxDaysOld,
              BackupPreferences::kMaxFileMaxDaysOld, prefs.fileMaxDaysOld, "days old.");
    inform_ = new QCheckBox(QStringLiteral("Inform me when backup files are created"));
    // Just the number 1 ticks the box; another number shows as unticked and comes back from
    // Values() as 0.
    inform_->setChecked(prefs.backupInform == 1);
    grid->addWidget(inform_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Overwrites the edited fields of a fresh BackupPreferences. The spin boxes keep the numbers in
// range, yet the document may still refuse them, in which case the caller runs the same dialog
// again.
BackupPreferences PreferencesDialog::Values() const
{
    BackupPreferences p;
    p.daysTillBackup = days_->value();
    p.fileMaxDaysOld = maxDays_->value();
    p.backupInform = inform_->isChecked() ? 1 : 0;
    return p;
}

SetDefaultPathDialog::SetDefaultPathDialog(const QString& path, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set Default Database Path"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Default Database Path:-")));
    auto* line = new QHBoxLayout;
    path_ = new QLineEdit(path);
    path_->setMinimumWidth(360);
    auto* browse = new QPushButton(QStringLiteral("..."));
    connect(browse, &QPushButton::clicked, this, [this] {
        // Browsing starts in the folder of the text now in the field, typed or chosen. Cancel
        // yields an empty string, which must not wipe that text.
        const QString chosen = ChooseDatabase(QStringLiteral("Select Database"), path_->text(), this);
        if (!chosen.isEmpty())
            path_->setText(chosen);
    });
    line->addWidget(path_);
    line->addWidget(browse);
    layout->addLayout(line);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString SetDefaultPathDialog::Path() const
{
    return path_->text();
}

void ShowBackupNotice(const BackupNotice& notice)
{
    // Lives on the heap because show() returns at once and the box outlasts this call;
    // WA_DeleteOnClose below is what frees it.
    auto* box = new QMessageBox(QMessageBox::Information, Q(notice.caption), Q(notice.heading), QMessageBox::Ok);
    box->setInformativeText(Q(notice.fileName) + QLatin1Char('\n') + Q(notice.time));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
}

bool ConfirmClearEvents(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Clear Events"),
                    QStringLiteral("This option permanently removes all deleted events from the database.  This "
                                   "operation cannot be reversed."),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(QStringLiteral("Are you sure you wish to continue?"));
    // A message box returns the button pressed. Escape counts as No, and a refused start returns
    // QDialog::Rejected (0), so neither can be taken for Yes.
    return RunModal(box) == QMessageBox::Yes;
}

bool ConfirmOpenDefaultDatabase(const QString& path, QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Open Default Database"),
                    QStringLiteral("Would you like to open the new default database now?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(path);
    return RunModal(box) == QMessageBox::Yes;
}

QString ChooseDatabase(const QString& title, const QString& startPath, QWidget* parent)
{
    // Opens in the folder of startPath: "/data/log.sqlite" gives "/data".
    QFileDialog dialog(parent, title, QFileInfo(startPath).absolutePath(), QtFilter(chronik_files::kFileFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromLatin1(chronik_files::kDefaultExtension));
    dialog.selectFile(QString::fromLatin1(chronik_files::kDefaultName));
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void ShowAbout(QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Chronik"),
                    QStringLiteral("Chronik Version 1.4\nThe event log of the Korvalin system."), QMessageBox::Ok, parent);
    box.setIconPixmap(QApplication::windowIcon().pixmap(32, 32));
    RunModal(box);
}

int RunModal(QDialog& dialog)
{
    // The registration must exist before exec() and last until it returns; as a local it also ends
    // when exec() throws.
    platform::RunningModal running(nullptr);
    // A refused dialog is not shown at all, and callers go on as if the user had cancelled.
    if (running.Refused())
        return QDialog::Rejected;
    return dialog.exec();
}

}  // namespace korvalin::ui
