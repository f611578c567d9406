// The list box: 100,000 strings added to a sorted list (each finds its place by binary
// search, so the cost per item grows with the logarithm of the count), and paging with
// Page Down to the end of a 1,000,000-item no-data list, repainting each page (the cost per
// page should not grow with the count).

#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ListBox.h"
#include "platform/win/Paint.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DRAWITEM) return TRUE;  // the owner of a no-data list draws nothing here
    return DefWindowProc(h, m, w, l);
}

HWND MakeParent() {
    WNDCLASSEX wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"ListBoxBenchParent";
    RegisterClassEx(&wc);
    return CreateWindowEx(0, u"ListBoxBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                          nullptr, nullptr);
}

// Deterministic, well-mixed item texts.
std::vector<String> Texts(int count) {
    std::vector<String> texts;
    texts.reserve(static_cast<std::size_t>(count));
    unsigned x = 12345;
    for (int i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        std::string s = "Item " + std::to_string(x % 1000003) + " " + std::to_string(i);
        texts.emplace_back(s.begin(), s.end());
    }
    return texts;
}

void SortedAddString(benchmark::State& state) {
    ResetWindowSystem();
    HWND parent = MakeParent();
    auto count = static_cast<int>(state.range(0));
    std::vector<String> texts = Texts(count);
    for (auto _ : state) {
        HWND list = CreateWindowEx(0, u"ListBox", u"", WS_CHILD | LBS_SORT | LBS_HASSTRINGS | WS_VSCROLL, 0, 0, 200, 300,
                                   parent, nullptr, nullptr, nullptr);
        for (const String& t : texts) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        state.PauseTiming();
        DestroyWindow(list);
        state.ResumeTiming();
    }
    // Reported per item added.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["us_per_item"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ResetWindowSystem();
}
BENCHMARK(SortedAddString)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void PageToEndOfVirtualList(benchmark::State& state) {
    ResetWindowSystem();
    HWND parent = MakeParent();
    HWND list = CreateWindowEx(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NODATA | WS_VSCROLL,
                               0, 0, 200, 300, parent, nullptr, nullptr, nullptr);
    SendMessage(list, LB_SETCOUNT, static_cast<WPARAM>(state.range(0)), 0);
    SetFocus(list);
    for (auto _ : state) {
        SendMessage(list, LB_SETCURSEL, 0, 0);
        SendMessage(list, LB_SETTOPINDEX, 0, 0);
        UpdateWindow(list);
        int pages = 0;
        while (SendMessage(list, LB_GETCURSEL, 0, 0) < state.range(0) - 1) {
            SendMessage(list, WM_KEYDOWN, VK_NEXT, 0);
            UpdateWindow(list);
            ++pages;
        }
        state.counters["pages"] = pages;
    }
    ResetWindowSystem();
}
BENCHMARK(PageToEndOfVirtualList)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
