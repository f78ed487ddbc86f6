#include "uikit/ui/QtCommonDialogs.h"

#include "gfx/ui/QtDeviceContext.h"
#include "gfx/ui/QtGfx.h"
#include "platform/ModalWatch.h"
#include "uikit/Dialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QStringList>

namespace korvalin::uikit::ui {

std::optional<std::string> QtCommonDialogs::AskFile(const FileDialogRequest& request)
{
    QStringList filters;
    for (const auto& [description, patterns] : ParseFileFilter(request.filter)) {
        QString p = QString::fromStdString(patterns);
        p.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = QString::fromStdString(description);
        // A description that shows its patterns already ("Text (*.txt)") keeps them once.
        const QString shown = QStringLiteral("(%1)").arg(p);
        filters << (name.endsWith(shown) ? name : QStringLiteral("%1 %2").arg(name, shown));
    }
    QFileDialog dialog(parent_, QString::fromStdString(request.title), QString::fromStdString(request.initialPath),
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.directory ? QFileDialog::Directory
                       : request.open    ? QFileDialog::ExistingFile
                                         : QFileDialog::AnyFile);
    if (request.directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!request.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    // The design a file is asked for may go while the dialog waits: no file is chosen then.
    // Ended so by a going, the user is told: the save or open they were choosing a file for
    // was not done.
    platform::RunningModal running([&dialog, &request] {
        if (platform::GoingWaits())
            TellNotAppliedAfterGoing(!request.title.empty() ? request.title
                                     : request.open       ? std::string("Open")
                                                          : std::string("Save As"));
        dialog.reject();
    });
    if (running.Refused() || dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    std::string path = dialog.selectedFiles().front().toStdString();
    return request.open || request.directory ? path : ApplyDefaultExtension(path, request.defaultExtension);
}

std::optional<gfx::Colour> QtCommonDialogs::AskColour(gfx::Colour initial)
{
    // Like every modal window, the picker closes as Cancel when what it is about goes.
    QColorDialog dialog(gfx::ToQColor(initial), parent_);
    platform::RunningModal running([&dialog] { dialog.reject(); });
    if (running.Refused() || dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return gfx::FromQColor(dialog.selectedColor());
}

std::optional<FontChoice> QtCommonDialogs::AskFont(const FontChoice& initial)
{
    QFontDialog dialog(gfx::QtDeviceContext::ToQFont(initial.font), parent_);
    platform::RunningModal running([&dialog] { dialog.reject(); });
    if (running.Refused() || dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont font = dialog.selectedFont();
    FontChoice choice = initial;
    choice.font = gfx::LogFont::FromPoints(font.family().toStdString(), font.pointSize(),
                                           font.bold() ? gfx::kFontWeightBold : gfx::kFontWeightNormal);
    choice.font.italic = font.italic() ? 1 : 0;
    choice.font.underline = font.underline() ? 1 : 0;
    choice.font.strikeOut = font.strikeOut() ? 1 : 0;
    return choice;
}

}  // namespace korvalin::uikit::ui
