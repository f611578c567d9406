/*
 * Passes window, drawing, text, bitmap and data set calls on to the platform layer, keeping no
 * state from one call to the next. Where a signature differs from the platform's, the wrapper
 * adapts it: it reorders rectangles, turns references into pointers, or copies input that the
 * platform function takes as writable. Results and failure codes go back to the caller as they
 * come, except that reading a data source property turns an exception into null.
 */
#include "grid/PlatformEh.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Edit.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/SystemBitmaps.h"
#include "platform/win/Text.h"

// Characters from 256 up are never members. The range test has to come first, because bitset::test
// throws for a position outside the set.
bool WideCharInSet(Char Ch, const TCharSetEh& Set) { return Ch < 256 && Set.test(Ch); }

void IgnorePersistent(TObject*) {}

Integer DataSetCompareBookmarks(TDataSet* DataSet, const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    return DataSet->CompareBookmarks(Bookmark1, Bookmark2);
}

bool DataSetBookmarkValid(TDataSet* DataSet, const TBookmark& Bookmark) { return DataSet->BookmarkValid(Bookmark); }

// The dynamic_cast also filters out a null property value and objects of other classes, so the
// caller gets null for these just as for a failed read.
TDataSet* GetDataSetFromSourceProp(TObject* Obj, const TPropInfo* PropInfo) {
    try {
        if (!Obj || !PropInfo || PropInfo->Kind != tkClass) return nullptr;
        auto* source = dynamic_cast<TDataSource*>(GetObjectProp(Obj, PropInfo));
        return source ? source->DataSet() : nullptr;
    } catch (const Exception&) {
        return nullptr;
    }
}

int DrawTextEh(HDC DC, const String& Text, int Length, TRect& Rect, UINT Format) {
    return DrawText(DC, Text.c_str(), Length, &Rect, Format);
}

int DrawTextExEh(HDC DC, const String& Text, int Length, TRect& Rect, UINT Format, const DRAWTEXTPARAMS* Params) {
    // The callee may write to both (DT_MODIFYSTRING, uiLengthDrawn): each gets a copy.
    String text = Text;
    // Stays unfilled when Params is null; the call below then passes null instead of its address.
    DRAWTEXTPARAMS params;
    if (Params) params = *Params;
    return DrawTextEx(DC, text.data(), Length, &Rect, Format, Params ? &params : nullptr);
}

BOOL ExtTextOutEh(HDC DC, int X, int Y, UINT Options, const TRect* Rect, const String& Text, int Length) {
    // A negative length draws no characters. Here -1 does not mean "up to the terminator", as it
    // does for DrawTextEh.
    return ExtTextOut(DC, X, Y, Options, Rect, Text.c_str(), static_cast<UINT>(std::max(Length, 0)), nullptr);
}

UINT GetOutlineTextMetricsEh(HDC DC, UINT Size, OUTLINETEXTMETRIC* Metrics) {
    return GetOutlineTextMetrics(DC, Size, Metrics);
}

LRESULT SendMessageEh(HWND Handle, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return SendMessage(Handle, Msg, WParam, LParam);
}

LRESULT SendTextMessageEh(HWND Handle, UINT Msg, WPARAM WParam, const String& Text) {
    // The text pointer is only good for the duration of the call. SendMessage returns after the
    // message is handled, so Text outlives its use; a posted message would not give that
    // guarantee.
    return SendMessage(Handle, Msg, WParam, reinterpret_cast<LPARAM>(Text.c_str()));
}

BOOL SystemParametersInfoEh(UINT Action, UINT Param, void* PParam, UINT WinIni) {
    return SystemParametersInfo(Action, Param, PParam, WinIni);
}

BOOL InvalidateRectEh(HWND Handle, const TRect* Rect, bool Erase) { return InvalidateRect(Handle, Rect, Erase); }
BOOL ValidateRectEh(HWND Handle, const TRect* Rect) { return ValidateRect(Handle, Rect); }

int ScrollWindowExEh(HWND Handle, int DX, int DY, UINT Flags, HRGN UpdateRegion, const TRect* ClipRect,
                     const TRect* ScrollRect) {
    // The wrapper takes the clip rectangle before the scroll rectangle and Windows wants them the
    // other way round. Both have the same type, so a mix-up would compile unnoticed.
    return ScrollWindowEx(Handle, DX, DY, ScrollRect, ClipRect, UpdateRegion, nullptr, Flags);
}

BOOL ScrollWindowEh(HWND Handle, int DX, int DY, const TRect* ClipRect, const TRect* ScrollRect) {
    return ScrollWindow(Handle, DX, DY, ScrollRect, ClipRect);
}

void CopyRectValue(const TRect& Source, TRect& Destination) { Destination = Source; }
void CopyRectValue2(const TRect& Source, TRect& Destination) { Destination = Source; }
Integer IdentityValue(Integer X) { return X; }
Integer IdentityValue2(Integer X) { return X; }
Integer CanvasIdentity(Integer X) { return X; }

BOOL LPtoDPRectEh(HDC DC, TRect& Points) {
    // Each corner is mapped as a point, so the origin and scale of the DC both apply. With an
    // origin shift of 10 and no scaling, Left 0 and Right 50 become 10 and 60.
    TPoint corners[2] = {{Points.Left, Points.Top}, {Points.Right, Points.Bottom}};
    BOOL result = LPtoDP(DC, corners, 2);
    Points = TRect{corners[0].X, corners[0].Y, corners[1].X, corners[1].Y};
    return result;
}

HRGN CreatePolygonRgnEh(const TPoint* Points, int Count, int Mode) {
    // A null array or a count of zero or less must not reach the vector below, whose iterator
    // range would be invalid. The platform call gets an empty polygon instead and decides the
    // result.
    if (!Points || Count <= 0) return CreatePolygonRgn(nullptr, 0, Mode);
    std::vector<TPoint> copy(Points, Points + Count);
    return CreatePolygonRgn(copy.data(), Count, Mode);
}

void SendGetSelMessage(HWND Handle, Integer& SelStart, Integer& SelEnd) {
    // The positions are fetched through pointers because the message's return value packs them
    // into 16 bits each. Both stay 0 if the window does not answer the message.
    DWORD start = 0, end = 0;
    SendMessage(Handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SelStart = static_cast<Integer>(start);
    SelEnd = static_cast<Integer>(end);
}

String AnsiUpperCaseEh(const String& Text) { return AnsiUpperCase(std::u16string_view(Text)); }
String AnsiLowerCaseEh(const String& Text) { return AnsiLowerCase(std::u16string_view(Text)); }
Integer AnsiCompareStrEh(const String& A, const String& B) { return AnsiCompareStr(std::u16string_view(A), std::u16string_view(B)); }
Integer AnsiCompareTextEh(const String& A, const String& B) { return AnsiCompareText(std::u16string_view(A), std::u16string_view(B)); }

void LoadBitmapResourceEh(TBitmap* Bitmap, NativeUInt Instance, const String& Name) {
    Bitmap->LoadFromResourceName(Instance, Name);
}

HBITMAP LoadBitmapEh(HINSTANCE Instance, const String& Name) { return LoadBitmap(Instance, Name.c_str()); }
void VarArrayRedimEh(Variant& A, Integer HighBound) { VarArrayRedim(A, HighBound); }
void EmptyRectEh(TRect& Rect) { Rect = TRect{0, 0, 0, 0}; }
