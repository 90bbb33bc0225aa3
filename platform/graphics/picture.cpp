/*
 * Holds one graphic of a class chosen at run time and keeps the table that maps file extensions to
 * graphic classes. Loading from a file or a form stream looks up the class, creates an object with
 * NewGraphic, fills it, and only then passes it to Adopt, which replaces the old graphic and fires
 * OnChange. The table is shared by the whole process and is read and changed under its mutex. The
 * filter functions build their text from copies of the matching entries.
 */
#include "graphics/picture.h"

#include <mutex>
#include <vector>

namespace vcl {

namespace {

struct TFileFormat {
    std::string Extension;  // lower case, no dot
    std::string Description;
    TClass GraphicClass;
};

// Changes only ASCII letters, whatever the locale; other bytes, such as those of UTF-8 characters,
// stay as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct TFormats {
    std::mutex Mutex;
    // Order matters: filters list the formats in this order, and GraphicExtension returns the
    // first match, so TBitmap gives "bmp" and not "png".
    std::vector<TFileFormat> List{
        {"bmp", "Bitmaps", TBitmap::StaticClass()},
        {"png", "PNG images", TBitmap::StaticClass()},
        {"ico", "Icons", TIcon::StaticClass()},
    };
};

TFormats& Formats() {
    static TFormats formats;
    return formats;
}

// Returns copies, so callers can go through the result after the lock is released.
std::vector<TFileFormat> FormatsOf(TClass graphicClass) {
    TFormats& f = Formats();
    std::lock_guard lock(f.Mutex);
    std::vector<TFileFormat> out;
    for (const auto& format : f.List)
        if (format.GraphicClass->InheritsFrom(graphicClass)) out.push_back(format);
    return out;
}

// Creates an object through the class's Create function. A null class, a class without Create, or
// an object that is not a TGraphic ends in EInvalidGraphic, and the unwanted object is deleted
// first.
std::unique_ptr<TGraphic> NewGraphic(TClass graphicClass) {
    TObject* made = graphicClass && graphicClass->Create ? graphicClass->Create(nullptr) : nullptr;
    auto* graphic = dynamic_cast<TGraphic*>(made);
    if (!graphic) {
        delete made;
        throw EInvalidGraphic(std::string("Cannot create a graphic of class ") + (graphicClass ? graphicClass->Name : "nil"));
    }
    return std::unique_ptr<TGraphic>(graphic);
}

} // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description, TClass graphicClass) {
    TFormats& f = Formats();
    std::lock_guard lock(f.Mutex);
    std::string ext = Lower(extension);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // ".BMP" and "bmp" both arrive here as "bmp", so an extension has one entry at most. The
    // replacement goes to the end of the list, which also changes its place in filters.
    std::erase_if(f.List, [&](const TFileFormat& format) { return format.Extension == ext; });
    f.List.push_back({ext, description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TClass graphicClass) {
    TFormats& f = Formats();
    std::lock_guard lock(f.Mutex);
    // Descendants go too, and so does every extension of a class: passing TBitmap's class removes
    // both "bmp" and "png" from the initial list.
    std::erase_if(f.List, [&](const TFileFormat& format) { return format.GraphicClass->InheritsFrom(graphicClass); });
}

std::string GraphicFilter(TClass graphicClass) {
    std::vector<TFileFormat> formats = FormatsOf(graphicClass);
    if (formats.empty()) return {};
    std::string mask = GraphicFileMask(graphicClass);
    std::string filter = "All (" + mask + ")|" + mask;
    // For TIcon with the initial list the result is "All (*.ico)|*.ico|Icons (*.ico)|*.ico".
    for (const auto& f : formats) filter += "|" + f.Description + " (*." + f.Extension + ")|*." + f.Extension;
    return filter;
}

std::string GraphicExtension(TClass graphicClass) {
    for (const auto& f : FormatsOf(graphicClass))
        if (f.GraphicClass == graphicClass) return f.Extension;
    return {};
}

std::string GraphicFileMask(TClass graphicClass) {
    std::string mask;
    for (const auto& f : FormatsOf(graphicClass)) mask += (mask.empty() ? "*." : ";*.") + f.Extension;
    return mask;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() { OnChange(this); }

void TPicture::GraphicChanged(TObject*) { Changed(); }

// Takes ownership, destroys the previous graphic and forwards later changes of the new one to this
// picture's OnChange. Pointers obtained earlier from Graphic, Bitmap or Icon are invalid after
// this.
void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
    FGraphic = std::move(graphic);
    if (FGraphic) FGraphic->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
    Changed();
}

void TPicture::SetGraphic(TGraphic* value) {
    if (!value) {
        Adopt(nullptr);
        return;
    }
    // Setting the graphic already held does nothing; adopting a copy would destroy the object the
    // caller passed.
    if (value == FGraphic.get()) return;
    auto copy = NewGraphic(value->ClassType());
    // The copy is filled before Adopt connects its OnChange, so listeners hear one change, and an
    // exception here leaves the old graphic in place.
    copy->Assign(value);
    Adopt(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
    // Replacing the graphic goes through Adopt, so merely asking for a bitmap can discard an icon
    // and fire OnChange.
    if (!dynamic_cast<TBitmap*>(FGraphic.get())) Adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::Icon() {
    if (!dynamic_cast<TIcon*>(FGraphic.get())) Adopt(std::make_unique<TIcon>());
    return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& fileName) {
    auto slash = fileName.find_last_of('/');
    auto dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: in "/pics.old/photo" the dot is at 5 and
    // the slash at 9, so the extension is empty.
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Lower(fileName.substr(dot + 1));
    TClass graphicClass = nullptr;
    {
        TFormats& f = Formats();
        std::lock_guard lock(f.Mutex);
        for (const auto& format : f.List)
            if (format.Extension == ext) graphicClass = format.GraphicClass;
    }
    if (!graphicClass) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    auto graphic = NewGraphic(graphicClass);
    // The file is read into the new graphic first, so a failed load keeps the old picture.
    graphic->LoadFromFile(fileName);
    Adopt(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) {
    if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(TPersistent* source) {
    if (!source) SetGraphic(nullptr);
    else if (auto* picture = dynamic_cast<TPicture*>(source)) SetGraphic(picture->Graphic());
    else if (auto* graphic = dynamic_cast<TGraphic*>(source)) SetGraphic(graphic);
    else inherited::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest) const {
    if (FGraphic) dest->Assign(FGraphic.get());
    else inherited::AssignTo(dest);
}

void TPicture::DefineProperties(TFiler& filer) {
    // The last argument tells the filer whether there is data to write, which is only so while a
    // graphic is held.
    filer.DefineBinaryProperty(
        "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, FGraphic != nullptr);
}

void TPicture::ReadData(TStream& stream) {
    unsigned char length = 0;
    stream.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    if (length) stream.ReadBuffer(name.data(), length);
    TClass graphicClass = nullptr;
    {
        TFormats& f = Formats();
        std::lock_guard lock(f.Mutex);
        // Class names are compared without regard to case. A class listed under several extensions
        // matches more than once, with the same result.
        for (const auto& format : f.List)
            if (Lower(format.GraphicClass->Name) == Lower(name)) graphicClass = format.GraphicClass;
    }
    if (!graphicClass) {
        // A class with no file extension can still be read if it is registered by name, but it
        // must descend from TGraphic.
        TClass registered = GetClass(name);
        if (registered && registered->InheritsFrom(TGraphic::StaticClass())) graphicClass = registered;
    }
    if (!graphicClass) throw EInvalidGraphic("Unknown picture class " + name);
    auto graphic = NewGraphic(graphicClass);
    graphic->ReadData(stream);
    Adopt(std::move(graphic));
}

void TPicture::WriteData(TStream& stream) {
    if (!FGraphic) return;
    std::string name = FGraphic->ClassName();
    // The length byte comes first and tells ReadData where the name ends: a name of 5 characters
    // is written as the byte 5, the 5 characters, then the graphic's data.
    auto length = static_cast<unsigned char>(name.size());
    stream.WriteBuffer(&length, 1);
    stream.WriteBuffer(name.data(), length);
    FGraphic->WriteData(stream);
}

} // namespace vcl
