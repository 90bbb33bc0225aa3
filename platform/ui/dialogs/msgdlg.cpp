/*
 * Builds message boxes as ordinary forms and runs them modally. CreateMessageDialog and MessageBox
 * each turn their arguments into a TBoxSpec, from which BuildBox measures the text and lays out
 * icon, label and button row. ShowBox then places, shows and frees the form, so a form from
 * CreateMessageDialog belongs to its caller until it is handed over there. MessageDlg and the
 * ShowMessage functions all end in MessageDlgPos.
 */
#include "ui/dialogs/msgdlg.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ui/core/application.h"
#include "ui/core/screen.h"
#include "ui/dialogs/dlgparts.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/image.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/measure.h"

namespace vcl {

namespace {

using namespace dlglayout;

struct TButtonInfo {
    const char* Name;
    const char* Caption;
    TModalResult Result;
};

// Indexes the table by the enum's value, so the rows must stay in the order of TMsgDlgBtn. Help
// carries mrNone because a click on it must not end the box.
const TButtonInfo& Info(TMsgDlgBtn button) {
    static const TButtonInfo infos[] = {
        {"Yes", "&Yes", mrYes},         {"No", "&No", mrNo},
        {"OK", "OK", mrOk},             {"Cancel", "Cancel", mrCancel},
        {"Abort", "&Abort", mrAbort},   {"Retry", "&Retry", mrRetry},
        {"Ignore", "&Ignore", mrIgnore}, {"All", "&All", mrAll},
        {"NoToAll", "N&o to All", mrNoToAll}, {"YesToAll", "Yes to &All", mrYesToAll},
        {"Help", "&Help", mrNone},
    };
    return infos[static_cast<int>(button)];
}

// The order in which CreateMessageDialog adds buttons, whatever order the set was written in. A
// button missing from this list would not appear in a box.
constexpr TMsgDlgBtn kAllButtons[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry,
                                      mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

// Beeps its sound when it shows.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(UINT sound) : TForm(nullptr), FSound(sound) {}

protected:
    // Runs from the form's CMShowingChanged, before the window is put on the screen, so the sound
    // comes first and OnShow after it.
    void DoShow() override {
        MessageBeep(FSound);
        TForm::DoShow();
    }

private:
    UINT FSound;
};

struct TBoxSpec {
    std::string Text;
    std::string Caption;
    int IconId = 0;  // 0: no icon
    UINT Sound = MB_OK;
    std::vector<TMsgDlgBtn> Buttons;
    TMsgDlgBtn Default = mbOK;
    // When empty, no button is marked as the cancel button.
    std::optional<TMsgDlgBtn> CancelButton;
};

// The widest text line before a message wraps: half the screen, within reason.
Integer WrapWidth() { return std::clamp<Integer>(Screen().Width() / 2, 200, 480); }

// The caller owns the form returned. If a step throws, the form and the controls it owns are freed
// before the exception goes on.
TForm* BuildBox(const TBoxSpec& spec) {
    auto* form = new TMessageForm(spec.Sound);
    try {
        form->SetName("MessageDialog");
        form->SetBorderStyle(bsDialog);
        form->SetPosition(poScreenCenter);
        form->SetCaption(spec.Caption);

        Integer textLeft = Margin;
        Integer iconHeight = 0;
        if (spec.IconId) {
            auto* image = new TImage(form);
            image->SetName("Image");
            image->SetParent(form);
            // The icon must be loaded before SetBounds, which takes the image's size from it.
            image->Picture()->Icon()->SetHandle(LoadIcon(0, spec.IconId));
            image->SetBounds(Margin, Margin, image->Picture()->Icon()->Width(), image->Picture()->Icon()->Height());
            textLeft = Margin + image->Width() + 2 * Margin;
            iconHeight = image->Height();
        }

        auto* label = new TLabel(form);
        label->SetName("Message");
        label->SetParent(form);
        // Ampersands in a message print as they are; DT_NOPREFIX below makes the measurement
        // agree.
        label->SetShowAccelChar(false);
        label->SetAutoSize(false);
        label->SetWordWrap(true);
        label->SetCaption(spec.Text);
        // An empty text is measured as a space, so the label still has the height of one line.
        TRect need = MeasureDrawText(*label->Font(), spec.Text.empty() ? " " : spec.Text, TRect{0, 0, WrapWidth(), 0},
                                     DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        // A short message next to the icon sits at the icon's middle.
        Integer textTop = Margin + std::max<Integer>(0, (iconHeight - need.Height()) / 2);
        // An icon 32 high beside text 13 high moves the text down by (32 - 13) / 2 = 9. Text
        // taller than the icon gives a negative value, held at 0, and starts at Margin.
        label->SetBounds(textLeft, textTop, need.Width() + 1, need.Height());

        // All buttons share one width: that of the widest caption plus 16, but not less than
        // ButtonWidth.
        Integer buttonWidth = ButtonWidth;
        for (TMsgDlgBtn b : spec.Buttons)
            buttonWidth = std::max<Integer>(
                buttonWidth, MeasureDrawText(*form->Font(), Info(b).Caption, TRect{}, DT_SINGLELINE).Width() + 16);
        auto count = static_cast<Integer>(spec.Buttons.size());
        // Three buttons take three widths and two gaps; the max keeps an empty row from getting a
        // negative gap.
        Integer rowWidth = count * buttonWidth + std::max<Integer>(0, count - 1) * Gap;
        Integer contentWidth = std::max(textLeft + need.Width() + Margin, rowWidth + 2 * Margin);
        Integer buttonTop = Margin + std::max(iconHeight, need.Height()) + 2 * Margin;

        // The row is centred in the box, which is as wide as the wider of the text part and the
        // row.
        Integer x = (contentWidth - rowWidth) / 2;
        for (TMsgDlgBtn b : spec.Buttons) {
            const TButtonInfo& info = Info(b);
            auto* button = new TButton(form);
            button->SetName(info.Name);
            button->SetCaption(info.Caption);
            button->SetParent(form);
            button->SetModalResult(info.Result);
            button->SetBounds(x, buttonTop, buttonWidth, ButtonHeight);
            if (b == spec.Default) {
                button->SetDefault(true);
                form->SetActiveControl(button);
            }
            if (spec.CancelButton && b == *spec.CancelButton) button->SetCancel(true);
            // The help context is read at the click, not here, so MessageDlgPos can set it after
            // the box is built.
            if (b == mbHelp)
                button->OnClick = [form](TObject*) { Application().HelpContext(form->HelpContext()); };
            x += buttonWidth + Gap;
        }
        form->SetClientWidth(contentWidth);
        form->SetClientHeight(buttonTop + ButtonHeight + Margin);
        return form;
    } catch (...) {
        form->Free();
        throw;
    }
}

// Takes over the form and frees it once the modal result is known, or when an exception leaves.
int ShowBox(TForm* form, Integer x, Integer y) {
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } guard{form};
    // Position must become poDesigned, since poScreenCenter would move the form again as it shows.
    // A negative axis is centred by hand: on a screen 1024 wide, a form 300 wide with x = -1 gets
    // left (1024 - 300) / 2 = 362.
    if (x >= 0 || y >= 0) {
        form->SetPosition(poDesigned);
        Integer left = x >= 0 ? x : (Screen().Width() - form->Width()) / 2;
        Integer top = y >= 0 ? y : (Screen().Height() - form->Height()) / 2;
        form->SetBounds(left, top, form->Width(), form->Height());
    }
    return form->ShowModal();
}

} // namespace

TModalResult MsgDlgButtonResult(TMsgDlgBtn button) { return Info(button).Result; }

std::string MsgDlgButtonCaption(TMsgDlgBtn button) { return Info(button).Caption; }

TForm* CreateMessageDialog(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    // Rows follow the order of TMsgDlgType. A null caption stands for the application's title, and
    // icon 0 makes BuildBox leave out the image.
    static const struct {
        const char* Caption;
        int Icon;
        UINT Sound;
    } types[] = {
        {"Warning", IDI_WARNING, MB_ICONWARNING},
        {"Error", IDI_ERROR, MB_ICONERROR},
        {"Information", IDI_INFORMATION, MB_ICONINFORMATION},
        {"Confirm", IDI_QUESTION, MB_ICONQUESTION},
        {nullptr, 0, MB_OK},
    };
    const auto& t = types[static_cast<int>(type)];
    TBoxSpec spec;
    spec.Text = msg;
    spec.Caption = t.Caption ? t.Caption : Application().Title();
    spec.IconId = t.Icon;
    spec.Sound = t.Sound;
    for (TMsgDlgBtn b : kAllButtons)
        if (buttons.Contains(b)) spec.Buttons.push_back(b);
    // An empty set still gives a box that can be answered; OK then becomes both default and cancel
    // button.
    if (spec.Buttons.empty()) spec.Buttons.push_back(mbOK);
    if (buttons.Contains(mbOK))
        spec.Default = mbOK;
    else if (buttons.Contains(mbYes))
        spec.Default = mbYes;
    else
        spec.Default = spec.Buttons.front();
    // Help does not answer the box, so OK with Help is treated like a lone OK and Escape still
    // chooses OK.
    TMsgDlgButtons answers = buttons - mbHelp;
    if (buttons.Contains(mbCancel))
        spec.CancelButton = mbCancel;
    else if (buttons.Contains(mbNo))
        spec.CancelButton = mbNo;
    else if (answers.Empty() || answers == TMsgDlgButtons{mbOK})
        spec.CancelButton = mbOK;
    return BuildBox(spec);
}

int MessageDlgPos(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpContext,
                  Integer x, Integer y) {
    TForm* form = CreateMessageDialog(msg, type, buttons);
    form->SetHelpContext(helpContext);
    return ShowBox(form, x, y);
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpContext) {
    return MessageDlgPos(msg, type, buttons, helpContext, -1, -1);
}

void ShowMessagePos(const std::string& msg, Integer x, Integer y) {
    // mtCustom gives a box without an icon, under the application's title.
    MessageDlgPos(msg, mtCustom, {mbOK}, 0, x, y);
}

void ShowMessage(const std::string& msg) { ShowMessagePos(msg, -1, -1); }

void ShowMessageFmt(std::string_view format, std::initializer_list<TVarRec> args) {
    ShowMessage(Format(format, args));
}

int MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    static const std::vector<TMsgDlgBtn> sets[] = {
        {mbOK}, {mbOK, mbCancel}, {mbAbort, mbRetry, mbIgnore}, {mbYes, mbNo, mbCancel}, {mbYes, mbNo},
        {mbRetry, mbCancel},
    };
    TBoxSpec spec;
    spec.Text = text;
    spec.Caption = caption.empty() ? Application().Title() : caption;
    // The low four bits index the sets: MB_YESNO is 4 and picks Yes and No. Values past the table
    // fall back to a lone OK.
    UINT set = flags & 0x0F;
    spec.Buttons = set < std::size(sets) ? sets[set] : sets[0];
    switch (flags & 0xF0) {
    case MB_ICONHAND: spec.IconId = IDI_HAND; spec.Sound = MB_ICONHAND; break;
    case MB_ICONQUESTION: spec.IconId = IDI_QUESTION; spec.Sound = MB_ICONQUESTION; break;
    case MB_ICONEXCLAMATION: spec.IconId = IDI_EXCLAMATION; spec.Sound = MB_ICONEXCLAMATION; break;
    case MB_ICONASTERISK: spec.IconId = IDI_ASTERISK; spec.Sound = MB_ICONASTERISK; break;
    default: break;
    }
    // MB_DEFBUTTON2 is 0x100, which shifts down to index 1, the second button. An index past the
    // row is held at the last one, so MB_DEFBUTTON3 with Yes and No picks No.
    std::size_t defaultIndex = (flags >> 8) & 0x0F;
    spec.Default = spec.Buttons[std::min(defaultIndex, spec.Buttons.size() - 1)];
    if (std::find(spec.Buttons.begin(), spec.Buttons.end(), mbCancel) != spec.Buttons.end())
        spec.CancelButton = mbCancel;
    else if (spec.Buttons.size() == 1)
        spec.CancelButton = mbOK;
    return ShowBox(BuildBox(spec), -1, -1);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    // The namespace qualifier is needed: a plain MessageBox would find this member and call itself
    // without end.
    return vcl::MessageBox(text, caption, flags);
}

} // namespace vcl
