/*
 * Scans SQL text just far enough to find parameters and words without parsing the grammar.
 * SkipQuoted is the shared base: at each position the scanners first let it jump over strings,
 * quoted names and comments, so what stands inside them is never taken for a parameter or keyword.
 * ParseSQLText copies the text, replaces each :name by the driver's placeholder and records the
 * names. What counts as quoted depends on the dialect, so the caller has to pass the one the text
 * is written in.
 */
#include "db/sql/sqltext.h"

#include "rtl/sysutils.h"

namespace vcl {

namespace {
// Bytes from 0x80 up count as letters, which keeps UTF-8 names in one piece.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Scans one piece of quoted text or comment starting at `i`; returns the index past it, or
// `i` itself when nothing quoted starts there. Unterminated pieces run to the end.
size_t SkipQuoted(const std::string& s, size_t i, TSQLDialect dialect) {
    const size_t n = s.size();
    char c = s[i];
    auto closeDoubled = [&](char quote, size_t from) {
        size_t j = from;
        while (j < n) {
            if (s[j] == quote) {
                // A doubled quote stands for one quote inside the piece: 'it''s' ends at its last
                // quote, not in the middle.
                if (j + 1 < n && s[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    if (c == '\'') {
        // E'...' strings take backslash escapes; the E must not end an identifier.
        bool escapes = dialect == sdPostgreSQL && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                       (i < 2 || !IsNameChar(static_cast<unsigned char>(s[i - 2])));
        // The index is on the quote itself; the E before it was already passed as an ordinary
        // character. In a plain string a backslash means nothing, so 'C:\' ends at that quote.
        if (!escapes) return closeDoubled('\'', i + 1);
        size_t j = i + 1;
        while (j < n) {
            if (s[j] == '\\') {
                // Skips the escaped character too, so the quote in E'it\'s' does not end the
                // string.
                j += 2;
                continue;
            }
            if (s[j] == '\'') {
                if (j + 1 < n && s[j + 1] == '\'') {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == '"') return closeDoubled('"', i + 1);
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        size_t j = s.find('\n', i);
        return j == std::string::npos ? n : j + 1;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        int depth = 1;
        size_t j = i + 2;
        while (j < n && depth > 0) {
            if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
                --depth;
                j += 2;
            } else if (dialect == sdPostgreSQL && s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
                ++depth;
                j += 2;
            } else {
                ++j;
            }
        }
        return j;
    }
    if (dialect == sdSQLite) {
        if (c == '[') {
            size_t j = s.find(']', i + 1);
            return j == std::string::npos ? n : j + 1;
        }
        if (c == '`') return closeDoubled('`', i + 1);
    }
    if (dialect == sdPostgreSQL && c == '$' && (i == 0 || !IsNameChar(static_cast<unsigned char>(s[i - 1])))) {
        // $tag$ ... $tag$; a tag does not start with a digit, so $1 is not one.
        size_t j = i + 1;
        if (j < n && s[j] >= '0' && s[j] <= '9') return i;
        while (j < n && IsNameChar(static_cast<unsigned char>(s[j]))) ++j;
        // Without a second $ this is no tag; returning i makes the caller treat the $ as an
        // ordinary character.
        if (j >= n || s[j] != '$') return i;
        // The tag includes both dollar signs, so $$ is a tag too, and $a$ text may contain $$
        // without ending.
        std::string tag = s.substr(i, j - i + 1);
        size_t end = s.find(tag, j + 1);
        return end == std::string::npos ? n : end + tag.size();
    }
    return i;
}
} // namespace

TParsedSQL ParseSQLText(const std::string& sql, TParamStyle style, TSQLDialect dialect) {
    TParsedSQL out;
    out.Text.reserve(sql.size());
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        size_t past = SkipQuoted(sql, i, dialect);
        if (past != i) {
            // Quoted pieces are copied unchanged, so the colon in '12:30' starts no parameter.
            out.Text.append(sql, i, past - i);
            i = past;
            continue;
        }
        char c = sql[i];
        // PostgreSQL has operators written with ?, so there it says nothing about placeholders.
        if (c == '?' && dialect == sdSQLite) out.HasPositional = true;
        if (c != ':') {
            out.Text += c;
            ++i;
            continue;
        }
        // Both colons of a PostgreSQL cast are taken at once; otherwise the second one in x::text
        // would start a parameter named text.
        if (i + 1 < n && sql[i + 1] == ':') {
            out.Text += "::";
            i += 2;
            continue;
        }
        std::string name;
        size_t end = i + 1;
        if (end < n && sql[end] == '"') {
            size_t close = sql.find('"', end + 1);
            // An empty or unclosed quoted name is no parameter. Only the colon is copied, and the
            // next round handles the quote as usual.
            if (close == std::string::npos || close == end + 1) {
                out.Text += c;
                ++i;
                continue;
            }
            name = sql.substr(end + 1, close - end - 1);
            end = close + 1;
        } else if (end < n && IsNameStart(static_cast<unsigned char>(sql[end]))) {
            while (end < n && IsNameChar(static_cast<unsigned char>(sql[end]))) ++end;
            name = sql.substr(i + 1, end - i - 1);
        } else {
            out.Text += c;
            ++i;
            continue;
        }
        int index = -1;
        // Names match without regard to case, and the first spelling is kept. "a = :x AND b = :Y
        // OR c = :X" gives the names x and Y, the uses 0, 1, 0 and, in numbered style, ?1, ?2 and
        // ?1.
        for (size_t k = 0; k < out.Names.size(); ++k)
            if (SameText(out.Names[k], name)) {
                index = static_cast<int>(k);
                break;
            }
        if (index < 0) {
            index = static_cast<int>(out.Names.size());
            out.Names.push_back(name);
        }
        // One entry per occurrence: with psQuestion, the placeholders carry no number and this
        // order is the only link to the names.
        out.Uses.push_back(index);
        switch (style) {
        case psQuestion: out.Text += '?'; break;
        case psNumbered: out.Text += '?' + std::to_string(index + 1); break;
        case psDollar: out.Text += '$' + std::to_string(index + 1); break;
        }
        i = end;
    }
    return out;
}

bool SQLHasWord(const std::string& sql, TSQLDialect dialect, const std::string& word) {
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        size_t past = SkipQuoted(sql, i, dialect);
        if (past != i) {
            i = past;
            continue;
        }
        if (!IsNameChar(static_cast<unsigned char>(sql[i]))) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
        // Whole words are compared, so RETURNING is not found in returning_id.
        if (SameText(std::string_view(sql).substr(start, i - start), word)) return true;
    }
    return false;
}

std::string FirstSQLKeyword(const std::string& sql) {
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(sql[i]);
        // Opening brackets are passed over, so "(SELECT 1)" yields SELECT.
        if (c <= ' ' || c == '(') {
            ++i;
            continue;
        }
        if ((c == '-' && i + 1 < n && sql[i + 1] == '-') || (c == '/' && i + 1 < n && sql[i + 1] == '*')) {
            // The dialect only decides here whether block comments nest, as just comments reach
            // this call.
            i = SkipQuoted(sql, i, sdPostgreSQL);
            continue;
        }
        break;
    }
    size_t start = i;
    while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
    // The result is in upper case, which the SQLite driver's comparisons rely on; it is empty when
    // no word starts here.
    return UpperCase(sql.substr(start, i - start));
}

} // namespace vcl
