#pragma once

#include "chronik/BackupPreferences.h"
#include "chronik/CChronikView.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace korvalin {
struct BackupNotice;
}

namespace korvalin::ui {

/// @brief "Details": one event with its notes. Only OK stores the notes.
class DetailsDialog : public QDialog {
    Q_OBJECT
public:
    DetailsDialog(const EventDetails& details, QWidget* parent = nullptr);
    std::string Notes() const;

private:
    QPlainTextEdit* notes_;
};

/// @brief "Chronik Preferences": the three backup preferences.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesDialog(const BackupPreferences& prefs, QWidget* parent = nullptr);
    BackupPreferences Values() const;

private:
    QSpinBox* days_;
    QSpinBox* maxDays_;
    QCheckBox* inform_;
};

/// @brief "Set Default Database Path": the path, with "..." to choose a file.
class SetDefaultPathDialog : public QDialog {
    Q_OBJECT
public:
    SetDefaultPathDialog(const QString& path, QWidget* parent = nullptr);
    QString Path() const;

private:
    QLineEdit* path_;
};

/// Runs a modal dialog or box of the viewer as a registered loop (`platform::RunningModal`):
/// what must not run under it (the change of day, a call from the designer in the middle of a
/// command) waits until it has returned. Nothing ends it from outside: it stays open until the
/// user answers, so what the user typed is never dropped. Its `exec` result.
int RunModal(QDialog& dialog);

/// The backup notice: modeless, without owner, on top, freed when closed.
void ShowBackupNotice(const BackupNotice& notice);
/// "Clear Events": true on "Yes".
bool ConfirmClearEvents(QWidget* parent);
/// "Open Default Database": true on "Yes".
bool ConfirmOpenDefaultDatabase(const QString& path, QWidget* parent);
/// The open-file dialog for an event database; empty on Cancel.
QString ChooseDatabase(const QString& title, const QString& startPath, QWidget* parent);
/// "About Chronik".
void ShowAbout(QWidget* parent);

}  // namespace korvalin::ui
