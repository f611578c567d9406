// Xlib behind the plain interface of X11Link.h.

#include "platform/display/X11Link.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <clocale>
#include <initializer_list>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace X11Link {

namespace {
// Turns calls with plain handles into Xlib requests, and X events into TEvent records that
// NextEvent hands out one at a time. The connection from Open goes into the other calls. Key text
// depends on a shared registry of input contexts: OpenInputMethod, then AttachInputContext for a
// window, after which ReadKeyText finds the context by connection and window. Clipboard and drag
// and drop both run on X selections: the owner answers SelectionRequest events, while a reader
// asks and waits in ReadSelection. The last functions fake input and read pixels back from the
// server.
Atom DeleteAtom(::Display* dpy) { return XInternAtom(dpy, "WM_DELETE_WINDOW", False); }
}  // namespace

void* Open(const char* name) { return XOpenDisplay(name); }

void Close(void* display) { XCloseDisplay(static_cast<::Display*>(display)); }

int ConnectionFd(void* display) { return ConnectionNumber(static_cast<::Display*>(display)); }

// Width and height must be at least 1: the server refuses a window of size zero, and a negative
// number would turn into a huge unsigned one. The requests are only buffered here, so the window
// may not exist on the server until something flushes the connection.
unsigned long CreateWindow(void* display, int x, int y, int width, int height, const char* title) {
    auto* dpy = static_cast<::Display*>(display);
    int screen = DefaultScreen(dpy);
    XSetWindowAttributes attrs{};
    // NextEvent can only report what is selected here. StructureNotifyMask brings the
    // ConfigureNotify events that become EvConfigure; client messages and selection requests
    // arrive without a mask.
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       KeyReleaseMask | StructureNotifyMask;
    attrs.background_pixel = BlackPixel(dpy, screen);
    Window w = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask | CWBackPixel, &attrs);
    Atom del = DeleteAtom(dpy);
    // With this protocol registered, the window manager's close button sends a client message,
    // which ReadClientMessage turns into EvClose. Without it the window manager would typically
    // cut the connection.
    XSetWMProtocols(dpy, w, &del, 1);
    XStoreName(dpy, w, title);
    // Mapping comes last, so that the event mask, the close protocol and the title are in place
    // before the window can appear and get its first Expose.
    XMapWindow(dpy, w);
    return w;
}

// The same limits hold as in CreateWindow: both sizes must be at least 1. This is a request; the
// size in force comes back as an EvConfigure event.
void MoveResize(void* display, unsigned long window, int x, int y, int width, int height) {
    XMoveResizeWindow(static_cast<::Display*>(display), window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
}

namespace {
// The input contexts of our windows, by connection and window.
struct TInputContexts {
    // Guards the map alone and is not recursive: code that holds it must not call InputContextOf
    // or DropInputContext, which take it themselves.
    std::mutex lock;
    // The input method is kept beside its context so that CloseInputMethod can pick out the
    // contexts that belong to it.
    std::map<std::pair<::Display*, Window>, std::pair<XIM, XIC>> contexts;
};
// Never freed: the display is closed by a static of its own at exit, after statics of this
// file would be gone, and closing destroys the windows' contexts through this registry.
TInputContexts& InputContexts() {
    static auto* all = new TInputContexts;
    return *all;
}
// Null when the window has no context, which ReadKeyText takes as the sign to use the plain
// keyboard map. The lock covers only the lookup, so the context must not be used after the window
// is destroyed, its context replaced or its input method closed.
XIC InputContextOf(::Display* dpy, Window window) {
    auto& all = InputContexts();
    std::lock_guard guard(all.lock);
    auto it = all.contexts.find({dpy, window});
    return it == all.contexts.end() ? nullptr : it->second.second;
}
// Does nothing for a window without a context, so Destroy and AttachInputContext can call it
// unconditionally. The entry leaves the map under the lock, but the Xlib call follows after the
// lock is released.
void DropInputContext(::Display* dpy, Window window) {
    XIC ic = nullptr;
    {
        auto& all = InputContexts();
        std::lock_guard guard(all.lock);
        auto it = all.contexts.find({dpy, window});
        if (it == all.contexts.end()) return;
        ic = it->second.second;
        all.contexts.erase(it);
    }
    XDestroyIC(ic);
}
}  // namespace

void Destroy(void* display, unsigned long window) {
    auto* dpy = static_cast<::Display*>(display);
    // The context refers to the window as its client and focus window, so it goes first, while the
    // window still exists. This also keeps a later window with the same id from finding a stale
    // entry.
    DropInputContext(dpy, window);
    XDestroyWindow(dpy, window);
}

namespace {
XIM OpenInputMethodOfLocale(::Display* dpy) {
    // Xlib has no input method support for a locale it does not know; the null result makes
    // AttachInputContext answer false, and keys then go through the plain map.
    if (!XSupportsLocale()) return nullptr;
    XSetLocaleModifiers("");
    XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!im) {
        // The named input method is not running: the locale's own (compose sequences) serves.
        XSetLocaleModifiers("@im=none");
        im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    }
    return im;
}
}  // namespace

void* OpenInputMethod(void* display) {
    auto* dpy = static_cast<::Display*>(display);
    // The input method takes its character set from the locale's character type at opening.
    // The plain C one has no compose sequences, so then the user's (else any UTF-8 one) is
    // chosen for the opening only: the process's own character type stays as it was.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    // A copy is needed: the next setlocale call may overwrite or free the string that ctype points
    // to, and the name is used again at the end to restore the setting.
    const std::string current = ctype ? ctype : "C";
    if (current != "C" && current != "POSIX") return OpenInputMethodOfLocale(dpy);
    const char* chosen = std::setlocale(LC_CTYPE, "");
    // A failed call leaves the locale unchanged, and the user's setting may itself be the plain
    // one; both cases end in the UTF-8 fallback. If that is not installed either, opening is still
    // tried with what is set.
    if (!chosen || std::string(chosen) == "C" || std::string(chosen) == "POSIX") std::setlocale(LC_CTYPE, "C.UTF-8");
    XIM im = OpenInputMethodOfLocale(dpy);
    // Restored whether or not the opening succeeded. An open input method keeps the locale it was
    // opened with, so this does not take its compose sequences away.
    std::setlocale(LC_CTYPE, current.c_str());
    return im;
}

// Contexts must be destroyed before their input method is closed. They are therefore gathered and
// taken out of the registry first, which also makes later lookups for those windows answer null,
// then destroyed outside the lock, and only then is the method closed.
void CloseInputMethod(void* display, void* im) {
    if (!im) return;
    auto* dpy = static_cast<::Display*>(display);
    std::vector<XIC> going;
    {
        auto& all = InputContexts();
        std::lock_guard guard(all.lock);
        for (auto it = all.contexts.begin(); it != all.contexts.end();) {
            // Only this connection's contexts of this method go; another connection may have
            // windows with the same ids.
            if (it->first.first == dpy && it->second.first == static_cast<XIM>(im)) {
                going.push_back(it->second.second);
                // erase hands back the next position, so the iterator moves on by itself only in
                // the other branch.
                it = all.contexts.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (XIC ic : going) XDestroyIC(ic);
    XCloseIM(static_cast<XIM>(im));
}

// Gives the window an input context, replacing one it already has. On false nothing has changed in
// the registry, so an earlier context stays in use, and a window without one keeps getting its
// text from the plain keyboard map.
bool AttachInputContext(void* display, void* im, unsigned long window) {
    if (!im) return false;
    auto* dpy = static_cast<::Display*>(display);
    auto* xim = static_cast<XIM>(im);
    // The composition is shown by the input method itself (or not at all): we only take its result.
    XIMStyles* styles = nullptr;
    // XGetIMValues answers null on success and otherwise the name of the argument that failed, so
    // a non-null result is the error.
    if (XGetIMValues(xim, XNQueryInputStyle, &styles, nullptr) != nullptr || !styles) return false;
    XIMStyle chosen = 0;
    // Wanted styles are tried in order of preference: once the first is found, the test on chosen
    // stops the inner loop for the second. If the method offers only styles that need drawing by
    // us, chosen stays 0 and no context is made.
    for (XIMStyle wanted : {XIMStyle(XIMPreeditNothing | XIMStatusNothing), XIMStyle(XIMPreeditNone | XIMStatusNone)}) {
        for (unsigned short i = 0; i < styles->count_styles && !chosen; ++i)
            if (styles->supported_styles[i] == wanted) chosen = wanted;
    }
    XFree(styles);
    if (!chosen) return false;
    XIC ic = XCreateIC(xim, XNInputStyle, chosen, XNClientWindow, static_cast<Window>(window), XNFocusWindow,
                       static_cast<Window>(window), nullptr);
    if (!ic) return false;
    // The input method may want more of the window's events than we asked for.
    long wanted = 0;
    if (!XGetICValues(ic, XNFilterEvents, &wanted, nullptr) && wanted) {
        XWindowAttributes attrs{};
        // XSelectInput replaces the whole mask, so the present one is read first and the extra
        // bits are added. Selecting only the wanted bits would stop the button, motion and expose
        // events chosen in CreateWindow.
        XGetWindowAttributes(dpy, window, &attrs);
        XSelectInput(dpy, window, attrs.your_event_mask | wanted);
    }
    XSetICFocus(ic);
    // The old context is dropped only now that the new one exists, and before the lock below is
    // taken: DropInputContext takes the same lock, and holding it here would deadlock.
    DropInputContext(dpy, window);
    auto& all = InputContexts();
    std::lock_guard guard(all.lock);
    all.contexts[{dpy, window}] = {xim, ic};
    return true;
}

// Copies the caller's pixels to the window's top left corner, 32 bits a pixel. A rowBytes of 0 or
// less means rows without padding: a width of 100 then gives 400 bytes a row. The pixels are only
// read, despite the const_cast that XCreateImage's signature calls for.
void PutPixels(void* display, unsigned long window, const std::uint32_t* pixels, int width, int height, int rowBytes) {
    auto* dpy = static_cast<::Display*>(display);
    int screen = DefaultScreen(dpy);
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), static_cast<unsigned>(DefaultDepth(dpy, screen)),
                                 ZPixmap, 0, reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                 rowBytes > 0 ? rowBytes : width * 4);
    if (!image) return;
    XPutImage(dpy, window, DefaultGC(dpy, screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    // XDestroyImage frees the data along with the image structure, so the pointer is taken away
    // before it runs.
    image->data = nullptr;  // the caller's pixels
    XDestroyImage(image);
}

void Flush(void* display) { XFlush(static_cast<::Display*>(display)); }

namespace {
Atom Intern(::Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }
bool OffersFiles(::Display* dpy, const XClientMessageEvent& m);
int ActionOf(::Display* dpy, Atom atom);

// Recognizes a client message by its type atom. A type that matches nothing leaves Kind as
// NextEvent reset it, so a caller sees an event without a meaning rather than an error.
void ReadClientMessage(::Display* dpy, const XClientMessageEvent& m, TEvent* event) {
    const Atom type = m.message_type;
    // In the Xdnd messages the first long is the sender's window: the source for enter, position,
    // leave and drop, the target for status and finished. For WM_PROTOCOLS the same slot holds the
    // protocol atom, so DndPeer means nothing with EvClose.
    event->DndPeer = static_cast<unsigned long>(m.data.l[0]);
    if (type == Intern(dpy, "WM_PROTOCOLS")) {
        if (static_cast<Atom>(m.data.l[0]) == DeleteAtom(dpy)) event->Kind = TEvent::EvClose;
    } else if (type == Intern(dpy, "XdndEnter")) {
        event->Kind = TEvent::EvDndEnter;
        event->DndFiles = OffersFiles(dpy, m);
    } else if (type == Intern(dpy, "XdndPosition")) {
        event->Kind = TEvent::EvDndPosition;
        // One long packs both root coordinates, x in the upper half: (300 << 16) | 200 gives X =
        // 300 and Y = 200. Unlike the coordinates of button and motion events, these are not
        // relative to the window.
        event->X = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
        event->Y = static_cast<int>(m.data.l[2] & 0xFFFF);
        event->DndAction = ActionOf(dpy, static_cast<Atom>(m.data.l[4]));
    } else if (type == Intern(dpy, "XdndStatus")) {
        event->Kind = TEvent::EvDndStatus;
        event->DndAccept = (m.data.l[1] & 1) != 0;
        event->DndAction = ActionOf(dpy, static_cast<Atom>(m.data.l[4]));
    } else if (type == Intern(dpy, "XdndLeave")) {
        event->Kind = TEvent::EvDndLeave;
    } else if (type == Intern(dpy, "XdndDrop")) {
        event->Kind = TEvent::EvDndDrop;
    } else if (type == Intern(dpy, "XdndFinished")) {
        event->Kind = TEvent::EvDndFinished;
        event->DndAccept = (m.data.l[1] & 1) != 0;
        // XdndFinished carries the action in the third long, where XdndStatus has it in the fifth.
        event->DndAction = ActionOf(dpy, static_cast<Atom>(m.data.l[2]));
    }
}
}  // namespace

namespace {
// Latin-1 bytes (what the keyboard map gives without an input method) as UTF-8.
std::string Latin1ToUtf8(const char* text, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Code points 0x80 to 0xFF take two bytes in UTF-8: 0xE9 becomes 0xC0 | 3 = 0xC3 and
            // 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Fills Text, and Composed when an input context took part. The plain lookup always runs: it
// supplies the text when there is no context, and otherwise the symbol that the input method's
// result is compared with. Called for presses only, since Xutf8LookupString is not defined for
// releases.
void ReadKeyText(::Display* dpy, XKeyEvent& key, TEvent* event) {
    char plain[32];
    KeySym plainSym = NoSymbol;
    int plainLength = XLookupString(&key, plain, sizeof plain, &plainSym, nullptr);
    XIC ic = InputContextOf(dpy, key.window);
    if (!ic) {
        event->Text = Latin1ToUtf8(plain, plainLength);
        return;
    }
    std::string text(64, '\0');
    KeySym sym = NoSymbol;
    Status status = 0;
    int length = Xutf8LookupString(ic, &key, text.data(), static_cast<int>(text.size()), &sym, &status);
    // On overflow the returned length is the size needed and nothing has been consumed, so the
    // same event is looked up again with a buffer that fits.
    if (status == XBufferOverflow && length > 0) {
        text.resize(static_cast<std::size_t>(length));
        length = Xutf8LookupString(ic, &key, text.data(), length, &sym, &status);
    }
    // XLookupNone and XLookupKeySym carry no text, as with a function key; Text then stays empty.
    if ((status != XLookupChars && status != XLookupBoth) || length <= 0) return;
    text.resize(static_cast<std::size_t>(length));
    event->Text = text;
    // Text without a symbol, or with a symbol other than the key's own, came out of a composition.
    // A plain "a" gives the same symbol in both lookups and is not marked.
    event->Composed = status == XLookupChars || sym != plainSym;
}
}  // namespace

// Answers whether a key press or release is waiting, without taking any event. The first call
// reads what has arrived on the connection into Xlib's queue, so that the look through the queue
// sees it.
bool KeyEventQueued(void* display) {
    auto* dpy = static_cast<::Display*>(display);
    if (XEventsQueued(dpy, QueuedAfterReading) <= 0) return false;
    bool found = false;
    XEvent e;
    // The predicate takes nothing: it only looks through the queue.
    XCheckIfEvent(
        dpy, &e,
        [](::Display*, XEvent* event, XPointer arg) -> Bool {
            // The predicate runs while Xlib holds the queue and so must not call Xlib itself; it
            // reports through the flag and answers False throughout, which leaves all events where
            // they were.
            if (event->type == KeyPress || event->type == KeyRelease) *reinterpret_cast<bool*>(arg) = true;
            return False;
        },
        reinterpret_cast<XPointer>(&found));
    return found;
}

// Looks only at Xlib's own queue and neither reads nor flushes the connection. Events can wait
// there while the socket has nothing to read, so polling ConnectionFd alone would miss them.
bool EventsQueued(void* display) { return XEventsQueued(static_cast<::Display*>(display), QueuedAlready) > 0; }

// False means that the queue is empty; true means only that one event was taken. It may still be
// one with no Kind set, such as a key kept by the input method or a type not handled here, so
// callers must go on asking after one.
bool NextEvent(void* display, TEvent* event) {
    auto* dpy = static_cast<::Display*>(display);
    // XNextEvent blocks on an empty queue, so it is reached only when something is pending.
    // XPending also flushes buffered requests before it reads.
    if (XPending(dpy) <= 0) return false;
    XEvent e;
    XNextEvent(dpy, &e);
    *event = TEvent();
    // The input method takes the keys of a composition (and its own messages) first.
    if (XFilterEvent(&e, None)) return true;
    event->Window = e.xany.window;
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
        event->Kind = TEvent::EvButton;
        event->Down = e.type == ButtonPress;
        event->ButtonNumber = static_cast<int>(e.xbutton.button);
        event->X = e.xbutton.x;
        event->Y = e.xbutton.y;
        break;
    case MotionNotify:
        event->Kind = TEvent::EvMotion;
        event->X = e.xmotion.x;
        event->Y = e.xmotion.y;
        break;
    case KeyPress:
    case KeyRelease:
        event->Kind = TEvent::EvKey;
        event->Down = e.type == KeyPress;
        // Index 0 is the key's symbol without modifiers, so Shift+a still reports the symbol of
        // "a" in KeySym; the capital letter arrives in Text.
        event->KeySym = XLookupKeysym(&e.xkey, 0);
        if (event->Down) ReadKeyText(dpy, e.xkey, event);
        break;
    case MappingNotify:
        // Another client changed the keyboard map: key codes are looked up afresh.
        if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
            XRefreshKeyboardMapping(&e.xmapping);
        break;
    case Expose: event->Kind = TEvent::EvExpose; break;
    case ConfigureNotify:
        event->Kind = TEvent::EvConfigure;
        event->Width = e.xconfigure.width;
        event->Height = e.xconfigure.height;
        break;
    case ClientMessage: ReadClientMessage(dpy, e.xclient, event); break;
    case SelectionRequest:
        // The answer must name the same requestor, selection, target and time, so they are all
        // kept for NotifySelectionAnswered.
        event->Kind = TEvent::EvSelectionRequest;
        event->Window = e.xselectionrequest.owner;
        event->Requestor = e.xselectionrequest.requestor;
        event->Selection = e.xselectionrequest.selection;
        event->Target = e.xselectionrequest.target;
        event->Property = e.xselectionrequest.property;
        event->Time = e.xselectionrequest.time;
        break;
    case SelectionClear:
        event->Kind = TEvent::EvSelectionClear;
        event->Window = e.xselectionclear.window;
        break;
    default: break;
    }
    return true;
}

// A 1 by 1 window that is not mapped here, and so stays unseen. It can still own selections and
// receive their requests and answers, which need no event mask.
unsigned long CreateHiddenWindow(void* display) {
    auto* dpy = static_cast<::Display*>(display);
    return XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
}

bool OwnClipboard(void* display, unsigned long window) {
    auto* dpy = static_cast<::Display*>(display);
    Atom clipboard = Intern(dpy, "CLIPBOARD");
    XSetSelectionOwner(dpy, clipboard, window, CurrentTime);
    XFlush(dpy);
    // Setting an owner reports no failure, so the server is asked who owns the selection now. The
    // owner must then answer each EvSelectionRequest, or the programs that paste will wait for
    // nothing.
    return XGetSelectionOwner(dpy, clipboard) == window;
}

// Answers 0 when nobody owns the clipboard. Comparing the result with one's own window matters
// before ReadClipboard: that call does not answer requests while it waits, so reading from a
// window served by the same loop would run to the timeout.
unsigned long ClipboardOwner(void* display) {
    auto* dpy = static_cast<::Display*>(display);
    return XGetSelectionOwner(dpy, Intern(dpy, "CLIPBOARD"));
}

namespace {

// Tells the requester where the answer to its selection request stands (None: refused).
void NotifySelectionAnswered(::Display* dpy, const TEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = dpy;
    reply.xselection.requestor = request.Requestor;
    reply.xselection.selection = request.Selection;
    reply.xselection.target = request.Target;
    // None in this field is the refusal that a requester looks for, as ReadSelection does with the
    // answers it gets.
    reply.xselection.property = property;
    reply.xselection.time = request.Time;
    // The data must already be in the property, since the requester reads it as soon as this event
    // arrives.
    XSendEvent(dpy, request.Requestor, False, 0, &reply);
    XFlush(dpy);
}

}  // namespace

void AnswerSelectionRequest(void* display, const TEvent& request, const std::string& utf8) {
    auto* dpy = static_cast<::Display*>(display);
    Atom targets = Intern(dpy, "TARGETS"), utf8String = Intern(dpy, "UTF8_STRING"), text = Intern(dpy, "TEXT");
    // Older requesters may leave the property out; the convention is then to use the target atom
    // as the property name.
    Atom property = request.Property ? request.Property : request.Target;
    if (request.Target == targets) {
        // TARGETS asks which forms are on offer. Xlib takes 32-bit format data as an array of
        // longs, which is what Atom is, and the count is in elements, not bytes.
        Atom offered[] = {targets, utf8String, text, XA_STRING};
        XChangeProperty(dpy, request.Requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (request.Target == utf8String || request.Target == text || request.Target == XA_STRING) {
        XChangeProperty(dpy, request.Requestor, property, request.Target == XA_STRING ? XA_STRING : utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    } else {
        property = None;
    }
    NotifySelectionAnswered(dpy, request, property);
}

namespace {

// Asks the selection's owner for its data as the target type and waits for the answer at
// most timeoutMs; other events stay queued.
bool ReadSelection(::Display* dpy, Window window, Atom selection, Atom target, std::string& bytes, int timeoutMs) {
    Atom property = Intern(dpy, "QV_SELECTION");
    if (XGetSelectionOwner(dpy, selection) == None) return false;
    XConvertSelection(dpy, selection, target, property, window, CurrentTime);
    XFlush(dpy);
    XEvent e;
    // Each pass counts as 10 ms even if poll returns early because other events came in, so the
    // wait can end before the limit but not run far past it. A timeout of 25 gives checks at 0, 10
    // and 20; a timeout of 0 still gives one.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (XCheckTypedWindowEvent(dpy, window, SelectionNotify, &e)) {
            // The owner refused the target or could not convert it.
            if (e.xselection.property == None) return false;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Up to 16 MiB; larger transfers (INCR) are not taken.
            if (XGetWindowProperty(dpy, window, property, 0, 4 * 1024 * 1024, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) != Success)
                return false;
            // An INCR answer only announces a transfer in pieces, so its contents are not the
            // data. On failure bytes keeps what it held before; on success it is replaced, and
            // Xlib's buffer is freed in both cases.
            bool ok = data && format == 8 && type != Intern(dpy, "INCR");
            if (ok) bytes.assign(reinterpret_cast<char*>(data), count);
            if (data) XFree(data);
            return ok;
        }
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return false;
}

}  // namespace

bool ReadClipboard(void* display, unsigned long window, std::string& utf8, int timeoutMs) {
    auto* dpy = static_cast<::Display*>(display);
    return ReadSelection(dpy, window, Intern(dpy, "CLIPBOARD"), Intern(dpy, "UTF8_STRING"), utf8, timeoutMs);
}

// ---- Drag and drop between programs

namespace {

constexpr long DndVersion = 5;

// An action outside the three known ones becomes None; ActionOf turns that back into 0.
Atom ActionAtom(::Display* dpy, int action) {
    switch (action) {
    case DndMove: return Intern(dpy, "XdndActionMove");
    case DndLink: return Intern(dpy, "XdndActionLink");
    case DndCopy: return Intern(dpy, "XdndActionCopy");
    default: return None;
    }
}

int ActionOf(::Display* dpy, Atom atom) {
    if (atom == Intern(dpy, "XdndActionMove")) return DndMove;
    if (atom == Intern(dpy, "XdndActionLink")) return DndLink;
    if (atom == Intern(dpy, "XdndActionCopy")) return DndCopy;
    return 0;
}

// Carries one drag and drop message: five longs, of which the first is the sender's window. It is
// flushed at once, because the other program's reply depends on it and the caller may not flush
// before waiting.
void SendDnd(::Display* dpy, Window to, const char* message, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = to;
    e.xclient.message_type = Intern(dpy, message);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, to, False, NoEventMask, &e);
    XFlush(dpy);
}

bool IsDndAware(::Display* dpy, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool aware = XGetWindowProperty(dpy, w, Intern(dpy, "XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count,
                                    &after, &data) == Success &&
                 data && type == XA_ATOM && count == 1;
    if (data) XFree(data);
    return aware;
}

// Whether the source's type list (in the message, or in its XdndTypeList property when it
// has more than three) names a file list.
bool OffersFiles(::Display* dpy, const XClientMessageEvent& m) {
    const Atom uris = Intern(dpy, "text/uri-list");
    // Bit 0 of the second long says that the source has more than three types. When it is clear,
    // the three last longs hold them, with None in unused places.
    if (!(m.data.l[1] & 1)) {
        for (int i = 2; i <= 4; ++i)
            if (static_cast<Atom>(m.data.l[i]) == uris) return true;
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // Reads at most 256 atoms and leaves the property in place, as it belongs to the source.
    // Format 32 data arrives as an array of longs, so it can be read as Atom directly.
    if (XGetWindowProperty(dpy, static_cast<Window>(m.data.l[0]), Intern(dpy, "XdndTypeList"), 0, 256, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == uris;
    }
    if (data) XFree(data);
    return found;
}

}  // namespace

// Works only after a drop or while a drag is on, when the source owns XdndSelection. The result is
// the raw list, which PathsFromUriList can decode.
bool ReadDndFiles(void* display, unsigned long window, std::string& uriList, int timeoutMs) {
    auto* dpy = static_cast<::Display*>(display);
    return ReadSelection(dpy, window, Intern(dpy, "XdndSelection"), Intern(dpy, "text/uri-list"), uriList, timeoutMs);
}

void SetDndAware(void* display, unsigned long window) {
    auto* dpy = static_cast<::Display*>(display);
    // The version is held in an Atom because format 32 data is passed as longs; an int here would
    // make Xlib read past it.
    Atom version = DndVersion;
    XChangeProperty(dpy, window, Intern(dpy, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XFlush(dpy);
}

// Walks down from the root through the child under the point and answers the first window that
// announces XdndAware, or 0. Going down is needed because a window manager often puts a program's
// window inside a frame of its own, which is not aware. The outermost aware window wins, so nested
// ones are not reached.
unsigned long DndWindowAt(void* display, int rootX, int rootY) {
    auto* dpy = static_cast<::Display*>(display);
    Window root = DefaultRootWindow(dpy), at = root;
    for (;;) {
        int x = 0, y = 0;
        Window child = None;
        if (!XTranslateCoordinates(dpy, root, at, rootX, rootY, &x, &y, &child)) return 0;
        if (at != root && IsDndAware(dpy, at)) return at;
        if (child == None) return 0;
        at = child;
    }
}

// To be called before DndEnter: the target fetches the file list from whoever owns this selection,
// and would find nobody otherwise.
bool OwnDndSelection(void* display, unsigned long window) {
    auto* dpy = static_cast<::Display*>(display);
    Atom selection = Intern(dpy, "XdndSelection");
    XSetSelectionOwner(dpy, selection, window, CurrentTime);
    XFlush(dpy);
    return XGetSelectionOwner(dpy, selection) == window;
}

void DndEnter(void* display, unsigned long target, unsigned long source) {
    auto* dpy = static_cast<::Display*>(display);
    // The upper byte carries the version, 5 << 24 = 0x05000000. Bit 0 stays clear, which tells the
    // target that the types are in this message; only the first of the three places is used.
    SendDnd(dpy, target, "XdndEnter", static_cast<long>(source), DndVersion << 24,
            static_cast<long>(Intern(dpy, "text/uri-list")), 0, 0);
}

void DndPosition(void* display, unsigned long target, unsigned long source, int rootX, int rootY, int action) {
    auto* dpy = static_cast<::Display*>(display);
    // Packs the point as ReadClientMessage unpacks it: 300 and 200 give 19660800 + 200 = 19661000.
    // The mask keeps a negative y from overwriting the x half.
    SendDnd(dpy, target, "XdndPosition", static_cast<long>(source), 0, (long(rootX) << 16) | (rootY & 0xFFFF),
            CurrentTime, static_cast<long>(ActionAtom(dpy, action)));
}

void DndLeave(void* display, unsigned long target, unsigned long source) {
    SendDnd(static_cast<::Display*>(display), target, "XdndLeave", static_cast<long>(source), 0, 0, 0, 0);
}

// Ends the drag on the source's side, but the selection must stay owned and answered: the target
// asks for the list only now, and reports with XdndFinished.
void DndDrop(void* display, unsigned long target, unsigned long source) {
    SendDnd(static_cast<::Display*>(display), target, "XdndDrop", static_cast<long>(source), 0, CurrentTime, 0, 0);
}

void DndStatus(void* display, unsigned long source, unsigned long target, bool accept, int action) {
    auto* dpy = static_cast<::Display*>(display);
    // The two zeros describe an empty rectangle, so the source has no area in which it may stop
    // sending positions. A refusal carries no action.
    SendDnd(dpy, source, "XdndStatus", static_cast<long>(target), accept ? 1 : 0, 0, 0,
            accept ? static_cast<long>(ActionAtom(dpy, action)) : 0);
}

// Sent by the target once it has taken the data or given up, so that the source can let go of it.
// The action is None when the drop was not accepted.
void DndFinished(void* display, unsigned long source, unsigned long target, bool accepted, int action) {
    auto* dpy = static_cast<::Display*>(display);
    SendDnd(dpy, source, "XdndFinished", static_cast<long>(target), accepted ? 1 : 0,
            accepted ? static_cast<long>(ActionAtom(dpy, action)) : 0, 0, 0);
}

// Decides which answer an EvSelectionRequest gets: AnswerDndRequest for this selection,
// AnswerSelectionRequest for the clipboard.
bool IsDndRequest(void* display, const TEvent& request) {
    return request.Selection == Intern(static_cast<::Display*>(display), "XdndSelection");
}

// Offers the file list in one form only; any target besides that and TARGETS is refused with None,
// so the requester is not left waiting.
void AnswerDndRequest(void* display, const TEvent& request, const std::string& uriList) {
    auto* dpy = static_cast<::Display*>(display);
    Atom targets = Intern(dpy, "TARGETS"), uris = Intern(dpy, "text/uri-list");
    Atom property = request.Property ? request.Property : request.Target;
    if (request.Target == targets) {
        Atom offered[] = {targets, uris};
        XChangeProperty(dpy, request.Requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
    } else if (request.Target == uris) {
        XChangeProperty(dpy, request.Requestor, property, uris, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
    } else {
        property = None;
    }
    NotifySelectionAnswered(dpy, request, property);
}

}  // namespace X11Link

#ifdef QV_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace X11Link {

namespace {
// Gives the key symbol to a key code that has none; 0 when every code is taken.
KeyCode SpareKeyCodeFor(::Display* dpy, KeySym sym) {
    int first = 0, last = 0;
    XDisplayKeycodes(dpy, &first, &last);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(first), last - first + 1, &perCode);
    if (!map) return 0;
    KeyCode spare = 0;
    // Goes from the highest code down and takes the first whose symbols are all empty. The map is
    // one row of perCode symbols for each code, so with first = 8 and perCode = 4, code 10 starts
    // at index 8.
    for (int code = last; code >= first && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && map[(code - first) * perCode + i] == NoSymbol;
        if (empty) spare = static_cast<KeyCode>(code);
    }
    XFree(map);
    if (!spare) return 0;
    // The symbol is set with and without Shift, so the key gives the same result in either state.
    // The change applies to the whole server, not just this connection.
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(dpy, spare, 2, both, 1);
    // The server has taken the new mapping before SendKey presses the key.
    XSync(dpy, False);
    return spare;
}
}  // namespace

// Types one key, with Control held around it if asked. False means that the XTest extension is not
// there or that no key code could be found or made for the symbol; nothing has been pressed then.
bool SendKey(void* display, unsigned long keysym, bool control) {
    auto* dpy = static_cast<::Display*>(display);
#ifdef QV_HAVE_XTEST
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) return false;
    KeyCode ctrl = XKeysymToKeycode(dpy, XStringToKeysym("Control_L"));
    KeyCode key = XKeysymToKeycode(dpy, keysym);
    if (!key) key = SpareKeyCodeFor(dpy, keysym);
    if (!key) return false;
    if (control) XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    if (control) XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XFlush(dpy);
    return true;
#else
    (void)dpy;
    (void)keysym;
    (void)control;
    return false;
#endif
}

bool SendMotion(void* display, int rootX, int rootY) {
    auto* dpy = static_cast<::Display*>(display);
#ifdef QV_HAVE_XTEST
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) return false;
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
    XFlush(dpy);
    return true;
#else
    (void)dpy;
    (void)rootX;
    (void)rootY;
    return false;
#endif
}

// Presses or releases button 1 where the pointer is, so a drag is SendButton, some SendMotion
// calls and SendButton again. A press needs its release, or the server goes on treating the button
// as held.
bool SendButton(void* display, bool down) {
    auto* dpy = static_cast<::Display*>(display);
#ifdef QV_HAVE_XTEST
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) return false;
    XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
    XFlush(dpy);
    return true;
#else
    (void)dpy;
    (void)down;
    return false;
#endif
}

namespace {
bool pixelReadFailed = false;
// An error handler has no argument for the caller's data, hence the flag at file level. Returning
// lets the program go on.
int NotePixelReadError(::Display*, XErrorEvent*) {
    pixelReadFailed = true;
    return 0;
}
}  // namespace

std::uint32_t WindowPixel(void* display, unsigned long window, int x, int y) {
    auto* dpy = static_cast<::Display*>(display);
    // The window may not exist on the server yet (its creator has not flushed) or may not be
    // viewable: that is "no pixel yet", not the default handler's exit of the process.
    XSync(dpy, False);
    // Cleared after the sync, so that errors of earlier requests have gone to the previous handler
    // and do not count against this read.
    pixelReadFailed = false;
    auto previous = XSetErrorHandler(NotePixelReadError);
    XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (!image || pixelReadFailed) {
        if (image) XDestroyImage(image);
        // Cannot be mistaken for a pixel: real ones are masked to 24 bits, so the largest is
        // 0x00FFFFFF.
        return 0xFFFFFFFFu;
    }
    auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
}

bool SendClick(void* display, int rootX, int rootY) {
    auto* dpy = static_cast<::Display*>(display);
#ifdef QV_HAVE_XTEST
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) {
        XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        return true;
    }
#endif
    // Without XTest: the press and release go straight to the window under the point.
    Window root = DefaultRootWindow(dpy), child = 0, target = root;
    int x = rootX, y = rootY;
    for (;;) {
        int tx = 0, ty = 0;
        // Each round translates the point into the current window and names the child beneath it,
        // until there is none. The last x and y are thus relative to the innermost window, as a
        // button event needs them.
        if (!XTranslateCoordinates(dpy, root, target, rootX, rootY, &tx, &ty, &child)) return false;
        x = tx;
        y = ty;
        if (!child) break;
        target = child;
    }
    for (bool down : {true, false}) {
        XEvent e{};
        e.xbutton.type = down ? ButtonPress : ButtonRelease;
        e.xbutton.display = dpy;
        e.xbutton.window = target;
        e.xbutton.root = root;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.x_root = rootX;
        e.xbutton.y_root = rootY;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        // With propagation on, the event climbs to an ancestor if the innermost window has not
        // selected buttons. Programs can tell such an event from a real one by its send_event
        // mark, and some ignore it.
        XSendEvent(dpy, target, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(dpy);
    return true;
}

}  // namespace X11Link
