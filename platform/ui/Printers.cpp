/*
 * Runs print jobs through one printer object that is created on first use and shared by the whole
 * program. The device context is opened lazily by Handle, which the canvas, page sizes and
 * BeginDoc all go through, and is kept until another printer is chosen or the object dies. A job
 * runs BeginDoc, drawing with NewPage between pages, then EndDoc or Abort; calls out of that order
 * throw EPrinter.
 */
#include "platform/ui/Printers.h"

#include "platform/win/Gdi.h"


namespace {

std::unique_ptr<TPrinter>& CurrentPrinter() {
    static std::unique_ptr<TPrinter> printer;
    return printer;
}

}  // namespace

TPrinter* Printer() {
    if (!CurrentPrinter()) CurrentPrinter() = std::make_unique<TPrinter>();
    return CurrentPrinter().get();
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
    // Released rather than reset, so the old printer survives and passes to the caller, while the
    // new one is owned here from now on.
    TPrinter* old = CurrentPrinter().release();
    CurrentPrinter().reset(NewPrinter);
    return old;
}

void TPrinterCanvas::CreateHandle() {
    HDC dc = printer_->Handle();
    SetHandle(dc);
    // Points on paper: the font's size is kept at the printer's resolution.
    Font()->SetPixelsPerInch(GetDeviceCaps(dc, LOGPIXELSY));
}

TPrinter::TPrinter() : canvas_(std::make_unique<TPrinterCanvas>(this)) {}

TPrinter::~TPrinter() {
    if (printing_) Abort();
    FreeDC();
}

void TPrinter::FreeDC() {
    if (!dc_) return;
    // The canvas must let go of the context before it is deleted, or it would hold a dead handle.
    canvas_->SetHandle(nullptr);
    DeleteDC(dc_);
    dc_ = nullptr;
}

DEVMODE TPrinter::Mode() const {
    DEVMODE mode;
    mode.dmOrientation = orientation_ == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // The stored count has no upper limit, so 5000 copies stay 5000 in copies_ but reach the
    // driver as 999.
    mode.dmCopies = static_cast<short>(std::clamp(copies_, 1, 999));
    return mode;
}

HDC TPrinter::Handle() {
    if (!dc_) {
        TStrings* names = Printers();
        String name = printerIndex_ < 0 ? DefaultPrinterName() : names->Get(printerIndex_);
        DEVMODE mode = Mode();
        dc_ = CreateDC(nullptr, name.c_str(), nullptr, &mode);
        if (!dc_) throw EPrinter(u"Printer selected is not valid");
    }
    return dc_;
}

TCanvas* TPrinter::Canvas() {
    Handle();
    return canvas_.get();
}

// Value is the state the caller needs; the message describes the opposite one, which was found.
void TPrinter::CheckPrinting(bool Value) {
    if (printing_ == Value) return;
    throw EPrinter(Value ? u"Printer is not currently printing" : u"Printing in progress");
}

void TPrinter::BeginDoc() {
    CheckPrinting(false);
    HDC dc = Handle();
    DOCINFO info;
    info.lpszDocName = title_.c_str();
    if (StartDoc(dc, &info) <= 0 || StartPage(dc) <= 0) throw EPrinter(u"Printer selected is not valid");
    // Set only once both calls have succeeded, so a failed start leaves the state as not printing.
    printing_ = true;
    aborted_ = false;
    pageNumber_ = 1;
    // A fresh canvas state for the job: the handle is selected again with the page's font.
    canvas_->SetHandle(nullptr);
    canvas_->Handle();
}

void TPrinter::NewPage() {
    CheckPrinting(true);
    EndPage(dc_);
    StartPage(dc_);
    ++pageNumber_;
    canvas_->Refresh();
}

void TPrinter::EndDoc() {
    CheckPrinting(true);
    // Cleared before anything can throw, so after a failed job BeginDoc is accepted again and the
    // destructor does not call Abort.
    printing_ = false;
    EndPage(dc_);
    if (::EndDoc(dc_) <= 0) {
        String reason = GetPrintJobError(dc_);
        pageNumber_ = 0;
        throw EPrinter(reason.empty() ? String(u"Printing failed") : reason);
    }
    pageNumber_ = 0;
}

void TPrinter::Abort() {
    CheckPrinting(true);
    AbortDoc(dc_);
    printing_ = false;
    aborted_ = true;
    pageNumber_ = 0;
}

void TPrinter::SetCopies(Integer Value) {
    copies_ = std::max(Value, 1);
    if (dc_ && !printing_) {
        DEVMODE mode = Mode();
        ResetDC(dc_, &mode);
    }
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    CheckPrinting(false);
    orientation_ = Value;
    if (dc_) {
        DEVMODE mode = Mode();
        ResetDC(dc_, &mode);
    }
}

Integer TPrinter::PageWidth() { return GetDeviceCaps(Handle(), HORZRES); }
Integer TPrinter::PageHeight() { return GetDeviceCaps(Handle(), VERTRES); }

TStrings* TPrinter::Printers() {
    if (!printers_) {
        printers_ = std::make_unique<TStringList>();
        for (const String& name : EnumPrinterNames()) printers_->Add(name);
    }
    return printers_.get();
}

void TPrinter::SetPrinterIndex(Integer Value) {
    CheckPrinting(false);
    // With three printers, -1 (the default printer) to 2 are accepted.
    if (Value < -1 || Value >= Printers()->Count()) throw EPrinter(u"Printer selected is not valid");
    if (Value == printerIndex_) return;
    printerIndex_ = Value;
    FreeDC();
}
