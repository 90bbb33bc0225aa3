/*
 * Carries the shared behaviour of pictures: file loading and saving open a stream and pass it to
 * the virtual stream methods, and property changes are reported through Changed.
 */
#include "graphics/graphic.h"

namespace vcl {

void TGraphic::SetSize(Integer width, Integer height) {
    SetWidth(width);
    SetHeight(height);
}

void TGraphic::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    Changed();
}

// True fires OnChange even when the flag is already set; false clears it silently.
void TGraphic::SetModified(bool value) {
    if (value) Changed();
    else FModified = false;
}

void TGraphic::Changed() {
    FModified = true;
    OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

} // namespace vcl
