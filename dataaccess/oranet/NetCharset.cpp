/*
 * Maps character-set names, ids and Windows code pages onto one another and converts text between
 * UTF-16 and the bytes of a character set. A name becomes an id through FindCharset, and
 * GetCharsetEncoding turns the id into an encoder, going through CharsetToCodePage when the id has
 * no encoder of its own. The encoders implement one pair of virtual conversions, and the base
 * class builds its buffer, 8-bit and set-to-set helpers on that pair. The lookups are binary
 * searches, so the tables must stay sorted by their keys. The encoders made once are shared
 * between callers and hold no changing state.
 */
#include "dataaccess/oranet/NetCharset.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

// The order is that of CompareNoCase: digits before letters, and a name before its own extensions,
// as AL16UTF16 before AL16UTF16LE. A new name must go in at its sorted place, or FindCharset can
// miss it and its neighbours.
constexpr TCharsetName Names[] = {
    {"AL16UTF16", 2000}, {"AL16UTF16LE", 2002}, {"AL24UTFFSS", 870}, {"AL32UTF8", 873},
    {"AR8ADOS710", 557}, {"AR8ADOS710T", 507}, {"AR8ADOS720", 558}, {"AR8ADOS720T", 508},
    {"AR8APTEC715", 559}, {"AR8APTEC715T", 509}, {"AR8ARABICMAC", 565}, {"AR8ARABICMACS", 566},
    {"AR8ARABICMACT", 567}, {"AR8ASMO708PLUS", 61}, {"AR8ASMO8X", 500}, {"AR8EBCDICX", 70},
    {"AR8HPARABIC8T", 514}, {"AR8ISO8859P6", 36}, {"AR8MSAWIN", 560}, {"AR8MSWIN1256", 560}, {"AR8MUSSAD768", 556},
    {"AR8MUSSAD768T", 506}, {"AR8NAFITHA711", 554}, {"AR8NAFITHA711T", 504}, {"AR8NAFITHA721", 561},
    {"AR8NAFITHA721T", 511}, {"AR8SAKHR706", 563}, {"AR8SAKHR707", 555}, {"AR8SAKHR707T", 505},
    {"AR8XBASIC", 72}, {"ASCII", 1}, {"BG8MSWIN", 173}, {"BG8PC437S", 140}, {"BLT8CP921", 191},
    {"BLT8EBCDIC1112", 194}, {"BLT8ISO8859P13", 47}, {"BLT8MSWIN1257", 179}, {"BLT8PC775", 197},
    {"BN8BSCII", 43}, {"CDN8PC863", 390}, {"CEL8ISO8859P14", 48}, {"CH7DEC", 19},
    {"CL8BS2000", 235}, {"CL8EBCDIC1025", 185}, {"CL8EBCDIC1025X", 188}, {"CL8ISO8859P5", 35},
    {"CL8ISOIR111", 49}, {"CL8KOI8R", 196}, {"CL8KOI8U", 51}, {"CL8MACCYRILLIC", 158}, {"CL8MACCYRILLICS", 159},
    {"CL8MSWIN1251", 171}, {"D7DEC", 11}, {"D7SIEMENS9780X", 207}, {"D8BS2000", 222},
    {"D8EBCDIC273", 180}, {"DEFAULT", -1}, {"DK7SIEMENS9780X", 204}, {"DK8BS2000", 225},
    {"DK8EBCDIC277", 182}, {"E7DEC", 14}, {"E7SIEMENS9780X", 202}, {"E8BS2000", 224},
    {"EE8EBCDIC870", 184}, {"EE8ISO8859P2", 32}, {"EE8MACCE", 262}, {"EE8MACCES", 162},
    {"EE8MACCROATIAN", 263}, {"EE8MACCROATIANS", 163}, {"EE8MSWIN1250", 170}, {"EE8PC852", 150},
    {"EEC8EUROASCI", 110}, {"EEC8EUROPA3", 113}, {"EL8DEC", 81}, {"EL8EBCDIC875", 381},
    {"EL8GCOS7", 211}, {"EL8ISO8859P7", 37}, {"EL8MACGREEK", 266}, {"EL8MACGREEKS", 166},
    {"EL8MSWIN1253", 174}, {"EL8PC437S", 380}, {"EL8PC737", 382}, {"EL8PC851", 386},
    {"EL8PC869", 385}, {"ET8MSWIN923", 172}, {"F7DEC", 12}, {"F7SIEMENS9780X", 201},
    {"F8BS2000", 223}, {"F8EBCDIC297", 186}, {"HU8ABMOD", 401}, {"HU8CWI2", 368}, {"I7DEC", 17},
    {"I7SIEMENS9780X", 206}, {"I8EBCDIC280", 181}, {"IN8ISCII", 25}, {"IS8MACICELANDIC", 265},
    {"IS8MACICELANDICS", 165}, {"IS8PC861", 161}, {"ISO_LATIN_1", 31}, {"IW7IS960", 23},
    {"IW8EBCDIC1086", 187}, {"IW8EBCDIC424", 92}, {"IW8ISO8859P8", 38}, {"IW8MACHEBREW", 267},
    {"IW8MACHEBREWS", 167}, {"IW8MSWIN1255", 175}, {"IW8PC1507", 154}, {"JA16DBCS", 833},
    {"JA16DBCSFIXED", 1833}, {"JA16EBCDIC930", 835}, {"JA16EUC", 830}, {"JA16EUCFIXED", 1830},
    {"JA16EUCTILDE", 837}, {"JA16EUCYEN", 831}, {"JA16MACSJIS", 836}, {"JA16SJIS", 832},
    {"JA16SJISFIXED", 1832}, {"JA16SJISTILDE", 838}, {"JA16SJISYEN", 834}, {"JA16TSTSET", 998},
    {"JA16TSTSET2", 997}, {"JA16VMS", 829}, {"KO16DBCS", 842}, {"KO16DBCSFIXED", 1842},
    {"KO16KSC5601", 840}, {"KO16KSC5601FIXED", 1840}, {"KO16KSCCS", 845}, {"KO16MSWIN949", 846},
    {"KO16TSTSET", 996}, {"LA8ISO6937", 590}, {"LA8PASSPORT", 114}, {"LT8MSWIN921", 176},
    {"LT8PC772", 383}, {"LT8PC774", 384}, {"LV8PC1117", 192}, {"LV8PC8LR", 193},
    {"LV8RST104090", 195}, {"N7SIEMENS9780X", 205}, {"N8PC865", 190}, {"NDK7DEC", 16},
    {"NE8ISO8859P10", 40}, {"NEE8ISO8859P4", 34}, {"NL7DEC", 18}, {"RU8BESTA", 153},
    {"RU8PC855", 155}, {"RU8PC866", 152}, {"S7DEC", 13}, {"S7SIEMENS9780X", 203}, {"S8BS2000", 226},
    {"S8EBCDIC278", 183}, {"SE8ISO8859P3", 33}, {"SF7ASCII", 15}, {"SF7DEC", 21},
    {"TH8MACTHAI", 353}, {"TH8MACTHAIS", 354}, {"TH8TISASCII", 41}, {"TH8TISEBCDIC", 42},
    {"TR7DEC", 22}, {"TR8DEC", 82}, {"TR8EBCDIC1026", 93}, {"TR8MACTURKISH", 264},
    {"TR8MACTURKISHS", 164}, {"TR8MSWIN1254", 177}, {"TR8PC857", 156}, {"UNICODE_1", 870},
    {"UNICODE_2", 871}, {"US16TSTFIXED", 1001}, {"US7ASCII", 1}, {"US8BS2000", 221},
    {"US8ICL", 277}, {"US8NOOP", 797}, {"US8PC437", 4}, {"UTF8", 871}, {"UTFE", 872},
    {"VN8MSWIN1258", 45}, {"VN8VN3", 44}, {"WE8BS2000", 231}, {"WE8BS2000L5", 239}, {"WE8DEC", 2},
    {"WE8DECTST", 798}, {"WE8DG", 241}, {"WE8EBCDIC1047", 96}, {"WE8EBCDIC284", 95},
    {"WE8EBCDIC285", 8}, {"WE8EBCDIC37", 5}, {"WE8EBCDIC37C", 90}, {"WE8EBCDIC500", 6},
    {"WE8EBCDIC500C", 91}, {"WE8EBCDIC871", 94}, {"WE8GCOS7", 210}, {"WE8HP", 3}, {"WE8ICL", 278},
    {"WE8ISO8859P1", 31}, {"WE8ISO8859P15", 46}, {"WE8ISO8859P9", 39}, {"WE8ISOICLUK", 279},
    {"WE8MACROMAN8", 351}, {"WE8MACROMAN8S", 352}, {"WE8MSWIN1252", 178}, {"WE8NCR4970", 251},
    {"WE8NEXTSTEP", 50}, {"WE8PC850", 10}, {"WE8PC858", 28}, {"WE8PC860", 160}, {"WE8ROMAN8", 261}, {"YUG7ASCII", 20},
    {"ZHS16CGB231280", 850}, {"ZHS16CGB231280FIXED", 1850}, {"ZHS16DBCS", 853},
    {"ZHS16DBCSFIXED", 1853}, {"ZHS16GBK", 852}, {"ZHS16GBKFIXED", 1852},
    {"ZHS16MACCGB231280", 851}, {"ZHS16MSWIN936", 854}, {"ZHS32GB18030", 854}, {"ZHT16BIG5", 865},
    {"ZHT16BIG5FIXED", 1865}, {"ZHT16CCDC", 866}, {"ZHT16DBCS", 864}, {"ZHT16DBCSFIXED", 1864},
    {"ZHT16DBT", 862}, {"ZHT16HKSCS", 868}, {"ZHT16MSWIN950", 867}, {"ZHT32EUC", 860}, {"ZHT32EUCFIXED", 1860},
    {"ZHT32SOPS", 861}, {"ZHT32TRIS", 863}, {"ZHT32TRISFIXED", 1863},
};

// One row of a lookup table; From is the key that FindPair searches.
struct TIdPair {
    Integer From;
    Integer To;
};

// Sorted by the first member, for binary search.
constexpr TIdPair CharsetCodePages[] = {
    {1, 20127}, {4, 437}, {5, 37}, {6, 500}, {7, 1140}, {8, 20285}, {9, 1146}, {10, 850},
    {11, 20106}, {15, 20107}, {27, 1148}, {28, 858}, {31, 28591}, {32, 28592}, {33, 28593},
    {34, 28594}, {35, 28595}, {36, 28596}, {37, 28597}, {38, 38598}, {39, 28599}, {41, 874},
    {45, 1258}, {46, 28605}, {47, 28603}, {51, 21866}, {70, 20420}, {90, 37}, {91, 500},
    {92, 20424}, {93, 1026}, {94, 20871}, {95, 20284}, {97, 1140}, {98, 1145}, {99, 1148},
    {101, 20924}, {150, 852}, {152, 866}, {154, 862}, {155, 855}, {156, 857}, {160, 860},
    {161, 861}, {170, 1250}, {171, 1251}, {174, 1253}, {175, 1255}, {177, 1254}, {178, 1252},
    {179, 1257}, {180, 20273}, {181, 20280}, {182, 20277}, {183, 20278}, {184, 870}, {186, 20297},
    {189, 1141}, {190, 865}, {196, 20866}, {198, 1142}, {199, 1143}, {200, 1144}, {204, 20108},
    {205, 20108}, {207, 20106}, {208, 1147}, {301, 870}, {312, 1026}, {315, 20424}, {316, 870},
    {320, 20420}, {327, 20423}, {351, 10000}, {352, 10000}, {385, 869}, {390, 863}, {560, 1256},
    {829, 51932}, {830, 51932}, {831, 51932}, {832, 932}, {834, 932}, {837, 51932}, {838, 932},
    {840, 51949}, {846, 51949}, {850, 936}, {852, 936}, {854, 54936}, {865, 950}, {867, 950},
    {868, 950}, {871, 65001}, {873, 65001}, {1000, 1200}, {2000, 1201},
};

// Not the exact reverse of CharsetCodePages, because several ids share a page and one had to be
// chosen. Ids 829, 830, 831 and 837 give page 51932, which leads back to 829; id 846 gives 51949,
// which leads back to 840. Keep it sorted by code page.
constexpr TIdPair CodePageCharsets[] = {
    {37, 5}, {437, 4}, {500, 6}, {850, 10}, {852, 150}, {855, 155}, {857, 156}, {858, 28},
    {860, 160}, {861, 161}, {862, 154}, {863, 390}, {865, 190}, {866, 152}, {869, 385}, {870, 184},
    {874, 41}, {921, 176}, {923, 172}, {932, 832}, {936, 852}, {949, 846}, {950, 867}, {1026, 93},
    {1140, 7}, {1141, 189}, {1142, 198}, {1143, 199}, {1144, 200}, {1145, 98}, {1146, 9},
    {1147, 208}, {1148, 27}, {1200, 1000}, {1201, 2000}, {1250, 170}, {1251, 171}, {1252, 178},
    {1253, 174}, {1254, 177}, {1255, 175}, {1256, 560}, {1257, 179}, {1258, 45}, {10000, 351},
    {20106, 11}, {20107, 15}, {20108, 204}, {20127, 1}, {20273, 180}, {20277, 182}, {20278, 183},
    {20280, 181}, {20284, 95}, {20285, 8}, {20297, 186}, {20420, 70}, {20423, 327}, {20424, 92},
    {20866, 196}, {20871, 94}, {20924, 101}, {21866, 51}, {28591, 31}, {28592, 32}, {28593, 33},
    {28594, 34}, {28595, 35}, {28596, 36}, {28597, 37}, {28599, 39}, {28603, 47}, {28605, 46},
    {38598, 38}, {51932, 829}, {51949, 840}, {54936, 854}, {65001, 871},
};

template <std::size_t N>
const TIdPair* FindPair(const TIdPair (&table)[N], Integer key) {
    // lower_bound stops at the first row whose key is not below the wanted one, so a missing key
    // lands on its successor: 2 lands on the row of 4 and is turned down by the equality test. The
    // end test must come first, as a key above the last row has no row to read.
    auto it = std::lower_bound(std::begin(table), std::end(table), key,
                               [](const TIdPair& p, Integer k) { return p.From < k; });
    return it != std::end(table) && it->From == key ? it : nullptr;
}

// Handles ASCII letters alone, so the table order does not depend on the process locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes compare as unsigned values, and when one text is the start of the other the shorter one
// comes first. FindCharset relies on this being the order of the Names table.
int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = Upper(a[i]), y = Upper(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Control characters go as well as blanks. The cast to unsigned keeps bytes from 128 up from
// counting as negative and being trimmed; a text of blanks ends up empty.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

[[noreturn]] void RaiseOddUtf16() { throw EConvertError(u"NET: UTF-16 data has an odd number of bytes"); }

}  // namespace

std::span<const TCharsetName> CharsetNames() { return Names; }

bool FindCharset(std::string_view name, Integer& id) {
    name = TrimBlanks(name);
    // The search yields the first name not below the wanted one, so the comparison after it
    // decides whether this is a hit. On a miss, id keeps the value the caller gave it.
    auto it = std::lower_bound(std::begin(Names), std::end(Names), name,
                               [](const TCharsetName& n, std::string_view k) { return CompareNoCase(n.Name, k) < 0; });
    if (it == std::end(Names) || CompareNoCase(it->Name, name) != 0) return false;
    id = it->Id;
    return true;
}

// A negative result is not a failure: "DEFAULT" is a known name and gives -1.
Integer CharsetIdOfName(std::string_view name) {
    Integer id = 0;
    if (!FindCharset(name, id)) throw Exception(u"Unknown charset");
    return id;
}

// An id that is not listed counts as a single-byte set.
Integer CharsetMaxCharSize(Integer id) {
    switch (id) {
    case 830: case 831: case 871: case 873:
        return 3;
    // GB18030 takes up to four bytes a character.
    case 854:
        return 4;
    case 829: case 832: case 833: case 834: case 835: case 836: case 840: case 842: case 845:
    case 850: case 851: case 852: case 853: case 862: case 864: case 865: case 866: case 867:
    case 1000: case 1830: case 1832: case 1833: case 1842: case 1852: case 1853:
    // UTF-16 national text takes two bytes a character: sizing its bind buffers by one byte
    // a character would cut every national value in half.
    case 2000: case 2002:
        return 2;
    default:
        return 1;
    }
}

// The test is for exactly 2, so the wider sets fall back to 1: 852 gives 2, while 873 with three
// bytes and 854 with four both give 1.
Integer CharsetIsMultiByte(Integer id) { return CharsetMaxCharSize(id) == 2 ? 2 : 1; }

Cardinal CharsetToCodePage(Integer id) {
    const TIdPair* p = FindPair(CharsetCodePages, id);
    // The fallback depends on the machine: an id without a row can give different pages in
    // different processes.
    return p ? static_cast<Cardinal>(p->To) : GetACP();
}

Integer CodePageToCharset(Cardinal codePage, Integer defaultId) {
    // Such a value would not fit the signed key of the table, so it is answered before the cast.
    if (codePage > 0x7FFFFFFF) return defaultId;
    const TIdPair* p = FindPair(CodePageCharsets, static_cast<Integer>(codePage));
    return p ? p->To : defaultId;
}

// --- Encoders -------------------------------------------------------------------------------

TBytes TNetEncoding::GetBytes(std::string_view ansiText) const { return GetBytes(AnsiToString(ansiText)); }

std::size_t TNetEncoding::GetBytes(std::u16string_view text, std::span<Byte> buffer, std::size_t index) const {
    // The text is encoded into a temporary first, because its byte count must be known before
    // anything is written to the buffer.
    TBytes bytes = GetBytes(text);
    // The index is compared first since the subtraction is unsigned: with a buffer of 10 and an
    // index of 12 it would wrap to a huge number and pass. An index equal to the size is accepted
    // for a text without bytes.
    if (index > buffer.size() || buffer.size() - index < bytes.size())
        throw ERangeError(u"NET: Buffer too small for the encoded text");
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(index));
    return bytes.size();
}

AnsiString TNetEncoding::GetString(std::span<const Byte> bytes) const { return StringToAnsi(GetWideString(bytes)); }

// UTF-16 is the middle step, so a source and a target need not know each other.
TBytes TNetEncoding::Convert(const TNetEncoding& source, const TNetEncoding& target, std::span<const Byte> bytes) {
    return target.GetBytes(source.GetWideString(bytes));
}

TBytes TNetAnsiEncoding::GetBytes(std::u16string_view text) const {
    // UTF-8 has its own conversion; the other pages, CP_ACP included, go through the code-page
    // one.
    AnsiString s = codePage_ == CP_UTF8 ? StringToUtf8(text) : StringToAnsi(text, codePage_);
    return TBytes(s.begin(), s.end());
}

String TNetAnsiEncoding::GetWideString(std::span<const Byte> bytes) const {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return codePage_ == CP_UTF8 ? Utf8ToString(view) : AnsiToString(view, codePage_);
}

// Works on UTF-16 units, so a surrogate pair comes out as two units of two bytes. The unit 0x20AC
// becomes AC 20.
TBytes TNetUnicodeEncoding::GetBytes(std::u16string_view text) const {
    TBytes out;
    out.reserve(text.size() * 2);
    for (Char c : text) {
        out.push_back(static_cast<Byte>(c & 0xFF));
        out.push_back(static_cast<Byte>(c >> 8));
    }
    return out;
}

String TNetUnicodeEncoding::GetWideString(std::span<const Byte> bytes) const {
    // The loop reads two bytes at a time, so an odd count has to be refused before it starts.
    if (bytes.size() % 2) RaiseOddUtf16();
    String out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) out.push_back(static_cast<Char>(bytes[i] | bytes[i + 1] << 8));
    return out;
}

TBytes TNetUTF16Encoding::GetBytes(std::u16string_view text) const {
    TBytes out = TNetUnicodeEncoding::GetBytes(text);
    // Swapping the base class's pairs turns AC 20 into 20 AC. Writing the bound as i + 1 < size
    // also covers an empty result, where size - 1 would wrap.
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
}

String TNetUTF16Encoding::GetWideString(std::span<const Byte> bytes) const {
    if (bytes.size() % 2) RaiseOddUtf16();
    String out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        Char c = static_cast<Char>(bytes[i] << 8 | bytes[i + 1]);
        // The result can therefore be shorter than half the byte count: 00 41 00 00 00 42 gives
        // "A". The base class keeps such zeros.
        if (c == 0) break;
        out.push_back(c);
    }
    return out;
}

TBytes TNetCodePageEncoding::GetBytes(std::u16string_view text) const {
    TBytes out;
    out.reserve(text.size() * 2);
    for (Char c : text) {
        // "A" becomes 01 41 and 0x20AC becomes 02 20 AC. A character 0 is written as 01 00; the
        // decoder reads both that and the single byte 0.
        if (c < 256) {
            out.push_back(1);
            out.push_back(static_cast<Byte>(c));
        } else {
            out.push_back(2);
            out.push_back(static_cast<Byte>(c >> 8));
            out.push_back(static_cast<Byte>(c & 0xFF));
        }
    }
    return out;
}

String TNetCodePageEncoding::GetWideString(std::span<const Byte> bytes) const {
    String out;
    std::size_t i = 0, n = bytes.size();
    while (i < n) {
        Byte tag = bytes[i];
        // The width counts the tag itself. In 01 41 00 02 20 AC the position moves 0, 2, 3, 6 and
        // the result is "A", character 0 and 0x20AC.
        std::size_t width = tag == 0 ? 1 : tag == 1 ? 2 : tag == 2 ? 3 : 0;
        if (width == 0) throw Exception(u"");
        // This must precede the reads of the bytes after the tag. The subtraction cannot wrap,
        // because i is below n inside the loop.
        if (n - i < width) throw EConvertError(u"NET: Character data ends inside a character");
        out.push_back(tag == 0 ? Char(0) : tag == 1 ? Char(bytes[i + 1]) : static_cast<Char>(bytes[i + 1] << 8 | bytes[i + 2]));
        i += width;
    }
    return out;
}

std::shared_ptr<const TNetEncoding> GetCharsetEncoding(Integer charsetId, Integer clientCharsetId) {
    // The four encoders are built on the first call and then shared; the language makes that
    // initialisation run once even with several threads.
    static const auto utf8 = std::make_shared<const TNetAnsiEncoding>(CP_UTF8);
    static const auto ansi = std::make_shared<const TNetAnsiEncoding>(CP_ACP);
    static const auto utf16le = std::make_shared<const TNetUnicodeEncoding>();
    static const auto utf16be = std::make_shared<const TNetUTF16Encoding>();
    // The order of the tests matters. UTF-8 sets are settled before the comparison with the
    // client's set, so a client set of 871 still gives UTF-8; a client set of 1000 or 2000 is
    // caught by that comparison and gives the ANSI encoder.
    if (charsetId == 871 || charsetId == 873) return utf8;
    if (charsetId == clientCharsetId) return ansi;
    if (charsetId == 1000) return utf16le;
    if (charsetId == 2000) return utf16be;
    // A new encoder is made on each such call. Id 852 gets code page 936; an id without a page
    // gets the ANSI page as it is now, fixed for the life of the encoder.
    return std::make_shared<const TNetAnsiEncoding>(CharsetToCodePage(charsetId));
}

Integer ResolveSecondCharset(Integer& secondCharsetId, Integer clientCharsetId) {
    // Zero stands for not yet decided. With ANSI page 1252 the caller's variable becomes 178, and
    // later calls return that even if the process page has changed.
    if (secondCharsetId == 0) secondCharsetId = CodePageToCharset(GetACP(), clientCharsetId);
    return secondCharsetId;
}
