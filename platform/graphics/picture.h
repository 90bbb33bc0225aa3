#pragma once
// TPicture: holds one graphic of any registered kind, chosen by file extension, and
// stores it in form files as the "Data" property: the graphic's class name as a short
// string (a length byte, then the name) followed by the graphic's own data.

#include <memory>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/icon.h"

namespace vcl {

class TPicture : public TPersistent {
    VCL_CLASS(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;

    // The graphic held, or null. SetGraphic stores a copy (a new graphic of the same class,
    // assigned from `value`); null empties the picture.
    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(TGraphic* value);
    // The graphic as a bitmap or icon; a graphic of another kind (or none) is replaced by
    // an empty one first.
    TBitmap* Bitmap();
    TIcon* Icon();
    Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
    Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // Picks the graphic class by the extension (.bmp, .png, .ico and any registered one);
    // raises EInvalidGraphic "Unknown picture file extension (.xyz)" for others.
    void LoadFromFile(const std::string& fileName);
    // Saves the graphic (nothing without one).
    void SaveToFile(const std::string& fileName);

    // Accepts a TPicture, a TGraphic or null.
    void Assign(TPersistent* source) override;
    void DefineProperties(TFiler& filer) override;

    // Fired when the graphic is replaced or changes.
    TNotifyEvent OnChange;

    // File formats: extension without the dot, description for file dialogs, graphic class.
    // A later registration of an extension replaces the earlier one.
    static void RegisterFileFormat(const std::string& extension, const std::string& description, TClass graphicClass);
    static void UnregisterGraphicClass(TClass graphicClass);

    // The bytes of the "Data" property.
    void ReadData(TStream& stream);
    void WriteData(TStream& stream);

protected:
    void AssignTo(TPersistent* dest) const override;
    virtual void Changed();

private:
    void Adopt(std::unique_ptr<TGraphic> graphic);
    void GraphicChanged(TObject* sender);
    std::unique_ptr<TGraphic> FGraphic;
};

// File dialog filters of the formats whose class is `graphicClass` or a descendant:
// "All (*.bmp;*.png)|*.bmp;*.png|Bitmaps (*.bmp)|*.bmp|PNG images (*.png)|*.png".
std::string GraphicFilter(TClass graphicClass);
// The first registered extension of the class ("bmp"), empty when none.
std::string GraphicExtension(TClass graphicClass);
// "*.bmp;*.png" for the class and its descendants.
std::string GraphicFileMask(TClass graphicClass);

} // namespace vcl
