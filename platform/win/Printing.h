#pragma once
// Printing: printer device contexts and print jobs. A printer DC describes an A4 page at
// 600 dots per inch (TECHNOLOGY DT_RASPRINTER). Its pages record the drawing calls made on
// them (text, lines and shapes, filled rectangles, bitmaps) instead of painting pixels; the
// finished job becomes a PDF file whose text stays text. EndDoc hands that file to the
// system's "lp" when there is one with a default destination (LPDEST, PRINTER or lpstat's
// default), and otherwise saves it as "<title> <date time>.pdf" in $QV_PRINT_DIR or the
// user's documents folder. A job that fails leaves no file behind.

#include "platform/win/GdiBlt.h"
#include "platform/win/Messages.h"

#include <string>
#include <vector>

constexpr int DT_RASPRINTER = 2;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_A4 = 9;

// The device settings a job uses (a subset of the system's DEVMODE).
struct DEVMODE {
    short dmOrientation = DMORIENT_PORTRAIT;
    short dmPaperSize = DMPAPER_A4;
    short dmCopies = 1;
};
using DEVMODEW = DEVMODE;

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    LPCWSTR lpszDocName = nullptr;
    LPCWSTR lpszOutput = nullptr;  // a file name: the PDF goes there instead of being delivered
    LPCWSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};
using DOCINFOW = DOCINFO;

constexpr int SP_ERROR = -1;

// The printers there are: one that makes PDF files, whatever road it then takes.
std::vector<String> EnumPrinterNames();
String DefaultPrinterName();

// A DC for a printer named as EnumPrinterNames does (driver and output are ignored); null
// with ERROR_INVALID_PRINTER_NAME for another name. Freed with DeleteDC.
HDC CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODE* devMode);
// Changes the settings of a printer DC between pages (orientation, copies).
HDC ResetDC(HDC dc, const DEVMODE* devMode);
bool IsPrinterDC(HDC dc);

// Jobs: StartDoc answers a positive job number; pages are between StartPage and EndPage.
// The answers are SP_ERROR (or 0) on failure, with the reason in GetPrintJobError.
int StartDoc(HDC dc, const DOCINFO* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// Why the last job step on this DC failed (empty when it did not).
String GetPrintJobError(HDC dc);
