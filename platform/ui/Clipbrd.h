#pragma once
// TClipboard: the host's object over the window system's clipboard. Opening nests: the
// clipboard is really opened by the first Open and closed by the last Close, and the first
// data put on it while open empties it once, so several formats can be offered together.

#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Windows.h"

#include <utility>

class TClipboard : public TPersistent {
    QV_CLASS(TClipboard, TPersistent)
    TClipboard() = default;
    ~TClipboard() override;

    // Raises Exception "Cannot open clipboard" when another window holds it.
    void Open();
    // The last Close offers text put on the clipboard to the clipboard it shares with other
    // programs: that may raise, with the clipboard closed all the same.
    void Close();
    void Clear();
    bool HasFormat(Word Format);
    Integer FormatCount();
    // 0 outside 0..FormatCount - 1.
    Word Formats(Integer Index);

    String AsText();
    void SetAsText(const String& Value);
    // Copies at most BufSize - 1 characters and a terminator; answers the characters copied.
    Integer GetTextBuf(Char* Buffer, Integer BufSize);
    void SetTextBuf(const Char* Buffer);
    // The clipboard's block for a format (still the clipboard's), null when absent.
    HGLOBAL GetAsHandle(Word Format);
    // The clipboard takes the block.
    void SetAsHandle(Word Format, HGLOBAL Value);
    // Copies Size bytes into a new block of the format.
    void SetBuffer(Word Format, const void* Buffer, std::size_t Size);

private:
    // Runs Body with the clipboard open, closing it however Body ended; gives back what Body
    // gives. Closing may raise (see Close).
    template <typename B>
    decltype(auto) WhileOpen(B&& Body) {
        Open();
        return ThenClosing(std::forward<B>(Body), [this] { Close(); });
    }
    void Adding();
    // Puts Value on the open clipboard, which takes it.
    void HandOver(Word Format, HGLOBAL Value);
    void ReleaseOwnerWindow();

    Integer openRefCount_ = 0;
    HWND window_ = nullptr;
    bool allocated_ = false;
    bool emptied_ = false;
};

// The process's clipboard object, made on first use.
TClipboard* Clipboard();
// Puts another object in its place (tests) and answers the previous one, which the caller
// now owns.
TClipboard* SetClipboard(TClipboard* NewClipboard);
