/*
 * Asks for confirmation through a replaceable procedure held in a function-local static, with a
 * message box when none is set.
 */
#include "db/controls/dbconfirm.h"

#include "ui/dialogs/msgdlg.h"

namespace vcl {

namespace {
TDBConfirmProc& ConfirmProc() {
    static TDBConfirmProc proc;
    return proc;
}
} // namespace

bool DBConfirm(const std::string& message) {
    if (ConfirmProc()) return ConfirmProc()(message);
    return MessageDlg(message, mtConfirmation, mbOKCancel, 0) == mrOk;
}

TDBConfirmProc SetDBConfirmProc(TDBConfirmProc proc) {
    // Handed back so the caller can restore it later.
    TDBConfirmProc old = std::move(ConfirmProc());
    ConfirmProc() = std::move(proc);
    return old;
}

} // namespace vcl
