/*
 * Keeps a list of equally sized 32-bit bitmaps, cut from wider strips, and draws them by index.
 * Slice turns a mask or a mask colour into alpha once, when an image is added, so drawing needs no
 * separate mask. Edits end in Change, which tells the registered links and then the list's own
 * event, or only notes the change while an update is open. Links and list hold pointers to each
 * other, and whichever is destroyed first clears the other's. For storage the images are joined
 * into one strip and cut apart again on reading.
 */
#include "ui/stdctrls/imglist.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "graphics/colors.h"
#include "rtl/filer.h"
#include "rtl/streams.h"
#include "ui/stdctrls/look.h"

namespace vcl {

namespace {

// The stored form of an image list: "ZIL1", width, height and count as 32-bit
// little-endian numbers, then one PNG holding the images side by side.
constexpr char kMagic[4] = {'Z', 'I', 'L', '1'};

void WriteInt(TStream& s, std::uint32_t v) {
    // Split by shifts, so the stored order does not depend on the machine: 16 is written as the
    // bytes 16, 0, 0, 0.
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    s.WriteBuffer(b, 4);
}

std::uint32_t ReadInt(TStream& s) {
    unsigned char b[4];
    s.ReadBuffer(b, 4);
    // The top byte is made unsigned before the shift, because 0x80 or more would reach the sign
    // bit of an int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint32_t& PixelOf(cairo_surface_t* s, Integer x, Integer y) {
    // The stride counts bytes, so the row is found on the byte pointer before the cast, and x then
    // counts 32-bit pixels. Nothing checks the range; callers must stay inside the surface.
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

// Cairo keeps red in bits 16 to 23 and blue in the lowest byte; the alpha byte is dropped.
TColor RgbOf(std::uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

} // namespace

// ---- TChangeLink ----

TChangeLink::~TChangeLink() {
    if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() { OnChange(FSender); }

// ---- TCustomImageList ----

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList() {
    // Links can outlive the list; with no sender their destructor will not call back into it.
    for (TChangeLink* link : FLinks) link->SetSender(nullptr);
}

void TCustomImageList::SetWidth(Integer value) {
    value = std::max<Integer>(1, value);
    if (value == FWidth) return;
    FWidth = value;
    // The stored bitmaps have the old cell size, so they are dropped. Clear reports a change only
    // if there were images.
    Clear();
}

void TCustomImageList::SetHeight(Integer value) {
    value = std::max<Integer>(1, value);
    if (value == FHeight) return;
    FHeight = value;
    Clear();
}

void TCustomImageList::SetMasked(bool value) {
    if (value == FMasked) return;
    FMasked = value;
    Change();
}

void TCustomImageList::SetBkColor(TColor value) {
    if (value == FBkColor) return;
    FBkColor = value;
    Change();
}

void TCustomImageList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Copies one cell of the strip into a new bitmap; column 2 at width 16 starts at x 32. The image
// must cover the whole cell, since only the mask is checked against its bounds.
std::unique_ptr<TBitmap> TCustomImageList::Slice(TBitmap& image, TBitmap* mask, TColor maskColor, Integer column) const {
    auto out = std::make_unique<TBitmap>();
    out->SetPixelFormat(pf32bit);
    out->SetSize(FWidth, FHeight);
    cairo_surface_t* src = image.Handle();
    cairo_surface_t* dst = out->Handle();
    cairo_surface_t* m = mask && !mask->Empty() ? mask->Handle() : nullptr;
    // Cairo needs a flush before its pixels are accessed directly and a dirty mark after they are
    // written.
    cairo_surface_flush(src);
    if (m) cairo_surface_flush(m);
    cairo_surface_flush(dst);
    bool srcAlpha = cairo_image_surface_get_format(src) == CAIRO_FORMAT_ARGB32;
    Integer x0 = column * FWidth;
    for (Integer y = 0; y < FHeight; ++y)
        for (Integer x = 0; x < FWidth; ++x) {
            std::uint32_t v = PixelOf(src, x0 + x, y);
            // A source without an alpha channel gets full opacity; a zero top byte would otherwise
            // make its pixels invisible.
            if (!srcAlpha) v |= 0xFF000000u;
            bool transparent = false;
            if (m && x0 + x < mask->Width() && y < mask->Height()) {
                TColor mc = RgbOf(PixelOf(m, x0 + x, y));
                // Light mask pixels are transparent: white sums to 765, above the limit of 384,
                // while black sums to 0 and keeps the image.
                transparent = GetRValue(mc) + GetGValue(mc) + GetBValue(mc) > 3 * 0x80;
            } else if (maskColor != clNone) {
                // Used where no mask pixel applies. The comparison is on plain RGB, so the caller
                // must have resolved system colours.
                transparent = RgbOf(v) == maskColor;
            }
            PixelOf(dst, x, y) = transparent ? 0u : v;
        }
    cairo_surface_mark_dirty(dst);
    out->SetModified(true);
    return out;
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image || image->Width() < FWidth || image->Height() < FHeight) throw EInvalidOperation("Invalid image size");
    int first = Count();
    // A strip holds several images: 50 pixels at width 16 give three, and the last 2 pixels are
    // ignored. The result is the index of the first one, and listeners hear of the whole strip
    // once.
    Integer columns = image->Width() / FWidth;
    for (Integer c = 0; c < columns; ++c) FImages.push_back(Slice(*image, mask, clNone, c));
    Change();
    return first;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image || image->Width() < FWidth || image->Height() < FHeight) throw EInvalidOperation("Invalid image size");
    // clDefault takes the mask colour from the bottom left pixel of the image.
    if (maskColor == clDefault) maskColor = image->Canvas()->Pixels(0, image->Height() - 1);
    else maskColor = ColorToRGB(maskColor);
    int first = Count();
    Integer columns = image->Width() / FWidth;
    for (Integer c = 0; c < columns; ++c) FImages.push_back(Slice(*image, nullptr, maskColor, c));
    Change();
    return first;
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    CheckIndex(index);
    if (!image || image->Width() < FWidth || image->Height() < FHeight) throw EInvalidOperation("Invalid image size");
    // Only the first cell is used, even if the image is wider.
    FImages[static_cast<size_t>(index)] = Slice(*image, mask, clNone, 0);
    Change();
}

void TCustomImageList::Delete(int index) {
    CheckIndex(index);
    FImages.erase(FImages.begin() + index);
    Change();
}

void TCustomImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    Change();
}

void TCustomImageList::GetBitmap(int index, TBitmap* image) const {
    CheckIndex(index);
    if (!image) return;
    image->SetSize(FWidth, FHeight);
    Draw(*image->Canvas(), 0, 0, index, true);
}

void TCustomImageList::Draw(TCanvas& canvas, Integer x, Integer y, int index, bool enabled) const {
    // Unlike the editing methods, drawing skips a bad index quietly, so -1 draws nothing.
    if (index < 0 || index >= Count()) return;
    TBitmap& image = *FImages[static_cast<size_t>(index)];
    if (FBkColor != clNone) canvas.FillSolidRect(Bounds(x, y, FWidth, FHeight), FBkColor);
    if (!enabled) {
        theme::DrawDisabledBitmap(canvas, x, y, image, clNone);
        return;
    }
    TRect r = Bounds(x, y, FWidth, FHeight);
    // Unmasked lists draw their images whole, transparent parts in the background colour.
    canvas.DrawSurface(r, image.Handle(), {0, 0, FWidth, FHeight}, FMasked);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    // A link is entered once at most, so a change does not reach it twice.
    if (!link || std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) return;
    FLinks.push_back(link);
    link->SetSender(this);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
    // The sender is cleared only if it is this list; the link may have been registered with
    // another one since.
    if (link && link->Sender() == this) link->SetSender(nullptr);
}

void TCustomImageList::EndUpdate() {
    // Only the outermost call reports, and only if something changed in between. A call without a
    // matching BeginUpdate does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        FChanged = false;
        Change();
    }
}

void TCustomImageList::Change() {
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    // Copied: a handler may register or unregister links.
    std::vector<TChangeLink*> links = FLinks;
    // Each link is looked up again before its call, because an earlier handler may have
    // unregistered or destroyed it.
    for (TChangeLink* link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->Change();
    OnChange(this);
}

void TCustomImageList::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TCustomImageList*>(source);
    if (!other) {
        TComponent::Assign(source);
        return;
    }
    BeginUpdate();
    FWidth = other->FWidth;
    FHeight = other->FHeight;
    FMasked = other->FMasked;
    FBkColor = other->FBkColor;
    FImages.clear();
    for (const auto& image : other->FImages) {
        auto copy = std::make_unique<TBitmap>();
        // The pixels are copied into new bitmaps, so the two lists share none. Links and the
        // change event stay with their own list.
        copy->Assign(image.get());
        FImages.push_back(std::move(copy));
    }
    // The fields were written without their setters, so the change is noted by hand for EndUpdate
    // to report.
    FChanged = true;
    EndUpdate();
}

void TCustomImageList::WriteImages(TStream& stream) {
    stream.WriteBuffer(kMagic, 4);
    WriteInt(stream, static_cast<std::uint32_t>(FWidth));
    WriteInt(stream, static_cast<std::uint32_t>(FHeight));
    WriteInt(stream, static_cast<std::uint32_t>(Count()));
    TBitmap strip;
    strip.SetPixelFormat(pf32bit);
    // Image i starts at x = i * FWidth, so three 16 by 16 images make a strip of 48 by 16.
    strip.SetSize(FWidth * Count(), FHeight);
    cairo_surface_t* dst = strip.Handle();
    cairo_surface_flush(dst);
    for (int i = 0; i < Count(); ++i) {
        cairo_surface_t* src = FImages[static_cast<size_t>(i)]->Handle();
        cairo_surface_flush(src);
        for (Integer y = 0; y < FHeight; ++y)
            for (Integer x = 0; x < FWidth; ++x) PixelOf(dst, i * FWidth + x, y) = PixelOf(src, x, y);
    }
    cairo_surface_mark_dirty(dst);
    strip.SaveToPNGStream(stream);
}

void TCustomImageList::ReadImages(TStream& stream) {
    char magic[4];
    stream.ReadBuffer(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0) throw EReadError("Invalid image list data");
    auto width = static_cast<Integer>(ReadInt(stream));
    auto height = static_cast<Integer>(ReadInt(stream));
    auto count = static_cast<Integer>(ReadInt(stream));
    // Numbers that turn negative in the cast are rejected too. The limits keep width * count at
    // 4096 * 65536 = 268435456 at most, which fits 32 bits.
    if (width <= 0 || height <= 0 || count < 0 || width > 4096 || height > 4096 || count > 65536)
        throw EReadError("Invalid image list data");
    TBitmap strip;
    strip.LoadFromStream(stream);
    // Slice does not check the strip's bounds, so every cell must lie inside it. The list is still
    // untouched here, and a failed read leaves its old images in place.
    if (strip.Width() < width * count || strip.Height() < height) throw EReadError("Invalid image list data");
    strip.SetPixelFormat(pf32bit);
    BeginUpdate();
    FWidth = width;
    FHeight = height;
    FImages.clear();
    for (Integer c = 0; c < count; ++c) FImages.push_back(Slice(strip, nullptr, clNone, c));
    FChanged = true;
    EndUpdate();
}

void TCustomImageList::DefineProperties(TFiler& filer) {
    TComponent::DefineProperties(filer);
    // The last argument keeps an empty list from writing any data.
    filer.DefineBinaryProperty(
        "Bitmap", [this](TStream& s) { ReadImages(s); }, [this](TStream& s) { WriteImages(s); }, Count() > 0);
}

void TImageList::Publish(TPublisher<TImageList>& p) {
    // The defaults are to be kept equal to the values a new list starts with.
    p.Property("AllocBy", &TCustomImageList::AllocBy, &TCustomImageList::SetAllocBy).Default(4);
    p.Property("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor).Type(ColorTypeInfo()).Default(clNone);
    p.Property("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16);
    p.Property("Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked).Default(true);
    p.Property("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16);
    p.Property("OnChange", &TCustomImageList::GetOnChange, &TCustomImageList::SetOnChange);
}

} // namespace vcl
