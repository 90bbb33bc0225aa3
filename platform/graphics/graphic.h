#pragma once
// TGraphic: the common base of pictures (TBitmap, TIcon) and their file formats.

#include <string>

#include "graphics/gtypes.h"
#include "rtl/persistent.h"
#include "rtl/streams.h"

namespace vcl {

class TCanvas;

VCL_EXCEPTION(EInvalidGraphic, Exception);
VCL_EXCEPTION(EInvalidGraphicOperation, Exception);

class TGraphic : public TPersistent {
    VCL_CLASS(TGraphic, TPersistent)
public:
    virtual bool Empty() const = 0;
    virtual Integer Width() const = 0;
    virtual Integer Height() const = 0;
    virtual void SetWidth(Integer value) = 0;
    virtual void SetHeight(Integer value) = 0;
    virtual void SetSize(Integer width, Integer height);
    // Whether drawing leaves some pixels of the destination showing.
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    bool Modified() const { return FModified; }
    void SetModified(bool value);

    // Files go through the stream functions; a file that cannot be opened raises
    // EFOpenError, one of the wrong kind EInvalidGraphic.
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    // Reads one image from the stream's position and leaves the stream after it.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // The bytes a picture stores in a form file after the class name; by default the
    // stream format.
    virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
    virtual void WriteData(TStream& stream) { SaveToStream(stream); }

    // Fired after the image changed.
    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    // Draws the picture scaled into `rect` of the canvas.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
    // Sets Modified and fires OnChange.
    virtual void Changed();

private:
    bool FTransparent = false;
    bool FModified = false;
};

} // namespace vcl
