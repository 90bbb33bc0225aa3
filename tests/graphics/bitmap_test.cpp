/*
 * Loads, saves, converts and copies bitmaps and compares the pixels that come out. The BMP input
 * is built in memory from layout descriptions, the PNG input comes from fixture files, and a drawn
 * sample picture serves for the round trips. Two comparisons are used: Picture turns colours into
 * letters, while Argb lists full pixel values where alpha or exact equality matters. The stream
 * tests also check where reading stops, since an image may be followed by other data.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>

#include "graphics/bitmap.h"
#include "graphics/icon.h"
#include "image_files.h"

using namespace vcl;
using namespace vcl::test;

namespace {

// Colours as 0xRRGGBB without alpha, used as palette entries in the layouts below.
constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

void LoadBytes(TBitmap& bitmap, const std::string& bytes) {
    TStringStream stream(bytes);
    bitmap.LoadFromStream(stream);
}

std::string SaveBytes(TBitmap& bitmap) {
    TStringStream stream;
    bitmap.SaveToStream(stream);
    return stream.DataString();
}

// A picture with shapes, text and an odd width (rows need padding).
void DrawSample(TBitmap& bitmap) {
    bitmap.SetSize(37, 23);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect({0, 0, 37, 23});
    c->Brush()->SetColor(clYellow);
    c->Pen()->SetColor(clNavy);
    c->Ellipse(2, 2, 20, 20);
    // With a clear brush, TextOut draws the letters without painting a box behind them.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clMaroon);
    c->TextOut(18, 4, "Ag");
    // The last pixel of the last row gets a colour of its own, so a load that loses the end of a
    // row or of the data shows up.
    c->SetPixels(36, 22, clRed);
}

} // namespace

TEST(Bitmap, StartsEmptyAndGrowsWithWhitePixels) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_NE(bitmap.Handle(), nullptr);
    int changes = 0;
    bitmap.OnChange = [&](TObject*) { ++changes; };
    bitmap.SetSize(3, 2);
    EXPECT_EQ(Picture(bitmap), "www\nwww\n");
    bitmap.Canvas()->SetPixels(0, 0, clRed);
    bitmap.Canvas()->SetPixels(2, 1, clBlue);
    // SetSize and the two SetPixels calls each report one change, and reading through Picture
    // reports none.
    EXPECT_EQ(changes, 3);
    bitmap.SetWidth(4);
    EXPECT_EQ(Picture(bitmap), "rwww\nwwbw\n");  // the old pixels stay
    // Shrinking cuts from the bottom, which loses the blue pixel in row 1.
    bitmap.SetHeight(1);
    EXPECT_EQ(Picture(bitmap), "rwww\n");
    EXPECT_EQ(bitmap.Canvas()->ClipRect(), (TRect{0, 0, 4, 1}));
}

TEST(Bitmap, DecodesEveryClassicBmpLayout) {
    // Rows are stored bottom-up unless the height is negative, and padded to 4 bytes. In the 1 bit
    // case 0xA0 is 101, the lower row "brb", and 0x40 is 010, the upper row "rbr". In the 4 bit
    // case 0x21, 0x00 gives indexes 2, 1, 0, the lower row "bgr".
    struct {
        const char* Name;
        // In the RLE8 case 4, 2 is four reds; 0, 0 ends the row; 0, 3, 3, 1, 3, 0 is three literal
        // pixels and a padding byte; 1, 2 is one red. Then 0, 2, 2, 0 skips two pixels, which keep
        // index 0, black; 2, 3 is two blues and 0, 1 ends the image. In the RLE4 case 4, 0x01
        // alternates indexes 0 and 1, giving "rgrg".
        TBmpLayout Layout;
        const char* Expected;
        // The format follows the file's bit count, so a compressed image still reports pf8bit or
        // pf4bit.
        TPixelFormat Format;
    } cases[] = {
        {"1 bit", {40, 3, 2, 1, 0, {R, B}, Bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0})}, "rbr\nbrb\n", pf1bit},
        {"4 bit", {40, 3, 2, 4, 0, {R, G, B}, Bytes({0x21, 0x00, 0, 0, 0x01, 0x20, 0, 0})}, "rgb\nbgr\n", pf4bit},
        {"8 bit top-down", {40, 2, -2, 8, 0, {K, W, R}, Bytes({1, 2, 0, 0, 0, 1, 0, 0})}, "wr\nkw\n", pf8bit},
        {"24 bit",
         {40, 2, 2, 24, 0, {}, Bytes({0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0})},
         "rg\nbw\n", pf24bit},
        {"16 bit 5-5-5", {40, 2, 1, 16, 0, {}, Bytes({0x00, 0x7C, 0x1F, 0x00})}, "rb\n", pf16bit},
        {"16 bit fields 5-6-5", {40, 2, 1, 16, 3, {}, Bytes({0xE0, 0x07, 0xFF, 0xFF}), {0xF800, 0x07E0, 0x001F}}, "gw\n", pf16bit},
        {"core header", {12, 2, 1, 8, 0, {R, G}, Bytes({1, 0, 0, 0})}, "gr\n", pf8bit},
        {"RLE8",
         {40, 4, 3, 8, 1, {K, W, R, B},
          Bytes({4, 2, 0, 0, 0, 3, 3, 1, 3, 0, 1, 2, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1})},
         "kkbb\nbwbr\nrrrr\n", pf8bit},
        {"RLE4", {40, 4, 2, 4, 2, {R, G, B, W}, Bytes({4, 0x01, 0, 0, 0, 4, 0x23, 0x32, 0, 1})}, "bwwb\nrgrg\n", pf4bit},
        {"32 bit v5 fields",
         {124, 2, 1, 32, 3, {}, Bytes({0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF}), {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
         "rb\n", pf32bit},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        LoadBytes(bitmap, MakeBmp(c.Layout));
        EXPECT_EQ(Picture(bitmap), c.Expected) << c.Name;
        EXPECT_EQ(bitmap.PixelFormat(), c.Format) << c.Name;
    }
}

TEST(Bitmap, RejectsDamagedFilesSayingWhy) {
    // A sound 4 by 4 image with 12 bytes per row, 48 in all. The variants below each spoil one
    // property, so each message has a single cause.
    TBmpLayout good{40, 4, 4, 24, 0, {}, std::string(4 * 12, '\0')};
    TBmpLayout shortData = good;
    // The headers take 14 + 40 = 54 bytes. The pixels should end at 54 + 48 = 102, but the file
    // now has 54 + 40 = 94 bytes, the two numbers in the message.
    shortData.Pixels.resize(40);
    TBmpLayout oddBits = good;
    oddBits.Bits = 7;
    TBmpLayout noWidth = good;
    noWidth.Width = 0;
    TBmpLayout jpeg = good;
    jpeg.Compression = 4;
    TBmpLayout topDownRle{40, 4, -2, 8, 1, {K}, Bytes({0, 1})};
    // 256 palette entries of 4 bytes after 54 bytes of headers end at byte 1078. Cutting the file
    // to 200 bytes ends it inside the palette.
    std::string shortPalette = MakeBmp({40, 2, 1, 8, 0, std::vector<std::uint32_t>(256, 0), Bytes({0, 0, 0, 0})});
    shortPalette.resize(200);
    struct {
        std::string Bytes;
        const char* Message;
    } cases[] = {
        {MakeBmp(shortData), "Bitmap image is not valid: the pixel data ends at byte 102 of 94"},
        {MakeBmp(oddBits), "Bitmap image is not valid: unsupported bit count 7"},
        {MakeBmp(noWidth), "Bitmap image is not valid: unsupported size 0 x 4"},
        {MakeBmp(jpeg), "Bitmap image is not valid: unsupported compression 4 with 24 bits per pixel"},
        {MakeBmp(topDownRle), "Bitmap image is not valid: a compressed image cannot be stored top-down"},
        {shortPalette, "Bitmap image is not valid: the palette ends at byte 1078 of 200"},
        {"BM" + std::string(8, '\0'), "Bitmap image is not valid: the file header ends at byte 14 of 10"},
        {"hello, world", "Bitmap image is not valid: not a BMP, PNG or icon file"},
        {Bytes({0, 0, 1, 0, 1, 0}) + std::string(16, '\0'), "Bitmap image is not valid: not a BMP or PNG file"},
        {std::string("\x89PNG\r\n\x1a\n", 8) + "broken", "PNG image is not valid: error while reading from input stream"},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        try {
            LoadBytes(bitmap, c.Bytes);
            // ADD_FAILURE records the missing exception and lets the remaining cases run, where
            // FAIL would leave the test.
            ADD_FAILURE() << c.Message;
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(Bitmap, BmpRoundTripKeepsEveryPixel) {
    TBitmap original;
    DrawSample(original);
    std::string bytes = SaveBytes(original);
    ASSERT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes.size(), 54u + 23u * 112u);  // 37 * 3 = 111 bytes padded to 112
    TBitmap copy;
    LoadBytes(copy, bytes);
    EXPECT_EQ(copy.PixelFormat(), pf24bit);
    EXPECT_EQ(Argb(copy.Handle()), Argb(original.Handle()));
}

TEST(Bitmap, ThirtyTwoBitBmpKeepsTheAlphaChannel) {
    TBitmap original;
    original.SetPixelFormat(pf32bit);
    original.SetSize(3, 1);  // new pf32bit pixels are transparent
    original.Canvas()->SetPixels(0, 0, clRed);
    cairo_surface_t* s = original.Handle();
    cairo_surface_flush(s);
    // Cairo stores ARGB32 premultiplied, so red at alpha 0x80 is written as 0x80800000, while Argb
    // reports it as 0x80FF0000. Direct access needs the flush before it and the mark_dirty after
    // it, or cairo may work with stale pixels.
    reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s))[1] = 0x80800000;  // half-transparent red
    cairo_surface_mark_dirty(s);
    std::vector<std::uint32_t> expected{0xFFFF0000, 0x80FF0000, 0x00000000};
    EXPECT_EQ(Argb(s), expected);
    TBitmap copy;
    LoadBytes(copy, SaveBytes(original));
    EXPECT_EQ(copy.PixelFormat(), pf32bit);
    EXPECT_EQ(Argb(copy.Handle()), expected);
    // Dropping to 24 bits keeps the colours and makes every pixel opaque.
    copy.SetPixelFormat(pf24bit);
    EXPECT_EQ(Argb(copy.Handle()), (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF000000}));
}

TEST(Bitmap, PngFilesRoundTripAndComeFromOtherEncoders) {
    TBitmap checker;
    checker.LoadFromFile(ZORVA_FIXTURES_DIR "/graphics/checker.png");
    // The question mark is a colour that Picture has no letter for; the next check shows that it
    // is clGreen.
    EXPECT_EQ(Picture(checker), "rbrb\nbrbr\nrbrb\n?rbr\n");
    EXPECT_EQ(checker.Canvas()->Pixels(0, 3), clGreen);
    EXPECT_EQ(checker.PixelFormat(), pf24bit);

    TBitmap alpha;
    alpha.LoadFromFile(ZORVA_FIXTURES_DIR "/graphics/alpha.png");
    EXPECT_EQ(alpha.PixelFormat(), pf32bit);
    std::vector<std::uint32_t> pixels = Argb(alpha.Handle());
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    // The top byte is the alpha, here half transparent. A fully transparent pixel reads as 0 in
    // all channels.
    EXPECT_EQ(pixels[1] >> 24, 128u);
    EXPECT_EQ(pixels[2], 0u);

    TBitmap sample;
    DrawSample(sample);
    const std::string file = TempFile("sample.png");
    sample.SaveToFile(file);
    std::ifstream in(file, std::ios::binary);
    char signature[4] = {};
    in.read(signature, 4);
    // The first byte of a PNG signature is not a letter, so the comparison starts at the second.
    // It shows that the .png file name made SaveToFile write PNG and not BMP.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    TBitmap back;
    back.LoadFromFile(file);
    EXPECT_EQ(Argb(back.Handle()), Argb(sample.Handle()));
    std::filesystem::remove(file);

    TBitmap empty;
    // There is no PNG without pixels, so saving an empty bitmap under this name throws, whereas
    // SaveToStream just writes nothing.
    EXPECT_THROW(empty.SaveToFile(file), EInvalidGraphicOperation);
}

TEST(Bitmap, LoadingReadsOneImageAndLeavesTheStreamAfterIt) {
    TBitmap sample;
    DrawSample(sample);
    for (bool png : {false, true}) {
        TStringStream stream;
        if (png) sample.SaveToPNGStream(stream);
        else sample.SaveToStream(stream);
        // The loader must stop exactly at the end of the image. Reading ahead, or leaving the end
        // of a PNG unread, would change what ReadAll returns.
        stream.WriteString("TAIL");
        stream.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(stream);
        EXPECT_EQ(stream.ReadAll(), "TAIL") << png;
        EXPECT_EQ(back.Width(), 37);
    }
    // An empty bitmap writes nothing, and nothing reads as an empty bitmap.
    TBitmap empty;
    EXPECT_EQ(SaveBytes(empty), "");
    LoadBytes(sample, "");
    EXPECT_TRUE(sample.Empty());
}

TEST(Bitmap, TransparentColorComesFromTheLowerLeftPixel) {
    TBitmap bitmap;
    bitmap.LoadFromFile(ZORVA_FIXTURES_DIR "/graphics/checker.png");
    EXPECT_EQ(bitmap.TransparentMode(), tmAuto);
    EXPECT_EQ(bitmap.TransparentColor(), clGreen);
    bitmap.Canvas()->SetPixels(0, 3, clLime);
    EXPECT_EQ(bitmap.TransparentColor(), clLime);
    // Setting a colour also switches the mode to tmFixed. Going back to tmAuto drops the blue and
    // reads the lower left pixel again, which is lime by now.
    bitmap.SetTransparentColor(clBlue);
    EXPECT_EQ(bitmap.TransparentMode(), tmFixed);
    EXPECT_EQ(bitmap.TransparentColor(), clBlue);
    bitmap.SetTransparentMode(tmAuto);
    EXPECT_EQ(bitmap.TransparentColor(), clLime);
    EXPECT_EQ(TBitmap().TransparentColor(), clDefault);

    // Drawn transparently, pixels of that colour leave the destination alone.
    bitmap.SetTransparent(true);
    TBitmap target;
    target.SetSize(6, 5);
    // The lime pixel at (0, 3) falls on (1, 4) of the target, so the last row has a second white
    // pixel before its first red one.
    target.Canvas()->Draw(1, 1, &bitmap);
    EXPECT_EQ(Picture(target),
              "wwwwww\n"
              "wrbrbw\n"
              "wbrbrw\n"
              "wrbrbw\n"
              "wwrbrw\n");
    bitmap.SetTransparentColor(clRed);
    // Four columns stretched to six are 1.5 pixels each. (0, 0) comes from a red pixel, now
    // transparent, so the white stays; (2, 0) comes from column 1 and turns blue.
    target.Canvas()->StretchDraw({0, 0, 6, 5}, &bitmap);
    EXPECT_EQ(target.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(target.Canvas()->Pixels(2, 0), clBlue);
}

TEST(Bitmap, AssignMakesAnIndependentCopy) {
    TBitmap original;
    DrawSample(original);
    original.SetTransparent(true);
    TBitmap copy;
    copy.Assign(&original);
    EXPECT_TRUE(copy.Transparent());
    EXPECT_EQ(Argb(copy.Handle()), Argb(original.Handle()));
    // Changing the original after the copy shows that the two do not share pixels.
    original.Canvas()->SetPixels(0, 0, clBlack);
    EXPECT_NE(copy.Canvas()->Pixels(0, 0), clBlack);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());

    TIcon icon;
    icon.SetHandle(LoadIcon(0, IDI_HAND));
    // An icon carries alpha, so assigning one makes the bitmap pf32bit and keeps the pixels
    // unchanged.
    copy.Assign(&icon);
    EXPECT_EQ(copy.PixelFormat(), pf32bit);
    EXPECT_EQ(Argb(copy.Handle()), Argb(icon.Handle()));
}

TEST(Bitmap, FormDataIsTheFileLengthThenTheFile) {
    TBitmap original;
    DrawSample(original);
    TStringStream data;
    original.WriteData(data);
    const std::string& bytes = data.DataString();
    // The length is little-endian. Each char is cast to an unsigned byte first, since a negative
    // char would be sign-extended and set the upper bits of the result.
    std::uint32_t length = static_cast<std::uint8_t>(bytes[0]) | (static_cast<std::uint8_t>(bytes[1]) << 8) |
                           (static_cast<std::uint8_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[3])) << 24);
    EXPECT_EQ(length, bytes.size() - 4);
    EXPECT_EQ(bytes.substr(4), SaveBytes(original));
    // ReadData must take the length prefix and that many bytes and no more, so the text after the
    // image is still there to read.
    data.WriteString("NEXT");
    data.SetPosition(0);
    TBitmap back;
    back.ReadData(data);
    EXPECT_EQ(Argb(back.Handle()), Argb(original.Handle()));
    EXPECT_EQ(data.ReadAll(), "NEXT");
}

TEST(Bitmap, ResourcesLoadByName) {
    TBitmap bitmap;
    bitmap.LoadFromResourceName(HInstance(), "CHECKER");
    TBitmap file;
    file.LoadFromFile(ZORVA_FIXTURES_DIR "/graphics/checker.png");
    EXPECT_EQ(Argb(bitmap.Handle()), Argb(file.Handle()));
    // A failed lookup throws an exception that names the resource, while a missing file raises a
    // different type, EFOpenError.
    try {
        bitmap.LoadFromResourceName(HInstance(), "NOPE");
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource NOPE not found");
    }
    EXPECT_THROW(bitmap.LoadFromFile(TempFile("missing.bmp")), EFOpenError);
}
