// A list whose press starts a drag: once the drag has the mouse, the list no longer
// follows it as a press of its own.

#include "stdctrls_fixture.h"
#include "ui/stdctrls/listbox.h"

using namespace stdtest;

namespace {
class ListBoxDragTest : public TFormFixture {};
} // namespace

TEST_F(ListBoxDragTest, AListGivesUpItsPressWhenADragTakesTheMouse) {
    auto* list = Make<TListBox>("ListBox1", Bounds(10, 10, 150, 200));
    for (const char* s : {"alpha", "beta", "gamma"}) list->Items()->Add(s);
    list->OnMouseDown = [list](TObject*, TMouseButton button, TShiftState, Integer, Integer) {
        if (button == mbLeft) list->BeginDrag(false);
    };
    tk::ProcessMessages();
    auto centre = [list](int index) {
        TRect r = list->ItemRect(index);
        return TPoint{r.Left + 5, r.Top + r.Height() / 2};
    };
    tk::Drag(tk::ScreenPoint(list, centre(0)), tk::ScreenPoint(list, {5, 150}));
    EXPECT_FALSE(list->Dragging());
    EXPECT_EQ(list->ItemIndex(), 0) << "the press selected, the drag did not";
    tk::MouseMove(list, centre(1));
    tk::MouseMove(list, centre(2));
    EXPECT_EQ(list->ItemIndex(), 0) << "moving without a button selects nothing";
}
