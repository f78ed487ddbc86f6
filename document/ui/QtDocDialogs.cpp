/*
 * Registers a decorator that puts the login dialog's bitmap into its picture control, filling the
 * control without margins.
 */
#include "document/ui/QtDocDialogs.h"

#include "document/SecurityDialogs.h"
#include "gfx/ui/QtGfx.h"
#include "uikit/ResourceBitmaps.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

namespace korvalin::doc_ui {

void InstallDocDialogs(uikit::ui::QtDialogHost& host)
{
    host.AddDecorator([](uikit::Dialog& dialog, QWidget& surface) {
        if (!dynamic_cast<cSECLoginDialog*>(&dialog))
            return;
        // The control is looked up by its number written as the Qt object name; without it or the
        // bitmap the dialog stays as it was.
        auto* frame = surface.findChild<QWidget*>(QString::number(cSECLoginDialog::kPicture));
        std::optional<gfx::Bitmap> bitmap = uikit::LoadResourceBitmap(cSECLoginDialog::kBitmapId);
        if (!frame || !bitmap)
            return;
        // The frame owns label and layout as their Qt parent, so neither is deleted here.
        auto* picture = new QLabel(frame);
        picture->setObjectName("picture");
        // A copy: the wrapped pixels live only as long as the bitmap.
        picture->setPixmap(QPixmap::fromImage(gfx::WrapBitmap(*bitmap).copy()));
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(picture);
    });
}

}  // namespace korvalin::doc_ui
