/*
 * Lays out and draws UTF-8 text in a rectangle. DrawText strips the prefix characters, splits the
 * result into paragraphs and has TFormatter wrap and shorten them into lines, then either measures
 * or draws those lines. The accelerator travels along as a byte range that is rebased wherever the
 * text is cut. Measuring and drawing go through the same canvas, so its font must not change
 * during a call.
 */
#include "graphics/drawtext.h"

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/fonts.h"

namespace vcl {

namespace {

// One line to draw: its text and the accelerator's byte range in it (or -1).
struct TLine {
    std::string Text;
    int AccelStart = -1;
    int AccelEnd = -1;
};

// Judges the length by the first byte alone and caps it at the end of the text, so a cut-off
// sequence stays in bounds. `at` must be less than s.size().
int Utf8Length(std::string_view s, size_t at) {
    auto c = static_cast<unsigned char>(s[at]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(n), s.size() - at));
}

// Removes the prefix characters; returns the first accelerator's byte range in `out`.
std::pair<int, int> StripPrefixes(std::string_view text, std::string& out) {
    std::pair<int, int> accel{-1, -1};
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        if (i + 1 >= text.size()) break;  // a trailing "&" shows nothing
        if (text[i + 1] == '&') {
            out += '&';
            i += 2;
            continue;
        }
        int n = Utf8Length(text, i + 1);
        // Later marked characters lose their "&" but do not replace the first range, and a marked
        // line break never counts. "a&bc" gives "abc" with the range {1, 2}.
        if (accel.first < 0 && text[i + 1] != '\n' && text[i + 1] != '\r') {
            accel = {static_cast<int>(out.size()), static_cast<int>(out.size()) + n};
        }
        out.append(text.substr(i + 1, static_cast<size_t>(n)));
        i += 1 + static_cast<size_t>(n);
    }
    return accel;
}

class TFormatter {
public:
    TFormatter(TCanvas& canvas, Cardinal flags) : FCanvas(canvas) {
        // Without DT_EXPANDTABS the tab width stays 0, which Width and Draw take as "leave tabs
        // alone". The minimum of 1 keeps their divisions from dividing by zero.
        if (flags & DT_EXPANDTABS) FTabWidth = std::max(1, 8 * GetTextMetrics(*canvas.Font()).tmAveCharWidth);
    }

    // The width of a line, with tabs expanded when asked.
    Integer Width(std::string_view line) {
        if (!FTabWidth) return FCanvas.TextWidth(line);
        Integer pos = 0;
        size_t start = 0;
        while (true) {
            size_t tab = line.find('\t', start);
            pos += FCanvas.TextWidth(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos) return pos;
            // Moves to the next stop strictly after pos: with stops every 56 pixels, 40 goes to
            // 56, and 56 goes on to 112.
            pos = (pos / FTabWidth + 1) * FTabWidth;
            start = tab + 1;
        }
    }

    // Steps through the tabs with the same arithmetic as Width, so that a drawn line takes the
    // space that was measured for it.
    void Draw(Integer x, Integer y, const TLine& line) {
        if (!FTabWidth || line.Text.find('\t') == std::string::npos) {
            FCanvas.TextOutUnderlined(x, y, line.Text, line.AccelStart, line.AccelEnd);
            return;
        }
        Integer pos = 0;
        size_t start = 0;
        while (start <= line.Text.size()) {
            size_t tab = line.Text.find('\t', start);
            size_t end = tab == std::string::npos ? line.Text.size() : tab;
            std::string_view piece = std::string_view(line.Text).substr(start, end - start);
            // Rebases the accelerator to the piece: in a piece starting at byte 4, the range {6,
            // 7} becomes {2, 3}. A tab belongs to no piece, so an accelerator on it is not
            // underlined.
            int a0 = line.AccelStart - static_cast<int>(start), a1 = line.AccelEnd - static_cast<int>(start);
            bool inPiece = line.AccelStart >= static_cast<int>(start) && line.AccelStart < static_cast<int>(end);
            FCanvas.TextOutUnderlined(x + pos, y, piece, inPiece ? a0 : -1, inPiece ? a1 : -1);
            pos += FCanvas.TextWidth(piece);
            if (tab == std::string::npos) break;
            pos = (pos / FTabWidth + 1) * FTabWidth;
            start = tab + 1;
        }
    }

    // Breaks a paragraph into lines no wider than `width`, at spaces.
    std::vector<TLine> Wrap(const TLine& para, Integer width) {
        std::vector<TLine> lines;
        const std::string& s = para.Text;
        size_t lineStart = 0;
        while (true) {
            size_t lineEnd = lineStart;  // end of the last word that fits
            size_t pos = lineStart;
            while (pos < s.size()) {
                size_t wordStart = pos;
                while (wordStart < s.size() && s[wordStart] == ' ') ++wordStart;
                size_t wordEnd = wordStart;
                while (wordEnd < s.size() && s[wordEnd] != ' ') ++wordEnd;
                if (wordStart == wordEnd) break;
                // The first word of a line skips this test and is taken even if too wide;
                // otherwise the line would stay empty and the loop could not advance. The width is
                // measured from the start of the line, so spaces and tabs between words count.
                if (lineEnd > lineStart && Width(std::string_view(s).substr(lineStart, wordEnd - lineStart)) > width) break;
                lineEnd = wordEnd;
                pos = wordEnd;
            }
            // Only an empty or all-space paragraph gets here; it still yields one line, so blank
            // lines keep their height.
            if (lineEnd == lineStart) lineEnd = s.size();
            lines.push_back(Slice(para, lineStart, lineEnd));
            // Spaces at a break belong to neither line, and trailing spaces do not start another
            // one.
            size_t next = lineEnd;
            while (next < s.size() && s[next] == ' ') ++next;
            if (next >= s.size()) break;
            lineStart = next;
        }
        return lines;
    }

    // Shortens a line that is wider than `width` to end in "...".
    void Ellipsis(TLine& line, Integer width) {
        if (Width(line.Text) <= width) return;
        std::string base = line.Text;
        while (!base.empty()) {
            // Steps back over UTF-8 continuation bytes (10xxxxxx), so that a whole character is
            // removed and never a part of one.
            size_t cut = base.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
            base.erase(cut);
            if (Width(base + "...") <= width) break;
        }
        // An accelerator that was cut off, even partly, is dropped, since its range would now
        // cover the dots. If nothing fits, the line is just "...".
        if (line.AccelEnd > static_cast<int>(base.size())) line.AccelStart = line.AccelEnd = -1;
        line.Text = base + "...";
    }

private:
    static TLine Slice(const TLine& para, size_t from, size_t to) {
        TLine line;
        line.Text = para.Text.substr(from, to - from);
        // The accelerator goes to the line that holds all of it: for bytes 5 to 9, the range {6,
        // 7} becomes {1, 2}. Without one, the start of -1 fails the test.
        if (para.AccelStart >= static_cast<int>(from) && para.AccelEnd <= static_cast<int>(to)) {
            line.AccelStart = para.AccelStart - static_cast<int>(from);
            line.AccelEnd = para.AccelEnd - static_cast<int>(from);
        }
        return line;
    }

    TCanvas& FCanvas;
    Integer FTabWidth = 0;
};

} // namespace

Integer DrawText(TCanvas& canvas, std::string_view text, TRect& rect, Cardinal flags) {
    std::string shown;
    std::pair<int, int> accel{-1, -1};
    if (flags & DT_NOPREFIX) shown = text;
    else accel = StripPrefixes(text, shown);
    // The "&"s are already gone from `shown`; only the underline is given up here.
    if (flags & DT_HIDEPREFIX) accel = {-1, -1};

    // Paragraphs: the text split at line breaks, with the accelerator carried along.
    std::vector<TLine> paragraphs;
    if (!shown.empty()) {
        const bool single = flags & DT_SINGLELINE;
        TLine current;
        for (size_t i = 0; i < shown.size(); ++i) {
            char c = shown[i];
            // `accel` counts bytes in the whole text, while a line counts from its own start. In
            // "ab\ncd" the range {4, 5} becomes {1, 2} in the second paragraph.
            if (static_cast<int>(i) == accel.first) current.AccelStart = static_cast<int>(current.Text.size());
            if (static_cast<int>(i) == accel.second) current.AccelEnd = static_cast<int>(current.Text.size());
            if (c == '\r' || c == '\n') {
                if (single) {
                    current.Text += ' ';
                    continue;
                }
                if (c == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') ++i;
                // Keeps the rule that a paragraph carries a complete range or none.
                if (current.AccelEnd < 0) current.AccelStart = -1;
                paragraphs.push_back(std::move(current));
                current = TLine{};
                continue;
            }
            current.Text += c;
        }
        // The loop never reaches the index just past the text, where the range of a final
        // accelerator ends.
        if (static_cast<int>(shown.size()) == accel.second) current.AccelEnd = static_cast<int>(current.Text.size());
        if (current.AccelEnd < 0) current.AccelStart = -1;
        paragraphs.push_back(std::move(current));
    }

    TFormatter format(canvas, flags);
    const Integer width = rect.Width();
    std::vector<TLine> lines;
    for (const TLine& para : paragraphs) {
        if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) {
            for (TLine& line : format.Wrap(para, width)) lines.push_back(std::move(line));
        } else {
            lines.push_back(para);
        }
    }
    // Runs after wrapping, so each line is shortened separately and the line count stays as it is.
    if (flags & DT_END_ELLIPSIS)
        for (TLine& line : lines) format.Ellipsis(line, width);

    const Integer lineHeight = canvas.TextHeight("Wg");
    const auto height = static_cast<Integer>(lines.size()) * lineHeight;
    // Comes after wrapping and shortening, so the extent is that of the final lines. With
    // DT_WORDBREAK the incoming width decides the breaks, so the caller must set it first.
    if (flags & DT_CALCRECT) {
        Integer widest = 0;
        for (const TLine& line : lines) widest = std::max(widest, format.Width(line.Text));
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + height;
        return height;
    }
    if (lines.empty()) return 0;

    Integer y = rect.Top;
    if (flags & DT_SINGLELINE) {
        // A 16 pixel line in a 30 pixel high rectangle starts 7 pixels below the top.
        if (flags & DT_VCENTER) y = rect.Top + (rect.Height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM) y = rect.Bottom - lineHeight;
    }
    cairo_t* cr = canvas.Handle();
    const TPoint penPos = canvas.PenPos();
    // Undoes the clip on every way out, also when drawing throws.
    struct TRestore {
        cairo_t* Cr;
        ~TRestore() { cairo_restore(Cr); }
    } restore{cr};
    cairo_save(cr);
    if (!(flags & DT_NOCLIP)) {
        // Without this, a path left on the context would become part of the clip region.
        cairo_new_path(cr);
        cairo_rectangle(cr, rect.Left, rect.Top, rect.Width(), rect.Height());
        cairo_clip(cr);
    }
    for (const TLine& line : lines) {
        Integer x = rect.Left;
        if (flags & (DT_CENTER | DT_RIGHT)) {
            Integer w = format.Width(line.Text);
            // DT_CENTER wins when both flags are set. With a width of 100, a 40 pixel line starts
            // 30 pixels in.
            x = (flags & DT_CENTER) ? rect.Left + (width - w) / 2 : rect.Right - w;
        }
        format.Draw(x, y, line);
        y += lineHeight;
    }
    canvas.MoveTo(penPos.X, penPos.Y);
    return height;
}

} // namespace vcl
