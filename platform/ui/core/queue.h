#pragma once
// The message queue: one per program. Posted messages come first, then input from the
// backend (turned into messages addressed to the focused window or the window under the
// pointer at the moment they are taken from the queue), then WM_PAINT for windows that
// need painting, then WM_TIMER for due timers.

#include <functional>
#include <string>

#include "ui/core/messages.h"

namespace vcl {

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the first message for `hwnd` or one of its
// child windows (null: any) with a number from `filterMin` to `filterMax` (both 0: any).
// Never waits.
bool PeekMessage(TMsg& msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits for a message and removes it; false for WM_QUIT.
bool GetMessage(TMsg& msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Waits until a message is available (input, a posted message, a due timer, painting).
void WaitMessage();
// Posts the WM_CHAR (WM_SYSCHAR) messages of a key-down message's characters. Returns
// whether it posted any.
bool TranslateMessage(const TMsg& msg);
// Hands the message to its window; WM_TIMER without a window calls the timer's callback.
LRESULT DispatchMessage(const TMsg& msg);
void PostQuitMessage(int exitCode);

// The same number for the same name (compared without regard to case), from 0xC000 on.
UINT RegisterWindowMessage(const std::string& name);

// ---- keyboard state, as the program has seen it so far ----
// High bit set (the value is negative) while the key is down; bit 0 toggles on each press.
std::int16_t GetKeyState(int virtualKey);
// The state of the key as the latest input says, before the program has read it.
std::int16_t GetAsyncKeyState(int virtualKey);

// ---- timers ----
using TTimerProc = std::function<void()>;
// Creates or replaces timer `id` of `hwnd`: WM_TIMER every `elapse` milliseconds of
// Clock(). With a null window a new id is returned and the timer's WM_TIMER calls `proc`
// when dispatched. Returns 0 on failure.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TTimerProc proc = {});
bool KillTimer(HWND hwnd, UINT id);

} // namespace vcl
