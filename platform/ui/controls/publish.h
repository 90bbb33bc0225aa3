/*
 * Turns a list of names into property registrations on a class's publisher.
 * PublishControlProperties hands the names one by one to PublishControlProperty, whose chain of
 * comparisons picks the getter and setter and, where there is one, the default or the test for
 * storing. The names that belong to TWinControl are compiled in only for classes derived from it.
 * Nothing is remembered between names; an unknown one raises an exception and leaves those before
 * it registered.
 */
#pragma once
// Publishing the classic control properties in a descendant: TControl declares them and
// each concrete class publishes the ones it shows, in the order it lists them.
//
//   static void Publish(TPublisher<TPanel>& p) {
//       PublishControlProperties(p, {"Align", "Caption", "Color", "Enabled", "Font",
//                                    "ParentColor", "ParentFont", "TabOrder", "Visible",
//                                    "OnClick", "OnResize"});
//       p.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
//   }

#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "graphics/colors.h"
#include "ui/controls/wincontrol.h"

namespace vcl {

namespace detail {

// Names are compared exactly, so "align" does not find "Align". Each name stands twice in its
// branch, once for the comparison and once for the publisher, and the two must agree. A new
// TControl property belongs before the `if constexpr`; one of TWinControl belongs inside it.
template <typename C>
void PublishControlProperty(TPublisher<C>& p, std::string_view name) {
    // The member pointers below belong to TControl. Checking the base here gives one clear compile
    // error instead of one from each registration.
    static_assert(std::is_base_of_v<TControl, C>);
    using T = TControl;
    // Color, Font and ShowHint have no fixed default and name a test function for storing instead.
    // Color also passes its type information explicitly.
    if (name == "Align") p.Property("Align", &T::Align, &T::SetAlign).Default(alNone);
    else if (name == "Anchors") p.Property("Anchors", &T::Anchors, &T::SetAnchors).Default(TAnchors{akLeft, akTop});
    else if (name == "BiDiMode") p.Property("BiDiMode", &T::BiDiMode, &T::SetBiDiMode).Default(bdLeftToRight);
    else if (name == "Caption") p.Property("Caption", &T::Caption, &T::SetCaption);
    else if (name == "Text") p.Property("Text", &T::Text, &T::SetText);
    else if (name == "Color")
        p.Property("Color", &T::Color, &T::SetColor).Type(ColorTypeInfo()).NoDefault().Stored(&T::IsColorStored);
    else if (name == "DragCursor") p.Property("DragCursor", &T::DragCursor, &T::SetDragCursor).Default(crDrag);
    else if (name == "DragMode") p.Property("DragMode", &T::DragMode, &T::SetDragMode).Default(dmManual);
    else if (name == "Enabled") p.Property("Enabled", &T::Enabled, &T::SetEnabled).Default(true);
    else if (name == "Font") p.Property("Font", &T::Font, &T::SetFont).Stored(&T::IsFontStored);
    else if (name == "ParentBiDiMode") p.Property("ParentBiDiMode", &T::ParentBiDiMode, &T::SetParentBiDiMode).Default(true);
    else if (name == "ParentColor") p.Property("ParentColor", &T::ParentColor, &T::SetParentColor).Default(true);
    else if (name == "ParentFont") p.Property("ParentFont", &T::ParentFont, &T::SetParentFont).Default(true);
    else if (name == "ParentShowHint") p.Property("ParentShowHint", &T::ParentShowHint, &T::SetParentShowHint).Default(true);
    else if (name == "PopupMenu") p.Property("PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
    else if (name == "ShowHint") p.Property("ShowHint", &T::ShowHint, &T::SetShowHint).NoDefault().Stored(&T::IsShowHintStored);
    else if (name == "Visible") p.Property("Visible", &T::Visible, &T::SetVisible).Default(true);
    else if (name == "OnClick") p.Property("OnClick", &T::GetOnClick, &T::SetOnClick);
    else if (name == "OnDblClick") p.Property("OnDblClick", &T::GetOnDblClick, &T::SetOnDblClick);
    else if (name == "OnMouseDown") p.Property("OnMouseDown", &T::GetOnMouseDown, &T::SetOnMouseDown);
    else if (name == "OnMouseMove") p.Property("OnMouseMove", &T::GetOnMouseMove, &T::SetOnMouseMove);
    else if (name == "OnMouseUp") p.Property("OnMouseUp", &T::GetOnMouseUp, &T::SetOnMouseUp);
    else if (name == "OnMouseEnter") p.Property("OnMouseEnter", &T::GetOnMouseEnter, &T::SetOnMouseEnter);
    else if (name == "OnMouseLeave") p.Property("OnMouseLeave", &T::GetOnMouseLeave, &T::SetOnMouseLeave);
    else if (name == "OnMouseWheel") p.Property("OnMouseWheel", &T::GetOnMouseWheel, &T::SetOnMouseWheel);
    else if (name == "OnContextPopup") p.Property("OnContextPopup", &T::GetOnContextPopup, &T::SetOnContextPopup);
    else if (name == "OnDragOver") p.Property("OnDragOver", &T::GetOnDragOver, &T::SetOnDragOver);
    else if (name == "OnDragDrop") p.Property("OnDragDrop", &T::GetOnDragDrop, &T::SetOnDragDrop);
    else if (name == "OnStartDrag") p.Property("OnStartDrag", &T::GetOnStartDrag, &T::SetOnStartDrag);
    else if (name == "OnEndDrag") p.Property("OnEndDrag", &T::GetOnEndDrag, &T::SetOnEndDrag);
    else if (name == "OnResize") p.Property("OnResize", &T::GetOnResize, &T::SetOnResize);
    else if constexpr (std::is_base_of_v<TWinControl, C>) {
        using W = TWinControl;
        // This branch exists only for windowed classes, because pointers to members of TWinControl
        // do not fit any other. For a graphic control "TabOrder" therefore ends in the same error
        // as a misspelt name. The cast gives -1 the property's own type, TTabOrder, rather than
        // int.
        if (name == "TabOrder") p.Property("TabOrder", &W::TabOrder, &W::SetTabOrder).Default(static_cast<TTabOrder>(-1));
        else if (name == "TabStop") p.Property("TabStop", &W::TabStop, &W::SetTabStop).Default(false);
        else if (name == "Ctl3D") p.Property("Ctl3D", &W::Ctl3D, &W::SetCtl3D).Default(true);
        else if (name == "ParentCtl3D") p.Property("ParentCtl3D", &W::ParentCtl3D, &W::SetParentCtl3D).Default(true);
        else if (name == "OnEnter") p.Property("OnEnter", &W::GetOnEnter, &W::SetOnEnter);
        else if (name == "OnExit") p.Property("OnExit", &W::GetOnExit, &W::SetOnExit);
        else if (name == "OnKeyDown") p.Property("OnKeyDown", &W::GetOnKeyDown, &W::SetOnKeyDown);
        else if (name == "OnKeyPress") p.Property("OnKeyPress", &W::GetOnKeyPress, &W::SetOnKeyPress);
        else if (name == "OnKeyUp") p.Property("OnKeyUp", &W::GetOnKeyUp, &W::SetOnKeyUp);
        else throw EPropertyError("No control property named " + std::string(name));
    } else {
        // A wrong name compiles and shows only when the class is published at run time. The name
        // is copied into a std::string because a string_view cannot be joined to a literal with +.
        throw EPropertyError("No control property named " + std::string(name));
    }
}

} // namespace detail

// Publishes the named classic properties of TControl and TWinControl in `p`, in the
// order given. Raises EPropertyError for a name it does not know.
template <typename C>
void PublishControlProperties(TPublisher<C>& p, std::initializer_list<std::string_view> names) {
    // An empty list publishes nothing. A repeated name reaches the publisher again, since names
    // already seen are not tracked. The views must stay valid during the call, as those of string
    // literals do.
    for (std::string_view name : names) detail::PublishControlProperty(p, name);
}

} // namespace vcl
