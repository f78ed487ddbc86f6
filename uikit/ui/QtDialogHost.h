#pragma once

#include "uikit/Dialog.h"
#include "uikit/DialogHost.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QString;
class QWidget;

namespace korvalin::uikit::ui {

/// The property a template control's widget carries while its dialog's logic hides it.
inline constexpr const char* kHiddenByLogic = "hiddenByLogic";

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

    /// Called for each dialog window (or sheet page) once its widgets stand, before the dialog
    /// initialises: a folder's Qt host adds what its dialogs' custom controls draw.
    using Decorator = std::function<void(Dialog&, QWidget& surface)>;
    void AddDecorator(Decorator decorator) { decorators_.push_back(std::move(decorator)); }

private:
    void Decorate(Dialog& dialog, QWidget& surface) const
    {
        for (const Decorator& decorate : decorators_)
            decorate(dialog, surface);
    }

    std::vector<Decorator> decorators_;
    struct Modeless;
    std::vector<std::unique_ptr<Modeless>> modeless_;
};

/// @brief How the number boxes (edits of style kStyleNumber) of every dialog are made and
/// written, so that a box the logic rewrites while the user types keeps the caret. Without
/// them a number box is a plain edit.
struct NumberBoxes {
    std::function<QLineEdit*(QWidget& surface)> make;
    std::function<void(QLineEdit& box, const QString& text)> write;
};
void SetNumberBoxes(NumberBoxes boxes);

/// Builds a form's controls on `surface` (a pane of a window rather than a dialog of its own)
/// and keeps them bound to the form's logic while the returned object lives; then the form
/// initialises.
std::unique_ptr<DialogObserver> BindForm(Dialog& form, QWidget& surface);

/// Tiles the program's resource bitmap `bitmapId` behind a form, aligned to the form's origin;
/// without that bitmap the form keeps its own colour.
void TileFormBackground(QWidget& form, std::uint32_t bitmapId);

}  // namespace korvalin::uikit::ui
