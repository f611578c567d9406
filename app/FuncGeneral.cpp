/*
 * Shapes text to given widths, with one repeat routine supplying the filler for both paddings and
 * turning a count of zero or less into an empty text.
 */
#include "app/FuncGeneral.h"

String RepiteCaracter(Char c, Integer n) { return n > 0 ? String(static_cast<std::size_t>(n), c) : String(); }

String Espacios(Integer n) { return RepiteCaracter(u' ', n); }

String RellenaCaracter(const String& s, Integer n, Char c) {
    if (n <= 0) return String();
    auto width = static_cast<std::size_t>(n);
    if (s.size() >= width) return s.substr(0, width);
    return s + RepiteCaracter(c, n - static_cast<Integer>(s.size()));
}

String RellenaEspacios(const String& s, Integer n) { return RellenaCaracter(s, n, u' '); }

String RellenaCeros(const String& s, Integer n) {
    auto length = static_cast<Integer>(s.size());
    // Zeros go before a sign too ("-5" to 4 gives "00-5"), so FormatoImporte passes the magnitude
    // and checks the length itself.
    return length >= n ? s : RepiteCaracter(u'0', n - length) + s;
}

String Reemplaza(const String& f, const String& s, const String& r) {
    // Nothing to find means nothing to replace; searching for it would never advance.
    if (f.empty()) return s;
    String result;
    std::size_t from = 0;
    for (std::size_t at = s.find(f); at != String::npos; at = s.find(f, from)) {
        result.append(s, from, at - from).append(r);
        // Resuming past the whole match keeps matches from overlapping: "aa" to "b" in "aaa" gives
        // "ba".
        from = at + f.size();
    }
    return result.append(s, from, String::npos);
}

String Derecha(const String& s, Integer n) {
    if (n <= 0) return String();
    auto count = static_cast<std::size_t>(n);
    return count >= s.size() ? s : s.substr(s.size() - count);
}

// Both values are evaluated before the call, so neither may rely on the condition.
Variant Iif(bool condicion, const Variant& a, const Variant& b) { return condicion ? a : b; }
