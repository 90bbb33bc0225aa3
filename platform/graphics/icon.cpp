/*
 * Loads, keeps and converts icon pictures held as reference-counted cairo surfaces. The two
 * LoadIcon functions hand out shared surfaces from a process-wide cache guarded by one mutex,
 * while a TIcon holds a reference of its own, or null when empty. Stream and resource loading
 * decode through DecodeIconBytes, and each later change of the held surface goes through Replace,
 * which also calls Changed.
 */
#include "graphics/icon.h"

#include <cairo.h>

#include <map>
#include <mutex>

#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/detail/imagecodecs.h"

namespace vcl {

namespace {

// Shared icons live until the process ends, as classic shared icon handles do.
struct TIconCache {
    std::mutex Mutex;
    std::map<int, cairo_surface_t*> Stock;
    std::map<std::pair<HINSTANCE, std::string>, cairo_surface_t*> Resources;
};

// The cache is allocated once and not deleted, so no destructor frees the map at exit while other
// static objects may still use its handles.
TIconCache& Cache() {
    static TIconCache* cache = new TIconCache;
    return *cache;
}

// Decodes an icon, PNG or BMP as an ARGB32 surface.
cairo_surface_t* DecodeIconBytes(const std::string& bytes) {
    auto* d = reinterpret_cast<const std::uint8_t*>(bytes.data());
    detail::TDecodedImage image;
    if (detail::IsICO(d, bytes.size())) image = detail::DecodeICO(d, bytes.size());
    else if (detail::IsPNG(d, bytes.size())) image = detail::DecodePNG(d, bytes.size());
    else if (detail::IsBMP(d, bytes.size())) image = detail::DecodeBMP(d, bytes.size());
    else throw EInvalidGraphic("Icon image is not valid: not an icon, PNG or BMP file");
    // The caller receives the only reference held here. An ARGB32 picture is returned as it is;
    // any other format is painted onto a new ARGB32 surface and the decoded one is released.
    if (cairo_image_surface_get_format(image.Surface) == CAIRO_FORMAT_ARGB32) return image.Surface;
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(image.Surface),
                                                       cairo_image_surface_get_height(image.Surface));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, image.Surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image.Surface);
    return argb;
}

} // namespace

HICON LoadIcon(HINSTANCE instance, int id) {
    if (instance != 0) return nullptr;
    TIconCache& cache = Cache();
    std::lock_guard lock(cache.Mutex);
    auto it = cache.Stock.find(id);
    if (it != cache.Stock.end()) return it->second;
    cairo_surface_t* icon = detail::DrawStockIcon(id);
    if (icon) cache.Stock[id] = icon;
    return icon;
}

HICON LoadIcon(HINSTANCE instance, const std::string& name) {
    TIconCache& cache = Cache();
    // The lock stays held through decoding, so two threads asking for the same name cannot both
    // decode it and overwrite the stored surface.
    std::lock_guard lock(cache.Mutex);
    auto key = std::make_pair(instance, name);
    if (auto it = cache.Resources.find(key); it != cache.Resources.end()) return it->second;
    HRSRC res = FindResource(instance, name, RT_ICON);
    if (!res) return nullptr;
    const auto* data = static_cast<const char*>(LockResource(LoadResource(instance, res)));
    try {
        cairo_surface_t* icon = DecodeIconBytes(std::string(data, SizeofResource(instance, res)));
        cache.Resources[key] = icon;
        return icon;
    } catch (const EInvalidGraphic&) {
        // Bad picture data gives null and is not cached, so the next call decodes it again.
        return nullptr;
    }
}

TIcon::TIcon() = default;

TIcon::~TIcon() {
    if (FSurface) cairo_surface_destroy(FSurface);
}

// Takes over the caller's reference and drops the one held before, so the caller must own a
// reference even when passing the surface already held.
void TIcon::Replace(cairo_surface_t* surface) {
    if (FSurface) cairo_surface_destroy(FSurface);
    FSurface = surface;
    Changed();
}

void TIcon::SetHandle(HICON icon) {
    if (icon && cairo_surface_get_type(icon) != CAIRO_SURFACE_TYPE_IMAGE)
        throw EInvalidGraphicOperation("An icon needs an image surface");
    // The new reference is taken before Replace drops the old one. Setting the current handle
    // again moves its count from 1 to 2 and back to 1, so the surface survives.
    Replace(icon ? cairo_surface_reference(icon) : nullptr);
}

void TIcon::Assign(TPersistent* source) {
    if (!source) {
        Replace(nullptr);
        return;
    }
    if (auto* icon = dynamic_cast<TIcon*>(source)) {
        // Both icons then share one surface; the pixels are not copied.
        if (icon != this) SetHandle(icon->FSurface);
        return;
    }
    inherited::Assign(source);
}

void TIcon::AssignTo(TPersistent* dest) const {
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    if (!bitmap) {
        inherited::AssignTo(dest);
        return;
    }
    if (!FSurface) {
        bitmap->Assign(nullptr);
        return;
    }
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width(), Height());
    cairo_t* cr = cairo_create(copy);
    // SOURCE writes colour and alpha unchanged. The bitmap gets separate pixels because the icon's
    // surface may be shared with the cache or other icons.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, FSurface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    bitmap->SetHandle(copy);
    cairo_surface_destroy(copy);
}

Integer TIcon::Width() const { return FSurface ? cairo_image_surface_get_width(FSurface) : 0; }
Integer TIcon::Height() const { return FSurface ? cairo_image_surface_get_height(FSurface) : 0; }

void TIcon::SetWidth(Integer value) {
    if (value != Width()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::SetHeight(Integer value) {
    if (value != Height()) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
    if (FSurface) canvas.DrawSurface(rect, FSurface, {0, 0, Width(), Height()}, true);
}

void TIcon::LoadFromStream(TStream& stream) {
    std::string bytes = detail::ReadImageBytes(stream, "Icon");
    // Decoding finishes before Replace runs, so an exception leaves the present icon in place.
    Replace(bytes.empty() ? nullptr : DecodeIconBytes(bytes));
}

void TIcon::SaveToStream(TStream& stream) {
    if (!FSurface) return;
    std::string bytes = detail::EncodeICO(FSurface);
    stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TIcon::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
    // Unlike LoadIcon by name, this bypasses the cache, and bad data raises instead of giving
    // null.
    TResourceStream stream(instance, name, RT_ICON);
    LoadFromStream(stream);
}

} // namespace vcl
