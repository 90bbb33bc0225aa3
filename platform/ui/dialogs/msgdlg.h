#pragma once
// Message boxes built from our own forms: MessageDlg and its relatives, ShowMessage, and
// the classic MessageBox with MB_ flags. Each box shows the stock icon of its type, sizes
// itself to its text (long lines wrap), sits in the middle of the screen unless given a
// place, and beeps the type's sound when it shows.

#include <initializer_list>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"
#include "ui/core/metrics.h"
#include "ui/forms/form.h"

namespace vcl {

VCL_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)
VCL_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll,
         mbHelp)
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The modal result a button gives (mrNone for mbHelp) and its caption ("&Yes", "OK" ...).
TModalResult MsgDlgButtonResult(TMsgDlgBtn button);
std::string MsgDlgButtonCaption(TMsgDlgBtn button);

// The box of a message, not shown: a TForm with the controls "Message" (the text),
// "Image" (the icon; absent for mtCustom) and one button per member of `buttons`, named
// "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll",
// "Help", in that order. The default button is OK, else Yes, else the first; the cancel
// button (Escape) is Cancel, else No, else OK when it is the only one. The caption is
// "Warning", "Error", "Information", "Confirm", or the application's title for mtCustom.
// The caller frees the form.
TForm* CreateMessageDialog(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons);

// Shows the box modally and returns the modal result of the button chosen. Help shows
// the help of `helpContext` (Application().HelpContext) and leaves the box open.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpContext);
// The same with the box's top left corner at (x, y) on the screen; -1 centres that axis.
int MessageDlgPos(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpContext,
                  Integer x, Integer y);

// A box with the text and OK, titled with the application's title.
void ShowMessage(const std::string& msg);
void ShowMessageFmt(std::string_view format, std::initializer_list<TVarRec> args);
// At (x, y) on the screen.
void ShowMessagePos(const std::string& msg, Integer x, Integer y);

// MessageBox button sets and choices (the icons MB_ICON* and MB_OK are in ui/core/metrics.h).
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The classic message box: the buttons of the low four bits of `flags`, the icon of
// MB_ICON*, the default button of MB_DEFBUTTONn; returns IDOK, IDCANCEL, IDYES ... . Escape
// answers IDCANCEL where there is a Cancel button and IDOK for a lone OK; Yes/No and
// Abort/Retry/Ignore have to be answered. An empty caption shows the application's title.
int MessageBox(const std::string& text, const std::string& caption, UINT flags);

} // namespace vcl
