/*
 * Lays the question out as a static text above two buttons, with OK as the default one, and builds
 * the dialog from that template.
 */
#include "images/DeleteBitmapDialog.h"

namespace korvalin {

using namespace uikit;

DialogTemplate DeleteBitmapDialog::Layout()
{
    return {kTemplateId,
            kCaption,
            196,
            62,
            {{kTextId, ControlKind::Static, kText, 10, 8, 176, 20},
             {kIdOk, ControlKind::DefPushButton, "OK", 40, 38, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 106, 38, 50, 14}}};
}

}  // namespace korvalin
