// The RTF writer: one table, its body written to a buffer first because the colour and font
// tables that head the document are known only after the body.
#include "grid/DBGridEhImpExp.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/win/GdiBlt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

namespace {

// Writes the grid as an RTF document with one table. Rows and cells go as bytes into a memory
// stream; on the way each colour and font used gets a number from two growing lists, and the
// controls in the text refer to those numbers. When the body is complete, the header with both
// tables is written to the real target, followed by the body. Each row first defines the borders,
// shading and right edge of all its cells and then gives their contents, so shadings must be known
// before the first text. Repeated controls are cached for the length of one export.
const Char* AlignmentToRtf(TAlignment Alignment) {
    switch (Alignment) {
    case taRightJustify: return u"\\qr";
    case taCenter: return u"\\qc";
    default: return u"\\ql";
    }
}

// A cell text as RTF reads it back: the control characters escaped, a line break (CR LF, LF
// or CR) as a line control, since readers take a raw one for white space, what the code page
// holds as its bytes in hexadecimal, everything else as a Unicode control with "?" for
// readers that do not know it.
bool IsPlainRtfChar(Char c) {
    return c < 0x80 && c != u'\\' && c != u'{' && c != u'}' && c != u'\r' && c != u'\n';
}

// Appends to out and leaves what it already holds alone, so it can write directly into the pending
// bytes.
void AppendRtfEscapedEh(AnsiString& out, std::u16string_view Text) {
    static constexpr char Hex[] = "0123456789abcdef";
    // Most texts are written as they stand: copied in one pass up to the first other character.
    const std::size_t at = out.size();
    out.resize(at + Text.size());
    char* plain = out.data() + at;
    std::size_t first = 0;
    for (; first < Text.size() && IsPlainRtfChar(Text[first]); ++first) plain[first] = static_cast<char>(Text[first]);
    out.resize(at + first);
    for (std::size_t i = first; i < Text.size(); ++i) {
        // A run of characters written as they stand goes in at once.
        std::size_t end = i;
        while (end < Text.size() && IsPlainRtfChar(Text[end])) ++end;
        if (end > i) {
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            char* to = out.data() + at;
            for (; i < end; ++i) *to++ = static_cast<char>(Text[i]);
            if (i == Text.size()) break;
        }
        const Char c = Text[i];
        if (c == u'\r' || c == u'\n') {
            // The pair CR LF is one line break, so its second character is skipped here; otherwise
            // two would be written.
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
            // The space ends the control word and is not shown; without it a following letter
            // would be read as part of the word.
            out += "\\line ";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const AnsiString bytes = StringToAnsi(std::u16string_view(&c, 1));
            // A question mark here means that the code page lacks the character: a real one is
            // below 0x80 and was copied earlier.
            if (bytes == "?") {
                out += "\\u";
                // RTF takes the number as signed 16 bits, so characters from 0x8000 up become
                // negative: U+FF21 is written as -223.
                out += std::to_string(static_cast<int16_t>(c));
                out += '?';
                continue;
            }
            // The code page may need several bytes for one character, and each gets its own
            // escape: 0xE9 becomes \'e9.
            for (unsigned char b : bytes) {
                const char hex[4] = {'\\', '\'', Hex[b >> 4], Hex[b & 0xF]};
                out.append(hex, 4);
            }
        }
    }
}

AnsiString RtfEscapedEh(const String& Text) {
    AnsiString out;
    out.reserve(Text.size());
    AppendRtfEscapedEh(out, Text);
    return out;
}

// Cuts one colour part out of a key of three fields, each three characters wide, and removes the
// padding: from "255128  0" the offsets 0, 3 and 6 give 255, 128 and 0.
String TrimmedColorPartEh(const String& Key, Integer From) { return Trim(Key.substr(From, 3)); }

}  // namespace

// Holds the body in memory as a list of blocks, so growing it does not copy what is already there.
// It can only be written to at the end, and is passed on whole by WriteTo.
class TDBGridEhExportAsRTF::TBodyStreamEh : public TStream {
public:
    Integer Read(void* /*Buffer*/, Integer /*Count*/) override { return 0; }
    Integer Write(const void* Buffer, Integer Count) override {
        if (Count <= 0) return 0;
        FBlocks.emplace_back(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
        FSize += Count;
        return Count;
    }
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
        // Written only at the end: a position may be asked, not moved to.
        const Int64 target = Origin == soBeginning ? Offset : FSize + Offset;
        if (target != FSize) throw EStreamError(u"The RTF body is written in order");
        return FSize;
    }
    // Keeps the gathered bytes as a block of their own and leaves a fresh buffer in their place.
    void Take(std::string& Bytes, std::size_t Room) {
        // The size has to be counted before the move, which leaves the content of Bytes
        // unspecified.
        FSize += static_cast<Int64>(Bytes.size());
        FBlocks.push_back(std::move(Bytes));
        Bytes = std::string();
        Bytes.reserve(Room);
    }
    void WriteTo(TStream* Target) const {
        for (const std::string& block : FBlocks) Target->WriteBuffer(block.data(), static_cast<Integer>(block.size()));
    }

private:
    std::vector<std::string> FBlocks;
    Int64 FSize = 0;
};

TDBGridEhExportAsRTF::TDBGridEhExportAsRTF() = default;
TDBGridEhExportAsRTF::~TDBGridEhExportAsRTF() = default;

void TDBGridEhExportAsRTF::PutText(const String& Text) { PutAnsi(Text); }

void TDBGridEhExportAsRTF::PutLine(const String& Text) { PutAnsi(Text + u"\r\n"); }

// Every cell asks for its colours and font: the answers are kept, since a list look-up
// compares by the locale's rules.
Integer TDBGridEhExportAsRTF::ColorIndex(TColor AColor) {
    const auto known = FColorIndexes.find(AColor);
    if (known != FColorIndexes.end()) return known->second;
    const Integer rgb = ColorToRGB(AColor);
    // Fixed widths keep the parts separable: 255, 128, 0 becomes "255128  0", which WriteHeader
    // cuts apart again.
    const String key = Format(u"%3d%3d%3d", {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF});
    Integer index = ColorTblList->IndexOf(key);
    if (index < 0) index = ColorTblList->Add(key);
    FColorIndexes.emplace(AColor, index);
    return index;
}

// Adds an unknown font at the end of the list, so numbers already written into the body stay
// valid.
Integer TDBGridEhExportAsRTF::FontIndex(const String& FontName) {
    const auto known = FFontIndexes.find(FontName);
    if (known != FFontIndexes.end()) return known->second;
    Integer index = FontTblList->IndexOf(FontName);
    if (index < 0) index = FontTblList->Add(FontName);
    FFontIndexes.emplace(FontName, index);
    return index;
}

void TDBGridEhExportAsRTF::ExportToStream(TStream* AStream, bool IsExportAll) {
    // Lists, caches and flags start empty for each export, because cached controls contain colour
    // and font numbers that are valid only for the lists they were made with.
    FCacheStream = std::make_unique<TBodyStreamEh>();
    FFixedCellStarts.clear();
    ColorTblList = std::make_unique<TStringList>();
    FontTblList = std::make_unique<TStringList>();
    FSuffixWritten = false;
    FColorIndexes.clear();
    FFontIndexes.clear();
    FColumnTwips.clear();
    FRecordShadings.clear();
    FRecordDefinition.clear();
    FRunControls.clear();
    FColorsColumns = nullptr;
    for (auto& starts : FDataCellStarts)
        for (AnsiString& start : starts) start.clear();
    // Frees the body and both lists on every way out, an exception included.
    TScopeGuard freeLists([this] {
        FCacheStream.reset();
        ColorTblList.reset();
        FontTblList.reset();
    });
    // Black must come first: the cell borders refer to colour 0 by number.
    ColorIndex(clBlack);
    ColorIndex(clWhite);
    ColorIndex(clBtnFace);
    // The base class does the whole export, but into the memory stream; the caller's stream gets
    // nothing until the tables are complete.
    TDBGridEhExport::ExportToStream(FCacheStream.get(), IsExportAll);
    // Nothing exported still makes a whole document: its group closed.
    if (!FSuffixWritten) {
        PutText(u"}");
        // The bracket is still in the pending bytes and has to reach the body stream before that
        // is copied out.
        FlushPending();
    }
    // Here the tables hold each colour and font the body refers to, so the header can be written,
    // and it must come before the body.
    WriteHeader(AStream);
    FCacheStream->WriteTo(AStream);
}

void TDBGridEhExportAsRTF::WriteHeader(TStream* Target) {
    // Opens the document's group, which is closed by the last bracket of the body and not here.
    String header = u"{\\rtf0\\ansi\r\n{\\colortbl";
    for (Integer i = 0; i < ColorTblList->Count(); ++i) {
        const String& key = ColorTblList->Strings(i);
        header += u"\\red" + TrimmedColorPartEh(key, 0) + u"\\green" + TrimmedColorPartEh(key, 3) + u"\\blue" +
                  TrimmedColorPartEh(key, 6) + u";";
    }
    header += u"}\r\n{\\fonttbl";
    AnsiString bytes = StringToAnsi(header);
    // The list position is the number that FontIndex gave out. Font names are escaped like cell
    // text, since a bracket or backslash in one would break the table.
    for (Integer i = 0; i < FontTblList->Count(); ++i)
        bytes += "\\f" + std::to_string(i) + "\\fnil " + RtfEscapedEh(FontTblList->Strings(i)) + ";";
    bytes += "}\r\n";
    Target->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TDBGridEhExportAsRTF::WritePending(std::string& Bytes) {
    // For the memory stream the gathered bytes are moved in as a block, not copied; for another
    // stream the base class writes them as usual.
    if (Stream() != FCacheStream.get()) return TDBGridEhExport::WritePending(Bytes);
    // A little more room than the gathered bytes reach before they are taken: the piece that
    // crosses the limit seldom makes the buffer grow.
    FCacheStream->Take(Bytes, PendingBytesLimit + 4096);
}

void TDBGridEhExportAsRTF::WriteSuffix() {
    PutText(u"}");
    // Tells ExportToStream that the closing bracket is there; a second one would follow otherwise.
    FSuffixWritten = true;
}

// Builds the controls for size, style, font and colours. Building also enters the font and both
// colours in the tables, so a combination found in the cache has its entries already. The returned
// reference is good until the next call with other values.
const AnsiString& TDBGridEhExportAsRTF::RunControls(TFont* AFont, TColor Background) {
    // Every cell asks, mostly for the run of the cell before: compared in place, not copied.
    const Integer size = AFont->Size();
    // Empty controls mean that nothing is cached, so the key has no meaning yet.
    if (!FRunControls.empty() && FRunKey.Size == size && FRunKey.Style == AFont->Style() &&
        FRunKey.Color == AFont->Color() && FRunKey.Background == Background && FRunKey.Name == AFont->Name())
        return FRunControls;
    TRunKeyEh key{size, AFont->Style(), AFont->Name(), AFont->Color(), Background};
    // RTF counts font sizes in half points, so 10 points are written as \fs20.
    String run = u"\\fs" + IntToStr(AFont->Size() * 2);
    if (AFont->Style().Contains(fsBold)) run += u"\\b";
    if (AFont->Style().Contains(fsItalic)) run += u"\\i";
    if (AFont->Style().Contains(fsStrikeOut)) run += u"\\strike";
    if (AFont->Style().Contains(fsUnderline)) run += u"\\ul";
    run += u"\\f" + IntToStr(FontIndex(AFont->Name())) + u"\\cf" + IntToStr(ColorIndex(AFont->Color())) + u"\\cb" +
           IntToStr(ColorIndex(Background)) + u" ";
    FRunKey = std::move(key);
    FRunControls = StringToAnsi(run);
    return FRunControls;
}

void TDBGridEhExportAsRTF::WriteTextInFont(TFont* AFont, const String& Text, TColor Background) {
    const AnsiString& run = RunControls(AFont, Background);
    PutBytes(run.data(), run.size());
    PutEscaped(Text);
}

void TDBGridEhExportAsRTF::PutEscaped(const String& Text) {
    AppendRtfEscapedEh(PendingBytes(), Text);
    // The text went straight into the buffer, so the base class has to be told that it grew.
    PendingAppended();
}

// Each side that is on gets a thin single line in colour 0, the black entered at the start of the
// export.
String TDBGridEhExportAsRTF::CellBordersText(bool Left, bool Top, bool Bottom, bool Right) {
    const struct {
        bool on;
        const Char* word;
    } sides[] = {{Left, u"\\clbrdrl"}, {Top, u"\\clbrdrt"}, {Bottom, u"\\clbrdrb"}, {Right, u"\\clbrdrr"}};
    String text;
    for (const auto& side : sides) {
        if (!side.on) continue;
        text += side.word;
        text += u"\\brdrs\\brdrcf0\r\n";
    }
    return text;
}

Integer TDBGridEhExportAsRTF::ColumnTwips(TColumnEh* Column) {
    const auto known = FColumnTwips.find(Column);
    if (known != FColumnTwips.end()) return known->second;
    Integer dpi = GetDeviceCaps(DBGridEh()->Canvas()->Handle(), LOGPIXELSX);
    // Without a usable resolution from the device, the usual 96 dots per inch are assumed, which
    // also avoids a division by zero.
    if (dpi <= 0) dpi = 96;
    // There are 1440 twips to an inch: a column 64 pixels wide at 96 dots per inch gives 64 / 96 *
    // 1440 = 960.
    const auto twips = static_cast<Integer>(std::trunc(static_cast<long double>(Column->Width()) / dpi * 1440));
    FColumnTwips.emplace(Column, twips);
    return twips;
}

// Space above and below the text in twips, the same unit as the cell widths.
String TDBGridEhExportAsRTF::CellSpacing() const { return DBGridEh()->Flat() ? u"12" : u"24"; }

void TDBGridEhExportAsRTF::WriteRowStart() {
    PutText(u"\\trowd");
    PutLine(u"\\trgaph40");
    // Cell edges are counted from the start of the row, so the sum begins anew with each row.
    FRunningEdge = 0;
}

// Has a side effect: it adds the column's width to the running edge. It must be called once for
// each cell, from left to right, after the edge was set to zero.
String TDBGridEhExportAsRTF::CellDefinitionText(Integer Pos, TColor Shading, bool Left, bool Top, bool Bottom,
                                                bool Right) {
    String text = CellBordersText(Left, Top, Bottom, Right);
    text += u"\\clshdng10000\\clcfpat" + IntToStr(ColorIndex(Shading));
    FRunningEdge += ColumnTwips(ExpCols()->Items(Pos));
    // The control takes the cell's right edge, not its width: columns of 960 and 480 twips give
    // \cellx960 and \cellx1440.
    return text + u"\\cellx" + IntToStr(FRunningEdge) + u"\r\n";
}

void TDBGridEhExportAsRTF::WriteCellDefinition(Integer Pos, TColor Shading, bool Left, bool Top, bool Bottom,
                                               bool Right) {
    PutText(CellDefinitionText(Pos, Shading, Left, Top, Bottom, Right));
}

String TDBGridEhExportAsRTF::CellStartText(const String& AlignmentText, bool Spaced, const String& Spacing) {
    // The bracket opened here is closed by the caller together with \cell, so font and colour
    // settings end with the cell.
    String start = u"\\pard\\intbl{" + AlignmentText;
    if (Spaced) start += u"\\sb" + Spacing + u"\\sa" + Spacing;
    return start;
}

void TDBGridEhExportAsRTF::WriteCellStart(const String& AlignmentText, bool Spaced, const String& Spacing) {
    PutText(CellStartText(AlignmentText, Spaced, Spacing));
}

void TDBGridEhExportAsRTF::WriteTitle(TColumnsEhList* ColumnsList) {
    if (DBGridEh()->UseMultiTitle()) {
        TTitleLevelsEh levels = BuildTitleLevels(DBGridEh(), ColumnsList);
        if (!levels.empty()) {
            WriteMultiTitle(ColumnsList, levels);
            return;
        }
    }
    // The definitions of all cells come first, then their contents in the same order and number,
    // as an RTF row requires.
    WriteRowStart();
    for (Integer pos = 0; pos < ColumnsList->Count(); ++pos)
        WriteCellDefinition(pos, ColumnsList->Items(pos)->Title()->Color(), true, true, true, true);
    // Opens a group around the row's contents; the bracket after \row closes it.
    PutLine(u"{\\trrh0");
    for (Integer pos = 0; pos < ColumnsList->Count(); ++pos) {
        TColumnTitleEh* title = ColumnsList->Items(pos)->Title();
        WriteCellStart(AlignmentToRtf(title->Alignment()), true, CellSpacing());
        WriteTextInFont(title->Font(), title->Caption(), title->Color());
        PutLine(u"\\cell}");
    }
    PutLine(u"\\pard\\intbl\\row}");
}

void TDBGridEhExportAsRTF::WriteMultiTitle(TColumnsEhList* ColumnsList, TTitleLevelsEh& Levels) {
    Integer dpi = GetDeviceCaps(DBGridEh()->Canvas()->Handle(), LOGPIXELSX);
    if (dpi <= 0) dpi = 96;
    const String spacing = IntToStr(static_cast<Integer>(
        std::abs(std::trunc(static_cast<long double>(DBGridEh()->VTitleMargin()) / 2 / dpi * 1440 - 20))));
    const Integer count = ColumnsList->Count();
    // Pairs of column and level whose border on that side is left out. Merged titles are not
    // joined cells here: each place stays a cell, and the missing inner lines make them look like
    // one.
    std::set<std::pair<Integer, Integer>> noLeft, noRight, noTop, noBottom;
    for (Integer level = static_cast<Integer>(Levels.size()) - 1; level >= 0; --level) {
        WriteRowStart();
        for (Integer pos = 0; pos < count; ++pos) {
            Integer rowSpan = 1, colSpan = 1;
            // A place already covered comes back with spans of one and adds nothing to the sets;
            // its borders were settled by the cell that covers it.
            CalcTitleSpans(Levels, level, pos, rowSpan, colSpan);
            for (Integer i = pos; i < pos + colSpan; ++i) {
                for (Integer j = level; j > level - rowSpan; --j) {
                    // A group over columns 0 and 1 at level 1 loses the right line of column 0 and
                    // the left line of column 1. A title reaching from level 1 down to 0 loses the
                    // bottom line above and the top line below.
                    if (i != pos) noLeft.insert({i, j});
                    if (i != pos + colSpan - 1) noRight.insert({i, j});
                    if (j != level) noTop.insert({i, j});
                    if (j != level - rowSpan + 1) noBottom.insert({i, j});
                }
            }
            const std::pair<Integer, Integer> cell{pos, level};
            const TColor shading = level > 0 ? DBGridEh()->FixedColor() : ColumnsList->Items(pos)->Title()->Color();
            WriteCellDefinition(pos, shading, !noLeft.count(cell), !noTop.count(cell), !noBottom.count(cell),
                                !noRight.count(cell));
        }
        PutLine(u"{\\trrh0");
        for (Integer pos = 0; pos < count; ++pos) {
            // Read after the first loop, which set the covered places to null, so a merged title
            // shows its text only at its first place. The others are still written as empty cells,
            // because the row has defined them.
            THeadTreeNode* node = Levels[level][pos];
            WriteCellStart(u"\\qc", node != nullptr, spacing);
            TColumnTitleEh* title = ColumnsList->Items(pos)->Title();
            const String text = node ? node->Text : String();
            if (level > 0)
                WriteTextInFont(DBGridEh()->TitleFont(), text, DBGridEh()->FixedColor());
            else
                WriteTextInFont(title->Font(), text, title->Color());
            PutLine(u"\\cell}");
        }
        PutLine(u"\\pard\\intbl\\row}");
    }
}

void TDBGridEhExportAsRTF::WriteRecord(TColumnsEhList* ColumnsList) {
    // The columns' own colours are read once an export, as the other writers do.
    if (ColumnsList != FColorsColumns || FColumnColors.size() != static_cast<std::size_t>(ColumnsList->Count())) {
        FColorsColumns = ColumnsList;
        FColumnColors.clear();
        for (Integer pos = 0; pos < ColumnsList->Count(); ++pos) FColumnColors.push_back(ColumnsList->Items(pos)->Color());
    }
    std::vector<TColor>& shadings = FShadingsScratch;
    // Starts from the columns' own colours, which the event handler may then change for this
    // record only.
    shadings = FColumnColors;
    const bool gridEvent = static_cast<bool>(DBGridEh()->OnGetCellParams());
    // Made only for the grid's event: a font per record cost more than the record's cells.
    std::unique_ptr<TFont> scratchFont;
    for (Integer pos = 0; pos < ColumnsList->Count(); ++pos) {
        TColumnEh* column = ColumnsList->Items(pos);
        TColor& shading = shadings[static_cast<std::size_t>(pos)];
        if (!gridEvent) continue;
        if (!scratchFont) scratchFont = std::make_unique<TFont>();
        // The handler may alter the font, so each column starts from its own again; here only the
        // shading it sets is kept.
        scratchFont->Assign(column->Font());
        DBGridEh()->OnGetCellParams()(DBGridEh(), column, scratchFont.get(), shading, TGridDrawState());
    }
    // The row definition depends on the shadings alone: records shaded alike share its bytes.
    if (FRecordDefinition.empty() || shadings != FRecordShadings) {
        FRunningEdge = 0;
        String text = u"\\trowd\\trgaph40\r\n";
        for (Integer pos = 0; pos < ColumnsList->Count(); ++pos)
            text += CellDefinitionText(pos, shadings[static_cast<std::size_t>(pos)], true, true, true, true);
        // The opening of the contents group is part of the cached bytes; the end of the row below
        // closes it.
        FRecordDefinition = StringToAnsi(text + u"{\\trrh0\r\n");
        FRecordShadings = shadings;
    }
    PutBytes(FRecordDefinition.data(), FRecordDefinition.size());
    TDBGridEhExport::WriteRecord(ColumnsList);
    static constexpr std::string_view RowEnd = "\\pard\\intbl\\row}\r\n";
    PutBytes(RowEnd.data(), RowEnd.size());
}

void TDBGridEhExportAsRTF::WriteDataCell(TColumnEh* /*Column*/, TColCellParamsEh* Params) {
    // One start for each alignment, with and without Flat, as these are the only inputs; the
    // remainder keeps the index within the array.
    AnsiString& start = FDataCellStarts[Params->Alignment % 3][DBGridEh()->Flat() ? 1 : 0];
    if (start.empty()) start = StringToAnsi(CellStartText(AlignmentToRtf(Params->Alignment), true, CellSpacing()));
    if (CellParamsFixed()) {
        // The cell's controls are the column's for the whole walk: made once, the font and
        // colours entered in the tables at the column's first cell as before.
        AnsiString& fixed = ColumnCacheEntry(FFixedCellStarts, FFixedCellsGeneration);
        // The run controls must be copied into the entry, because the cache they come from is
        // overwritten by the next column with another font or colour.
        if (fixed.empty()) fixed = start + RunControls(Params->Font, Params->Background);
        PutBytes(fixed.data(), fixed.size());
    } else {
        PutBytes(start.data(), start.size());
        const AnsiString& run = RunControls(Params->Font, Params->Background);
        PutBytes(run.data(), run.size());
    }
    PutEscaped(Params->Text);
    // Eight bytes: the six characters that end the cell and its group, then the line break.
    PutBytes("\\cell}\r\n", 8);
}

void TDBGridEhExportAsRTF::WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) {
    WriteRowStart();
    TFont scratchFont;
    for (Integer pos = 0; pos < ColumnsList->Count(); ++pos) {
        TColor shading = clNone;
        TAlignment alignment = taLeftJustify;
        String text;
        // Asked here for the shading alone, which the row definition needs before any content; the
        // font, alignment and text it fills in are not used.
        GetFooterCellParams(ColumnsList->Items(pos), pos, FooterNo, &scratchFont, shading, alignment, text);
        WriteCellDefinition(pos, shading, true, true, true, true);
    }
    PutLine(u"{\\trrh0");
    // The cells follow through WriteFooterCell and have to match the definitions above in number
    // and order.
    TDBGridEhExport::WriteFooter(ColumnsList, FooterNo);
    PutLine(u"\\pard\\intbl\\row}");
}

void TDBGridEhExportAsRTF::WriteFooterCell(Integer, Integer, TColumnEh*, TFont* AFont, TColor Background,
                                           TAlignment Alignment, const String& Text) {
    WriteCellStart(AlignmentToRtf(Alignment), true, CellSpacing());
    WriteTextInFont(AFont, Text, Background);
    PutLine(u"\\cell}");
}
