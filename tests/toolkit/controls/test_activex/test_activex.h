#pragma once
// A DLL of two ActiveX test controls, created through its class factory
// without registration: one activates window-less, one in a child window.

#include <windows.h>

namespace test_activex {

// Activates window-less; its hit area is the left half of its rectangle.
constexpr CLSID kWindowlessClsid = {0x5B0D7E21, 0x8C3A, 0x4F61, {0x9E, 0x27, 0x41, 0xC2, 0x7A, 0x10, 0x6D, 0x01}};
// Activates in a child window of its own.
constexpr CLSID kWindowedClsid = {0x5B0D7E21, 0x8C3A, 0x4F61, {0x9E, 0x27, 0x41, 0xC2, 0x7A, 0x10, 0x6D, 0x02}};
constexpr COLORREF kWindowlessColour = RGB(0x20, 0xA0, 0x60);
constexpr COLORREF kWindowedColour = RGB(0xC0, 0x40, 0x80);
constexpr wchar_t kChildClass[] = L"TarnvexTestActiveXChild";
constexpr int kMaxMessages = 256;

struct State {
    // Objects made and not yet deleted, and the references they still count.
    LONG liveObjects;
    LONG objectReferences;
    // References the objects hold on the container's objects.
    LONG heldContainerReferences;
    // What Release answered when an object let go of its client site, and of the frame.
    LONG lastClientSiteRelease;
    LONG lastFrameRelease;
    // Running locks the container holds on the objects.
    LONG runningLocks;
    // The container's enumerator handed back the object itself.
    BOOL enumeratedSelf;
    // The messages a window-less object was given, in order.
    UINT messages[kMaxMessages];
    LONG messageCount;
};

}  // namespace test_activex

extern "C" __declspec(dllimport) test_activex::State* TestActiveXState();
