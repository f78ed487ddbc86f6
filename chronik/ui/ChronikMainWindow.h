#pragma once

#include "chronik/CChronikView.h"

#include <QAbstractTableModel>
#include <QMainWindow>

#include <array>
#include <exception>
#include <memory>

class QAction;
class QComboBox;
class QPrinter;
class QTableView;
class QTimer;

namespace korvalin {
class CChronikDoc;
class ChronikSettings;
}  // namespace korvalin

namespace korvalin::ui {

/// @brief The rows of the event list for the table view: bold while unread, grey once deleted,
/// the type's picture in the first column.
class ChronikListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ChronikListModel(const CChronikView& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// The list changed as a whole.
    void Reset();

private:
    const CChronikView& list_;
    QFont regular_;
    QFont bold_;
};

/// @brief Chronik's main frame: menus, accelerators, the tool bar with the three filter boxes,
/// the status bar and the event list, with the day-change timer and, in an instance started for
/// an automation client, the designer watch.
class ChronikMainWindow : public QMainWindow {
    Q_OBJECT
public:
    ChronikMainWindow(CChronikDoc& doc, CChronikView& list, ChronikSettings& settings, bool automation,
                      QWidget* parent = nullptr);
    ~ChronikMainWindow() override;

    /// Builds the list's query and fills it; runs once.
    void InitialUpdate();
    /// The automation object's SetVisible.
    void ShowFromAutomation(bool show);

    // Commands that tests and the menus share.
    /// Writes the export file; false after the "Could not open file" message.
    bool ExportTo(const QString& path);
    int PrintTo(QPrinter& printer);
    QTableView* View() const { return view_; }
    QComboBox* FilterBox(CChronikView::Box box) const { return boxes_[box]; }
    QAction* Action(const QString& name) const;
    /// Only tests call it.
    bool IsDayTimerActive() const;

signals:
    /// The designer watch found the designer gone.
    void DesignerGone();

private:
    /// Tells the user that the records of the list could not be read.
    static void TellDatabaseFailed(const std::exception& failure);
    void CreateMenus();
    void CreateFilterBar();
    void SyncFromList();
    void SyncSelectionToList();
    void UpdateCommands();
    void OnDesignerWatch();
    void OnExport();
    void OnPrint();
    /// The printer that Print Setup chose, kept for the next Print.
    QPrinter& Printer();
    void OnViewDetails();
    void OnOpenDatabase();
    void OnSetDefaultDatabasePath();
    void OnPreferences();
    void OnClearOutDeleted();

    CChronikDoc& doc_;
    CChronikView& list_;
    ChronikSettings& settings_;
    bool automation_;
    bool initialised_ = false;
    bool syncing_ = false;
    ChronikListModel* model_;
    QTableView* view_;
    std::array<QComboBox*, CChronikView::kBoxCount> boxes_{};
    QTimer* dayTimer_;
    QTimer* watchTimer_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace korvalin::ui
