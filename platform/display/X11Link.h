#pragma once
// The few Xlib calls the display makes, behind plain types: the X headers declare names
// (Screen, Time, ...) that the host's units declare too, so only X11Link.cpp includes them.

#include <cstdint>
#include <string>

namespace X11Link {

struct TEvent {
    enum TKind {
        EvNone, EvButton, EvMotion, EvKey, EvExpose, EvConfigure, EvClose, EvSelectionRequest, EvSelectionClear
    } Kind = EvNone;
    unsigned long Window = 0;
    int X = 0, Y = 0;          // in the window
    int ButtonNumber = 0;      // 1 left, 2 middle, 3 right, 4/5 wheel
    bool Down = false;
    unsigned long KeySym = 0;  // unshifted
    int Width = 0, Height = 0;
    // A request for the selection we own: who asks, for which selection and target, into
    // which property of theirs.
    unsigned long Requestor = 0, Selection = 0, Target = 0, Property = 0, Time = 0;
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

// The CLIPBOARD selection, as UTF-8 text (UTF8_STRING). A window that is never mapped owns
// it for the process.
unsigned long CreateHiddenWindow(void* display);
bool OwnClipboard(void* display, unsigned long window);
unsigned long ClipboardOwner(void* display);
// Answers a request (TARGETS, UTF8_STRING, TEXT or STRING) with the text.
void AnswerSelectionRequest(void* display, const TEvent& request, const std::string& utf8);
// Asks the owner for its text and waits for the answer at most timeoutMs; false when there
// is no owner, no text or no answer in time. Other events stay queued.
bool ReadClipboard(void* display, unsigned long window, std::string& utf8, int timeoutMs);

}  // namespace X11Link

namespace X11Link {
// For tests: a pixel of an X window as 0x00RRGGBB (read back from the server), and a click
// sent through the server at root coordinates (XTest when the server has it, otherwise an
// event sent to the window under the point).
std::uint32_t WindowPixel(void* display, unsigned long window, int x, int y);
bool SendClick(void* display, int rootX, int rootY);
// A key press and release through XTest (false without it), with Control held when asked.
bool SendKey(void* display, unsigned long keysym, bool control);
}  // namespace X11Link
