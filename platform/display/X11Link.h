#pragma once
// The few Xlib calls the display makes, behind plain types: the X headers declare names
// (Screen, Time, ...) that the host's units declare too, so only X11Link.cpp includes them.

#include <cstdint>
#include <string>

namespace X11Link {

struct TEvent {
    enum TKind {
        EvNone, EvButton, EvMotion, EvKey, EvExpose, EvConfigure, EvClose, EvSelectionRequest, EvSelectionClear,
        // Drag and drop between programs: the messages of the protocol, to the window they name.
        EvDndEnter, EvDndPosition, EvDndStatus, EvDndLeave, EvDndDrop, EvDndFinished
    } Kind = EvNone;
    unsigned long Window = 0;
    int X = 0, Y = 0;          // in the window
    int ButtonNumber = 0;      // 1 left, 2 middle, 3 right, 4/5 wheel
    bool Down = false;
    unsigned long KeySym = 0;  // unshifted
    // A key press's text as UTF-8: from the window's input context when it has one (empty
    // while the input method is still composing), else from the keyboard map. Composed when
    // the input method made it out of earlier keys rather than the key alone.
    std::string Text;
    bool Composed = false;
    int Width = 0, Height = 0;
    // A request for the selection we own: who asks, for which selection and target, into
    // which property of theirs.
    unsigned long Requestor = 0, Selection = 0, Target = 0, Property = 0, Time = 0;
    // Drag and drop: the other side's window; on enter whether it offers a file list; on
    // position the pointer at root coordinates (X, Y) and the action the source suggests; on
    // status and finished whether the target takes the drop and with which action. Actions
    // are DndCopy, DndMove or DndLink.
    unsigned long DndPeer = 0;
    bool DndFiles = false, DndAccept = false;
    int DndAction = 0;
};

constexpr int DndCopy = 1, DndMove = 2, DndLink = 4;

void* Open(const char* name);
void Close(void* display);
int ConnectionFd(void* display);
unsigned long CreateWindow(void* display, int x, int y, int width, int height, const char* title);
void MoveResize(void* display, unsigned long window, int x, int y, int width, int height);
void Destroy(void* display, unsigned long window);
// 32-bit 0x00RRGGBB pixels, rows top-down, rowBytes a row (width * 4 when 0).
void PutPixels(void* display, unsigned long window, const std::uint32_t* pixels, int width, int height, int rowBytes = 0);
void Flush(void* display);
// The next pending event; false when none is pending.
bool NextEvent(void* display, TEvent* event);
// Whether a key press or release is among the events read from the server, which stay queued.
bool KeyEventQueued(void* display);
// Whether events read from the server wait in the connection's queue; reads nothing more.
bool EventsQueued(void* display);

// The input method (XIM) of the locale: null when there is none to be had, as under a bare
// server without one. A window given an input context has its key presses read through it;
// the context goes with the window (Destroy) or with the input method.
void* OpenInputMethod(void* display);
void CloseInputMethod(void* display, void* im);
bool AttachInputContext(void* display, void* im, unsigned long window);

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

// Drag and drop between programs (the XDND protocol, files as a text/uri-list). A window
// takes drops once marked aware; DndWindowAt finds the aware window under a root point (0
// when there is none).
void SetDndAware(void* display, unsigned long window);
unsigned long DndWindowAt(void* display, int rootX, int rootY);
// The source's side: owns the drag's selection, then tells the target of the drag.
bool OwnDndSelection(void* display, unsigned long window);
void DndEnter(void* display, unsigned long target, unsigned long source);
void DndPosition(void* display, unsigned long target, unsigned long source, int rootX, int rootY, int action);
void DndLeave(void* display, unsigned long target, unsigned long source);
void DndDrop(void* display, unsigned long target, unsigned long source);
// The target's side: answers a position, asks for the file list, and ends the drop.
void DndStatus(void* display, unsigned long source, unsigned long target, bool accept, int action);
bool ReadDndFiles(void* display, unsigned long window, std::string& uriList, int timeoutMs);
void DndFinished(void* display, unsigned long source, unsigned long target, bool accepted, int action);
// Whether a selection request asks for the drag's selection, and the answer to one.
bool IsDndRequest(void* display, const TEvent& request);
void AnswerDndRequest(void* display, const TEvent& request, const std::string& uriList);

}  // namespace X11Link

namespace X11Link {
// For tests: a pixel of an X window as 0x00RRGGBB (read back from the server), and a click
// sent through the server at root coordinates (XTest when the server has it, otherwise an
// event sent to the window under the point).
std::uint32_t WindowPixel(void* display, unsigned long window, int x, int y);
bool SendClick(void* display, int rootX, int rootY);
// A key press and release through XTest (false without it), with Control held when asked. A
// key symbol the keyboard map lacks is first given to an unused key code.
bool SendKey(void* display, unsigned long keysym, bool control);
// The pointer moved to a root point, and the left button pressed or let go, through XTest
// (false without it).
bool SendMotion(void* display, int rootX, int rootY);
bool SendButton(void* display, bool down);
}  // namespace X11Link
