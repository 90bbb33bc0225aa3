#include "backend/x11/x11cursors.h"

#include <X11/cursorfont.h>

namespace vcl::x11 {

unsigned FontShapeForCursor(std::int16_t cursor) {
    // The cursor font has no two-headed diagonal arrows; its corner arrows point the way a
    // diagonal size grip drags.
    switch (cursor) {
    case -3: return XC_crosshair;            // crCross
    case -4: return XC_xterm;                // crIBeam
    case -6: return XC_bottom_left_corner;   // crSizeNESW
    case -7: return XC_sb_v_double_arrow;    // crSizeNS
    case -8: return XC_bottom_right_corner;  // crSizeNWSE
    case -9: return XC_sb_h_double_arrow;    // crSizeWE
    case -10: return XC_sb_up_arrow;         // crUpArrow
    case -11: return XC_watch;               // crHourGlass
    case -12: return XC_dotbox;              // crDrag
    case -13: return XC_X_cursor;            // crNoDrop
    case -14: return XC_sb_h_double_arrow;   // crHSplit
    case -15: return XC_sb_v_double_arrow;   // crVSplit
    case -16: return XC_dotbox;              // crMultiDrag
    case -17: return XC_watch;               // crSQLWait
    case -18: return XC_X_cursor;            // crNo
    case -19: return XC_watch;               // crAppStart
    case -20: return XC_question_arrow;      // crHelp
    case -21: return XC_hand2;               // crHandPoint
    case -22: return XC_fleur;               // crSizeAll
    default: return XC_left_ptr;             // crDefault, crArrow and application cursors
    }
}

} // namespace vcl::x11
