// Xlib behind the plain interface of X11Link.h.

#include "platform/display/X11Link.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <initializer_list>

namespace X11Link {

namespace {
Atom DeleteAtom(::Display* dpy) { return XInternAtom(dpy, "WM_DELETE_WINDOW", False); }
}  // namespace

void* Open(const char* name) { return XOpenDisplay(name); }

void Close(void* display) { XCloseDisplay(static_cast<::Display*>(display)); }

int ConnectionFd(void* display) { return ConnectionNumber(static_cast<::Display*>(display)); }

unsigned long CreateWindow(void* display, int x, int y, int width, int height, const char* title) {
    auto* dpy = static_cast<::Display*>(display);
    int screen = DefaultScreen(dpy);
    XSetWindowAttributes attrs{};
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       KeyReleaseMask | StructureNotifyMask;
    attrs.background_pixel = BlackPixel(dpy, screen);
    Window w = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask | CWBackPixel, &attrs);
    Atom del = DeleteAtom(dpy);
    XSetWMProtocols(dpy, w, &del, 1);
    XStoreName(dpy, w, title);
    XMapWindow(dpy, w);
    return w;
}

void MoveResize(void* display, unsigned long window, int x, int y, int width, int height) {
    XMoveResizeWindow(static_cast<::Display*>(display), window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
}

void Destroy(void* display, unsigned long window) { XDestroyWindow(static_cast<::Display*>(display), window); }

void PutPixels(void* display, unsigned long window, const std::uint32_t* pixels, int width, int height) {
    auto* dpy = static_cast<::Display*>(display);
    int screen = DefaultScreen(dpy);
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), static_cast<unsigned>(DefaultDepth(dpy, screen)),
                                 ZPixmap, 0, reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) return;
    XPutImage(dpy, window, DefaultGC(dpy, screen), image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    image->data = nullptr;  // the caller's pixels
    XDestroyImage(image);
}

void Flush(void* display) { XFlush(static_cast<::Display*>(display)); }

bool NextEvent(void* display, TEvent* event) {
    auto* dpy = static_cast<::Display*>(display);
    if (XPending(dpy) <= 0) return false;
    XEvent e;
    XNextEvent(dpy, &e);
    *event = TEvent();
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
        event->KeySym = XLookupKeysym(&e.xkey, 0);
        break;
    case Expose: event->Kind = TEvent::EvExpose; break;
    case ConfigureNotify:
        event->Kind = TEvent::EvConfigure;
        event->Width = e.xconfigure.width;
        event->Height = e.xconfigure.height;
        break;
    case ClientMessage:
        if (static_cast<Atom>(e.xclient.data.l[0]) == DeleteAtom(dpy)) event->Kind = TEvent::EvClose;
        break;
    case SelectionRequest:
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

namespace {
Atom Intern(::Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }
}  // namespace

unsigned long CreateHiddenWindow(void* display) {
    auto* dpy = static_cast<::Display*>(display);
    return XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
}

bool OwnClipboard(void* display, unsigned long window) {
    auto* dpy = static_cast<::Display*>(display);
    Atom clipboard = Intern(dpy, "CLIPBOARD");
    XSetSelectionOwner(dpy, clipboard, window, CurrentTime);
    XFlush(dpy);
    return XGetSelectionOwner(dpy, clipboard) == window;
}

unsigned long ClipboardOwner(void* display) {
    auto* dpy = static_cast<::Display*>(display);
    return XGetSelectionOwner(dpy, Intern(dpy, "CLIPBOARD"));
}

void AnswerSelectionRequest(void* display, const TEvent& request, const std::string& utf8) {
    auto* dpy = static_cast<::Display*>(display);
    Atom targets = Intern(dpy, "TARGETS"), utf8String = Intern(dpy, "UTF8_STRING"), text = Intern(dpy, "TEXT");
    Atom property = request.Property ? request.Property : request.Target;
    if (request.Target == targets) {
        Atom offered[] = {targets, utf8String, text, XA_STRING};
        XChangeProperty(dpy, request.Requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (request.Target == utf8String || request.Target == text || request.Target == XA_STRING) {
        XChangeProperty(dpy, request.Requestor, property, request.Target == XA_STRING ? XA_STRING : utf8String, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    } else {
        property = None;
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = dpy;
    reply.xselection.requestor = request.Requestor;
    reply.xselection.selection = request.Selection;
    reply.xselection.target = request.Target;
    reply.xselection.property = property;
    reply.xselection.time = request.Time;
    XSendEvent(dpy, request.Requestor, False, 0, &reply);
    XFlush(dpy);
}

bool ReadClipboard(void* display, unsigned long window, std::string& utf8, int timeoutMs) {
    auto* dpy = static_cast<::Display*>(display);
    Atom clipboard = Intern(dpy, "CLIPBOARD"), utf8String = Intern(dpy, "UTF8_STRING");
    Atom property = Intern(dpy, "QV_CLIPBOARD");
    if (XGetSelectionOwner(dpy, clipboard) == None) return false;
    XConvertSelection(dpy, clipboard, utf8String, property, window, CurrentTime);
    XFlush(dpy);
    XEvent e;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (XCheckTypedWindowEvent(dpy, window, SelectionNotify, &e)) {
            if (e.xselection.property == None) return false;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // Up to 16 MiB of text; larger transfers (INCR) are not taken.
            if (XGetWindowProperty(dpy, window, property, 0, 4 * 1024 * 1024, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) != Success)
                return false;
            bool ok = data && format == 8 && type != Intern(dpy, "INCR");
            if (ok) utf8.assign(reinterpret_cast<char*>(data), count);
            if (data) XFree(data);
            return ok;
        }
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return false;
}

}  // namespace X11Link

#ifdef QV_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace X11Link {

bool SendKey(void* display, unsigned long keysym, bool control) {
    auto* dpy = static_cast<::Display*>(display);
#ifdef QV_HAVE_XTEST
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) return false;
    KeyCode ctrl = XKeysymToKeycode(dpy, XStringToKeysym("Control_L"));
    KeyCode key = XKeysymToKeycode(dpy, keysym);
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

namespace {
bool pixelReadFailed = false;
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
    pixelReadFailed = false;
    auto previous = XSetErrorHandler(NotePixelReadError);
    XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (!image || pixelReadFailed) {
        if (image) XDestroyImage(image);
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
        XSendEvent(dpy, target, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(dpy);
    return true;
}

}  // namespace X11Link
