/*
 * Paints two-colour lines and frames from filled rectangles one pixel thick. The setters store a
 * new shape or style and ask for a repaint, and do nothing when the value is unchanged. Paint then
 * reads both fields: the style fixes the two colours and the shape decides where they go.
 */
#include "ui/stdctrls/bevel.h"

#include "ui/controls/publish.h"

namespace vcl {

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
    if (FShape == value) return;
    FShape = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas* c = Canvas();
    TColor dark = clBtnShadow, light = clBtnHighlight;
    // Swapping once here turns each shape below from lowered to raised, without a second set of
    // drawings.
    if (FStyle == bsRaised) std::swap(dark, light);
    Integer w = Width(), h = Height();
    // The top and left sides of a rectangle in one colour, the bottom and right in another;
    // the rectangle's right and bottom are inclusive, as the classic bevel draws them.
    auto box = [&](Integer l, Integer t, Integer r, Integer b, TColor topLeft, TColor bottomRight) {
        c->FillSolidRect({l, t, r, t + 1}, topLeft);
        c->FillSolidRect({l, t, l + 1, b}, topLeft);
        c->FillSolidRect({r, t, r + 1, b + 1}, bottomRight);
        c->FillSolidRect({l, b, r + 1, b + 1}, bottomRight);
    };
    switch (FShape) {
    case bsBox: box(0, 0, w - 1, h - 1, dark, light); break;
    case bsFrame:
        // The light frame lies one pixel down and to the right. The dark one must come second, as
        // it covers the light one where they cross: in a 50 x 50 bevel at (48, 1) and (1, 48).
        box(1, 1, w - 1, h - 1, light, light);
        box(0, 0, w - 2, h - 2, dark, dark);
        break;
    case bsTopLine:
        c->FillSolidRect({0, 0, w, 1}, dark);
        c->FillSolidRect({0, 1, w, 2}, light);
        break;
    case bsBottomLine:
        c->FillSolidRect({0, h - 2, w, h - 1}, dark);
        c->FillSolidRect({0, h - 1, w, h}, light);
        break;
    case bsLeftLine:
        c->FillSolidRect({0, 0, 1, h}, dark);
        c->FillSolidRect({1, 0, 2, h}, light);
        break;
    case bsRightLine:
        c->FillSolidRect({w - 2, 0, w - 1, h}, dark);
        c->FillSolidRect({w - 1, 0, w, h}, light);
        break;
    case bsSpacer: break;
    }
}

void TBevel::Publish(TPublisher<TBevel>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "ParentShowHint"});
    // The defaults given here and for Style must match the initial values of FShape and FStyle.
    p.Property("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
    PublishControlProperties(p, {"ShowHint"});
    p.Property("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
    PublishControlProperties(p, {"Visible"});
}

} // namespace vcl
