#pragma once
// Finding :name parameters in SQL text, and writing the text with the placeholders an
// engine binds by number.
//
// A parameter is ':' followed by a name (a letter or '_', then letters, digits, '_'; bytes
// of UTF-8 characters count as letters) or by a double-quoted name (:"Unit price").
// Nothing inside string literals, quoted identifiers or comments is a parameter, and "::"
// (PostgreSQL's cast) is kept as it is. Names compare without regard to ASCII case: every
// use of one name is one parameter.

#include <string>
#include <vector>

#include "rtl/object.h"

namespace vcl {

// How placeholders are written: '?' per use, "?N" (SQLite) or "$N" (PostgreSQL), N being
// the 1-based number of the parameter among the distinct names.
VCL_ENUM(TParamStyle, psQuestion, psNumbered, psDollar)

// What the scanner treats as quoted besides '...', "..." and the two comment forms:
// sdSQLite adds [identifiers] and `identifiers`; sdPostgreSQL adds E'...' escape strings,
// $tag$...$tag$ strings and nested /* */ comments.
VCL_ENUM(TSQLDialect, sdSQLite, sdPostgreSQL)

struct TParsedSQL {
    std::string Text;                // the SQL with placeholders in place of the parameters
    std::vector<std::string> Names;  // distinct names, in order of first use (as first written)
    std::vector<int> Uses;           // per placeholder in the text, its index into Names
    bool HasPositional = false;      // sdSQLite: the text itself holds a '?' placeholder
};

TParsedSQL ParseSQLText(const std::string& sql, TParamStyle style, TSQLDialect dialect);

// Whether `word` (a keyword, compared without regard to case) occurs in the text outside
// quotes and comments.
bool SQLHasWord(const std::string& sql, TSQLDialect dialect, const std::string& word);

// The first keyword of the statement (upper case), after blanks, comments and '('; "" for none.
std::string FirstSQLKeyword(const std::string& sql);

} // namespace vcl
