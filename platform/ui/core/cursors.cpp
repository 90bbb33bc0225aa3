/*
 * Turns a cursor value into the spelling of its constant with one switch, so crHSplit gives
 * "crHSplit". The results are string literals: they stay valid for the whole run and must not be
 * freed.
 */
#include "ui/core/cursors.h"

namespace vcl {

const char* CursorName(TCursor cursor) {
    switch (cursor) {
    case crDefault: return "crDefault";
    case crNone: return "crNone";
    case crArrow: return "crArrow";
    case crCross: return "crCross";
    case crIBeam: return "crIBeam";
    case crSizeNESW: return "crSizeNESW";
    case crSizeNS: return "crSizeNS";
    case crSizeNWSE: return "crSizeNWSE";
    case crSizeWE: return "crSizeWE";
    case crUpArrow: return "crUpArrow";
    case crHourGlass: return "crHourGlass";
    case crDrag: return "crDrag";
    case crNoDrop: return "crNoDrop";
    case crHSplit: return "crHSplit";
    case crVSplit: return "crVSplit";
    case crMultiDrag: return "crMultiDrag";
    case crSQLWait: return "crSQLWait";
    case crNo: return "crNo";
    case crAppStart: return "crAppStart";
    case crHelp: return "crHelp";
    case crHandPoint: return "crHandPoint";
    case crSizeAll: return "crSizeAll";
    // An unlisted value gives an empty string rather than null, so the result can be used without
    // a null check.
    default: return "";
    }
}

} // namespace vcl
