// Alignment, anchors and the client size of forms.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "test_controls.h"
#include "ui/core/metrics.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

// Each test builds a form at run time inside its own testkit session, sets bounds, alignment,
// anchors or a border style, and compares the rectangles that result with figures worked out by
// hand. Aligned children share what is left of the client area, while anchored ones react to the
// change in the parent's size. Later tests tie the outer size of a form to its client size and
// check screen centring and maximizing. The forms have no owner, so a test frees its own form
// before the session ends.
TEST(Align, TopBottomLeftRightThenClientTakeTheirShareInTheClassicOrder) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 400, 300);
    // Created in an order that is not the alignment order.
    auto* client = Make<TTestPanel>(form, form, "Client");
    client->SetAlign(alClient);
    auto* right = Make<TTestPanel>(form, form, "Right", Bounds(0, 0, 50, 10));
    right->SetAlign(alRight);
    auto* bottom = Make<TTestPanel>(form, form, "Bottom", Bounds(0, 0, 10, 30));
    bottom->SetAlign(alBottom);
    auto* top2 = Make<TTestPanel>(form, form, "Top2", Bounds(0, 100, 10, 20));
    top2->SetAlign(alTop);
    auto* top1 = Make<TTestPanel>(form, form, "Top1", Bounds(0, 0, 10, 40));
    top1->SetAlign(alTop);
    auto* left = Make<TTestPanel>(form, form, "Left", Bounds(0, 0, 60, 10));
    left->SetAlign(alLeft);

    // The layout is already complete before Show. The two tops use 40 + 20 = 60 and the bottom 30,
    // so left and right get 300 - 60 - 30 = 210 in height, and the client keeps 400 - 60 - 50 =
    // 290 in width.
    EXPECT_EQ(top1->BoundsRect(), Bounds(0, 0, 400, 40)) << "alTop controls stack by their Top";
    EXPECT_EQ(top2->BoundsRect(), Bounds(0, 40, 400, 20));
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 270, 400, 30));
    EXPECT_EQ(left->BoundsRect(), Bounds(0, 60, 60, 210));
    EXPECT_EQ(right->BoundsRect(), Bounds(350, 60, 50, 210));
    EXPECT_EQ(client->BoundsRect(), Bounds(60, 60, 290, 210));

    form->Show();
    form->SetBounds(0, 0, 500, 400);
    EXPECT_EQ(client->BoundsRect(), Bounds(60, 60, 390, 310)) << "the form's resize realigns";
    // A hidden control gives up its share: Top2 moves up to 0, and the client starts at 20 with
    // 400 - 20 - 30 = 350 in height.
    top1->SetVisible(false);
    EXPECT_EQ(top2->Top(), 0);
    EXPECT_EQ(client->BoundsRect(), Bounds(60, 20, 390, 350));
    form->Free();
}

TEST(Align, AnchorsKeepTheDistancesToTheParentsSides) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 300, 200);
    auto* ok = Make<TTestButton>(form, form, "OK", Bounds(210, 160, 75, 25));
    ok->SetAnchors({akRight, akBottom});
    auto* wide = Make<TTestEdit>(form, form, "Wide", Bounds(10, 10, 280, 21));
    wide->SetAnchors({akLeft, akTop, akRight});
    auto* centred = Make<TTestPanel>(form, form, "Centred", Bounds(100, 80, 100, 40));
    // With no anchors at all, the control moves by half of the parent's growth. The form grows by
    // 100 each way, so 100 becomes 150 and 80 becomes 130.
    centred->SetAnchors({});
    auto* plain = Make<TTestPanel>(form, form, "Plain", Bounds(10, 60, 50, 20));
    // Right and bottom anchors move OK by the full 100, while left and right together stretch Wide
    // from 280 to 380.
    form->SetBounds(0, 0, 400, 300);
    EXPECT_EQ(ok->BoundsRect(), Bounds(310, 260, 75, 25));
    EXPECT_EQ(wide->BoundsRect(), Bounds(10, 10, 380, 21));
    EXPECT_EQ(centred->BoundsRect(), Bounds(150, 130, 100, 40));
    EXPECT_EQ(plain->BoundsRect(), Bounds(10, 60, 50, 20));
    form->Free();
}

TEST(Align, ClientSizeAddsTheFramePerBorderStyle) {
    tk::TTestSession session;
    struct TCase {
        TFormBorderStyle Style;
        Integer Horizontal;  // Width - ClientWidth
        Integer Vertical;    // Height - ClientHeight
    } cases[] = {
        {bsNone, 0, 0},
        {bsSingle, 6, 25},      // 3 + 3, caption 19 + 3 + 3
        {bsSizeable, 8, 27},    // 4 + 4, caption 19 + 4 + 4
        {bsDialog, 6, 25},
        {bsToolWindow, 6, 21},  // small caption 15
        {bsSizeToolWin, 8, 23},
    };
    for (const TCase& c : cases) {
        auto* form = new TForm(nullptr);
        form->SetBorderStyle(c.Style);
        // The client size is set before the window is shown, so the outer size must come from the
        // frame figures: for bsSingle, 200 becomes 206 and 100 becomes 125.
        form->SetClientWidth(200);
        form->SetClientHeight(100);
        EXPECT_EQ(form->Width() - 200, c.Horizontal) << TypeInfoOf(static_cast<TFormBorderStyle*>(nullptr))->EnumName(c.Style);
        EXPECT_EQ(form->Height() - 100, c.Vertical) << TypeInfoOf(static_cast<TFormBorderStyle*>(nullptr))->EnumName(c.Style);
        form->Show();
        EXPECT_EQ(form->ClientWidth(), 200) << "the window agrees once it exists";
        EXPECT_EQ(form->ClientHeight(), 100);
        form->Free();
    }
    // These metrics are what the table above is built from, for example 19 + 4 + 4 = 27 for
    // bsSizeable.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
}

TEST(Align, PositionCentresAndWindowStateMaximizes) {
    tk::TTestSession session(TSize{800, 600});
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 200, 100);
    form->SetPosition(poScreenCenter);
    form->Show();
    // Centring replaces the designed position: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    EXPECT_EQ(form->BoundsRect(), Bounds(300, 250, 200, 100));
    // The maximized rectangle below is given by its edges, not by width and height, so it measures
    // 808 by 608 on the 800 by 600 screen.
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    // The sizing border lies beyond the screen's edges.
    EXPECT_EQ(form->BoundsRect(), TRect(-4, -4, 804, 604));
    form->SetWindowState(wsNormal);
    // Restoring returns to the centred bounds, not to those given before Show.
    EXPECT_EQ(form->BoundsRect(), Bounds(300, 250, 200, 100));
    form->Free();
}
