/*
 * Shows a picture on its parent and works out where and how large it appears. Changes of the
 * picture arrive in PictureChanged, which passes on the transparency flag, resizes the control if
 * asked to and requests a repaint. Paint then takes the target from DestRect, which combines the
 * stretch, proportion and centre settings with the current sizes.
 */
#include "ui/stdctrls/image.h"

#include <algorithm>

#include "ui/controls/publish.h"

namespace vcl {

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>()) {
    FControlStyle.Include(csReplicatable);
    FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
    SetBounds(0, 0, 105, 105);
}

// The picture is a member and is destroyed after this body, so it must not call back into the
// image by then.
TImage::~TImage() { FPicture->OnChange = nullptr; }

TCanvas* TImage::Canvas() {
    if (!FPicture->Graphic()) {
        TBitmap bitmap;
        bitmap.SetSize(Width(), Height());
        FPicture->SetGraphic(&bitmap);
    }
    // The local bitmap is gone by now, so the graphic is fetched from the picture again.
    auto* bitmap = dynamic_cast<TBitmap*>(FPicture->Graphic());
    if (!bitmap) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bitmap->Canvas();
}

void TImage::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    // Turning the option on takes effect at once on the current picture; turning it off leaves the
    // size as it is.
    PictureChanged(this);
}

void TImage::SetStretch(bool value) {
    if (FStretch == value) return;
    FStretch = value;
    Invalidate();
}

void TImage::SetProportional(bool value) {
    if (FProportional == value) return;
    FProportional = value;
    Invalidate();
}

void TImage::SetCenter(bool value) {
    if (FCenter == value) return;
    FCenter = value;
    Invalidate();
}

void TImage::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    PictureChanged(this);
}

void TImage::PictureChanged(TObject*) {
    if (TGraphic* g = FPicture->Graphic()) {
        // Icons keep their own setting. The comparison also ends the recursion if SetTransparent
        // reports a change back to this method.
        if (g->Transparent() != FTransparent && !dynamic_cast<TIcon*>(g)) g->SetTransparent(FTransparent);
        // A graphic without a size must not collapse the control.
        if (FAutoSize && g->Width() > 0 && g->Height() > 0) SetBounds(Left(), Top(), g->Width(), g->Height());
    }
    Invalidate();
}

TRect TImage::DestRect() const {
    Integer w = FPicture->Width(), h = FPicture->Height();
    Integer cw = Width(), ch = Height();
    if (w <= 0 || h <= 0) return {};
    if (FStretch) {
        if (!FProportional) return {0, 0, cw, ch};
        // The largest size with the picture's proportions, centred.
        Integer sw = cw, sh = MulDiv(h, cw, w);
        if (sh > ch) {
            sh = ch;
            sw = MulDiv(w, ch, h);
        }
        w = sw;
        h = sh;
        return Bounds((cw - w) / 2, (ch - h) / 2, w, h);
    }
    // Without stretching, the proportional setting only shrinks: a 50 by 50 picture in a 100 by
    // 100 control keeps its size.
    if (FProportional && (w > cw || h > ch)) {
        Integer sw = cw, sh = MulDiv(h, cw, w);
        if (sh > ch) {
            sh = ch;
            sw = MulDiv(w, ch, h);
        }
        w = sw;
        h = sh;
    }
    // A picture larger than the control gets a negative offset, so its middle shows: width 300 in
    // 100 starts at -100.
    if (FCenter) return Bounds((cw - w) / 2, (ch - h) / 2, w, h);
    return {0, 0, w, h};
}

void TImage::Paint() {
    // Qualified because TImage::Canvas is the picture's own canvas and would create a bitmap in an
    // empty picture.
    TCanvas* c = TGraphicControl::Canvas();
    // The dashed outline is drawn before the check for a graphic, so an empty image can still be
    // seen in the designer.
    if (IsDesigning()) {
        c->Pen()->SetStyle(psDash);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(0, 0, Width(), Height());
        c->Pen()->SetStyle(psSolid);
        c->Brush()->SetStyle(bsSolid);
    }
    TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty()) return;
    TRect dest = DestRect();
    if (dest.Width() == g->Width() && dest.Height() == g->Height()) c->Draw(dest.Left, dest.Top, g);
    else c->StretchDraw(dest, g);
}

void TImage::Publish(TPublisher<TImage>& p) {
    PublishControlProperties(p, {"Align", "Anchors"});
    p.Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
    p.Property("Center", &TImage::Center, &TImage::SetCenter).Default(false);
    PublishControlProperties(p, {"DragCursor", "DragMode", "Enabled", "ParentShowHint"});
    p.Property("Picture", &TImage::Picture, &TImage::SetPicture);
    PublishControlProperties(p, {"PopupMenu"});
    p.Property("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
    PublishControlProperties(p, {"ShowHint"});
    p.Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
    p.Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
    PublishControlProperties(p, {"Visible", "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver",
                                 "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
