/*
 * Runs a TRichEdit through its text attributes and through printing to PDF. The fixture puts the
 * control on a form inside a print environment that gives each test an output folder, and the
 * tests then look at the files found there: the document's details, its text line by line and a
 * rendered page. Setup and teardown nest, with the print environment outermost.
 */
#include "PrintTestSupport.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "platform/win/Png.h"
#include "platform/win/Timers.h"

#include <sstream>

namespace {

class RichEditControl : public PrintEnvironment {
protected:
    void SetUp() override {
        PrintEnvironment::SetUp();
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 500, 300);
        form->Show();
        log = new TRichEdit(form);
        log->SetBounds(0, 0, 480, 200);
        log->SetParent(form);
        log->Font()->SetName(u"MS Sans Serif");
        log->Font()->SetSize(8);
    }
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
        // SetPrinter hands back the printer used so far, which is then the caller's to delete.
        // This is done before the print environment is taken down, so no printer from this test
        // carries over into the next.
        delete SetPrinter(nullptr);
        PrintEnvironment::TearDown();
    }
    TForm* form = nullptr;
    TRichEdit* log = nullptr;
};

TEST_F(RichEditControl, AttributesOfTheSelectionAndTheDefaultText) {
    Char cls[32];
    GetClassName(log->Handle(), cls, 32);
    EXPECT_EQ(String(cls), u"TRichEdit");
    EXPECT_EQ(log->DefAttributes()->Name(), u"MS Sans Serif");
    EXPECT_EQ(log->DefAttributes()->Size(), 8);
    // Nothing is selected, so the attributes apply to the text added next.
    log->SelAttributes()->SetColor(clRed);
    log->SelAttributes()->SetStyle(TFontStyles{fsBold});
    log->Lines()->Add(u"first");
    log->SelAttributes()->SetColor(clWindowText);
    log->Lines()->Add(u"second");
    EXPECT_EQ(log->Lines()->Count(), 2);
    EXPECT_EQ(log->Lines()->Get(1), u"second");
    log->SetSelStart(1);
    log->SetSelLength(2);
    EXPECT_EQ(log->SelAttributes()->Color(), clRed);
    EXPECT_TRUE(log->SelAttributes()->Style().Contains(fsBold));
    // Position 8 lies within "second" whether the line break counts as one character or two, while
    // the selection from 1 to 3 lay within "first".
    log->SetSelStart(8);
    log->SetSelLength(1);
    EXPECT_EQ(log->SelAttributes()->Color(), clWindowText);
    std::vector<int> changes;
    log->SetOnChange([&](TObject*) { changes.push_back(1); });
    log->Lines()->Clear();
    EXPECT_EQ(log->Lines()->Count(), 0);
    EXPECT_FALSE(changes.empty());
}

TEST_F(RichEditControl, PrintsThreeHundredColouredLinesOnA4Pages) {
    const TColor colours[] = {clWindowText, clRed, clBlue, clGreen};
    for (int i = 1; i <= 300; ++i) {
        log->SelAttributes()->SetColor(colours[i % 4]);
        log->Lines()->Add(u"N\u00ba REG. " + String(Utf8ToString(std::to_string(i))) + u": Contenido incorrecto en CP del declarado");
    }
    ASSERT_EQ(log->Lines()->Count(), 300);
    log->Print(u"Log");

    auto files = Files(out_);
    ASSERT_EQ(files.size(), 1u);
    std::string pdf = out_ + "/" + files[0];
    EXPECT_EQ(files[0].rfind("Log ", 0), 0u);
    std::string info = Info(pdf);
    EXPECT_NE(info.find("Title:           Log"), std::string::npos) << info;
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
    std::size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos);
    int pages = std::stoi(info.substr(pagesAt + 6));
    // The range leaves the layout some freedom: 300 lines on 3 to 8 pages means between about 38
    // and 100 on each.
    EXPECT_GE(pages, 3);
    EXPECT_LE(pages, 8);

    // Line for line, in order, across the pages.
    std::istringstream text(Text(pdf));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        // A form feed stands before the first line of a new page and is trimmed like a space, or
        // that line would not match.
        auto first = line.find_first_not_of(" \f");
        if (first == std::string::npos) continue;
        auto last = line.find_last_not_of(' ');
        lines.push_back(line.substr(first, last - first + 1));
    }
    ASSERT_EQ(lines.size(), 300u);
    for (int i = 1; i <= 300; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i - 1)], "Nº REG. " + std::to_string(i) + ": Contenido incorrecto en CP del declarado");

    // The colours come along: the first page shows red and blue text.
    HBITMAP page = LoadPngFromFile(Render(pdf, 100));
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, page);
    BITMAP bm;
    GetObject(page, sizeof(bm), &bm);
    bool red = false, blue = false;
    for (int y = 0; y < bm.bmHeight / 4; ++y)
        for (int x = 0; x < bm.bmWidth / 2; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            // A COLORREF keeps red in its lowest byte. The wide limits also accept strokes whose
            // edges are blended with the paper.
            if (r > 150 && g < 90 && b < 90) red = true;
            if (b > 150 && r < 90 && g < 90) blue = true;
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
    // The bitmap is still selected into this context, and a selected bitmap cannot be deleted, so
    // the context goes first.
    DeleteDC(dc);
    DeleteObject(page);
}

TEST_F(RichEditControl, AFailedPrintRaisesEPrinterAndLeavesNoFile) {
    log->Lines()->Add(u"line");
    // No file can be created in this folder, so the print must fail. The folder is then set back,
    // and the single file found after the second print shows that the first left none and that the
    // printer can be used again.
    setenv("QV_PRINT_DIR", "/proc", 1);
    EXPECT_THROW(log->Print(u"Log"), EPrinter);
    EXPECT_FALSE(Printer()->Printing());
    setenv("QV_PRINT_DIR", out_.c_str(), 1);
    log->Print(u"Log");
    EXPECT_EQ(Files(out_).size(), 1u);
}

}  // namespace
