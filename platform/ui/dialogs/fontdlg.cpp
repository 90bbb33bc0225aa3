/*
 * Runs a modal font box and copies the user's choice into the dialog's Font. Execute builds a
 * TFontDialogForm around the TFontDialog. The form reads the dialog's font and options once to
 * fill its lists and edits, and from then on each change in a control ends in UpdateSample, which
 * rebuilds the sample control's font. Choose checks the edits, refreshes that sample font and
 * takes the result from it, so the sample is also the place where the choice is put together. OK
 * only tests the choice on a throwaway font, and Execute stores it after the box has closed.
 */
#include "ui/dialogs/fontdlg.h"

#include <algorithm>

#include "graphics/colors.h"
#include "graphics/drawtext.h"
#include "rtl/sysutils.h"
#include "ui/core/application.h"
#include "ui/core/screen.h"
#include "ui/dialogs/dlgparts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/printer/printers.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/groupbox.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/listbox.h"
#include "ui/theme.h"

namespace vcl {

namespace {

using namespace dlglayout;

// The order is fixed by StyleIndex and UpdateSample: bit 0 of the index is italic, bit 1 is bold.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
const Integer kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const struct {
    const char* Name;
    TColor Color;
} kColors[] = {{"Black", clBlack},   {"Maroon", clMaroon}, {"Green", clGreen},   {"Olive", clOlive},
               {"Navy", clNavy},     {"Purple", clPurple}, {"Teal", clTeal},     {"Gray", clGray},
               {"Silver", clSilver}, {"Red", clRed},       {"Lime", clLime},     {"Yellow", clYellow},
               {"Blue", clBlue},     {"Fuchsia", clFuchsia}, {"Aqua", clAqua},   {"White", clWhite}};

// Gives the line of kStyles for a style set: bold and italic together give 1 + 2 = 3, "Bold
// Italic". Underline and strikeout do not count.
int StyleIndex(TFontStyles s) { return (s.Contains(fsItalic) ? 1 : 0) + (s.Contains(fsBold) ? 2 : 0); }

// The first line that starts with `text` (letters in either case), or -1.
int FindPrefix(TListBox& list, const std::string& text) {
    // An empty text would be a prefix of every line, so it is turned away first and selects
    // nothing.
    if (text.empty()) return -1;
    TStrings* items = list.Items();
    // A whole match is looked for before a prefix, so a line equal to the text wins even when a
    // longer line starting with it stands earlier in the list.
    for (int i = 0; i < items->Count(); ++i)
        if (SameText(items->Strings(i), text)) return i;
    for (int i = 0; i < items->Count(); ++i)
        if (items->Strings(i).size() >= text.size() && SameText(items->Strings(i).substr(0, text.size()), text)) return i;
    return -1;
}

// The sample text in the chosen font, in a sunken box.
class TFontSample : public TGraphicControl {
public:
    explicit TFontSample(TComponent* owner) : TGraphicControl(owner) {}

protected:
    void Paint() override {
        TCanvas* c = Canvas();
        TRect r = ClientRect();
        c->FillSolidRect(r, clBtnFace);
        DrawEdge(*c, r, EDGE_SUNKEN, BF_RECT);
        c->Font()->Assign(Font());
        // With a clear brush the letters are drawn without a background box of their own; the
        // solid style is put back after the text.
        c->Brush()->SetStyle(bsClear);
        // The sunken edge is two pixels wide, so the text area starts inside it.
        TRect text{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
        DrawText(*c, "AaBbYyZz", text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        c->Brush()->SetStyle(bsSolid);
    }
};

} // namespace

// The box itself, living for one Execute. It holds a reference to the dialog, which must outlive
// it, and its controls are owned by the form, so the plain pointers below are never deleted here.
// FUnderline, FStrikeout and FColor stay null without fdEffects and have to be tested before use.
class TFontDialogForm : public TForm {
public:
    explicit TFontDialogForm(TFontDialog& dialog);
    // Checks the edits; on success stores the choice in `font` and returns true.
    bool Choose(TFont& font);

private:
    TEdit* AddEdit(const char* name, Integer x, Integer width);
    TListBox* AddList(const char* name, Integer x, Integer width);
    void UpdateSample();
    std::vector<std::string> DeviceFonts() const;

    TFontDialog& FDialog;
    TEdit* FName = nullptr;
    TListBox* FFonts = nullptr;
    TEdit* FStyleEdit = nullptr;
    TListBox* FStyles = nullptr;
    TEdit* FSizeEdit = nullptr;
    TListBox* FSizes = nullptr;
    TCheckBox* FUnderline = nullptr;
    TCheckBox* FStrikeout = nullptr;
    TComboBox* FColor = nullptr;
    // Runs parallel to the lines of FColor: the colour at index i belongs to line i, so both must
    // be filled in the same order.
    std::vector<TColor> FColorValues;
    TFontSample* FSample = nullptr;
    // True while a list click writes into an edit, so that the edit's OnChange does not search the
    // list again.
    bool FSyncing = false;
    // Set only when the user picks a colour. Until then the dialog font's own colour value is
    // kept, even if the combo shows an equal one under another name.
    bool FColorChanged = false;
};

std::vector<std::string> TFontDialogForm::DeviceFonts() const {
    std::vector<std::string> screen = LinesOf(*Screen().Fonts());
    if (FDialog.Device() == fdScreen) return screen;
    std::vector<std::string> printer = LinesOf(*Printer().Fonts());
    if (FDialog.Device() == fdPrinter) return printer;
    // For fdBoth the result is the screen's list cut down to names the printer also has, spelled
    // identically, in the screen's order.
    std::vector<std::string> both;
    for (const auto& f : screen)
        if (std::find(printer.begin(), printer.end(), f) != printer.end()) both.push_back(f);
    return both;
}

TEdit* TFontDialogForm::AddEdit(const char* name, Integer x, Integer width) {
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(this);
    e->SetBounds(x, 24, width, EditHeight);
    return e;
}

TListBox* TFontDialogForm::AddList(const char* name, Integer x, Integer width) {
    auto* l = new TListBox(this);
    l->SetName(name);
    l->SetParent(this);
    l->SetBounds(x, 24 + EditHeight + 2, width, 110);
    return l;
}

// The order matters: the controls are created and their lists filled, then the handlers are
// attached, and only then do the edits get their first texts, so that setting a text also selects
// the matching line. The form has no owner; Execute frees it.
TFontDialogForm::TFontDialogForm(TFontDialog& dialog) : TForm(nullptr), FDialog(dialog) {
    TFontDialogOptions options = dialog.Options();
    const TFont& font = *dialog.Font();
    SetName("FontDialog");
    SetCaption(dialog.CaptionOr("Font"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);

    auto label = [&](const char* caption, Integer x, Integer y, TWinControl* focus) {
        auto* l = new TLabel(this);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y);
        l->SetFocusControl(focus);
    };
    // Three columns, each starting where the one before ends plus Gap. The widths 150, 100 and 50
    // are repeated in the AddEdit and AddList calls and must change together with these.
    const Integer nameX = Margin, styleX = nameX + 150 + Gap, sizeX = styleX + 100 + Gap;
    FName = AddEdit("FontName", nameX, 150);
    FFonts = AddList("Fonts", nameX, 150);
    FFonts->SetSorted(true);
    label("&Font:", nameX, 8, FName);
    FStyleEdit = AddEdit("FontStyle", styleX, 100);
    FStyleEdit->SetReadOnly(true);
    FStyles = AddList("Styles", styleX, 100);
    label("Font st&yle:", styleX, 8, FStyleEdit);
    FSizeEdit = AddEdit("FontSize", sizeX, 50);
    FSizes = AddList("Sizes", sizeX, 50);
    label("&Size:", sizeX, 8, FSizeEdit);

    SetLines(*FFonts->Items(), DeviceFonts());
    SetLines(*FStyles->Items(), {std::begin(kStyles), std::end(kStyles)});
    std::vector<std::string> sizes;
    bool limit = options.Contains(fdLimitSize);
    // With fdLimitSize, a minimum of 10 and a maximum of 12 leave 10, 11 and 12; a maximum of 0
    // leaves everything from 10 up.
    for (Integer s : kSizes)
        if (!limit || (s >= dialog.MinFontSize() && (dialog.MaxFontSize() <= 0 || s <= dialog.MaxFontSize())))
            sizes.push_back(IntToStr(s));
    SetLines(*FSizes->Items(), sizes);

    const Integer lowerTop = FFonts->Top() + FFonts->Height() + Margin;
    Integer sampleLeft = nameX;
    if (options.Contains(fdEffects)) {
        auto* effects = new TGroupBox(this);
        effects->SetName("Effects");
        effects->SetCaption("Effects");
        effects->SetParent(this);
        effects->SetBounds(nameX, lowerTop, 150, 100);
        auto check = [&](const char* name, const char* caption, Integer y, bool checked) {
            auto* c = new TCheckBox(this);
            c->SetName(name);
            c->SetCaption(caption);
            c->SetParent(effects);
            c->SetBounds(8, y, 130, 17);
            c->SetChecked(checked);
            c->OnClick = [this](TObject*) { UpdateSample(); };
            return c;
        };
        FStrikeout = check("Strikeout", "Stri&keout", 18, font.Style().Contains(fsStrikeOut));
        FUnderline = check("Underline", "&Underline", 38, font.Style().Contains(fsUnderline));
        std::vector<std::string> names;
        for (const auto& c : kColors) {
            names.push_back(c.Name);
            FColorValues.push_back(c.Color);
        }
        // A system colour shows as the colour it stands for, and stays itself unless changed.
        auto known = std::find_if(FColorValues.begin(), FColorValues.end(),
                                  [&](TColor c) { return ColorToRGB(c) == ColorToRGB(font.Color()); });
        // A colour that matches none of the named ones gets a last line of its own. The push_back
        // may move the vector's storage, so the iterator is taken anew.
        if (known == FColorValues.end()) {
            names.push_back("Custom");
            FColorValues.push_back(font.Color());
            known = FColorValues.end() - 1;
        }
        FColor = NewListCombo(this, effects, "Color", Bounds(8, 70, 130, EditHeight), names);
        // Done before OnSelect is attached, so showing the starting colour cannot count as a
        // change by the user.
        FColor->SetItemIndex(static_cast<int>(known - FColorValues.begin()));
        FColor->OnSelect = [this](TObject*) {
            FColorChanged = true;
            UpdateSample();
        };
        auto* colorLabel = new TLabel(this);
        colorLabel->SetParent(effects);
        colorLabel->SetCaption("&Color:");
        colorLabel->SetLeft(8);
        colorLabel->SetTop(56);
        colorLabel->SetFocusControl(FColor);
        sampleLeft = styleX;
    }
    FSample = new TFontSample(this);
    FSample->SetName("Sample");
    FSample->SetParent(this);
    // Reaches to the right edge of the size column. With the effects box it starts at the style
    // column, otherwise it takes the full width.
    FSample->SetBounds(sampleLeft, lowerTop + 8, sizeX + 50 - sampleLeft, 60);

    const Integer buttonX = sizeX + 50 + Margin;
    Integer y = 24;
    // Each call moves y down, so the buttons stand in the order they are made, and an option that
    // is off leaves no hole.
    auto button = [&](const char* name, const char* caption) {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetParent(this);
        b->SetBounds(buttonX, y, ButtonWidth, ButtonHeight);
        y += ButtonHeight + Gap;
        return b;
    };
    TButton* ok = button("OK", "OK");
    ok->SetDefault(true);
    ok->OnClick = [this](TObject*) {
        // Choose is run here for its checks and messages alone; the probe is dropped, and the
        // dialog's Font stays untouched until the box has closed with mrOk.
        TFont probe;
        if (Choose(probe)) SetModalResult(mrOk);
    };
    TButton* cancel = button("Cancel", "Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    if (options.Contains(fdApplyButton)) {
        TButton* apply = button("Apply", "&Apply");
        apply->OnClick = [this](TObject*) {
            // Here the choice goes straight into the dialog's Font, before the event fires, so the
            // handler finds it there. A later Cancel does not take it back.
            if (Choose(*FDialog.Font())) FDialog.OnApply(&FDialog, Handle());
        };
    }
    if (options.Contains(fdShowHelp))
        button("Help", "&Help")->OnClick = [this](TObject*) { Application().HelpContext(FDialog.HelpContext()); };
    SetClientWidth(buttonX + ButtonWidth + Margin);
    // The effects box is 100 high; without it the sample ends at 8 + 60 = 68 below lowerTop.
    SetClientHeight(std::max(FSample->Top() + FSample->Height(), lowerTop + (FColor ? 100 : 68)) + Margin);

    // The lists and edits follow each other.
    FFonts->OnClick = [this](TObject*) {
        if (FFonts->ItemIndex() < 0) return;
        FSyncing = true;
        FName->SetText(FFonts->Items()->Strings(FFonts->ItemIndex()));
        FSyncing = false;
        UpdateSample();
    };
    FName->OnChange = [this](TObject*) {
        if (FSyncing) return;
        // Typing "Ari" selects the first line beginning so; when nothing fits, -1 clears the
        // selection.
        FFonts->SetItemIndex(FindPrefix(*FFonts, FName->Text()));
        UpdateSample();
    };
    FStyles->OnClick = [this](TObject*) {
        // The list is not sorted, so its index is also the index into kStyles. The edit is
        // read-only and has no OnChange, hence no FSyncing here.
        if (FStyles->ItemIndex() >= 0) FStyleEdit->SetText(kStyles[FStyles->ItemIndex()]);
        UpdateSample();
    };
    FSizes->OnClick = [this](TObject*) {
        if (FSizes->ItemIndex() < 0) return;
        FSyncing = true;
        FSizeEdit->SetText(FSizes->Items()->Strings(FSizes->ItemIndex()));
        FSyncing = false;
        UpdateSample();
    };
    FSizeEdit->OnChange = [this](TObject*) {
        if (FSyncing) return;
        FSizes->SetItemIndex(FSizes->Items()->IndexOf(Trim(FSizeEdit->Text())));
        UpdateSample();
    };

    // An edit left empty by one of these options makes Choose fall back to the dialog font's
    // family or size.
    if (!options.Contains(fdNoFaceSel)) FName->SetText(font.Name());
    if (!options.Contains(fdNoStyleSel)) {
        FStyles->SetItemIndex(StyleIndex(font.Style()));
        FStyleEdit->SetText(kStyles[StyleIndex(font.Style())]);
    }
    if (!options.Contains(fdNoSizeSel)) FSizeEdit->SetText(IntToStr(font.Size()));
    // Needed even after the texts above, since with the fdNo options no edit may have changed and
    // selecting a style line by code does not go through OnClick.
    UpdateSample();
    SetActiveControl(FName);
}

// Rebuilds the sample's font from the dialog's Font each time and lays the valid entries over it,
// so an entry that is unfinished or wrong shows the dialog font's value rather than the last good
// one.
void TFontDialogForm::UpdateSample() {
    TFont* f = FSample->Font();
    f->Assign(FDialog.Font());
    std::string name = Trim(FName->Text());
    int listed = FindPrefix(*FFonts, name);
    // Only a full name counts here: "Ari" may select Arial in the list, but the sample changes
    // family once "Arial" is complete. The list's spelling is used, not the typed one.
    if (listed >= 0 && SameText(FFonts->Items()->Strings(listed), name)) f->SetName(FFonts->Items()->Strings(listed));
    Integer size = 0;
    // Sizes from 1 to 999 are shown; for other text the sample keeps the dialog font's size.
    if (TryStrToInt(Trim(FSizeEdit->Text()), size) && size > 0 && size < 1000) f->SetSize(size);
    TFontStyles style;
    // The reverse of StyleIndex: 1 is italic, 2 bold, 3 both.
    int s = FStyles->ItemIndex();
    if (s == 1 || s == 3) style.Include(fsItalic);
    if (s == 2 || s == 3) style.Include(fsBold);
    if (FUnderline && FUnderline->Checked()) style.Include(fsUnderline);
    if (FStrikeout && FStrikeout->Checked()) style.Include(fsStrikeOut);
    f->SetStyle(style);
    if (FColorChanged && FColor->ItemIndex() >= 0) f->SetColor(FColorValues[static_cast<size_t>(FColor->ItemIndex())]);
    FSample->Invalidate();
}

// Works in two stages: every check comes before the first write to the font, so a refusal leaves
// it as it was, shows a message and puts the focus on the edit at fault. UpdateSample then gathers
// style, effects and colour, and the name and size are corrected afterwards.
bool TFontDialogForm::Choose(TFont& font) {
    std::string name = Trim(FName->Text());
    if (name.empty() && FDialog.Options().Contains(fdForceFontExist)) name = "?";
    int listed = FindPrefix(*FFonts, name);
    bool exact = listed >= 0 && SameText(FFonts->Items()->Strings(listed), name);
    if (FDialog.Options().Contains(fdForceFontExist) && !exact) {
        MessageDlg("There is no font with that name.\nChoose a font from the list of fonts.", mtWarning, {mbOK}, 0);
        FName->SetFocus();
        return false;
    }
    std::string sizeText = Trim(FSizeEdit->Text());
    // The starting value stands when the size edit is empty, and it too must pass the limits
    // below.
    Integer size = FDialog.Font()->Size();
    if (!sizeText.empty() && (!TryStrToInt(sizeText, size) || size <= 0)) {
        MessageDlg("Size must be a number.", mtWarning, {mbOK}, 0);
        FSizeEdit->SetFocus();
        return false;
    }
    if (FDialog.Options().Contains(fdLimitSize) &&
        (size < FDialog.MinFontSize() || (FDialog.MaxFontSize() > 0 && size > FDialog.MaxFontSize()))) {
        MessageDlg(Format("Size must be between %d and %d points.", {FDialog.MinFontSize(), FDialog.MaxFontSize()}),
                   mtWarning, {mbOK}, 0);
        FSizeEdit->SetFocus();
        return false;
    }
    UpdateSample();
    font.Assign(FSample->Font());
    // The sample ignores names that are not in the list, so a typed one is set here as it was
    // entered; an exact match already has the list's spelling.
    if (name.empty()) font.SetName(FDialog.Font()->Name());
    else if (!exact) font.SetName(name);
    // Set again because the sample skips sizes from 1000 up: 1200 is previewed at the dialog
    // font's size but stored as 1200.
    font.SetSize(size);
    return true;
}

TFontDialog::TFontDialog(TComponent* owner) : TCommonDialog(owner) {}

TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
    auto* form = new TFontDialogForm(*this);
    // Frees the form on both ways out, and only after Choose below has read its controls.
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } guard{form};
    if (ShowBox(*form) != mrOk) return false;
    // The result is not looked at, since OK closes the box only after the same entries have passed
    // these checks.
    form->Choose(*FFont);
    return true;
}

// The defaults given here repeat the starting values of the fields in TFontDialog and have to be
// changed together with them.
void TFontDialog::Publish(TPublisher<TFontDialog>& p) {
    p.Property("Device", &TFontDialog::Device, &TFontDialog::SetDevice).Default(fdScreen);
    p.Property("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize).Default(0);
    p.Property("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize).Default(0);
    p.Property("Options", &TFontDialog::Options, &TFontDialog::SetOptions).Default(TFontDialogOptions{fdEffects});
    p.Property("OnApply", &TFontDialog::GetOnApply, &TFontDialog::SetOnApply);
}

} // namespace vcl
