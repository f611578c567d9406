#pragma once
// The one passage from the grid library to the window, drawing and framework services: every
// platform call of the library goes through these routines, so a port or a trace has one
// place to look at.

#include "platform/db/DB.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Graphics.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/Messages.h"
#include "platform/win/Region.h"

#include <bitset>

// A set of 8-bit characters, bit n for character n.
using TCharSetEh = std::bitset<256>;

bool WideCharInSet(Char Ch, const TCharSetEh& Set);
void IgnorePersistent(TObject* Obj);
Integer DataSetCompareBookmarks(TDataSet* DataSet, const TBookmark& Bookmark1, const TBookmark& Bookmark2);
bool DataSetBookmarkValid(TDataSet* DataSet, const TBookmark& Bookmark);
// The data set of a data source held by a class-typed published property; nil for anything
// else, including a property that cannot be read.
TDataSet* GetDataSetFromSourceProp(TObject* Obj, const TPropInfo* PropInfo);

int DrawTextEh(HDC DC, const String& Text, int Length, TRect& Rect, UINT Format);
int DrawTextExEh(HDC DC, const String& Text, int Length, TRect& Rect, UINT Format, const DRAWTEXTPARAMS* Params);
BOOL ExtTextOutEh(HDC DC, int X, int Y, UINT Options, const TRect* Rect, const String& Text, int Length);
UINT GetOutlineTextMetricsEh(HDC DC, UINT Size, OUTLINETEXTMETRIC* Metrics);
LRESULT SendMessageEh(HWND Handle, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT SendTextMessageEh(HWND Handle, UINT Msg, WPARAM WParam, const String& Text);
BOOL SystemParametersInfoEh(UINT Action, UINT Param, void* PParam, UINT WinIni);
BOOL InvalidateRectEh(HWND Handle, const TRect* Rect, bool Erase);
BOOL ValidateRectEh(HWND Handle, const TRect* Rect);
int ScrollWindowExEh(HWND Handle, int DX, int DY, UINT Flags, HRGN UpdateRegion, const TRect* ClipRect,
                     const TRect* ScrollRect);
BOOL ScrollWindowEh(HWND Handle, int DX, int DY, const TRect* ClipRect, const TRect* ScrollRect);
void CopyRectValue(const TRect& Source, TRect& Destination);
void CopyRectValue2(const TRect& Source, TRect& Destination);
Integer IdentityValue(Integer X);
Integer IdentityValue2(Integer X);
Integer CanvasIdentity(Integer X);
// Maps the two corners of a rectangle.
BOOL LPtoDPRectEh(HDC DC, TRect& Points);
HRGN CreatePolygonRgnEh(const TPoint* Points, int Count, int Mode);
void SendGetSelMessage(HWND Handle, Integer& SelStart, Integer& SelEnd);
String AnsiUpperCaseEh(const String& Text);
String AnsiLowerCaseEh(const String& Text);
Integer AnsiCompareStrEh(const String& A, const String& B);
Integer AnsiCompareTextEh(const String& A, const String& B);
void LoadBitmapResourceEh(TBitmap* Bitmap, NativeUInt Instance, const String& Name);
HBITMAP LoadBitmapEh(HINSTANCE Instance, const String& Name);
void VarArrayRedimEh(Variant& A, Integer HighBound);
void EmptyRectEh(TRect& Rect);
