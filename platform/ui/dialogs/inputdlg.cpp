/*
 * Builds a small modal form in code and runs it to fetch one line of text. InputQuery owns the
 * form for the length of the call and writes to the caller's string only after OK; InputBox runs
 * it on a copy of the default, so its result needs no check of the return value.
 */
#include "ui/dialogs/inputdlg.h"

#include <algorithm>

#include "ui/dialogs/dlgparts.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/measure.h"

namespace vcl {

using namespace dlglayout;

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    auto* form = new TForm(nullptr);
    // Frees the form, and with it the controls it owns, on each return and when an exception
    // passes through.
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } guard{form};
    form->SetName("InputQueryDialog");
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);

    auto* label = new TLabel(form);
    label->SetName("Prompt");
    label->SetParent(form);
    label->SetCaption(prompt);
    label->SetLeft(Margin);
    label->SetTop(Margin);

    // Room for about 40 average characters, or the prompt when it is wider.
    Integer average = MeasureDrawText(*form->Font(), "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", TRect{},
                                      DT_SINGLELINE)
                          .Width() /
                      52;
    // With an average of 6 the first term is 240, so a prompt 300 wide makes the edit 300 wide.
    // The last term guarantees that both buttons fit.
    Integer width = std::max({average * 40, label->Width(), 2 * ButtonWidth + Gap});

    auto* edit = new TEdit(form);
    edit->SetName("Value");
    edit->SetParent(form);
    edit->SetBounds(Margin, label->Top() + label->Height() + Gap, width, EditHeight);
    edit->SetText(value);
    edit->SelectAll();
    label->SetFocusControl(edit);

    Integer buttonTop = edit->Top() + edit->Height() + 2 * Margin;
    // Lines the Cancel button's right edge up with the edit's; width is at least the row's, so x
    // stays at or right of Margin.
    Integer x = Margin + width - 2 * ButtonWidth - Gap;
    auto* ok = new TButton(form);
    ok->SetName("OK");
    ok->SetCaption("OK");
    ok->SetParent(form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    ok->SetBounds(x, buttonTop, ButtonWidth, ButtonHeight);
    auto* cancel = new TButton(form);
    cancel->SetName("Cancel");
    cancel->SetCaption("Cancel");
    cancel->SetParent(form);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetBounds(x + ButtonWidth + Gap, buttonTop, ButtonWidth, ButtonHeight);

    form->SetClientWidth(width + 2 * Margin);
    form->SetClientHeight(buttonTop + ButtonHeight + Margin);
    // Has to follow SetParent: SetActiveControl throws for a control that does not belong to this
    // form.
    form->SetActiveControl(edit);
    if (form->ShowModal() != mrOk) return false;
    value = edit->Text();
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string value = defaultValue;
    InputQuery(caption, prompt, value);
    return value;
}

} // namespace vcl
