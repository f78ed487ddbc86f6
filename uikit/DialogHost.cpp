/*
 * Sends dialogs and sheets to one program-wide host: the installed one, or a scripted host created
 * on first use. The scripted host initialises the window, lets at most one queued script play the
 * user, then cancels what is still open, so the caller gets a result from an ended window.
 */
#include "uikit/DialogHost.h"

#include "uikit/Dialog.h"
#include "uikit/PropertySheet.h"

namespace korvalin::uikit {

namespace {
ScriptedDialogHost& DefaultHost()
{
    static ScriptedDialogHost host;
    return host;
}
DialogHost* g_host = nullptr;
}  // namespace

DialogHost& Dialogs()
{
    return g_host ? *g_host : DefaultHost();
}

void SetDialogHost(DialogHost* host)
{
    g_host = host;
}

int ScriptedDialogHost::RunModal(Dialog& dialog)
{
    ++runs_;
    dialog.Initialise();
    if (!scripts_.empty()) {
        // Taken off the queue before it runs, so a script that opens another dialog hands it the
        // next script, not itself.
        Script script = std::move(scripts_.front());
        scripts_.pop_front();
        script(dialog);
    }
    if (!dialog.IsEnded())
        dialog.EndDialog(kIdCancel);
    return dialog.Result();
}

void ScriptedDialogHost::ShowModeless(Dialog& dialog)
{
    dialog.Initialise();
}

int ScriptedDialogHost::RunSheet(PropertySheet& sheet)
{
    ++runs_;
    sheet.Open();
    if (!sheetScripts_.empty()) {
        SheetScript script = std::move(sheetScripts_.front());
        sheetScripts_.pop_front();
        script(sheet);
    }
    if (!sheet.IsEnded())
        sheet.PressCancel();
    return sheet.Result();
}

}  // namespace korvalin::uikit
