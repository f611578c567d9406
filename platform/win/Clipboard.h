#pragma once
// The clipboard: formats by number (standard ones below, registered ones from 0xC000), data
// as global memory blocks that the clipboard owns once set. CF_TEXT (ANSI code page) and
// CF_UNICODETEXT are each made from the other when only one of them was set.

#include "platform/win/GlobalMemory.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_RIFF = 11;
constexpr UINT CF_WAVE = 12;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;
constexpr UINT CF_DIBV5 = 17;

// Shares its numbers with RegisterWindowMessage; 0 for an empty or null name.
UINT RegisterClipboardFormat(LPCWSTR name);
// Copies the registered name (or answers 0 for standard and unknown formats).
int GetClipboardFormatName(UINT format, LPWSTR buffer, int maxCount);
// FALSE while another window holds it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every block and makes the opener the owner.
BOOL EmptyClipboard();
// The clipboard takes the block (the caller must not free it). Fails (ERROR_CLIPBOARD_NOT_OPEN)
// unless the clipboard is open, and for a handle that is not a live block. Answers the data.
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
// The block of a format (still owned by the clipboard), synthesising text formats; null when
// the clipboard is not open or the format is absent.
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The formats in the order they were set (synthesised text formats after them); 0 at the end
// or when the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
// Changes each time the clipboard is emptied or data is set.
DWORD GetClipboardSequenceNumber();

// Another clipboard this one shares text with: the X server's CLIPBOARD selection when a
// display is attached. Text set here is offered there when the clipboard is closed; opening
// the clipboard (or asking whether a text format is available) takes over the text another
// program offers there.
class TClipboardBridge {
public:
    virtual ~TClipboardBridge() = default;
    virtual void OfferText(const String& text) = 0;
    // The text another program offers now; false when there is none (or it is our own).
    virtual bool TakeText(String& text) = 0;
};
// Null ends the sharing.
void SetClipboardBridge(TClipboardBridge* bridge);
