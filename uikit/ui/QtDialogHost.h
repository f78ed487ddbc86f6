#pragma once

#include "uikit/DialogHost.h"

#include <QObject>

namespace korvalin::uikit::ui {

/// @brief The Qt dialog host: builds a window from a dialog's template (controls placed by
/// their dialog units), mirrors the dialog's control states into the widgets and the user's
/// input back into the dialog, and runs property sheets as a tab widget with OK and Cancel.
class QtDialogHost : public QObject, public DialogHost {
    Q_OBJECT
public:
    explicit QtDialogHost(QObject* parent = nullptr);
    ~QtDialogHost() override;

    int RunModal(Dialog& dialog) override;
    void ShowModeless(Dialog& dialog) override;
    void CloseModeless(Dialog& dialog) override;
    int RunSheet(PropertySheet& sheet) override;

private:
    struct Modeless;
    std::vector<std::unique_ptr<Modeless>> modeless_;
};

}  // namespace korvalin::uikit::ui
