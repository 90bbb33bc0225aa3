/*
 * Runs a dialog's box modally and fires the component's show and close events around it, chained
 * behind the form's own OnShow handler, which still runs first.
 */
#include "ui/dialogs/commdlg.h"

namespace vcl {

int TCommonDialog::ShowBox(TForm& form) {
    TNotifyEvent previous = form.OnShow;
    form.OnShow = [this, previous](TObject* sender) {
        previous(sender);
        DoShow();
    };
    int result;
    try {
        result = form.ShowModal();
    } catch (...) {
        // OnClose fires on this path too, before the exception travels on.
        DoClose();
        throw;
    }
    DoClose();
    return result;
}

void TCommonDialog::Publish(TPublisher<TCommonDialog>& p) {
    p.Property("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0);
    p.Property("Title", &TCommonDialog::Title, &TCommonDialog::SetTitle);
    p.Property("OnClose", &TCommonDialog::GetOnClose, &TCommonDialog::SetOnClose);
    p.Property("OnShow", &TCommonDialog::GetOnShow, &TCommonDialog::SetOnShow);
}

} // namespace vcl
