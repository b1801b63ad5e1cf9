// The main window's application messages. They keep their Windows numbers
// (WM_USER + n) and are delivered as posted Qt events of type
// QEvent::User + the same number, handled once the event loop runs.
#pragma once

#include <cstdint>
#include <functional>

namespace lumeris {

inline constexpr unsigned WM_USER = 0x400;
inline constexpr unsigned WM_UPDATE_CURSOR_MENU = WM_USER + 0x67;
inline constexpr unsigned WM_WAVCAL_CHANGED = WM_USER + 0x68;
inline constexpr unsigned WM_ETCPARA_CHANGED = WM_USER + 0x69;
inline constexpr unsigned WM_RRCPARA_CHANGED = WM_USER + 0x6A;
inline constexpr unsigned WM_AICPARA_CHANGED = WM_USER + 0x6B;
inline constexpr unsigned WM_REFDATA_CHANGED = WM_USER + 0x6C;
inline constexpr unsigned WM_DARKDATA_CHANGED = WM_USER + 0x6D;
inline constexpr unsigned WM_SET_CURSOR_MENU_AUTOCHECK = WM_USER + 0x78;

// Posts Msg with wParam to the main window; never calls its handler
// synchronously.
using MessagePoster = std::function<void(unsigned Msg, std::intptr_t WParam)>;

} // namespace lumeris
