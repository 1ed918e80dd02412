#pragma once

#include <utility>

#include "win32/Windows.h"

// Small owners of Win32 handles and GDI objects: each gives back what it holds when it goes
// out of scope, on every path out.
namespace kairon::win32 {

// A kernel handle (a file's, ...), closed at the end; null and INVALID_HANDLE_VALUE hold none.
class ScopedHandle {
  public:
    explicit ScopedHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~ScopedHandle()
    {
        if (*this)
            CloseHandle(m_handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE m_handle;
};

// A GDI object (a font, a brush, ...), deleted at the end.
template <class Object> class ScopedGdiObject {
  public:
    explicit ScopedGdiObject(Object object = nullptr) : m_object(object) {}
    ~ScopedGdiObject()
    {
        if (m_object)
            DeleteObject(m_object);
    }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;

    Object get() const { return m_object; }
    // Holds the new object and deletes the one held before.
    void reset(Object object) { ScopedGdiObject former(std::exchange(m_object, object)); }

  private:
    Object m_object;
};
using ScopedFont = ScopedGdiObject<HFONT>;

// A window's device context from GetDC (the screen's for null), released at the end.
class ScopedGetDC {
  public:
    explicit ScopedGetDC(HWND window) : m_window(window), m_dc(GetDC(window)) {}
    ~ScopedGetDC()
    {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;

    operator HDC() const { return m_dc; }

  private:
    HWND m_window;
    HDC m_dc;
};

// An object selected into a device context; the one it replaced is selected again at the end.
class ScopedSelectObject {
  public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_former(SelectObject(dc, object)) {}
    ~ScopedSelectObject() { SelectObject(m_dc, m_former); }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

  private:
    HDC m_dc;
    HGDIOBJ m_former;
};

// A COM interface, released at the end.
template <class Interface> class ScopedComPtr {
  public:
    explicit ScopedComPtr(Interface* pointer = nullptr) : m_pointer(pointer) {}
    ~ScopedComPtr()
    {
        if (m_pointer)
            m_pointer->Release();
    }
    ScopedComPtr(const ScopedComPtr&) = delete;
    ScopedComPtr& operator=(const ScopedComPtr&) = delete;

    Interface* get() const { return m_pointer; }
    Interface* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

  private:
    Interface* m_pointer;
};

} // namespace kairon::win32
