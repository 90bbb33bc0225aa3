#include "db/controls/dbconfirm.h"

#include "ui/forms/form.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/label.h"

namespace vcl {

namespace {

TDBConfirmProc& ConfirmProc() {
    static TDBConfirmProc proc;
    return proc;
}

bool ShowConfirmBox(const std::string& message) {
    auto* form = new TForm(nullptr);
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } freeForm{form};
    form->SetName("ConfirmDialog");
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption("Confirm");
    form->SetClientWidth(280);
    form->SetClientHeight(90);
    auto* text = new TLabel(form);
    text->SetName("Message");
    text->SetParent(form);
    text->SetCaption(message);
    text->SetShowAccelChar(false);
    text->SetBounds(12, 12, 256, 30);
    auto* ok = new TButton(form);
    ok->SetName("OK");
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(108, 55, 75, 23);
    ok->SetParent(form);
    auto* cancel = new TButton(form);
    cancel->SetName("Cancel");
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(193, 55, 75, 23);
    cancel->SetParent(form);
    return form->ShowModal() == mrOk;
}

} // namespace

bool DBConfirm(const std::string& message) {
    if (ConfirmProc()) return ConfirmProc()(message);
    return ShowConfirmBox(message);
}

TDBConfirmProc SetDBConfirmProc(TDBConfirmProc proc) {
    TDBConfirmProc old = std::move(ConfirmProc());
    ConfirmProc() = std::move(proc);
    return old;
}

} // namespace vcl
