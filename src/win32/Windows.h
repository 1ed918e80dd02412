#pragma once

// windows.h with the window's settings: Wide calls, no min/max macros, Windows 10 calls
// (per-monitor DPI) declared.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
