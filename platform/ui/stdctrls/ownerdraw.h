#pragma once
// Owner drawing of list items: the records CN_DRAWITEM and CN_MEASUREITEM carry (LParam),
// the item states, and the events of owner-drawn list boxes and combo boxes.

#include <cstdint>

#include "ui/controls/wincontrol.h"

namespace vcl {

// The state of an item being drawn; the bits are those of DRAWITEMSTRUCT::itemState.
VCL_ENUM(TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
         odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;

using TDrawItemEvent = TEvent<void(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TEvent<void(TWinControl* Control, Integer Index, Integer& Height)>;

constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;            // the item's index; 0xFFFFFFFF for none (an empty list)
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    HDC hDC = nullptr;          // the context to draw on
    TRect rcItem;               // in that context's coordinates
    std::uintptr_t itemData = 0;
};
using TDrawItemStruct = DRAWITEMSTRUCT;

struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;        // in: the fixed item height; out: the item's height
    std::uintptr_t itemData = 0;
};
using TMeasureItemStruct = MEASUREITEMSTRUCT;

} // namespace vcl
