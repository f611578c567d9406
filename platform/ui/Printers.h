#pragma once
// TPrinter: print jobs on the system's printer DC through a canvas. Pages are A4 at 600
// dots per inch; the canvas's font sizes are points at the printer's resolution.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Graphics.h"
#include "platform/win/Printing.h"

#include <memory>

QV_DECLARE_EXCEPTION(EPrinter, Exception);

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter;

class TPrinterCanvas : public TCanvas {
    QV_CLASS(TPrinterCanvas, TCanvas)
    explicit TPrinterCanvas(TPrinter* APrinter) : printer_(APrinter) {}

protected:
    void CreateHandle() override;

private:
    TPrinter* printer_;
};

class TPrinter : public TObject {
    QV_CLASS(TPrinter, TObject)
    TPrinter();
    ~TPrinter() override;

    // EPrinter "Printing in progress" while a job runs.
    void BeginDoc();
    // Finishes the job and hands it on; EPrinter "Printer is not currently printing" outside
    // a job, EPrinter with the reason when the job could not be delivered.
    void EndDoc();
    void NewPage();
    // Drops the job: nothing is printed or written.
    void Abort();
    bool Aborted() const { return aborted_; }
    bool Printing() const { return printing_; }

    TCanvas* Canvas();
    HDC Handle();
    String Title() const { return title_; }
    void SetTitle(const String& Value) { title_ = Value; }
    Integer Copies() const { return copies_; }
    void SetCopies(Integer Value);
    TPrinterOrientation Orientation() const { return orientation_; }
    // EPrinter "Printing in progress" during a job.
    void SetOrientation(TPrinterOrientation Value);
    Integer PageWidth();
    Integer PageHeight();
    Integer PageNumber() const { return pageNumber_; }
    TStrings* Printers();
    // -1 is the default printer; EPrinter "Printer selected is not valid" outside the list.
    Integer PrinterIndex() const { return printerIndex_; }
    void SetPrinterIndex(Integer Value);

private:
    void CheckPrinting(bool Value);
    void FreeDC();
    DEVMODE Mode() const;

    std::unique_ptr<TPrinterCanvas> canvas_;
    std::unique_ptr<TStringList> printers_;
    HDC dc_ = nullptr;
    String title_;
    Integer copies_ = 1;
    TPrinterOrientation orientation_ = poPortrait;
    Integer pageNumber_ = 0;
    Integer printerIndex_ = -1;
    bool printing_ = false;
    bool aborted_ = false;
};

// The process's printer, made on first use.
TPrinter* Printer();
// Puts another printer in its place and answers the previous one (the caller owns it).
TPrinter* SetPrinter(TPrinter* NewPrinter);
