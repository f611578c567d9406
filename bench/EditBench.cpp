// The edit control and printing: one character typed half-way through a large wrapped memo,
// with the repaint it causes (the cost should not grow with the text), and the validation
// log of 300 coloured lines printed to a PDF file.

#include "platform/win/Focus.h"
#include "platform/win/Paint.h"
#include "platform/win/Printing.h"
#include "platform/win/RichEdit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Times two jobs on controls placed in a bare popup parent: typing into a multiline edit, and
// paging a rich edit's text into a printer device context that writes to a file. Each benchmark
// resets the window system before it creates its parent and again at the end, and destroys no
// window itself. Filling the controls happens before the timed loops, so these cover just the
// keystroke with its repaint, or one whole print job.
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND MakeParent() {
    WNDCLASSEX wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"EditBenchParent";
    RegisterClassEx(&wc);
    return CreateWindowEx(0, u"EditBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                          nullptr);
}

String Lines(int count) {
    String text;
    // The letter cycles through the alphabet: 0 gives a, 25 gives z, 26 gives a again. Each line
    // is 78 characters long with its line break.
    for (int i = 0; i < count; ++i)
        text += u"Line " + String(1, static_cast<Char>(u'a' + i % 26)) +
                u" of the memo with enough words to wrap once inside the control's width\r\n";
    return text;
}

void TypeMidWayInWrappedMemo(benchmark::State& state) {
    ResetWindowSystem();
    HWND parent = MakeParent();
    String text = Lines(static_cast<int>(state.range(0)));
    HWND memo = CreateWindowEx(0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                               0, 0, 400, 300, parent, nullptr, nullptr, nullptr);
    // Zero lifts the limit to the control's maximum. Even the smallest memo, 1000 lines or 78,000
    // characters, is over the Win32 default, and past the limit typed characters are refused.
    SendMessage(memo, EM_LIMITTEXT, 0, 0);
    SetFocus(memo);
    auto middle = static_cast<WPARAM>(text.size() / 2);
    // Equal start and end make a bare caret, so typing inserts and replaces nothing. With 1000
    // lines the caret is at 39,000, the start of the line with index 500.
    SendMessage(memo, EM_SETSEL, middle, static_cast<LPARAM>(middle));
    SendMessage(memo, EM_SCROLLCARET, 0, 0);
    // Paints what the set-up left invalid, so the first timed keystroke does not pay for it.
    UpdateWindow(parent);
    for (auto _ : state) {
        // The x stays in the text, so the line at the caret grows by one character per iteration.
        SendMessage(memo, WM_CHAR, u'x', 1);
        UpdateWindow(memo);
    }
    state.SetComplexityN(state.range(0));
    ResetWindowSystem();
}
BENCHMARK(TypeMidWayInWrappedMemo)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond)->Complexity();

void PrintLogToPdf(benchmark::State& state) {
    ResetWindowSystem();
    HWND parent = MakeParent();
    HWND log = CreateWindowEx(0, RICHEDIT_CLASS, u"", WS_CHILD | ES_MULTILINE, 0, 0, 400, 300, parent, nullptr, nullptr,
                              nullptr);
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)};
    for (int i = 1; i <= 300; ++i) {
        CHARFORMAT2W cf;
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = colours[i % 4];
        SendMessage(log, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        std::string line = "N\xC2\xBA REG. " + std::to_string(i) + ": Contenido incorrecto en CP del declarado\r\n";
        String text(line.begin(), line.end());
        SendMessage(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/qv-edit-bench-XXXXXX";
    std::string dir = mkdtemp(folder);
    std::string file = dir + "/log.pdf";
    String output(file.begin(), file.end());
    auto length = SendMessage(log, WM_GETTEXTLENGTH, 0, 0);
    for (auto _ : state) {
        HDC dc = CreateDC(nullptr, DefaultPrinterName().c_str(), nullptr, nullptr);
        DOCINFO info;
        info.lpszDocName = u"Log";
        info.lpszOutput = output.c_str();
        StartDoc(dc, &info);
        FORMATRANGE range;
        range.hdc = range.hdcTarget = dc;
        // Device pixels to twips, 1440 to the inch, taking the device as 600 pixels per inch: 4800
        // pixels give 11520 twips.
        TRect page = Rect(0, 0, GetDeviceCaps(dc, HORZRES) * 1440 / 600, GetDeviceCaps(dc, VERTRES) * 1440 / 600);
        LRESULT next = 0;
        do {
            StartPage(dc);
            // Both rectangles are set again for each page because EM_FORMATRANGE may change rc.
            range.rc = page;
            range.rcPage = page;
            range.chrg = {static_cast<LONG>(next), -1};
            // Returns the index of the first character that did not fit, which starts the next
            // page; the -1 above means up to the end of the text.
            next = SendMessage(log, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&range));
            EndPage(dc);
        } while (next < length);
        if (EndDoc(dc) <= 0) state.SkipWithError("the PDF was not written");
        DeleteDC(dc);
    }
    std::remove(file.c_str());
    // rmdir removes only an empty directory, so the PDF has to go first.
    rmdir(dir.c_str());
    ResetWindowSystem();
}
BENCHMARK(PrintLogToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
