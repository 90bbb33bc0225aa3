#pragma once
// TIcon and the stock icons.

#include <string>

#include "graphics/graphic.h"
#include "rtl/resources.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vcl {

// An icon: a 32-bit picture with alpha (usually 32 x 32). The handle is an ARGB32 surface.
using HICON = cairo_surface_t*;

// Stock icons for LoadIcon(0, ...).
constexpr int IDI_APPLICATION = 32512;
constexpr int IDI_HAND = 32513;
constexpr int IDI_QUESTION = 32514;
constexpr int IDI_EXCLAMATION = 32515;
constexpr int IDI_ASTERISK = 32516;
constexpr int IDI_ERROR = IDI_HAND;
constexpr int IDI_WARNING = IDI_EXCLAMATION;
constexpr int IDI_INFORMATION = IDI_ASTERISK;

// With instance 0, the stock icon `id` (32 x 32, drawn by the library); null for another id
// or instance. The handle is shared and lives as long as the process: do not destroy it.
HICON LoadIcon(HINSTANCE instance, int id);
// The ICON resource `name` of a module (0: the program), decoded once and kept like a stock
// icon; null when there is no such resource or it is not a picture.
HICON LoadIcon(HINSTANCE instance, const std::string& name);

class TIcon : public TGraphic {
    VCL_CLASS(TIcon, TGraphic)
public:
    TIcon();
    ~TIcon() override;

    // Copies another icon; null empties the icon.
    void Assign(TPersistent* source) override;

    // The icon's surface, or null when empty; SetHandle adopts a reference to an image
    // surface (a stock icon from LoadIcon, for instance).
    HICON Handle() const { return FSurface; }
    void SetHandle(HICON icon);

    bool Empty() const override { return !FSurface; }
    Integer Width() const override;
    Integer Height() const override;
    // Icons keep their size: raise EInvalidGraphicOperation "Cannot change the size of an icon".
    void SetWidth(Integer value) override;
    void SetHeight(Integer value) override;
    bool Transparent() const override { return true; }

    // An .ico file (the image nearest 32 x 32), or a PNG or BMP picture.
    void LoadFromStream(TStream& stream) override;
    // Writes an .ico file with one 32-bit image; nothing for an empty icon.
    void SaveToStream(TStream& stream) override;
    // The ICON resource `name` of the module; raises EResNotFound "Resource name not found".
    void LoadFromResourceName(HINSTANCE instance, const std::string& name);

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;
    // An icon assigned to a TBitmap makes a pf32bit copy of it.
    void AssignTo(TPersistent* dest) const override;

private:
    void Replace(cairo_surface_t* surface);
    cairo_surface_t* FSurface = nullptr;
};

namespace detail {
// The stock picture `id` as a new 32 x 32 ARGB32 surface, or null.
cairo_surface_t* DrawStockIcon(int id);
} // namespace detail

} // namespace vcl
