// The X11 display over Xlib. Nothing outside this file sees an X header.

#include "platform/display/Display.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Imm.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/rtl/LargeMemory.h"
#include "platform/win/ScreenImage.h"

#include "platform/display/UriList.h"
#include "platform/display/X11Link.h"
#include "platform/shell/Ole.h"

#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Printable text: no control characters (those come from keys with virtual keys of their own).
bool IsTypedText(const std::string& utf8) {
    if (utf8.empty()) return false;
    for (char c : utf8) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

WORD KeysymToVirtualKey(unsigned long sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<WORD>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<WORD>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<WORD>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12) return static_cast<WORD>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<WORD>(VK_NUMPAD0 + (sym - XK_KP_0));
    switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Shift_L: return VK_SHIFT;
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Page_Up: return VK_PRIOR;
    case XK_Page_Down: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_semicolon: return VK_OEM_1;
    case XK_equal: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_grave: return VK_OEM_3;
    case XK_bracketleft: return VK_OEM_4;
    case XK_backslash: return VK_OEM_5;
    case XK_bracketright: return VK_OEM_6;
    case XK_apostrophe: return VK_OEM_7;
    default: return 0;
    }
}

// Programs on X end lines with LF alone; the window system's text formats, and every reader
// of them, end lines with CR LF. Text crossing the bridge changes its line ends on the way.
std::string ToXLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

String FromXLineEnds(const String& text) {
    String out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
        out += text[i];
    }
    return out;
}

struct TShown {
    unsigned long xwindow = 0;
    TRect rect;
    TLargeVector<DWORD> pixels;  // what the X window shows now, pixelsWidth to a row
    LONG pixelsWidth = 0;
    bool exposed = true;
};

DWORD EffectOfAction(int action) {
    switch (action) {
    case X11Link::DndCopy: return DROPEFFECT_COPY;
    case X11Link::DndMove: return DROPEFFECT_MOVE;
    case X11Link::DndLink: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

// The action for an effect, copy first when several are allowed.
int ActionOfEffect(DWORD effect) {
    if (effect & DROPEFFECT_COPY) return X11Link::DndCopy;
    if (effect & DROPEFFECT_MOVE) return X11Link::DndMove;
    if (effect & DROPEFFECT_LINK) return X11Link::DndLink;
    return 0;
}

constexpr DWORD AnyDropEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

TInterfacePtr<IDataObject> FilesDataObject(const std::vector<String>& paths) {
    auto data = TInterfacePtr<IDataObject>::Adopt(NewDataObject());
    FORMATETC format{static_cast<CLIPFORMAT>(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = NewDropFiles(paths);
    if (!medium.hGlobal || data->SetData(&format, &medium, TRUE) != S_OK) ReleaseStgMedium(&medium);
    return data;
}

std::vector<String> FilesOf(IDataObject* data) {
    std::vector<String> paths;
    FORMATETC format{static_cast<CLIPFORMAT>(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    if (!data || data->GetData(&format, &medium) != S_OK) return paths;
    const UINT count = DragQueryFileW(medium.hGlobal, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        String path(DragQueryFileW(medium.hGlobal, i, nullptr, 0), u'\0');
        DragQueryFileW(medium.hGlobal, i, path.data(), static_cast<UINT>(path.size() + 1));
        paths.push_back(path);
    }
    ReleaseStgMedium(&medium);
    return paths;
}

// A drag another program makes over our windows.
struct TInboundDrag {
    unsigned long source = 0;
    bool files = false;
    TInterfacePtr<IDataObject> data;
    TPoint at;
};

// A drag of ours over another program's window.
struct TOutboundDrag {
    unsigned long target = 0;
    std::string uris;
    int positions = 0, statuses = 0;
    bool accepted = false, finished = false;
    int action = 0;
};

// Besides showing windows, the display shares the clipboard's text with the X server's
// CLIPBOARD selection, owned by a hidden window, and carries drags of files to and from
// other programs' windows.
class TX11Display : public TDisplayLink, public TClipboardBridge, public TOutsideDragLink {
public:
    explicit TX11Display(void* dpy) : dpy_(dpy) {
        mainThread_ = MainThreadID();
        selectionWindow_ = X11Link::CreateHiddenWindow(dpy_);
        // The input method opens with the first key (or question about it), not before the
        // first window shows. Without one the keyboard map alone gives the keys' text.
        SetImeOpener([this] { return OpenInputMethodNow(); });
        SetClipboardBridge(this);
        SetOutsideDragLink(this);
        if (pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
        watcher_ = std::thread([this] { Watch(); });
    }

    ~TX11Display() override {
        SetOutsideDragLink(nullptr);
        SetClipboardBridge(nullptr);
        SetImeOpener(nullptr);
        stopping_ = true;
        if (stopPipe_[1] >= 0) {
            char c = 0;
            ssize_t n = write(stopPipe_[1], &c, 1);
            (void)n;
        }
        {
            std::lock_guard guard(lock_);
            drained_ = true;
        }
        signal_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        for (auto& [hwnd, shown] : shown_) X11Link::Destroy(dpy_, shown.xwindow);
        if (selectionWindow_) X11Link::Destroy(dpy_, selectionWindow_);
        if (inputMethod_) {
            X11Link::CloseInputMethod(dpy_, inputMethod_);
            SetImeAvailable(false);
        }
        X11Link::Close(dpy_);
        if (stopPipe_[0] >= 0) close(stopPipe_[0]);
        if (stopPipe_[1] >= 0) close(stopPipe_[1]);
    }

    void ProcessEvents() override {
        // The input method must be there before it can take the first key.
        if (!inputMethodTried_ && X11Link::KeyEventQueued(dpy_)) OpenInputMethodNow();
        X11Link::TEvent e;
        while (X11Link::NextEvent(dpy_, &e)) Handle(e);
        {
            std::lock_guard guard(lock_);
            drained_ = true;
        }
        signal_.notify_all();
    }

    // Writing a picture, the connection reads what the server sends meanwhile into its queue;
    // the watcher, which looks at the connection, never sees it.
    bool EventsWaiting() override { return X11Link::EventsQueued(dpy_); }

    void Present() override {
        std::vector<HWND> visible;
        EnumWindows(
            [](HWND h, LPARAM list) -> BOOL {
                if (IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&visible));
        for (auto it = shown_.begin(); it != shown_.end();) {
            if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
                X11Link::Destroy(dpy_, it->second.xwindow);
                it = shown_.erase(it);
            } else {
                ++it;
            }
        }
        // From the bottom of the z-order up: windows new to the server are mapped above the
        // ones under them.
        for (auto it = visible.rbegin(); it != visible.rend(); ++it) Show(*it);
        X11Link::Flush(dpy_);
    }

    void OfferText(const String& text) override {
        clipboardText_ = ToXLineEnds(StringToUtf8(text));
        ownsClipboard_ = X11Link::OwnClipboard(dpy_, selectionWindow_);
    }

    bool TakeText(String& text) override {
        unsigned long owner = X11Link::ClipboardOwner(dpy_);
        if (owner == 0 || owner == selectionWindow_) return false;
        std::string utf8;
        // Another program's text: it answers through the server, within a second or never.
        if (!X11Link::ReadClipboard(dpy_, selectionWindow_, utf8, 1000)) return false;
        text = FromXLineEnds(Utf8ToString(utf8));
        return true;
    }

    void Pump() override {
        ProcessEvents();
        Present();
    }

    DWORD Over(IDataObject* data, TPoint screen, DWORD allowed) override {
        unsigned long window = X11Link::DndWindowAt(dpy_, screen.X, screen.Y);
        if (FindWnd(window)) window = 0;
        if (window != outbound_.target) {
            Leave();
            std::vector<String> files = window ? FilesOf(data) : std::vector<String>();
            if (files.empty()) return DROPEFFECT_NONE;
            outbound_.target = window;
            outbound_.uris = UriListFromPaths(files);
            X11Link::OwnDndSelection(dpy_, selectionWindow_);
            X11Link::DndEnter(dpy_, window, selectionWindow_);
        }
        X11Link::DndPosition(dpy_, outbound_.target, selectionWindow_, screen.X, screen.Y, ActionOfEffect(allowed));
        ++outbound_.positions;
        return outbound_.accepted ? EffectOfAction(outbound_.action) & allowed : DROPEFFECT_NONE;
    }

    void Leave() override {
        if (outbound_.target) X11Link::DndLeave(dpy_, outbound_.target, selectionWindow_);
        outbound_ = TOutboundDrag();
    }

    DWORD Drop(IDataObject*, DWORD allowed) override {
        if (!outbound_.target) return DROPEFFECT_NONE;
        // The target answers the last position, then takes the files and says it is done;
        // a program that stops answering loses the drop.
        AwaitServer([this] { return outbound_.statuses >= outbound_.positions; }, 2000);
        if (!outbound_.accepted) {
            Leave();
            return DROPEFFECT_NONE;
        }
        X11Link::DndDrop(dpy_, outbound_.target, selectionWindow_);
        const bool finished = AwaitServer([this] { return outbound_.finished; }, 10000);
        const DWORD effect = finished && outbound_.accepted ? EffectOfAction(outbound_.action) & allowed : DROPEFFECT_NONE;
        outbound_ = TOutboundDrag();
        return effect;
    }

    unsigned long WindowOf(HWND h) const {
        auto it = shown_.find(h);
        return it == shown_.end() ? 0 : it->second.xwindow;
    }

private:
    // Opens the input method once and gives every shown window its context; answers whether
    // there is one.
    bool OpenInputMethodNow() {
        if (inputMethodTried_) return inputMethod_ != nullptr;
        inputMethodTried_ = true;
        inputMethod_ = X11Link::OpenInputMethod(dpy_);
        SetImeAvailable(inputMethod_ != nullptr);
        if (inputMethod_)
            for (auto& [hwnd, shown] : shown_) X11Link::AttachInputContext(dpy_, inputMethod_, shown.xwindow);
        return inputMethod_ != nullptr;
    }

    void Show(HWND h) {
        TRect r;
        GetWindowRect(h, &r);
        if (r.Width() <= 0 || r.Height() <= 0) return;
        auto& s = shown_[h];
        if (!s.xwindow) {
            Char title[256] = {};
            GetWindowText(h, title, 256);
            std::string utf8;
            for (Char* p = title; *p; ++p) utf8 += *p < 0x80 ? static_cast<char>(*p) : '?';
            s.xwindow = X11Link::CreateWindow(dpy_, r.Left, r.Top, r.Width(), r.Height(), utf8.c_str());
            X11Link::SetDndAware(dpy_, s.xwindow);
            if (inputMethod_) X11Link::AttachInputContext(dpy_, inputMethod_, s.xwindow);
            s.rect = r;
        } else if (r != s.rect) {
            X11Link::MoveResize(dpy_, s.xwindow, r.Left, r.Top, r.Width(), r.Height());
            s.rect = r;
            s.exposed = true;
        }
        auto surface = GetWindowSurface(h);
        if (!surface || surface->BitsPerPixel() != 32) return;
        LONG w = std::min<LONG>(surface->Width(), r.Width()), hgt = std::min<LONG>(surface->Height(), r.Height());
        if (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED) {
            // A translucent window shows itself blended over our windows under it.
            std::vector<DWORD> pixels = ComposeScreenArea(Bounds(r.Left, r.Top, w, hgt), h);
            if (!s.exposed && s.pixelsWidth == w && std::equal(pixels.begin(), pixels.end(), s.pixels.begin(), s.pixels.end()))
                return;
            X11Link::PutPixels(dpy_, s.xwindow, reinterpret_cast<const std::uint32_t*>(pixels.data()), static_cast<int>(w),
                               static_cast<int>(hgt));
            X11Link::Flush(dpy_);
            s.pixels.assign(pixels.begin(), pixels.end());
            s.pixelsWidth = w;
            s.exposed = false;
            return;
        }
        const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
        // Compared in place, row by row: the window shows every idle moment, and a copy of the
        // surface each time cost a fresh allocation of its size.
        bool same = !s.exposed && s.pixelsWidth == w && s.pixels.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(hgt);
        for (LONG y = 0; same && y < hgt; ++y)
            same = std::memcmp(&s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)], surface->Row(y), rowBytes) == 0;
        if (same) return;
        // Sent from the surface itself, and only then kept: the first frame is not held up by
        // a copy of it.
        X11Link::PutPixels(dpy_, s.xwindow, reinterpret_cast<const std::uint32_t*>(surface->Row(0)), static_cast<int>(w),
                           static_cast<int>(hgt), static_cast<int>(surface->Stride()));
        X11Link::Flush(dpy_);
        s.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(hgt));
        s.pixelsWidth = w;
        for (LONG y = 0; y < hgt; ++y)
            std::memcpy(&s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)], surface->Row(y), rowBytes);
        s.exposed = false;
    }

    HWND FindWnd(unsigned long xw) const {
        for (auto& [hwnd, s] : shown_)
            if (s.xwindow == xw) return hwnd;
        return nullptr;
    }

    // Reads the server's events until the condition holds or timeoutMs have gone by.
    bool AwaitServer(const std::function<bool()>& done, int timeoutMs) {
        const int fd = X11Link::ConnectionFd(dpy_);
        for (int waited = 0; !done(); waited += 10) {
            if (waited > timeoutMs) return false;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 10);
            ProcessEvents();
        }
        return true;
    }

    // Another program's drag over our windows, for the drop targets registered with OLE.
    void HandleInboundDrag(const X11Link::TEvent& e) {
        switch (e.Kind) {
        case X11Link::TEvent::EvDndEnter:
            OutsideDragLeave();
            inbound_ = TInboundDrag();
            inbound_.source = e.DndPeer;
            inbound_.files = e.DndFiles;
            break;
        case X11Link::TEvent::EvDndPosition: {
            if (e.DndPeer != inbound_.source) break;
            inbound_.at = TPoint{e.X, e.Y};
            if (inbound_.files && !inbound_.data) {
                std::string uris;
                if (X11Link::ReadDndFiles(dpy_, selectionWindow_, uris, 2000)) {
                    std::vector<String> paths = PathsFromUriList(uris);
                    if (!paths.empty()) inbound_.data = FilesDataObject(paths);
                }
                inbound_.files = inbound_.data != nullptr;
            }
            const DWORD effect =
                inbound_.data ? OutsideDragOver(inbound_.data.Get(), inbound_.at, MK_LBUTTON, AnyDropEffect) : 0;
            X11Link::DndStatus(dpy_, inbound_.source, e.Window, effect != DROPEFFECT_NONE, ActionOfEffect(effect));
            break;
        }
        case X11Link::TEvent::EvDndLeave:
            if (e.DndPeer != inbound_.source) break;
            OutsideDragLeave();
            inbound_ = TInboundDrag();
            break;
        case X11Link::TEvent::EvDndDrop: {
            if (e.DndPeer != inbound_.source) break;
            const DWORD effect =
                inbound_.data ? OutsideDrop(inbound_.data.Get(), inbound_.at, MK_LBUTTON, AnyDropEffect) : 0;
            X11Link::DndFinished(dpy_, inbound_.source, e.Window, effect != DROPEFFECT_NONE, ActionOfEffect(effect));
            inbound_ = TInboundDrag();
            break;
        }
        default: break;
        }
    }

    void Handle(const X11Link::TEvent& e) {
        if (e.Kind == X11Link::TEvent::EvSelectionRequest) {
            if (X11Link::IsDndRequest(dpy_, e))
                X11Link::AnswerDndRequest(dpy_, e, outbound_.uris);
            else
                X11Link::AnswerSelectionRequest(dpy_, e, ownsClipboard_ ? clipboardText_ : std::string());
            return;
        }
        if (e.Kind >= X11Link::TEvent::EvDndEnter && e.Kind <= X11Link::TEvent::EvDndDrop &&
            e.Kind != X11Link::TEvent::EvDndStatus) {
            HandleInboundDrag(e);
            return;
        }
        if (e.Kind == X11Link::TEvent::EvDndStatus) {
            if (e.DndPeer == outbound_.target && outbound_.target) {
                ++outbound_.statuses;
                outbound_.accepted = e.DndAccept;
                outbound_.action = e.DndAction;
            }
            return;
        }
        if (e.Kind == X11Link::TEvent::EvDndFinished) {
            if (e.DndPeer == outbound_.target && outbound_.target) {
                outbound_.finished = true;
                outbound_.accepted = e.DndAccept;
                if (e.DndAction) outbound_.action = e.DndAction;
            }
            return;
        }
        if (e.Kind == X11Link::TEvent::EvSelectionClear) {
            ownsClipboard_ = false;
            return;
        }
        HWND h = FindWnd(e.Window);
        if (!h || !IsWindow(h)) return;
        TRect r;
        GetWindowRect(h, &r);
        TPoint p{r.Left + e.X, r.Top + e.Y};
        switch (e.Kind) {
        case X11Link::TEvent::EvButton:
            switch (e.ButtonNumber) {
            case 1: InjectMouseButton(VK_LBUTTON, e.Down, p); break;
            case 2: InjectMouseButton(VK_MBUTTON, e.Down, p); break;
            case 3: InjectMouseButton(VK_RBUTTON, e.Down, p); break;
            case 4:
                if (e.Down) InjectMouseWheel(WHEEL_DELTA, p);
                break;
            case 5:
                if (e.Down) InjectMouseWheel(-WHEEL_DELTA, p);
                break;
            default: break;
            }
            break;
        case X11Link::TEvent::EvMotion: InjectMouseMove(p); break;
        case X11Link::TEvent::EvKey: {
            WORD vk = KeysymToVirtualKey(e.KeySym);
            // What the input method composed, and characters no virtual key stands for, come
            // as the input method's result; other keys as the keys themselves.
            if (e.Down && (e.Composed || !vk) && IsTypedText(e.Text)) {
                InjectImeResult(Utf8ToString(e.Text));
                break;
            }
            if (vk) InjectKey(vk, e.Down);
            break;
        }
        case X11Link::TEvent::EvExpose: shown_[h].exposed = true; break;
        case X11Link::TEvent::EvConfigure:
            // The user resized the X window: the window follows.
            if (e.Width != r.Width() || e.Height != r.Height()) {
                shown_[h].rect = Bounds(r.Left, r.Top, e.Width, e.Height);
                SetWindowPos(h, nullptr, 0, 0, e.Width, e.Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        case X11Link::TEvent::EvClose: PostMessage(h, WM_CLOSE, 0, 0); break;
        default: break;
        }
    }

    // Wakes the main thread's loop when the X server has something for it, and waits until
    // the loop has read it before looking again.
    void Watch() {
        int fd = X11Link::ConnectionFd(dpy_);
        while (!stopping_) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            int n = poll(fds, stopPipe_[0] >= 0 ? 2 : 1, 500);
            if (stopping_) break;
            if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
            {
                std::lock_guard guard(lock_);
                drained_ = false;
            }
            PostThreadMessage(mainThread_, WM_NULL, 0, 0);
            std::unique_lock guard(lock_);
            signal_.wait_for(guard, std::chrono::milliseconds(200), [this] { return drained_ || stopping_.load(); });
        }
    }

    void* dpy_;
    unsigned long selectionWindow_ = 0;
    void* inputMethod_ = nullptr;  // null without an input method
    bool inputMethodTried_ = false;  // opened on first need, once
    std::string clipboardText_;
    bool ownsClipboard_ = false;
    TInboundDrag inbound_;
    TOutboundDrag outbound_;
    std::map<HWND, TShown> shown_;
    Cardinal mainThread_ = 0;
    std::thread watcher_;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::condition_variable signal_;
    bool drained_ = true;
    int stopPipe_[2] = {-1, -1};
};

}  // namespace

std::unique_ptr<TDisplayLink> OpenDisplay(const char* name) {
    if (!name) name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    void* dpy = X11Link::Open(name);
    if (!dpy) return nullptr;
    return std::make_unique<TX11Display>(dpy);
}

bool AttachDisplay() {
    static std::unique_ptr<TDisplayLink> display;
    if (!display) display = OpenDisplay();
    if (!display) return false;
    Application->SetDisplay(display.get());
    return true;
}

unsigned long DisplayWindowOf(TDisplayLink* display, HWND wnd) {
    auto* x = dynamic_cast<TX11Display*>(display);
    return x ? x->WindowOf(wnd) : 0;
}
