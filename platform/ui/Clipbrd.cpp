#include "platform/ui/Clipbrd.h"

#include "platform/ui/Controls.h"
#include "platform/win/GlobalMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<TClipboard>& CurrentClipboard() {
    static std::unique_ptr<TClipboard> clipboard;
    return clipboard;
}

}  // namespace

TClipboard* Clipboard() {
    if (!CurrentClipboard()) CurrentClipboard() = std::make_unique<TClipboard>();
    return CurrentClipboard().get();
}

TClipboard* SetClipboard(TClipboard* NewClipboard) {
    TClipboard* old = CurrentClipboard().release();
    CurrentClipboard().reset(NewClipboard);
    return old;
}

TClipboard::~TClipboard() {
    // Freed while still open, it gives the clipboard up. An offer of its text refused then has
    // nobody to be told to; each Close counts down before it offers, so this ends.
    while (openRefCount_ > 0) {
        try {
            Close();
        } catch (...) {
        }
    }
}

void TClipboard::Open() {
    if (openRefCount_ == 0) {
        // The clipboard wants an owner window: a hidden one of our own.
        window_ = AllocateHWnd(TWndMethod());
        allocated_ = window_ != nullptr;
        bool opened = false;
        // Opening takes the text other programs offer, which may fail: the window goes then too.
        try {
            opened = OpenClipboard(window_);
        } catch (...) {
            ReleaseOwnerWindow();
            throw;
        }
        if (!opened) {
            ReleaseOwnerWindow();
            throw Exception(u"Cannot open clipboard");
        }
        emptied_ = false;
    }
    ++openRefCount_;
}

void TClipboard::Close() {
    if (openRefCount_ == 0) return;
    if (--openRefCount_ > 0) return;
    // Closing offers the text to the clipboard shared with other programs, which may raise:
    // the owner window goes all the same.
    ThenClosing([] { CloseClipboard(); }, [this] { ReleaseOwnerWindow(); });
}

void TClipboard::ReleaseOwnerWindow() {
    if (allocated_) DeallocateHWnd(window_);
    window_ = nullptr;
    allocated_ = false;
}

void TClipboard::Clear() {
    WhileOpen([this] {
        EmptyClipboard();
        emptied_ = true;
    });
}

void TClipboard::Adding() {
    if (openRefCount_ > 0 && !emptied_) {
        EmptyClipboard();
        emptied_ = true;
    }
}

bool TClipboard::HasFormat(Word Format) { return IsClipboardFormatAvailable(Format) != FALSE; }

Integer TClipboard::FormatCount() {
    return WhileOpen([] { return static_cast<Integer>(CountClipboardFormats()); });
}

Word TClipboard::Formats(Integer Index) {
    return WhileOpen([&]() -> Word {
        if (Index < 0) return 0;
        UINT format = 0;
        for (Integer i = 0; i <= Index; ++i) {
            format = EnumClipboardFormats(format);
            if (format == 0) return 0;
        }
        return static_cast<Word>(format);
    });
}

String TClipboard::AsText() {
    return WhileOpen([]() -> String {
        HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
        if (!block) return String();
        auto* p = static_cast<const Char*>(GlobalLock(block));
        if (!p) return String();
        // The block may be larger than its text: it ends at the first terminator.
        std::size_t units = GlobalSize(block) / sizeof(Char);
        std::size_t n = 0;
        while (n < units && p[n]) ++n;
        String text(p, n);
        GlobalUnlock(block);
        return text;
    });
}

void TClipboard::SetAsText(const String& Value) { SetBuffer(CF_UNICODETEXT, Value.c_str(), (Value.size() + 1) * sizeof(Char)); }

Integer TClipboard::GetTextBuf(Char* Buffer, Integer BufSize) {
    if (!Buffer || BufSize <= 0) return 0;
    String text = AsText();
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(BufSize) - 1);
    std::copy_n(text.data(), n, Buffer);
    Buffer[n] = 0;
    return static_cast<Integer>(n);
}

void TClipboard::SetTextBuf(const Char* Buffer) { SetAsText(Buffer ? String(Buffer) : String()); }

HGLOBAL TClipboard::GetAsHandle(Word Format) {
    return WhileOpen([&] { return GetClipboardData(Format); });
}

void TClipboard::SetAsHandle(Word Format, HGLOBAL Value) {
    WhileOpen([&] { HandOver(Format, Value); });
}

void TClipboard::HandOver(Word Format, HGLOBAL Value) {
    Adding();
    if (!SetClipboardData(Format, Value)) throw Exception(u"Cannot open clipboard");
}

void TClipboard::SetBuffer(Word Format, const void* Buffer, std::size_t Size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
    if (!block) throw EOutOfMemory(u"Out of memory");
    void* p = GlobalLock(block);
    if (Size && Buffer) std::memcpy(p, Buffer, Size);
    GlobalUnlock(block);
    // The block is freed here only while it is still ours: once handed over it is the
    // clipboard's, even when closing the clipboard then fails.
    bool handedOver = false;
    try {
        WhileOpen([&] {
            HandOver(Format, block);
            handedOver = true;
        });
    } catch (...) {
        if (!handedOver) GlobalFree(block);
        throw;
    }
}
