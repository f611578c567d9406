#pragma once
// The few Xlib calls the display makes, behind plain types: the X headers declare names
// (Screen, Time, ...) that the host's units declare too, so only X11Link.cpp includes them.

#include <cstdint>

namespace X11Link {

struct TEvent {
    enum TKind { EvNone, EvButton, EvMotion, EvKey, EvExpose, EvConfigure, EvClose } Kind = EvNone;
    unsigned long Window = 0;
    int X = 0, Y = 0;          // in the window
    int ButtonNumber = 0;      // 1 left, 2 middle, 3 right, 4/5 wheel
    bool Down = false;
    unsigned long KeySym = 0;  // unshifted
    int Width = 0, Height = 0;
};

void* Open(const char* name);
void Close(void* display);
int ConnectionFd(void* display);
unsigned long CreateWindow(void* display, int x, int y, int width, int height, const char* title);
void MoveResize(void* display, unsigned long window, int x, int y, int width, int height);
void Destroy(void* display, unsigned long window);
// 32-bit 0x00RRGGBB pixels, rows top-down, width * 4 bytes a row.
void PutPixels(void* display, unsigned long window, const std::uint32_t* pixels, int width, int height);
void Flush(void* display);
// The next pending event; false when none is pending.
bool NextEvent(void* display, TEvent* event);

}  // namespace X11Link

namespace X11Link {
// For tests: a pixel of an X window as 0x00RRGGBB (read back from the server), and a click
// sent through the server at root coordinates (XTest when the server has it, otherwise an
// event sent to the window under the point).
std::uint32_t WindowPixel(void* display, unsigned long window, int x, int y);
bool SendClick(void* display, int rootX, int rootY);
}  // namespace X11Link
