#pragma once
// TImage: a picture on the parent, at its own size, stretched to the control, or centred.

#include <memory>

#include "graphics/picture.h"
#include "ui/controls/graphiccontrol.h"

namespace vcl {

class TImage : public TGraphicControl {
    VCL_CLASS(TImage, TGraphicControl)
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    // The picture shown; setting copies it. Changes of the picture repaint the image.
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* value) { FPicture->Assign(value); }
    // A canvas to draw on: a picture without a graphic gets a bitmap of the control's
    // size first. Raises EInvalidOperation "Can only modify an image if it contains a
    // bitmap" for another kind of graphic.
    TCanvas* Canvas();
    // Sizes the control to the picture whenever the picture changes.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // Scales the picture to the control (keeping its proportions with Proportional).
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    // Places an unstretched picture in the middle.
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    // Leaves out the pixels of the picture's transparent colour.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // Where the picture goes in client coordinates.
    TRect DestRect() const;

    static void Publish(TPublisher<TImage>& p);

protected:
    void Paint() override;

private:
    void PictureChanged(TObject* sender);

    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
    bool FStretch = false;
    bool FProportional = false;
    bool FCenter = false;
    bool FTransparent = false;
};

} // namespace vcl
