// The HTML writer: one table with the grid's widths, alignments, colours and fonts, and the
// title levels of the grid's title tree that the HTML and RTF writers share.
#include "grid/DBGridEhImpExp.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <array>

namespace {

// Writes the grid as an HTML page holding one table, and works out the layout of multi-level
// titles. The prefix resets the caches and opens the page and table; titles, records and footers
// then add rows, and the suffix closes what the prefix opened. For multi-level titles, the leaves
// of the title tree are lifted towards the root into a matrix of levels, from which row and column
// spans are taken while the rows are written top down. Cell text is escaped on its way into the
// pending bytes, and the tags around it are cached, since neighbouring cells mostly share font,
// colour and alignment.
THeadTreeNode* FindLeafOfColumnEh(THeadTreeNode* First, TColumnEh* Column) {
    if (!First) return nullptr;
    THeadTreeNode* node = First;
    do {
        if (node->Child) {
            if (THeadTreeNode* found = FindLeafOfColumnEh(node->Child, Column)) return found;
        } else if (node->Column == Column) {
            return node;
        }
        node = node->Next;
    } while (node && node != First);
    return nullptr;
}

String ColorToHtml(TColor AColor) {
    if (AColor == clNone) return u"000000";
    // ColorToRGB turns system colours into real ones. Red is the lowest byte of the result, while
    // HTML wants it first: 0x0000FF gives FF0000.
    const Integer rgb = ColorToRGB(AColor);
    return Format(u"%.2X%.2X%.2X", {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF});
}

// The characters below 0x80 that HTML reserves, marked for a look-up per character.
constexpr auto HtmlReservedEh = [] {
    std::array<bool, 0x80> reserved{};
    reserved[u'&'] = reserved[u'<'] = reserved[u'>'] = reserved[u'"'] = true;
    return reserved;
}();

const Char* AlignmentToHtml(TAlignment Alignment) {
    switch (Alignment) {
    case taRightJustify: return u"RIGHT";
    case taCenter: return u"CENTER";
    default: return u"LEFT";
    }
}

}  // namespace

// --- title levels ----------------------------------------------------------------------------

TTitleLevelsEh BuildTitleLevels(TCustomDBGridEh* Grid, TColumnsEhList* Columns) {
    // Level 0 holds the leaf cell of each column and higher levels lie nearer the root. Take A of
    // height 1 under a group G of height 1, beside B of height 2: level 0 is A, B and level 1 is
    // G, B. B stands in both levels, which later becomes a row span of two.
    const Integer count = Columns->Count();
    std::vector<THeadTreeNode*> nodes(static_cast<std::size_t>(count));
    std::vector<Integer> heights(static_cast<std::size_t>(count));
    for (Integer i = 0; i < count; ++i) {
        nodes[i] = FindLeafOfColumnEh(Grid->HeadTree()->Child, Columns->Items(i));
        // A column without a leaf in the tree makes the whole result empty, and the writers then
        // fall back to a single row of titles.
        if (!nodes[i]) return {};
        heights[i] = nodes[i]->Height;
    }
    TTitleLevelsEh levels{nodes};
    while (count > 0) {
        // Only the lowest cells climb, so columns grow evenly: in the example A rises to height 2
        // and meets B there, while B waits.
        const Integer lowest = *std::min_element(heights.begin(), heights.end());
        bool moved = false;
        for (Integer i = 0; i < count; ++i) {
            THeadTreeNode* host = nodes[i]->Host;
            // The root holds the top-level cells; it is no cell of its own.
            if (heights[i] != lowest || !host || !host->Host) continue;
            nodes[i] = host;
            heights[i] += host->Height;
            moved = true;
        }
        // No cell has moved, so another turn would find the same heights and never end.
        if (!moved) break;
        levels.push_back(nodes);
    }
    return levels;
}

// Measures the cell at one place and sets the other places it covers to null, so it is written
// once. This changes Levels: callers go from the top level down and from left to right, otherwise
// a cell would be met first at a place that is not its upper left corner.
void CalcTitleSpans(TTitleLevelsEh& Levels, Integer Level, Integer Pos, Integer& RowSpan, Integer& ColSpan) {
    RowSpan = 1;
    ColSpan = 1;
    THeadTreeNode* node = Levels[Level][Pos];
    // The place was already covered by a cell above or to the left; the spans stay at one and
    // nothing is changed.
    if (!node) return;
    const Integer count = static_cast<Integer>(Levels[Level].size());
    // In the example, B at level 1 finds itself again at level 0: its row span becomes 2 and the
    // lower place is emptied.
    for (Integer j = Level - 1; j >= 0 && Levels[j][Pos] == node; --j) {
        ++RowSpan;
        Levels[j][Pos] = nullptr;
    }
    for (Integer i = Pos + 1; i < count && Levels[Level][i] == node; ++i) {
        ++ColSpan;
        Levels[Level][i] = nullptr;
    }
    // The loops above cleared the first column and the top row of the block; this clears the rest
    // of it.
    for (Integer i = Pos + 1; i < Pos + ColSpan; ++i)
        for (Integer j = Level - 1; j > Level - RowSpan; --j) Levels[j][i] = nullptr;
}

// --- HTML ------------------------------------------------------------------------------------

void TDBGridEhExportAsHTML::PutLine(const String& Text) { PutAnsi(Text + u"\r\n"); }

void TDBGridEhExportAsHTML::WritePrefix() {
    // The caches hold markup built from column widths and fonts, which may differ from the
    // previous export.
    FCellStarts.clear();
    FFixedCells.clear();
    FFontTags = {};
    TCustomDBGridEh* grid = DBGridEh();
    for (const String& line : {String(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">"), String(u"<HTML>"),
                               String(u"<HEAD>"), String(u"<TITLE>"), grid->Name(), String(u"</TITLE>"),
                               String(u"</HEAD>"), String(u"<BODY>")})
        PutLine(line);
    String border;
    // Each variant ends in an open CELLPADDING=, and the number is added below according to Flat.
    if (!grid->Options().Contains(dgColLines) && !grid->Options().Contains(dgRowLines))
        border = u"BORDER=0 CELLSPACING=0 CELLPADDING=";
    else if (grid->Ctl3D())
        border = u"BORDER=1 CELLSPACING=0 CELLPADDING=";
    else
        border = u"BORDER=0 CELLSPACING=1 CELLPADDING=";
    border += grid->Flat() ? u"1" : u"2";
    PutLine(u"<TABLE " + border + u" BGCOLOR=#" + ColorToHtml(grid->FixedColor()) + u">\r\n");
}

void TDBGridEhExportAsHTML::WriteSuffix() {
    PutLine(u"</TABLE>");
    PutLine(u"</BODY>");
    PutLine(u"</HTML>");
}

// Keeps the tags of one font only. The returned reference points into that cache, so a call for
// another font changes what an earlier caller still holds.
const std::pair<AnsiString, AnsiString>& TDBGridEhExportAsHTML::FontTags(TFont* AFont) {
    // Every cell asks, mostly for the font of the cell before: compared in place, not copied.
    const Integer size = AFont->Size();
    // An empty opening tag means that nothing has been cached yet, and the key is not looked at
    // then.
    if (!FFontTags.first.empty() && FFontKey.Size == size && FFontKey.Color == AFont->Color() &&
        FFontKey.Style == AFont->Style() && FFontKey.Name == AFont->Name())
        return FFontTags;
    TFontKeyEh key{AFont->Name(), size, AFont->Color(), AFont->Style()};
    static const struct {
        TFontStyle style;
        const Char* open;
        const Char* close;
    } tags[] = {{fsBold, u"<B>", u"</B>"},
                {fsItalic, u"<I>", u"</I>"},
                {fsUnderline, u"<U>", u"</U>"},
                {fsStrikeOut, u"<STRIKE>", u"</STRIKE>"}};
    String open = u"<FONT STYLE=\"font-family: " + AFont->Name() + u"; font-size: " + IntToStr(AFont->Size()) +
                  u"pt; color: #" + ColorToHtml(AFont->Color()) + u"\">";
    String close;
    for (const auto& tag : tags)
        if (AFont->Style().Contains(tag.style)) {
            open += tag.open;
            close += tag.close;
        }
    FFontKey = std::move(key);
    // The tags are kept as bytes, so a cell that repeats the font needs no conversion.
    FFontTags = {StringToAnsi(open), StringToAnsi(close + u"</FONT>")};
    return FFontTags;
}

// Entities end with ";": without it a reader takes a following ";" (or letters) as part
// of the entity's name and loses them.
void TDBGridEhExportAsHTML::PutEscaped(const String& Text) {
    if (Text.empty()) {
        // An empty cell gets a non-breaking space, so the table cell still has content.
        PutBytes("&nbsp;", 6);
        return;
    }
    // Most texts hold neither a reserved character nor one from 0x80 up: their characters
    // are their bytes, copied in one pass.
    const std::u16string_view text(Text);
    AnsiString& out = PendingBytes();
    const std::size_t start = out.size();
    // The bytes are written straight into the pending buffer: it grows by the full text length and
    // is cut back to the part really copied.
    out.resize(start + text.size());
    char* to = out.data() + start;
    std::size_t plain = 0;
    for (; plain < text.size(); ++plain) {
        const Char c = text[plain];
        if (c >= 0x80 || HtmlReservedEh[c]) break;
        to[plain] = static_cast<char>(c);
    }
    out.resize(start + plain);
    // Writing past PutBytes means the base class has to be told that the buffer grew.
    if (plain == text.size()) return PendingAppended();
    // The runs between reserved characters go out whole (no reserved character is half of a
    // surrogate pair, so the runs convert as the whole text would).
    std::size_t run = plain;
    for (std::size_t i = plain; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
        case u'&': entity = "&amp;"; break;
        case u'<': entity = "&lt;"; break;
        case u'>': entity = "&gt;"; break;
        case u'"': entity = "&quot;"; break;
        default: continue;
        }
        if (i > run) PutAnsi(text.substr(run, i - run));
        PutBytes(entity.data(), entity.size());
        // The next run starts behind the reserved character, which the entity has replaced.
        run = i + 1;
    }
    if (run < text.size()) PutAnsi(text.substr(run));
}

void TDBGridEhExportAsHTML::WriteTextInFont(TFont* AFont, const String& Text) {
    // The reference stays good across the text, because PutEscaped does not ask for font tags.
    const std::pair<AnsiString, AnsiString>& tags = FontTags(AFont);
    PutBytes(tags.first.data(), tags.first.size());
    PutEscaped(Text);
    PutBytes(tags.second.data(), tags.second.size());
}

void TDBGridEhExportAsHTML::WriteTitle(TColumnsEhList* ColumnsList) {
    if (ColumnsList->Count() == 0) return;
    if (DBGridEh()->UseMultiTitle()) {
        TTitleLevelsEh levels = BuildTitleLevels(DBGridEh(), ColumnsList);
        // No levels means that some column has no leaf in the title tree; the plain title row
        // below is written instead.
        if (!levels.empty()) {
            WriteMultiTitle(ColumnsList, levels);
            return;
        }
    }
    PutLine(u"<TR>");
    for (Integer i = 0; i < ColumnsList->Count(); ++i) {
        TColumnEh* column = ColumnsList->Items(i);
        PutText(u"  <TD WIDTH=" + IntToStr(column->Width()) + u" ALIGN=\"" +
                AlignmentToHtml(column->Title()->Alignment()) + u"\">");
        WriteTextInFont(column->Title()->Font(), column->Title()->Caption());
        PutLine(u"</TD>");
    }
    PutLine(u"</TR>");
}

void TDBGridEhExportAsHTML::WriteMultiTitle(TColumnsEhList* ColumnsList, TTitleLevelsEh& Levels) {
    // Highest level first: this is the order of the table's rows and the one CalcTitleSpans
    // depends on.
    for (Integer level = static_cast<Integer>(Levels.size()) - 1; level >= 0; --level) {
        PutLine(u"<TR>");
        for (Integer pos = 0; pos < ColumnsList->Count(); ++pos) {
            THeadTreeNode* node = Levels[level][pos];
            // A null place is covered by a cell already written with a span, and HTML wants no
            // cell there.
            if (!node) continue;
            TColumnEh* column = ColumnsList->Items(pos);
            // Columns take their width from the lowest row; a cell of a higher level may lie over
            // several columns and gets none.
            if (level == 0)
                PutText(u"  <TD WIDTH=" + IntToStr(column->Width()) + u" ALIGN=\"CENTER\"");
            else
                PutText(u"  <TD ALIGN=\"CENTER\"");
            Integer rowSpan = 1, colSpan = 1;
            CalcTitleSpans(Levels, level, pos, rowSpan, colSpan);
            // A span of one is what HTML assumes, so it is left out.
            if (colSpan > 1) PutText(u" COLSPAN = \"" + IntToStr(colSpan) + u"\"");
            if (rowSpan > 1) PutText(u" ROWSPAN = \"" + IntToStr(rowSpan) + u"\"");
            PutText(u">");
            WriteTextInFont(level == 0 ? column->Title()->Font() : DBGridEh()->TitleFont(), node->Text);
            PutLine(u"</TD>");
        }
        PutLine(u"</TR>");
    }
}

void TDBGridEhExportAsHTML::WriteRecord(TColumnsEhList* ColumnsList) {
    // The count is the literal's length without its terminator: four characters and the line
    // break. It must change together with the text.
    PutBytes("<TR>\r\n", 6);
    TDBGridEhExport::WriteRecord(ColumnsList);
    PutBytes("</TR>\r\n", 7);
}

// Keeps the last opening tag of each column and rebuilds it only when alignment or background
// differ from the previous cell. The width is not compared, so one changed in mid-export is not
// noticed until a rebuild.
const AnsiString& TDBGridEhExportAsHTML::DataCellStart(TColumnEh* Column, TAlignment Alignment, TColor Background) {
    TCellStartEh& start = FCellStarts[Column];
    if (start.Bytes.empty() || start.Alignment != Alignment || start.Background != Background) {
        start.Alignment = Alignment;
        start.Background = Background;
        start.Bytes = StringToAnsi(u"  <TD WIDTH=" + IntToStr(Column->Width()) + u" ALIGN=\"" +
                                   AlignmentToHtml(Alignment) + u"\" BGCOLOR=#" + ColorToHtml(Background) + u">");
    }
    return start.Bytes;
}

void TDBGridEhExportAsHTML::WriteDataCell(TColumnEh* Column, TColCellParamsEh* Params) {
    if (CellParamsFixed()) {
        TFixedCellEh& cell = ColumnCacheEntry(FFixedCells, FFixedCellsGeneration);
        // An empty entry is a column not met yet: its first cell builds the markup before and
        // after the text, and later cells add only their text in between.
        if (cell.Open.empty()) {
            const std::pair<AnsiString, AnsiString>& tags = FontTags(Params->Font);
            // Calling DataCellStart here does not disturb tags, since it leaves the font cache
            // alone.
            cell.Open = DataCellStart(Column, Params->Alignment, Params->Background) + tags.first;
            cell.Close = tags.second + "</TD>\r\n";
        }
        PutBytes(cell.Open.data(), cell.Open.size());
        PutEscaped(Params->Text);
        PutBytes(cell.Close.data(), cell.Close.size());
        return;
    }
    // Parameters may change from cell to cell here, so each part goes through its own cache and is
    // checked again.
    const AnsiString& start = DataCellStart(Column, Params->Alignment, Params->Background);
    PutBytes(start.data(), start.size());
    WriteTextInFont(Params->Font, Params->Text);
    PutBytes("</TD>\r\n", 7);
}

void TDBGridEhExportAsHTML::WriteFooter(TColumnsEhList* ColumnsList, Integer FooterNo) {
    PutLine(u"<TR>");
    TDBGridEhExport::WriteFooter(ColumnsList, FooterNo);
    PutLine(u"</TR>");
}

void TDBGridEhExportAsHTML::WriteFooterCell(Integer, Integer, TColumnEh* Column, TFont* AFont, TColor Background,
                                            TAlignment Alignment, const String& Text) {
    PutText(u"  <TD WIDTH=" + IntToStr(Column->Width()) + u" ALIGN=\"" + AlignmentToHtml(Alignment) +
            u"\" BGCOLOR=#" + ColorToHtml(Background) + u">");
    WriteTextInFont(AFont, Text);
    PutLine(u"</TD>");
}
