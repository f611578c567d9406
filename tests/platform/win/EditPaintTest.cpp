/*
 * Builds an edit control in several looks and compares a capture of each with a stored picture. A
 * table row gives the styles, text, size, focus and selection, and the parameterised test turns it
 * into a window with its own font, lets it paint, then captures it. The row's reference name leads
 * to the PNG and also gives the test its name.
 */
#include "EditTestSupport.h"

#include "../../support/ReferenceImage.h"

namespace {

// One look to draw; reference must be unique in the table, because test names are made from it.
struct TLookCase {
    const char* reference;
    DWORD style;
    DWORD exStyle;
    const Char* text;
    int width, height;
    bool focus;
    // Character indexes: 7 and 15 select "selected" in "Hello, selected world"; equal values give
    // a bare caret.
    int selAnchor, selCaret;
};

const TLookCase Looks[] = {
    {"edit-focused", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, u"Hello, selected world", 160, 22, true, 7, 15},
    {"edit-unfocused", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, u"Hello, selected world", 160, 22, false, 7, 15},
    {"edit-password", ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE, u"secret", 160, 22, true, 6, 6},
    {"edit-readonly", ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, u"Read only text", 160, 22, false, 0, 0},
    {"memo-wrapped", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE,
     u"The log shows one finding per line.\r\nLong lines wrap at blanks so that every word stays whole, "
     u"and the scroll bar tells how much more there is below.\r\n\r\nEnd.",
     180, 90, true, 0, 0},
};

// Lets the test framework print the row by name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const TLookCase& c) { return os << c.reference; }

class EditLook : public EditTest, public ::testing::WithParamInterface<TLookCase> {};

TEST_P(EditLook, MatchesTheReferenceImage) {
    const TLookCase& c = GetParam();
    LOGFONT lf;
    lf.lfHeight = -11;
    std::u16string face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT sans = CreateFontIndirect(&lf);
    edit_ = CreateWindowEx(c.exStyle, u"Edit", c.text, WS_CHILD | WS_VISIBLE | c.style, 10, 10, c.width, c.height,
                           parent_, reinterpret_cast<HMENU>(NativeUInt(EditId)), nullptr, nullptr);
    SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(sans), TRUE);
    SendMessage(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    if (c.focus) SetFocus(edit_);
    SendMessage(edit_, EM_SETSEL, static_cast<WPARAM>(c.selAnchor), c.selCaret);
    UpdateWindow(parent_);
    Pump();
    // The caret is drawn right after it moved, whatever the blink phase was.
    EXPECT_EQ(CaretDrawn(), c.focus);
    HBITMAP shot = CaptureWindow(edit_);
    EXPECT_TRUE(MatchesReference(shot, std::string("platform/win/references/") + c.reference + ".png"));
    DeleteObject(shot);
    DestroyWindow(edit_);
    // Deleted last, once the window that draws with this font is gone.
    DeleteObject(sans);
}

INSTANTIATE_TEST_SUITE_P(Edit, EditLook, ::testing::ValuesIn(Looks), [](const auto& info) {
    std::string n = info.param.reference;
    // Test names may not contain dashes, so "edit-focused" becomes "edit_focused".
    for (auto& ch : n)
        if (ch == '-') ch = '_';
    return n;
});

}  // namespace
