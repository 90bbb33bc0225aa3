/*
 * Tests icons and the picture that can hold either a bitmap or an icon. Pixels are compared
 * through Argb, since an icon handle is a cairo image surface. Streams are written, rewound and
 * read into a second object, so the two ends can be compared. For form data, TRecordingFiler
 * stands in for the real reader and writer: it catches the callbacks a picture registers, and the
 * test then calls them itself. The last test changes the process-wide list of file formats and has
 * to put it back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/picture.h"
#include "image_files.h"

using namespace vcl;
using namespace vcl::test;

namespace {

std::uint32_t Pixel(HICON icon, int x, int y) {
    // Converts the whole icon for a single pixel, which is fine at these sizes. The coordinates
    // must lie inside the icon, as the index is not checked.
    return Argb(icon)[static_cast<size_t>(y) * static_cast<size_t>(cairo_image_surface_get_width(icon)) + static_cast<size_t>(x)];
}

// Records what DefineProperties announces.
class TRecordingFiler : public TFiler {
public:
    void DefineProperty(const std::string& name, const std::function<void(TReader&)>&, const std::function<void(TWriter&)>&,
                        bool) override {
        // Ordinary properties leave just their name, so an unexpected one would show up in Names.
        Names.push_back(name);
    }
    void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& read,
                              const std::function<void(TStream&)>& write, bool hasData) override {
        // Names grows with each call, while the callbacks and HasData are those of the latest
        // call.
        Names.push_back(name);
        Read = read;
        Write = write;
        HasData = hasData;
    }
    std::vector<std::string> Names;
    // These work on the picture that registered them, so that picture must still exist when they
    // are called.
    std::function<void(TStream&)> Read, Write;
    bool HasData = false;
};

} // namespace

TEST(Icons, StockIconsAreSharedThirtyTwoPixelPictures) {
    const int ids[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
    std::vector<std::vector<std::uint32_t>> pictures;
    for (int id : ids) {
        HICON icon = LoadIcon(0, id);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(cairo_image_surface_get_format(icon), CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(cairo_image_surface_get_width(icon), 32);
        EXPECT_EQ(cairo_image_surface_get_height(icon), 32);
        // Asking again gives the same handle, not a new copy, so callers share one surface.
        EXPECT_EQ(LoadIcon(0, id), icon);
        EXPECT_EQ(Pixel(icon, 0, 0) >> 24, 0u) << "corners are transparent";
        pictures.push_back(Argb(icon));
    }
    // Compares each pair once, so two ids that showed the same picture would be noticed.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]);
    // These pairs are two names for one icon, down to the same handle.
    EXPECT_EQ(LoadIcon(0, IDI_ERROR), LoadIcon(0, IDI_HAND));
    EXPECT_EQ(LoadIcon(0, IDI_WARNING), LoadIcon(0, IDI_EXCLAMATION));
    EXPECT_EQ(LoadIcon(0, IDI_INFORMATION), LoadIcon(0, IDI_ASTERISK));
    // Their look: a red disc, a yellow triangle, a navy title bar.
    EXPECT_EQ(Pixel(LoadIcon(0, IDI_HAND), 16, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(LoadIcon(0, IDI_EXCLAMATION), 9, 25), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(LoadIcon(0, IDI_APPLICATION), 6, 7), 0xFF000080u);
    // An unknown id gives null, and so does a stock id asked for with a module instance instead of
    // 0.
    EXPECT_EQ(LoadIcon(0, 1), nullptr);
    EXPECT_EQ(LoadIcon(HInstance(), IDI_HAND), nullptr);
}

TEST(Icons, IcoFilesRoundTripWithTheirTransparency) {
    TIcon icon;
    icon.SetHandle(LoadIcon(0, IDI_QUESTION));
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_TRUE(icon.Transparent());
    TStringStream stream;
    icon.SaveToStream(stream);
    const std::string& ico = stream.DataString();
    // The length is given because the text contains zero bytes. The last two bytes say that this
    // is an icon file.
    EXPECT_EQ(ico.substr(0, 4), std::string("\0\0\1\0", 4));
    // File header, one directory entry, bitmap header, 32-bit pixels, then the mask with one bit
    // per pixel: 32 pixels make 4 bytes a row. The sum is 4286.
    EXPECT_EQ(ico.size(), 6u + 16u + 40u + 32u * 32u * 4u + 32u * 4u);
    // Saving leaves the position at the end, so reading needs it back at the start.
    stream.SetPosition(0);
    TIcon back;
    back.LoadFromStream(stream);
    std::vector<std::uint32_t> a = Argb(icon.Handle()), b = Argb(back.Handle());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Alpha must survive exactly for every pixel.
        EXPECT_EQ(a[i] >> 24, b[i] >> 24) << i;
        // Premultiplied pixels lose a little of their colour when nearly transparent.
        if ((a[i] >> 24) == 255) {
            EXPECT_EQ(a[i], b[i]) << i;
        }
    }
}

TEST(Icons, IcoFilesFromOtherEncodersGiveTheirThirtyTwoPixelImage) {
    TIcon icon;
    icon.LoadFromFile(ZORVA_FIXTURES_DIR "/graphics/two_sizes.ico");
    // The file holds two images, and the 32 pixel one is chosen.
    ASSERT_EQ(icon.Width(), 32);
    EXPECT_EQ(Pixel(icon.Handle(), 0, 10), 0xFFFF0000u);
    EXPECT_EQ(Pixel(icon.Handle(), 31, 31), 0xFF00FF00u);
    EXPECT_EQ(Pixel(icon.Handle(), 5, 3) >> 24, 0u);   // masked out
    EXPECT_EQ(Pixel(icon.Handle(), 5, 4) >> 24, 255u);
    // A bitmap does not read icon files.
    TBitmap bitmap;
    // The contents decide here: the same file that an icon accepts is refused with an exception.
    EXPECT_THROW(bitmap.LoadFromFile(ZORVA_FIXTURES_DIR "/graphics/two_sizes.ico"), EInvalidGraphic);
}

TEST(Icons, IconsKeepTheirSizeAndComeFromResources) {
    TIcon icon;
    EXPECT_TRUE(icon.Empty());
    icon.SetHandle(LoadIcon(0, IDI_APPLICATION));
    try {
        icon.SetWidth(16);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot change the size of an icon");
    }
    // An icon's size follows from its image, so SetSize accepts the current size and nothing is
    // scaled.
    icon.SetSize(32, 32);  // the same size is fine
    // Loading new contents may change the size, from 32 to 3 here, although setting it may not.
    icon.LoadFromResourceName(HInstance(), "ALPHAICON");
    EXPECT_EQ(icon.Width(), 3);
    EXPECT_EQ(Pixel(icon.Handle(), 0, 0), 0xFFFF0000u);
    HICON shared = LoadIcon(HInstance(), "ALPHAICON");
    ASSERT_NE(shared, nullptr);
    // Icons loaded by resource name are shared like the stock ones.
    EXPECT_EQ(LoadIcon(HInstance(), "ALPHAICON"), shared);
    EXPECT_EQ(Argb(shared), Argb(icon.Handle()));
    EXPECT_EQ(LoadIcon(HInstance(), "NOPE"), nullptr);
}

TEST(Picture, LoadFromFileChoosesTheGraphicByExtension) {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(ZORVA_FIXTURES_DIR "/graphics/checker.png");
    EXPECT_EQ(picture.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(changes, 1);
    // Drawing on the canvas passes its notification from the bitmap up to the picture's own
    // OnChange.
    picture.Bitmap()->Canvas()->SetPixels(0, 0, clWhite);  // the graphic's changes reach the picture
    EXPECT_EQ(changes, 2);

    const std::string ico = TempFile("picture.ico"), bmp = TempFile("picture.bmp");
    TIcon icon;
    icon.SetHandle(LoadIcon(0, IDI_ASTERISK));
    icon.SaveToFile(ico);
    picture.LoadFromFile(ico);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TIcon");
    // SetSize then works on the new, empty bitmap, which is what gets saved and read back below.
    picture.Bitmap()->SetSize(2, 2);  // asking for a bitmap replaces the icon
    picture.SaveToFile(bmp);
    picture.LoadFromFile(bmp);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(picture.Height(), 2);
    std::filesystem::remove(ico);
    std::filesystem::remove(bmp);

    try {
        picture.LoadFromFile("drawing.XYZ");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        // The message gives the extension in lower case, whatever the case in the file name.
        EXPECT_EQ(e.Message(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_EQ(picture.Graphic()->ClassName(), "TBitmap");  // unchanged by the failure
}

TEST(Picture, AssignCopiesTheGraphic) {
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    TPicture a;
    a.SetGraphic(&bitmap);
    // SetGraphic makes its own copy, so the local bitmap keeps its owner and later drawing on it
    // does not reach the picture.
    ASSERT_NE(a.Graphic(), &bitmap);
    bitmap.Canvas()->SetPixels(0, 0, clRed);
    EXPECT_EQ(a.Bitmap()->Canvas()->Pixels(0, 0), clWhite);
    TPicture b;
    b.Assign(&a);
    EXPECT_EQ(b.Width(), 3);
    TBitmap out;
    out.Assign(&b);  // a picture assigns its graphic
    EXPECT_EQ(out.Width(), 3);
    // Assigning null empties the picture and is not an error.
    b.Assign(nullptr);
    EXPECT_EQ(b.Graphic(), nullptr);
}

TEST(Picture, FormDataIsTheClassNameThenTheGraphicsData) {
    TPicture picture;
    TRecordingFiler filer;
    picture.DefineProperties(filer);
    EXPECT_EQ(filer.Names, (std::vector<std::string>{"Data"}));
    // An empty picture still announces Data but reports that there is nothing to store.
    EXPECT_FALSE(filer.HasData);

    picture.Bitmap()->SetSize(5, 4);
    picture.Bitmap()->Canvas()->SetPixels(1, 2, clRed);
    picture.DefineProperties(filer);
    EXPECT_TRUE(filer.HasData);
    TStringStream data;
    filer.Write(data);
    const std::string& bytes = data.DataString();
    // The class name is preceded by its length in one byte, 7 for TBitmap, so the bitmap's data
    // starts at byte 8.
    EXPECT_EQ(bytes.substr(0, 8), "\x07TBitmap");
    TStringStream bitmapData;
    picture.Bitmap()->WriteData(bitmapData);
    EXPECT_EQ(bytes.substr(8), bitmapData.DataString());

    TPicture back;
    // Registering the second picture replaces the callbacks in the filer, so Read below fills back
    // and not the picture that wrote the data.
    back.DefineProperties(filer);
    data.SetPosition(0);
    filer.Read(data);
    ASSERT_NE(dynamic_cast<TBitmap*>(back.Graphic()), nullptr);
    EXPECT_EQ(Argb(back.Bitmap()->Handle()), Argb(picture.Bitmap()->Handle()));

    // Icons store their .ico bytes.
    TPicture iconPicture;
    // Asking an empty picture for its icon creates one, which can then take the handle.
    iconPicture.Icon()->SetHandle(LoadIcon(0, IDI_HAND));
    TStringStream iconData;
    iconPicture.WriteData(iconData);
    EXPECT_EQ(iconData.DataString().substr(0, 6), "\x05TIcon");
    iconData.SetPosition(0);
    // The class name in the stream decides the type: the bitmap that back held gives way to an
    // icon.
    back.ReadData(iconData);
    EXPECT_EQ(back.Graphic()->ClassName(), "TIcon");

    // The 7 bytes are the length 6 and the name, with no graphic data after them; the unknown name
    // alone causes the exception.
    TStringStream unknown(std::string("\x06TThing", 7));
    try {
        back.ReadData(unknown);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Unknown picture class TThing");
    }
}

TEST(Picture, FileDialogFiltersListTheRegisteredFormats) {
    EXPECT_EQ(GraphicFilter(TGraphic::StaticClass()),
              "All (*.bmp;*.png;*.ico)|*.bmp;*.png;*.ico|Bitmaps (*.bmp)|*.bmp|PNG images (*.png)|*.png|Icons (*.ico)|*.ico");
    EXPECT_EQ(GraphicFilter(TIcon::StaticClass()), "All (*.ico)|*.ico|Icons (*.ico)|*.ico");
    // A class with several extensions answers with the one registered first.
    EXPECT_EQ(GraphicExtension(TBitmap::StaticClass()), "bmp");
    EXPECT_EQ(GraphicFileMask(TBitmap::StaticClass()), "*.bmp;*.png");
    // The leading dot and the capitals are normalised, and the new extension goes to the end of
    // the class's list.
    TPicture::RegisterFileFormat(".DIB", "Device independent bitmaps", TBitmap::StaticClass());
    EXPECT_EQ(GraphicFileMask(TBitmap::StaticClass()), "*.bmp;*.png;*.dib");
    // Removes every extension of the class at once, including the two it had before this test.
    TPicture::UnregisterGraphicClass(TBitmap::StaticClass());
    EXPECT_EQ(GraphicFileMask(TGraphic::StaticClass()), "*.ico");
    // Puts the list back for tests that run later in the same process. The icon format is
    // registered again although it was never removed, because that moves it behind the bitmap
    // formats instead of listing it twice.
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
    TPicture::RegisterFileFormat("png", "PNG images", TBitmap::StaticClass());
    TPicture::RegisterFileFormat("ico", "Icons", TIcon::StaticClass());
    EXPECT_EQ(GraphicFileMask(TGraphic::StaticClass()), "*.bmp;*.png;*.ico");
}
