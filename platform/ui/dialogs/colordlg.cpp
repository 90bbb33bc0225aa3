/*
 * Shows a modal colour picker and keeps its result in the dialog component. Execute builds the
 * form from scratch on each call: two colour grids, a sample box, three number edits and the
 * buttons. Whatever the user touches ends in one local function that updates the working colour,
 * the sample and, unless the edits were the source, the edits. The handlers share Execute's local
 * variables by reference, so they belong to that one call. The component's colour and custom
 * colour list are written only after the box closes with OK.
 */
#include "ui/dialogs/colordlg.h"

#include <algorithm>

#include "graphics/edges.h"
#include "rtl/sysutils.h"
#include "ui/core/application.h"
#include "ui/core/keys.h"
#include "ui/dialogs/dlgparts.h"
#include "ui/stdctrls/button.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/label.h"
#include "ui/theme.h"

namespace vcl {

namespace {

using namespace dlglayout;

// The basic colours, row by row.
const TColor kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

constexpr int kColumns = 8;
constexpr Integer kCell = 20;

// A grid of colour cells with one chosen (a frame around it).
class TColorGrid : public TCustomControl {
public:
    // The size is fixed here from the number of colours: 48 give 6 rows, so 160 by 120 pixels, and
    // 16 give 2 rows, so 160 by 40.
    TColorGrid(TComponent* owner, std::vector<TColor> colors) : TCustomControl(owner), FColors(std::move(colors)) {
        SetTabStop(true);
        SetBounds(0, 0, kColumns * kCell, Rows() * kCell);
    }

    // The division drops a remainder, so the number of colours has to be a multiple of kColumns; a
    // partial last row would fall outside the height set in the constructor.
    int Rows() const { return static_cast<int>(FColors.size()) / kColumns; }
    const std::vector<TColor>& Colors() const { return FColors; }
    // The index must be inside the list, as it is not checked. Neither the selection nor OnChange
    // is touched.
    void SetCell(int index, TColor color) {
        FColors[static_cast<size_t>(index)] = color;
        Invalidate();
    }
    int Selected() const { return FSelected; }
    // Moves the frame without firing OnChange; -1 removes it. This lets the handler of one grid
    // clear the other grid without setting off that grid's handler in turn.
    void SetSelected(int index) {
        FSelected = index;
        Invalidate();
    }
    TRect CellRect(int index) const {
        return Bounds((index % kColumns) * kCell, (index / kColumns) * kCell, kCell, kCell);
    }

    TNotifyEvent OnChange;

    void Dispatch(TMessage& m) override {
        switch (m.Msg) {
        // Asks for the arrow keys, which dialog navigation would otherwise use to move the focus
        // to another control. The answer is complete, so the inherited handling is skipped.
        case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
        case WM_SETFOCUS:
        // The focus rectangle is drawn in Paint only while focused, so both focus changes need a
        // repaint; the message then continues to the inherited handling.
        case WM_KILLFOCUS: Invalidate(); break;
        default: break;
        }
        TCustomControl::Dispatch(m);
    }
    void DefaultHandler(TMessage& m) override {
        if (m.Msg == WM_KEYDOWN) {
            // With nothing chosen (-1) the keys move from cell 0, so Right goes to cell 1 and Left
            // picks cell 0 itself.
            int i = std::max(FSelected, 0), count = static_cast<int>(FColors.size());
            switch (m.WParam) {
            case VK_LEFT: i = i % kColumns ? i - 1 : i; break;
            // Left and Right stop at the ends of a row instead of wrapping: from cell 7, (7 + 1) %
            // 8 is 0, so the index stays 7. Up and Down stop at the first and last row: with 48
            // cells, Down from 41 would give 49 and is refused.
            case VK_RIGHT: i = (i + 1) % kColumns ? i + 1 : i; break;
            case VK_UP: i = i >= kColumns ? i - kColumns : i; break;
            case VK_DOWN: i = i + kColumns < count ? i + kColumns : i; break;
            default: TCustomControl::DefaultHandler(m); return;
            }
            // Runs even when the index did not move, so an arrow key at the border still reports a
            // choice through OnChange.
            Choose(i);
            return;
        }
        TCustomControl::DefaultHandler(m);
    }

protected:
    void Paint() override {
        TCanvas* c = Canvas();
        c->FillSolidRect(ClientRect(), clBtnFace);
        for (int i = 0; i < static_cast<int>(FColors.size()); ++i) {
            TRect r = CellRect(i);
            // Each 20 pixel cell is drawn from outside in: 3 pixels of margin, a 2 pixel sunken
            // edge, then a 10 by 10 patch of colour. The margin leaves room for the selection
            // frame, which lies 1 pixel inside the cell.
            InflateRect(r, -3, -3);
            DrawEdge(*c, r, EDGE_SUNKEN, BF_RECT);
            InflateRect(r, -2, -2);
            c->FillSolidRect(r, FColors[static_cast<size_t>(i)]);
        }
        if (FSelected >= 0) {
            TRect r = CellRect(FSelected);
            InflateRect(r, -1, -1);
            c->Brush()->SetColor(clBlack);
            c->FrameRect(r);
            if (Focused()) {
                // Grows the rectangle back to the full cell, so the focus mark surrounds the black
                // frame and does not cover it.
                InflateRect(r, 1, 1);
                theme::DrawFocusRect(*c, r);
            }
        }
    }
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override {
        if (CanFocus()) SetFocus();
        int index = static_cast<int>((y / kCell) * kColumns + x / kCell);
        // The bounds are tested before the index is used because the formula alone would accept
        // outside points: x = 165, y = 5 gives 8, the first cell of the second row, and a small
        // negative coordinate divides to 0.
        if (button == mbLeft && x >= 0 && y >= 0 && x < Width() && index < static_cast<int>(FColors.size()))
            Choose(index);
        TCustomControl::MouseDown(button, shift, x, y);
    }

private:
    // The path for choices made by the user, from mouse or keyboard. The selection is set before
    // OnChange fires, since the handlers read Selected() to find the colour.
    void Choose(int index) {
        SetSelected(index);
        OnChange(this);
    }
    std::vector<TColor> FColors;
    // Index of the framed cell, or -1 for none.
    int FSelected = -1;
};

// A sunken box filled with one colour.
class TColorSample : public TGraphicControl {
public:
    explicit TColorSample(TComponent* owner) : TGraphicControl(owner) {}
    void SetSampleColor(TColor c) {
        FSample = c;
        Invalidate();
    }

protected:
    void Paint() override {
        TRect r = ClientRect();
        DrawEdge(*Canvas(), r, EDGE_SUNKEN, BF_RECT);
        InflateRect(r, -2, -2);
        Canvas()->FillSolidRect(r, FSample);
    }

private:
    TColor FSample = clBlack;
};

// Key of a custom colour in the name=value list: 0 gives ColorA and 15 gives ColorP. Loading and
// saving in Execute both use it, so they agree on the names.
std::string CustomName(int index) { return std::string("Color") + static_cast<char>('A' + index); }

} // namespace

TColorDialog::TColorDialog(TComponent* owner) : TCommonDialog(owner) {}

TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
    auto* form = new TForm(nullptr);
    // Frees the form on every way out of Execute, including an exception. The controls are created
    // with the form as owner and go with it.
    struct TFree {
        TForm* Form;
        ~TFree() { Form->Free(); }
    } guard{form};
    form->SetName("ColorDialog");
    form->SetCaption(CaptionOr("Color"));
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);

    auto label = [&](const char* caption, Integer x, Integer y, TWinControl* focus) {
        auto* l = new TLabel(form);
        l->SetParent(form);
        l->SetCaption(caption);
        l->SetLeft(x);
        l->SetTop(y);
        l->SetFocusControl(focus);
    };
    auto* basic = new TColorGrid(form, {std::begin(kBasic), std::end(kBasic)});
    basic->SetName("BasicColors");
    basic->SetParent(form);
    basic->SetLeft(Margin);
    basic->SetTop(26);
    label("&Basic colors:", Margin, 8, basic);

    // Cells without a usable stored value stay white.
    std::vector<TColor> custom(16, clWhite);
    for (int i = 0; i < 16; ++i) {
        std::string hex = FCustomColors->Values(CustomName(i));
        Integer rgb = 0;
        // The stored text is six hex digits with red first, and the $ prefix makes TryStrToInt
        // read it as hex. FF8000 gives red 255 from the top byte, green 128 from the middle one
        // and blue 0 from the lowest.
        if (hex.size() == 6 && TryStrToInt("$" + hex, rgb))
            custom[static_cast<size_t>(i)] = RGB(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                                 static_cast<std::uint8_t>(rgb));
    }
    auto* customGrid = new TColorGrid(form, custom);
    customGrid->SetName("CustomColors");
    customGrid->SetParent(form);
    customGrid->SetLeft(Margin);
    customGrid->SetTop(basic->Top() + basic->Height() + 22);
    label("&Custom colors:", Margin, customGrid->Top() - 16, customGrid);

    // The value panel right of the grids, shown when the box is fully open.
    const Integer panelX = Margin + basic->Width() + 2 * Margin;
    auto* sample = new TColorSample(form);
    sample->SetName("Sample");
    sample->SetParent(form);
    sample->SetBounds(panelX, 26, 140, 50);
    // The controls that setFull shows and hides together. A control added to the right-hand part
    // must be put in this list, or it stays visible while the box is narrow.
    std::vector<TControl*> panel{sample};
    auto valueEdit = [&](const char* name, const char* caption, Integer y) {
        auto* e = new TEdit(form);
        e->SetName(name);
        e->SetParent(form);
        e->SetBounds(panelX + 50, y, 40, EditHeight);
        e->SetMaxLength(3);
        auto* l = new TLabel(form);
        l->SetParent(form);
        l->SetCaption(caption);
        l->SetLeft(panelX);
        l->SetTop(y + 3);
        l->SetFocusControl(e);
        panel.push_back(e);
        panel.push_back(l);
        return e;
    };
    TEdit* red = valueEdit("Red", "&Red:", 90);
    TEdit* green = valueEdit("Green", "&Green:", 90 + EditHeight + 4);
    TEdit* blue = valueEdit("Blue", "Bl&ue:", 90 + 2 * (EditHeight + 4));

    TColor current = ColorToRGB(FColor);
    bool changed = false;
    bool syncing = false;
    // With fromEdits true the edits are left alone, so the text being typed is not rewritten under
    // the caret.
    auto show = [&](TColor c, bool fromEdits) {
        current = c;
        sample->SetSampleColor(c);
        if (fromEdits) return;
        // Setting an edit's text can fire its OnChange. Without this flag, editsChanged would run
        // after the first SetText, mix the new red with the old green and blue, and mark the
        // colour as changed while the box is still being set up.
        syncing = true;
        red->SetText(IntToStr(GetRValue(c)));
        green->SetText(IntToStr(GetGValue(c)));
        blue->SetText(IntToStr(GetBValue(c)));
        syncing = false;
    };
    auto editsChanged = [&](TObject*) {
        if (syncing) return;
        // Empty or non-numeric text counts as 0 and larger numbers are limited, so 300 becomes
        // 255.
        auto part = [](TEdit* e) { return static_cast<std::uint8_t>(std::clamp(StrToIntDef(Trim(e->Text()), 0), 0, 255)); };
        changed = true;
        // A typed colour belongs to no cell, so both grids lose their frame.
        basic->SetSelected(-1);
        customGrid->SetSelected(-1);
        show(RGB(part(red), part(green), part(blue)), true);
    };
    red->OnChange = editsChanged;
    green->OnChange = editsChanged;
    blue->OnChange = editsChanged;
    basic->OnChange = [&](TObject*) {
        customGrid->SetSelected(-1);
        changed = true;
        show(basic->Colors()[static_cast<size_t>(basic->Selected())], false);
    };
    // Add to Custom Colors fills the custom cell chosen last, then the next one.
    int addTarget = 0;
    customGrid->OnChange = [&](TObject*) {
        addTarget = customGrid->Selected();
        basic->SetSelected(-1);
        changed = true;
        show(customGrid->Colors()[static_cast<size_t>(customGrid->Selected())], false);
    };
    // Compares with the resolved RGB value, so a system colour can match a basic cell too. For a
    // colour listed twice the first cell is framed: RGB(64, 0, 64) selects 38, not 46. Without a
    // match no cell is framed.
    auto known = std::find(std::begin(kBasic), std::end(kBasic), current);
    if (known != std::end(kBasic)) basic->SetSelected(static_cast<int>(known - std::begin(kBasic)));
    show(current, false);

    const Integer buttonsTop = customGrid->Top() + customGrid->Height() + Margin;
    Integer x = Margin;
    auto button = [&](const char* name, const char* caption, Integer width) {
        auto* b = new TButton(form);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetParent(form);
        b->SetBounds(x, buttonsTop, width, ButtonHeight);
        x += width + Gap;
        return b;
    };
    TButton* ok = button("OK", "OK", 50);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    TButton* cancel = button("Cancel", "Cancel", 50);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    if (FOptions.Contains(cdShowHelp))
        button("Help", "&Help", 50)->OnClick = [this](TObject*) { Application().HelpContext(HelpContext()); };
    TButton* define = nullptr;
    if (!FOptions.Contains(cdPreventFullOpen)) define = button("Define", "&Define >>", 70);
    auto* add = new TButton(form);
    add->SetName("AddCustom");
    add->SetCaption("&Add to Custom Colors");
    add->SetParent(form);
    add->SetBounds(panelX, buttonsTop, 140, ButtonHeight);
    add->OnClick = [&](TObject*) {
        customGrid->SetCell(addTarget, current);
        customGrid->SetSelected(addTarget);
        // Steps on to the next custom cell and wraps after the last: 15 + 1 becomes 0.
        addTarget = (addTarget + 1) % static_cast<int>(customGrid->Colors().size());
    };
    panel.push_back(add);

    // x has advanced past the last button and its gap, so taking off Gap and the starting Margin
    // leaves the width of the button row. The wider of that row and the grid decides the narrow
    // width.
    const Integer narrow = std::max(basic->Width(), x - Gap - Margin) + 2 * Margin;
    const Integer wide = panelX + 140 + Margin;
    auto setFull = [&](bool full) {
        for (TControl* c : panel) c->SetVisible(full);
        form->SetClientWidth(full ? wide : narrow);
        if (define) define->SetEnabled(!full);
    };
    if (define)
        define->OnClick = [&](TObject*) {
            // The panel has to be visible before the red edit can take the focus.
            setFull(true);
            red->SetFocus();
        };
    // cdPreventFullOpen wins over cdFullOpen when both are set.
    setFull(FOptions.Contains(cdFullOpen) && !FOptions.Contains(cdPreventFullOpen));
    form->SetClientHeight(buttonsTop + ButtonHeight + Margin);
    form->SetActiveControl(basic);

    if (ShowBox(*form) != mrOk) return false;
    // Without a choice FColor keeps its exact value, so a system colour is not replaced by the RGB
    // value it resolved to on opening.
    if (changed) FColor = current;
    for (int i = 0; i < 16; ++i) {
        TColor c = customGrid->Colors()[static_cast<size_t>(i)];
        // Two digits per part, padded with zero (10 becomes 0A), keep the text at the six
        // characters that loading requires.
        std::string hex = Format("%.2X%.2X%.2X", {GetRValue(c), GetGValue(c), GetBValue(c)});
        FCustomColors->SetValue(CustomName(i), hex);
    }
    return true;
}

// Registers Color and Options with the defaults clBlack and an empty option set; the custom colour
// list is not registered here.
void TColorDialog::Publish(TPublisher<TColorDialog>& p) {
    p.Property("Color", &TColorDialog::Color, &TColorDialog::SetColor).Default(clBlack);
    p.Property("Options", &TColorDialog::Options, &TColorDialog::SetOptions).Default(TColorDialogOptions{});
}

} // namespace vcl
