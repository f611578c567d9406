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
    while (openRefCount_ > 0) Close();
}

void TClipboard::Open() {
    if (openRefCount_ == 0) {
        // The clipboard wants an owner window: a hidden one of our own.
        window_ = AllocateHWnd(TWndMethod());
        allocated_ = window_ != nullptr;
        if (!OpenClipboard(window_)) {
            if (allocated_) DeallocateHWnd(window_);
            window_ = nullptr;
            allocated_ = false;
            throw Exception(u"Cannot open clipboard");
        }
        emptied_ = false;
    }
    ++openRefCount_;
}

void TClipboard::Close() {
    if (openRefCount_ == 0) return;
    if (--openRefCount_ > 0) return;
    CloseClipboard();
    if (allocated_) DeallocateHWnd(window_);
    window_ = nullptr;
    allocated_ = false;
}

void TClipboard::Clear() {
    Open();
    auto done = Finally([this] { Close(); });
    EmptyClipboard();
    emptied_ = true;
}

void TClipboard::Adding() {
    if (openRefCount_ > 0 && !emptied_) {
        EmptyClipboard();
        emptied_ = true;
    }
}

bool TClipboard::HasFormat(Word Format) { return IsClipboardFormatAvailable(Format) != FALSE; }

Integer TClipboard::FormatCount() {
    Open();
    auto done = Finally([this] { Close(); });
    return CountClipboardFormats();
}

Word TClipboard::Formats(Integer Index) {
    Open();
    auto done = Finally([this] { Close(); });
    if (Index < 0) return 0;
    UINT format = 0;
    for (Integer i = 0; i <= Index; ++i) {
        format = EnumClipboardFormats(format);
        if (format == 0) return 0;
    }
    return static_cast<Word>(format);
}

String TClipboard::AsText() {
    Open();
    auto done = Finally([this] { Close(); });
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
    Open();
    auto done = Finally([this] { Close(); });
    return GetClipboardData(Format);
}

void TClipboard::SetAsHandle(Word Format, HGLOBAL Value) {
    Open();
    auto done = Finally([this] { Close(); });
    Adding();
    if (!SetClipboardData(Format, Value)) throw Exception(u"Cannot open clipboard");
}

void TClipboard::SetBuffer(Word Format, const void* Buffer, std::size_t Size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
    if (!block) throw EOutOfMemory(u"Out of memory");
    void* p = GlobalLock(block);
    if (Size && Buffer) std::memcpy(p, Buffer, Size);
    GlobalUnlock(block);
    try {
        SetAsHandle(Format, block);
    } catch (...) {
        GlobalFree(block);
        throw;
    }
}
