/*
 * Runs TPrinter jobs from BeginDoc to EndDoc and inspects what comes out: the PDF in the output
 * folder, or the file and arguments handed to a fake lp. Drawing is checked by rendering the first
 * page and reading single pixels, text and page count through the poppler tools. Other tests make
 * a job fail or call its steps out of order, and expect EPrinter, no file left behind and a
 * printer that can start again. The environment must be in place before the printer is made, so
 * the fixture sets it up first and takes it down last.
 */
#include "PrintTestSupport.h"

#include "platform/ui/Printers.h"
#include "platform/win/Png.h"

#include <unistd.h>

namespace {

class PrinterTest : public PrintEnvironment {
protected:
    void SetUp() override {
        PrintEnvironment::SetUp();
        printer_ = std::make_unique<TPrinter>();
    }
    void TearDown() override {
        printer_.reset();
        PrintEnvironment::TearDown();
    }
    std::string OnlyOutput() {
        auto files = Files(out_);
        // This check does not stop the test, so an empty folder gives an empty path and not a read
        // past the end.
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : out_ + "/" + files[0];
    }
    std::unique_ptr<TPrinter> printer_;
};

TEST_F(PrinterTest, PrinterDCIsAnA4PageAt600Dpi) {
    HDC dc = printer_->Handle();
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    // A4 is 210 by 297 mm: 210 / 25.4 * 600 is 4960.6 and 297 / 25.4 * 600 is 7015.7, both rounded
    // to the nearest dot. Landscape swaps the two.
    EXPECT_EQ(printer_->PageWidth(), 4961);
    EXPECT_EQ(printer_->PageHeight(), 7016);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);
    printer_->SetOrientation(poLandscape);
    EXPECT_EQ(printer_->PageWidth(), 7016);
    EXPECT_EQ(printer_->PageHeight(), 4961);
    EXPECT_EQ(printer_->Printers()->Count(), 1);
    EXPECT_THROW(printer_->SetPrinterIndex(3), EPrinter);
    // A screen DC stays a screen DC.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(memory, TECHNOLOGY), DT_RASDISPLAY);
    DeleteDC(memory);
}

TEST_F(PrinterTest, PageWithTextShapesAndABitmapBecomesAPdf) {
    printer_->SetTitle(u"Shapes");
    printer_->BeginDoc();
    // The same canvas serves the whole job; the pointer is used again after NewPage.
    TCanvas* c = printer_->Canvas();
    c->Font()->SetName(u"Liberation Sans");
    c->Font()->SetSize(12);
    c->TextOut(600, 600, u"Texto en la página");
    c->Brush()->SetColor(clRed);
    c->Pen()->SetColor(clBlack);
    c->Rectangle(600, 1200, 1800, 2400);
    c->Brush()->SetColor(clBlue);
    c->Ellipse(2400, 1200, 3600, 2400);
    c->MoveTo(600, 3000);
    c->LineTo(3600, 3000);
    c->Brush()->SetColor(clYellow);
    c->Pie(2400, 3600, 3600, 4800, 3600, 4200, 3000, 3600);  // the quarter from three to twelve o'clock
    c->Brush()->SetColor(clFuchsia);
    c->RoundRect(3900, 1200, 4800, 2400, 300, 300);
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    bitmap.Canvas()->Brush()->SetColor(clLime);
    bitmap.Canvas()->FillRect(Rect(0, 0, 4, 4));
    // Four pixels are stretched over 1200 dots, which leaves a plain area large enough to sample.
    c->StretchDraw(Rect(600, 3600, 1800, 4800), &bitmap);
    EXPECT_EQ(printer_->PageNumber(), 1);
    printer_->NewPage();
    EXPECT_EQ(printer_->PageNumber(), 2);
    c->TextOut(600, 600, u"Second page");
    printer_->EndDoc();
    EXPECT_FALSE(printer_->Printing());

    std::string pdf = OnlyOutput();
    // The file name starts with the job's title and a space; what follows differs between runs, so
    // it is not compared.
    EXPECT_EQ(pdf.rfind(out_ + "/Shapes ", 0), 0u) << pdf;
    EXPECT_EQ(pdf.substr(pdf.size() - 4), ".pdf");
    std::string info = Info(pdf);
    EXPECT_NE(info.find("Title:           Shapes"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // 210 mm is 595.28 points, the width of A4 in a PDF.
    EXPECT_NE(info.find("595.") , std::string::npos) << info;
    std::string text = Text(pdf);
    EXPECT_NE(text.find("Texto en la página"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;

    // At 60 dpi a page pixel is ten printer dots.
    HBITMAP page = LoadPngFromFile(Render(pdf, 60));
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, page);
    // Pixel (120, 180) is dot (1200, 1800), the middle of the rectangle and well away from its
    // black outline.
    EXPECT_EQ(GetPixel(dc, 120, 180), RGB(255, 0, 0));   // inside the rectangle
    EXPECT_EQ(GetPixel(dc, 300, 180), RGB(0, 0, 255));   // the ellipse's centre
    EXPECT_EQ(GetPixel(dc, 120, 420), RGB(0, 255, 0));   // the bitmap
    EXPECT_EQ(GetPixel(dc, 400, 600), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 330, 390), RGB(255, 255, 0));  // inside the pie's quarter
    EXPECT_EQ(GetPixel(dc, 270, 450), RGB(255, 255, 255)); // the quarter it leaves out
    EXPECT_EQ(GetPixel(dc, 435, 180), RGB(255, 0, 255));   // the rounded rectangle
    // Dot (3910, 1210) is ten dots inside the bounding box on both sides, but the corner curve has
    // a radius of 150 and passes further in.
    EXPECT_EQ(GetPixel(dc, 391, 121), RGB(255, 255, 255)); // outside its rounded corner
    // The DC goes first, since a bitmap cannot be deleted while it is selected into one.
    DeleteDC(dc);
    DeleteObject(page);
}

TEST_F(PrinterTest, LpRoadHandsTheFileToLpWithTheTitle) {
    InstallFakeLp();
    printer_->SetTitle(u"Log");
    printer_->SetCopies(2);
    printer_->BeginDoc();
    printer_->Canvas()->TextOut(100, 100, u"to the queue");
    printer_->EndDoc();
    // With a queue named, nothing may appear in the output folder.
    EXPECT_TRUE(Files(out_).empty());
    std::ifstream args(root_ + "/lp-args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(args, line);) lines.push_back(line);
    // Stops the test here if arguments are missing, because the lines below index into the list.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "-t");
    EXPECT_EQ(lines[1], "Log");
    EXPECT_EQ(lines[2], "-n");
    EXPECT_EQ(lines[3], "2");
    EXPECT_FALSE(std::filesystem::exists(lines[4])) << "the spool file is removed after lp";
    // Reads the copy the fake lp made, as the spool file itself is already gone.
    EXPECT_NE(Text(root_ + "/lp-copy.pdf").find("to the queue"), std::string::npos);
}

TEST_F(PrinterTest, FailuresRaiseEPrinterAndLeaveNoFile) {
    InstallFakeLp(3, "lp: no such queue");
    printer_->SetTitle(u"Log");
    printer_->BeginDoc();
    try {
        printer_->EndDoc();
        ADD_FAILURE() << "no EPrinter";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), u"lp failed (exit status 3): lp: no such queue");
    }
    // A failed EndDoc must still end the job; otherwise the next BeginDoc on this printer would be
    // refused.
    EXPECT_FALSE(printer_->Printing());

    // Without a queue the jobs below go to the output folder again.
    unsetenv("PRINTER");
    // A folder nobody may write in (even root cannot create files in /proc).
    setenv("QV_PRINT_DIR", "/proc", 1);
    printer_->BeginDoc();
    EXPECT_THROW(printer_->EndDoc(), EPrinter);
    EXPECT_FALSE(std::filesystem::exists("/proc/.Log"));
    // Root may write despite the folder's permissions, so this part would not fail for it.
    if (geteuid() != 0) {
        std::filesystem::permissions(out_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        setenv("QV_PRINT_DIR", out_.c_str(), 1);
        printer_->BeginDoc();
        EXPECT_THROW(printer_->EndDoc(), EPrinter);
        // Write permission comes back before the check so that TearDown can delete the folder.
        std::filesystem::permissions(out_, std::filesystem::perms::owner_all);
        EXPECT_TRUE(Files(out_).empty());
    }
    setenv("QV_PRINT_DIR", (root_ + "/missing").c_str(), 1);
    printer_->BeginDoc();
    try {
        printer_->EndDoc();
        ADD_FAILURE() << "no EPrinter";
    } catch (const EPrinter& e) {
        EXPECT_NE(e.Message().find(u"does not exist"), String::npos);
    }
}

TEST_F(PrinterTest, JobStepsOutOfOrderAreRefusedAndAbortWritesNothing) {
    EXPECT_THROW(printer_->EndDoc(), EPrinter);
    EXPECT_THROW(printer_->NewPage(), EPrinter);
    printer_->BeginDoc();
    try {
        // Caught by hand and not with EXPECT_THROW, so that the message can be compared too.
        printer_->BeginDoc();
        ADD_FAILURE() << "no EPrinter";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), u"Printing in progress");
    }
    // The page size cannot change while a job is drawing on it.
    EXPECT_THROW(printer_->SetOrientation(poLandscape), EPrinter);
    printer_->Canvas()->TextOut(0, 0, u"gone");
    printer_->Abort();
    EXPECT_TRUE(printer_->Aborted());
    EXPECT_TRUE(Files(out_).empty());
    try {
        // Abort has already ended the job, so EndDoc is refused as it was before any BeginDoc.
        printer_->EndDoc();
        ADD_FAILURE() << "no EPrinter";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), u"Printer is not currently printing");
    }
}

}  // namespace
