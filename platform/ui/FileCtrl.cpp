// Path shortening.

#include "platform/ui/FileCtrl.h"

#include "platform/rtl/Files.h"

namespace {

const String Dots = u"...";

// "/A/B/C/" becomes "/.../B/C/", "/.../B/C/" becomes "/.../C/", "/.../C/" becomes "/.../".
void CutFirstDirectory(String& dir) {
    bool root = !dir.empty() && dir[0] == PathDelim;
    if (root) dir.erase(0, 1);
    // Earlier dots are removed first, so the result holds a single "..." however many folders have
    // been cut.
    if (dir.rfind(Dots + PathDelim, 0) == 0) dir.erase(0, Dots.size() + 1);
    auto delim = dir.find(PathDelim);
    dir = delim == String::npos ? String() : Dots + PathDelim + dir.substr(delim + 1);
    if (root) dir.insert(dir.begin(), PathDelim);
}

}  // namespace

String MinimizeName(const String& Filename, TCanvas* Canvas, Integer MaxLen) {
    // Without a canvas nothing can be measured, so the name comes back whole.
    if (!Canvas) return Filename;
    String drive, rest = Filename;
    if (rest.size() >= 2 && rest[1] == u':') {
        drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    String dir = ExtractFilePath(rest), name = ExtractFileName(rest);
    String result = Filename;
    const String onlyDots = String(1, PathDelim) + Dots + PathDelim;
    // Each round shortens the path by one step, and the loop ends at the latest when both drive
    // and folder are empty.
    while ((!dir.empty() || !drive.empty()) && Canvas->TextWidth(result) > MaxLen) {
        // "C:/.../D" turns into ".../D" here; if that is still too wide, the next round takes the
        // second branch and leaves "D".
        if (dir == onlyDots || (dir == Dots + PathDelim && !drive.empty())) {
            drive.clear();
            dir = Dots + PathDelim;
        } else if (dir == Dots + PathDelim || dir.empty()) {
            drive.clear();
            dir.clear();
        } else {
            CutFirstDirectory(dir);
        }
        result = drive + dir + name;
    }
    return result;
}
