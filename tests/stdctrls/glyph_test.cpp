// Buttons with pictures (TBitBtn, TSpeedButton), their layout, and TImage.

#include "stdctrls_fixture.h"
#include "ui/core/application.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/image.h"

using namespace stdtest;

namespace {

// Checks picture buttons and images by the properties a kind sets, by the rectangles the layout
// works out and by the pixels on the screen. Each test gets a new fixture with its own form, puts
// controls on it, plays mouse and keys through the tk helpers and then reads back state, events or
// colours. Forms made by hand beside the fixture's are freed by the test that made them.
class GlyphTest : public TFormFixture {};

} // namespace

TEST_F(GlyphTest, EachKindBringsItsCaptionResultAndPicture) {
    struct TKind {
        TBitBtnKind Kind;
        const char* Caption;
        TModalResult Result;
        bool Default;
        bool Cancel;
    } kinds[] = {
        {bkOK, "OK", mrOk, true, false},           {bkCancel, "Cancel", mrCancel, false, true},
        {bkHelp, "&Help", mrNone, false, false},    {bkYes, "&Yes", mrYes, true, false},
        {bkNo, "&No", mrNo, false, true},           {bkClose, "&Close", mrNone, false, false},
        {bkAbort, "Abort", mrAbort, false, false},  {bkRetry, "&Retry", mrRetry, false, false},
        {bkIgnore, "&Ignore", mrIgnore, false, false}, {bkAll, "&All", mrAll, false, false},
    };
    for (const TKind& k : kinds) {
        // Each pass makes a new button, so nothing set by one kind can carry over to the next. It
        // is freed at the end of the pass, which also frees the name "Button" for reuse.
        auto* b = Make<TBitBtn>("Button", Bounds(10, 10, 90, 28));
        b->SetKind(k.Kind);
        EXPECT_EQ(b->Caption(), k.Caption);
        EXPECT_EQ(b->ModalResult(), k.Result) << k.Caption;
        EXPECT_EQ(b->Default(), k.Default) << k.Caption;
        EXPECT_EQ(b->Cancel(), k.Cancel) << k.Caption;
        EXPECT_EQ(b->NumGlyphs(), 2);
        // Two pictures side by side in 36 pixels, so each is 18 wide.
        EXPECT_EQ(b->Glyph()->Width(), 36) << "up and disabled pictures";
        // The picture came with the kind and not from the caller, so it does not count as custom.
        EXPECT_FALSE(b->IsCustomGlyph());
        b->Free();
    }
}

TEST_F(GlyphTest, AnOkButtonShowsItsCheckMarkAndEndsAModalDialog) {
    auto* ok = Make<TBitBtn>("OK", Bounds(10, 10, 90, 28));
    ok->SetKind(bkOK);
    EXPECT_TRUE(Shows(ok, clGreen)) << "the green check mark";
    ok->SetEnabled(false);
    EXPECT_FALSE(Shows(ok, clGreen)) << "greyed out when disabled";
    ok->Free();

    auto* dialog = new TForm(nullptr);
    dialog->SetCaption("Question");
    auto* yes = new TBitBtn(dialog);
    yes->SetParent(dialog);
    yes->SetKind(bkYes);
    auto* no = new TBitBtn(dialog);
    no->SetParent(dialog);
    no->SetKind(bkNo);
    // Without this both buttons would lie at the same place.
    no->SetTop(40);
    // Return reaches the default button, Yes, and Escape the cancel button, No. The dialog is
    // shown twice, so the second pass also proves that the first result does not stick.
    for (auto [key, result] : {std::pair<Word, int>{VK_RETURN, mrYes}, {VK_ESCAPE, mrNo}}) {
        // The key press is arranged beforehand because ShowModal returns only when the dialog has
        // ended. The lambda takes its own copy of the key, as some compilers refuse to capture a
        // structured binding directly.
        tk::WhenModal([key = key](TForm&) { tk::PressKey(key); });
        EXPECT_EQ(dialog->ShowModal(), result);
    }
    dialog->Free();
}

TEST_F(GlyphTest, CloseClosesTheFormAndHelpAsksForTheHelpContext) {
    auto* other = new TForm(nullptr);
    other->Show();
    auto* close = new TBitBtn(other);
    close->SetParent(other);
    close->SetKind(bkClose);
    bool clicked = false;
    close->OnClick = [&](TObject*) { clicked = true; };
    tk::Click(close);
    // Closing hides the form but leaves the object alive, so it can be asked here and must be
    // freed below.
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(clicked) << "closing is what the button does";
    other->Free();

    auto* help = Make<TBitBtn>("Help", Bounds(10, 10, 75, 25));
    help->SetKind(bkHelp);
    Form->SetHelpContext(42);
    std::vector<Integer> asked;
    Application().OnHelp = [&](Word, Integer data, bool& callHelp) {
        asked.push_back(data);
        // Together with the returned true, this tells the application that the request is dealt
        // with and no help viewer is wanted.
        callHelp = false;
        return true;
    };
    tk::Click(help);
    EXPECT_EQ(asked, std::vector<Integer>{42}) << "the form's context, the nearest one set";
}

TEST_F(GlyphTest, TheLayoutPlacesPictureAndCaptionByMarginAndSpacing) {
    TButtonGlyph glyph;
    TBitmap picture;
    picture.SetSize(16, 16);
    glyph.SetGlyph(&picture);
    TBitmap scratch;
    // One pixel is enough: the bitmap is there for its canvas, which measures the text.
    scratch.SetSize(1, 1);
    TCanvas& c = *scratch.Canvas();
    // The width depends on the font, so the expected places are formulas in it and not fixed
    // numbers.
    Integer text = c.TextWidth("Go");
    TRect client{0, 0, 100, 30};
    struct TCase {
        TButtonLayout Layout;
        Integer Margin;
        Integer Spacing;
        TPoint Glyph;
        Integer TextLeft;
    } cases[] = {
        {blGlyphLeft, 4, 4, {4, 7}, 4 + 16 + 4},
        {blGlyphRight, 4, 4, {100 - 4 - 16, 7}, 100 - 4 - 16 - 4 - text},
        {blGlyphLeft, -1, 4, {(100 - (16 + 4 + text) + 1) / 2, 7}, (100 - (16 + 4 + text) + 1) / 2 + 20},
        {blGlyphLeft, -1, -1, {(100 - (16 + text)) / 3, 7}, 2 * ((100 - (16 + text)) / 3) + 16},
    };
    // The glyph's top is (30 - 16) / 2 = 7 in each case. A margin of -1 centres picture and text
    // as one block: with a text 20 wide the block is 40, starts at (60 + 1) / 2 = 30, and the text
    // follows at 50. With spacing -1 too, the free 64 pixels are split in three: picture at 21,
    // text at 2 * 21 + 16 = 58.
    for (const TCase& k : cases) {
        TPoint pos;
        TRect textRect;
        glyph.CalcLayout(c, client, "Go", k.Layout, k.Margin, k.Spacing, pos, textRect);
        EXPECT_EQ(pos, k.Glyph) << k.Layout << " " << k.Margin << " " << k.Spacing;
        EXPECT_EQ(textRect.Left, k.TextLeft) << k.Layout << " " << k.Margin << " " << k.Spacing;
    }
    TPoint pos;
    TRect textRect;
    glyph.CalcLayout(c, client, "Go", blGlyphTop, 2, 1, pos, textRect);
    // Above the text the picture is centred by itself, (100 - 16) / 2 = 42, and the margin counts
    // from the top.
    EXPECT_EQ(pos, (TPoint{42, 2}));
    EXPECT_EQ(textRect.Top, 2 + 16 + 1);
    EXPECT_EQ(glyph.NumGlyphs(), 1);
    picture.SetSize(64, 16);
    // The glyph is set again so that the count is worked out from the new size: 64 / 16 = 4.
    glyph.SetGlyph(&picture);
    EXPECT_EQ(glyph.NumGlyphs(), 4) << "a strip of square pictures says how many";
    EXPECT_EQ(glyph.GlyphSize(), (TSize{16, 16}));
}

TEST_F(GlyphTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
    TSpeedButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = Make<TSpeedButton>("Speed" + std::to_string(i), Bounds(10 + 25 * i, 10, 23, 22));
        buttons[i]->SetGroupIndex(1);
    }
    auto* plain = Make<TSpeedButton>("Plain", Bounds(100, 10, 23, 22));
    int clicks = 0;
    for (auto* b : {buttons[0], buttons[1], buttons[2], plain}) b->OnClick = [&](TObject*) { ++clicks; };
    tk::Click(buttons[0]);
    EXPECT_TRUE(buttons[0]->Down());
    tk::Click(buttons[2]);
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[2]->Down());
    tk::Click(buttons[2]);
    EXPECT_TRUE(buttons[2]->Down()) << "without AllowAllUp one stays down";
    // Set on one button and read on another, to show that it travels through the group.
    buttons[1]->SetAllowAllUp(true);
    EXPECT_TRUE(buttons[2]->AllowAllUp()) << "the group shares AllowAllUp";
    tk::Click(buttons[2]);
    EXPECT_FALSE(buttons[2]->Down());
    tk::Click(plain);
    EXPECT_FALSE(plain->Down()) << "GroupIndex 0 comes up again";
    tk::MouseDown(tk::ScreenPoint(plain));
    EXPECT_EQ(plain->State(), bsDown);
    // x = 60 is outside the 23 pixel wide button. With the mouse still held down it comes up, and
    // the release there does nothing.
    tk::MouseMove(tk::ScreenPoint(plain, {60, 5}));
    EXPECT_EQ(plain->State(), bsUp);
    tk::MouseUp(tk::ScreenPoint(plain, {60, 5}));
    // The five are one click on the first button, three on the third and one on the plain button.
    EXPECT_EQ(clicks, 5) << "released outside is no click";
    EXPECT_EQ(Form->ActiveControl(), nullptr) << "speed buttons never take the focus";
}

TEST_F(GlyphTest, AFlatSpeedButtonShowsItsFrameUnderTheMouse) {
    auto* flat = Make<TSpeedButton>("Flat", Bounds(10, 10, 23, 22));
    flat->SetFlat(true);
    // The corner pixel belongs to the light edge of the raised frame, so its colour tells whether
    // the frame is drawn.
    EXPECT_NE(PixelAt(flat, {0, 0}), ColorToRGB(clBtnHighlight));
    tk::MouseMove(flat, {5, 5});
    EXPECT_TRUE(flat->MouseInControl());
    EXPECT_EQ(PixelAt(flat, {0, 0}), ColorToRGB(clBtnHighlight));
    tk::MouseMove(Form, {300, 250});
    EXPECT_NE(PixelAt(flat, {0, 0}), ColorToRGB(clBtnHighlight));
}

TEST_F(GlyphTest, AnImageSizesStretchesAndCentresItsPicture) {
    auto* image = Make<TImage>("Image1", Bounds(10, 10, 100, 50));
    TBitmap picture;
    picture.SetSize(20, 10);
    picture.Canvas()->FillSolidRect({0, 0, 20, 10}, clRed);
    image->Picture()->SetGraphic(&picture);
    EXPECT_EQ(image->DestRect(), (TRect{0, 0, 20, 10}));
    image->SetCenter(true);
    // (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20.
    EXPECT_EQ(image->DestRect(), (TRect{40, 20, 60, 30}));
    image->SetStretch(true);
    EXPECT_EQ(image->DestRect(), (TRect{0, 0, 100, 50}));
    image->SetProportional(true);
    // Nothing changes yet: 20 x 10 and 100 x 50 have the same 2:1 shape.
    EXPECT_EQ(image->DestRect(), (TRect{0, 0, 100, 50}));
    image->SetHeight(30);
    // Height 30 allows a scale of 3, so the picture is 60 x 30. Center is still on and leaves 20
    // pixels on each side.
    EXPECT_EQ(image->DestRect(), (TRect{20, 0, 80, 30}));
    EXPECT_EQ(PixelAt(image, {50, 15}), ColorToRGB(clRed));
    EXPECT_NE(PixelAt(image, {5, 15}), ColorToRGB(clRed));
    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 20);
    EXPECT_EQ(image->Height(), 10);
    image->Canvas()->FillSolidRect({0, 0, 5, 5}, clBlue);
    // The image's canvas is that of the picture's bitmap, so the drawing is found there.
    EXPECT_EQ(image->Picture()->Bitmap()->Canvas()->Pixels(2, 2), clBlue);

    auto* empty = Make<TImage>("Image2", Bounds(10, 100, 30, 20));
    empty->Canvas()->FillSolidRect({0, 0, 30, 20}, clLime);
    EXPECT_EQ(empty->Picture()->Width(), 30) << "drawing on an empty image makes a bitmap";
    // Asking for the icon is enough to turn the picture into one, and an icon has no canvas to
    // draw on.
    empty->Picture()->Icon();
    try {
        empty->Canvas();
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Can only modify an image if it contains a bitmap");
    }
}

TEST_F(GlyphTest, ATransparentImageLeavesOutThePicturesTransparentColour) {
    Form->SetColor(clTeal);
    auto* image = Make<TImage>("Image1", Bounds(10, 10, 20, 20));
    TBitmap picture;
    picture.SetSize(20, 20);
    picture.Canvas()->FillSolidRect({0, 0, 20, 20}, clRed);
    picture.Canvas()->FillSolidRect({5, 5, 15, 15}, clBlue);
    image->Picture()->SetGraphic(&picture);
    EXPECT_EQ(PixelAt(image, {1, 1}), ColorToRGB(clRed));
    image->SetTransparent(true);
    // The pixel tested is not the corner itself: all red goes, not just the pixel that names the
    // colour.
    EXPECT_EQ(PixelAt(image, {1, 1}), ColorToRGB(clTeal)) << "the lower-left pixel's colour is left out";
    EXPECT_EQ(PixelAt(image, {10, 10}), ColorToRGB(clBlue));
}
