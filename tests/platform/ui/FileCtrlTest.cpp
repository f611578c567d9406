#include "platform/ui/FileCtrl.h"

#include <gtest/gtest.h>

namespace {

TEST(FileCtrlTest, MinimizeNameCutsFoldersFromTheFrontThenTheDriveThenAllButTheName) {
    TBitmap bitmap(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetName(u"Liberation Sans");
    canvas->Font()->SetSize(9);
    // Each step is what fits in exactly its own width.
    struct TCase {
        String path;
        std::vector<String> steps;
    } cases[] = {
        {u"C:/Alpha/Beta/Gamma/D",
         {u"C:/Alpha/Beta/Gamma/D", u"C:/.../Beta/Gamma/D", u"C:/.../Gamma/D", u"C:/.../D", u".../D", u"D"}},
        {u"/home/anabel/report.txt",
         {u"/home/anabel/report.txt", u"/.../anabel/report.txt", u"/.../report.txt", u".../report.txt", u"report.txt"}},
    };
    for (auto& c : cases)
        for (auto& step : c.steps)
            EXPECT_EQ(step, MinimizeName(c.path, canvas, canvas->TextWidth(step)))
                << std::string(step.begin(), step.end());
    // The name is shown even when it does not fit.
    EXPECT_EQ(u"report.txt", MinimizeName(u"/home/anabel/report.txt", canvas, 1));
}

}  // namespace
