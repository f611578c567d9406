// The data grid's painting over an in-memory table shaped like the result table: the
// application's row colours through the cell-parameter event, row colours of sequenced
// datasets, hidden duplicates, record numbers, the required mark, a cell its handler
// paints itself, and the text writers; two whole grids against reference pictures.
#include "tests/grid/DBGridEhTestSupport.h"
#include "tests/grid/GridStyleSupport.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Timers.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// ColourRowsByDirection gives this colour to rows whose direction letter is S; in OpenResult's
// data those are records 1, 2, 4 and 5.
constexpr TColor kReceivedColour = static_cast<TColor>(0x00C1BBFD);
// The colour of rows with the letter R, which are records 3 and 6.
constexpr TColor kIssuedColour = static_cast<TColor>(0x00C1FFFF);

// It differs from its base only in reporting that it has no record sequence, so a test using it
// changes nothing but the grid's access to record numbers.
class TUnsequencedPaintTableEh : public TVirtualTable {
public:
    using TVirtualTable::TVirtualTable;
    bool IsSequenced() override { return false; }
};

// The grid window's pixels in client coordinates.
class TGridShotEh {
public:
    explicit TGridShotEh(TCustomDBGridEh* Grid) {
        // Waiting messages are handled and the pending paint is forced before the capture, so the
        // picture shows the grid's current state.
        Application->ProcessMessages();
        UpdateWindow(Grid->Handle());
        FBitmap = CaptureWindow(Grid->Handle());
        FDC = CreateCompatibleDC(nullptr);
        // The replaced object is remembered because the destructor must put it back before the
        // bitmap can be deleted.
        FOld = SelectObject(FDC, FBitmap);
        TRect window{};
        GetWindowRect(Grid->Handle(), &window);
        // The capture covers the whole window with its frame, while the tests ask in client
        // coordinates. If the window starts at x 100 and its client area at 102, FOffset.X is 2
        // and client x 0 is read from bitmap x 2.
        const TPoint origin = Grid->ClientToScreen(TPoint{0, 0});
        FOffset = TPoint{origin.X - window.Left, origin.Y - window.Top};
    }
    ~TGridShotEh() {
        // A bitmap cannot be deleted while it is selected into a device context, so the old object
        // goes back first, then the context and the bitmap are released.
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
        DeleteObject(FBitmap);
    }
    // The object owns its bitmap and device context; a copy would release the same handles a
    // second time.
    TGridShotEh(const TGridShotEh&) = delete;
    TGridShotEh& operator=(const TGridShotEh&) = delete;
    // A point outside the bitmap gives CLR_INVALID from GetPixel, which differs from any real
    // colour and so would count as ink.
    COLORREF Pixel(Integer X, Integer Y) const { return GetPixel(FDC, X + FOffset.X, Y + FOffset.Y); }
    // How many pixels of the rectangle differ from Background.
    Integer Ink(const TRect& R, COLORREF Background) const {
        // Right and bottom are exclusive, so a rectangle of 10 by 1 examines ten pixels and an
        // empty one gives 0.
        Integer count = 0;
        for (Integer y = R.Top; y < R.Bottom; ++y)
            for (Integer x = R.Left; x < R.Right; ++x)
                if (Pixel(x, y) != Background) ++count;
        return count;
    }

private:
    HBITMAP FBitmap = nullptr;
    HDC FDC = nullptr;
    HGDIOBJ FOld = nullptr;
    TPoint FOffset{};
};

class DBGridEhPaintTest : public DBGridEhFormTest {
protected:
    // The sizes leave room for the title, all six records and a footer without scrolling, so a
    // test may address each record by its row.
    void SetUp() override { MakeFormAndGrid(640, 300, 620, 280); }
    // The result table of the declaration: one line per third party, the hidden
    // direction letter colours the row.
    void OpenResult(TVirtualTable* Table = nullptr) {
        // A table passed in must be new, without fields, and owned by the form like the default
        // one, since nothing here frees it.
        table = Table ? Table : new TVirtualTable(form);
        table->AddField(u"LINEA", ftInteger);
        table->AddField(u"CIF", ftString, 20);
        table->AddField(u"DESCRIPCION", ftString, 40);
        table->AddField(u"SUMA", ftFloat);
        table->AddField(u"TIPO_NUMFAC", ftString, 1);
        table->Open();
        // The field is hidden before the grid is connected. It gets no column, so raw columns 1 to
        // 4 hold the four visible fields, while handlers can still read it by name.
        table->FieldByName(u"TIPO_NUMFAC")->SetVisible(false);
        static_cast<TFloatField*>(table->FieldByName(u"SUMA"))->SetDisplayFormat(u"###,###,##0.00");
        const char16_t* names[] = {u"Suministros Levante SL", u"Talleres Ebro SA", u"Papeleria Central",
                                   u"Transportes del Norte", u"Consultores Asociados", u"Hierros Castilla"};
        // The values follow from the index: record 3 (i = 2) gets the CIF B46002222, the sum
        // 9016.5 and the letter R. Several tests work out their expectations from the same
        // formulas.
        for (Integer i = 0; i < 6; ++i)
            table->AppendRecord({i + 1, u"B" + IntToStr(46000000 + i * 1111), String(names[i]), 3005.5 * (i + 1),
                                 String(i % 3 == 2 ? u"R" : u"S")});
        table->First();
        source = new TDataSource(form);
        source->SetDataSet(table);
        // The grid is connected last, when the fields, their visibility and the records are all in
        // place.
        grid->SetDataSource(source);
    }
    void ColourRowsByDirection() {
        // The handler reads the letter from the table and not from its arguments, so it relies on
        // the table standing on the row being painted. Any letter but S and R leaves the
        // background as it came in.
        grid->SetOnGetCellParams([this](TObject*, TColumnEh*, TFont*, TColor& Background, TGridDrawState) {
            const String direction = table->FieldByName(u"TIPO_NUMFAC")->AsString();
            if (direction == u"S")
                Background = kReceivedColour;
            else if (direction == u"R")
                Background = kIssuedColour;
        });
    }
    // The arguments are raw grid coordinates, with column 0 for the indicator and row 0 for the
    // title, so data rows need TopDataOffset added.
    TRect Cell(Integer ACol, Integer ARow) { return grid->CalcCellRect(ACol, ARow); }
    // The point is close to the top right corner, where the cell's background shows and not its
    // text, so one pixel is enough to read the cell's colour.
    TPoint Inside(Integer ACol, Integer ARow) {
        const TRect r = Cell(ACol, ARow);
        return TPoint{r.Right - 3, r.Top + 2};
    }

    TVirtualTable* table = nullptr;
    TDataSource* source = nullptr;
};

TEST_F(DBGridEhPaintTest, RowsTakeTheApplicationsColourUnlessHighlighted) {
    OpenResult();
    ColourRowsByDirection();
    // The option is on, yet only the current cell may be highlighted here; the loop below would
    // catch a highlight spilling into other rows.
    grid->SetOptions(grid->Options() + TDBGridOptions{dgAlwaysShowSelection});
    const auto plain = MakePlainGridStyleEh();
    grid->SetStyle(plain.get());
    Show();
    grid->SetFocus();
    TGridShotEh shot(grid);
    const Integer top = grid->TopDataOffset();
    // Row 0 is left out because it holds the current record, whose highlighted cell is checked
    // separately.
    for (Integer row = 1; row < 6; ++row) {
        // The test row % 3 == 2 repeats the rule OpenResult uses for the letter, so rows 2 and 5
        // expect the issued colour and the rest the received one.
        const COLORREF expected = ColorToRGB(row % 3 == 2 ? kIssuedColour : kReceivedColour);
        for (Integer col = 1; col <= 4; ++col) {
            const TPoint p = Inside(col, top + row);
            EXPECT_EQ(shot.Pixel(p.X, p.Y), expected) << "row " << row << " col " << col;
        }
    }
    const TPoint current = Inside(grid->Col(), top);
    EXPECT_EQ(shot.Pixel(current.X, current.Y), ColorToRGB(clHighlight)) << "the current cell of a focused grid";
}

TEST_F(DBGridEhPaintTest, EvenAndOddColoursOnlyForPlainColumnsOfSequencedData) {
    struct Case {
        const char* what;
        bool sequenced;
        bool colouredColumn;
        bool alternates;
    } cases[] = {
        {"sequenced, plain column", true, false, true},
        {"column with its own colour", true, true, false},
        {"no record numbers", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new form and grid, so the column colour of the second case
        // cannot reach the third.
        TearDown();
        SetUp();
        // The table is created after SetUp because it is owned by the form made there.
        OpenResult(c.sequenced ? new TVirtualTable(form) : new TUnsequencedPaintTableEh(form));
        grid->SetOddRowColor(clRed);
        grid->SetEvenRowColor(clLime);
        // Items(1) is raw column 2, the one sampled below, since the indicator takes raw column 0.
        if (c.colouredColumn) grid->Columns()->Items(1)->SetColor(clAqua);
        Show();
        TGridShotEh shot(grid);
        const Integer top = grid->TopDataOffset();
        const TPoint odd = Inside(2, top + 2);    // record 3
        const TPoint even = Inside(2, top + 3);   // record 4
        // Without alternation both rows must show the same colour: the column's own if it has one,
        // else the grid's.
        const COLORREF plain = ColorToRGB(c.colouredColumn ? clAqua : grid->Color());
        EXPECT_EQ(shot.Pixel(odd.X, odd.Y), ColorToRGB(c.alternates ? clRed : plain));
        EXPECT_EQ(shot.Pixel(even.X, even.Y), ColorToRGB(c.alternates ? clLime : plain));
    }
}

TEST_F(DBGridEhPaintTest, HiddenDuplicatesShowOnceWithTheLinesBetweenPaintedOver) {
    OpenResult();
    // Records 1 to 3 get the same CIF and record 4 keeps its own, so the run of duplicates ends
    // inside the visible rows.
    for (Integer i = 0; i < 3; ++i) {
        table->Edit();
        table->FieldByName(u"CIF")->SetAsString(u"B00000000");
        table->Post();
        table->Next();
    }
    // The loop leaves the table on record 4; going back makes record 1 the current one before the
    // grid is shown.
    table->First();
    grid->Columns()->Items(1)->SetHideDuplicates(true);
    Show();
    TGridShotEh shot(grid);
    const Integer top = grid->TopDataOffset();
    const COLORREF background = ColorToRGB(grid->Color());
    // The rectangle is drawn in by one pixel on each side, so neighbouring lines and edges do not
    // count as text.
    const auto textInk = [&](Integer row) {
        TRect r = Cell(2, top + row);
        return shot.Ink(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, background);
    };
    EXPECT_GT(textInk(0), 0) << "the first of three equal values is written";
    EXPECT_EQ(textInk(1), 0);
    EXPECT_EQ(textInk(2), 0);
    EXPECT_GT(textInk(3), 0) << "a different value is written again";
    const TRect second = Cell(2, top + 1);
    const TRect fourth = Cell(2, top + 3);
    // Cell rectangles do not include the lines between rows. Top - 1 is the line under the row
    // above, and Bottom is the line under the cell itself.
    EXPECT_EQ(shot.Pixel(second.Left + 5, second.Top - 1), background) << "the line above a duplicate is painted over";
    EXPECT_EQ(shot.Pixel(second.Left + 5, second.Bottom), background) << "and the line below, before the third";
    // This is the line between records 3 and 4, whose values differ. It shows that only lines
    // inside a run of equal values are covered.
    EXPECT_NE(shot.Pixel(fourth.Left + 5, fourth.Top - 1), background) << "the line before another value stays";
}

TEST_F(DBGridEhPaintTest, RecordNumbersFillTheIndicatorAndTheFirstFooter) {
    OpenResult();
    grid->SetFooterRowCount(1);
    // The options are copied, changed and set back as a whole, so the grid's other defaults stay
    // as they are.
    TDBGridEhOptions options = grid->OptionsEh();
    options.Include(dghShowRecNo);
    grid->SetOptionsEh(options);
    TDBGridOptions noGlyphs = grid->Options();
    // With the indicator glyphs off, the column at the left exists only for the record numbers.
    // The later check that IndicatorOffset is 1 proves it is still there.
    noGlyphs.Exclude(dgIndicator);
    grid->SetOptions(noGlyphs);
    Show();
    TGridShotEh shot(grid);
    const COLORREF face = ColorToRGB(grid->FixedColor());
    // Two pixels are left out on each side, so the raised edges of a fixed cell are not taken for
    // digits.
    const auto ink = [&](Integer row) {
        TRect r = Cell(0, row);
        return shot.Ink(TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2}, face);
    };
    const Integer top = grid->TopDataOffset();
    EXPECT_EQ(grid->IndicatorOffset(), 1);
    for (Integer row = 0; row < 6; ++row) EXPECT_GT(ink(top + row), 0) << "record " << row + 1;
    EXPECT_EQ(ink(0), 0) << "the title cell has no number";
    // Rows counted by RowCount have the indexes 0 to RowCount - 1, so this index addresses the
    // first footer row just after them.
    EXPECT_GT(ink(grid->RowCount()), 0) << "the footer shows the record count";
}

TEST_F(DBGridEhPaintTest, RequiredMarkShowsWhileTheInsertedValueIsMissing) {
    OpenResult();
    // The mark needs both settings: the field has to be required and the column has to highlight
    // required fields.
    table->FieldByName(u"CIF")->SetRequired(true);
    grid->Columns()->Items(1)->SetHighlightRequired(true);
    Show();
    table->Insert();
    Application->ProcessMessages();
    // The inserted record is the active one, so its row comes from the data link and not from a
    // record number, which an unposted record does not settle.
    const Integer row = grid->TopDataOffset() + grid->DataLink()->ActiveRecord();
    const TRect cell = Cell(2, row);
    {
        // The inner scope releases the first picture before the value changes; the second one is
        // then taken from a fresh paint.
        TGridShotEh shot(grid);
        EXPECT_EQ(shot.Pixel(cell.Left + 2, cell.Bottom - 2), ColorToRGB(static_cast<TColor>(0x000000FF)));
    }
    // The value is set but not posted. The record is still being inserted, so it is the value and
    // not the end of the insertion that removes the mark.
    table->FieldByName(u"CIF")->SetAsString(u"B1");
    // The whole grid is invalidated so that the next shot surely repaints this cell.
    grid->Invalidate();
    TGridShotEh shot(grid);
    EXPECT_NE(shot.Pixel(cell.Left + 2, cell.Bottom - 2), ColorToRGB(static_cast<TColor>(0x000000FF)));
    // The insertion is dropped, so no half-filled record is left to be posted when the form goes.
    table->Cancel();
}

TEST_F(DBGridEhPaintTest, TheColumnsRequiredStateHandlerOverrulesTheMark) {
    OpenResult();
    table->FieldByName(u"CIF")->SetRequired(true);
    TColumnEh* cif = grid->Columns()->Items(1);
    cif->SetHighlightRequired(true);
    // This is B46002222, built with OpenResult's formula for i = 2.
    const String chosen = u"B" + IntToStr(46000000 + 2 * 1111);  // the third record's
    // The senders are collected while painting and checked afterwards, because the handler runs
    // inside the grid's paint.
    std::vector<TObject*> senders;
    cif->SetOnCheckDrawRequiredState([&](TObject* Sender, const String& Text, bool& DrawState) {
        senders.push_back(Sender);
        // The handler assigns the state in both directions. It sets the mark on a filled cell and
        // clears it on an empty required one, so both ways of overruling are tested.
        DrawState = Text == chosen;
    });
    Show();
    const COLORREF red = ColorToRGB(static_cast<TColor>(0x000000FF));
    const Integer top = grid->TopDataOffset();
    {
        TGridShotEh shot(grid);
        const TRect third = Cell(2, top + 2), first = Cell(2, top);
        EXPECT_EQ(shot.Pixel(third.Left + 2, third.Bottom - 2), red) << "marked by the handler alone";
        EXPECT_NE(shot.Pixel(third.Left + 3, third.Bottom - 2), red) << "dotted";
        // Dots stand on every second pixel from Left + 2, and the division rounds down to such a
        // pixel. For a width of 100, 95 / 2 * 2 is 94, so the last dot is at Left + 96; for 101 it
        // is at Left + 98, exactly Right - 3.
        const Integer last = third.Left + 2 + (third.Width() - 5) / 2 * 2;
        EXPECT_EQ(shot.Pixel(last, third.Bottom - 2), red) << "up to the right edge less three";
        EXPECT_NE(shot.Pixel(third.Right - 2, third.Bottom - 2), red);
        EXPECT_NE(shot.Pixel(first.Left + 2, first.Bottom - 2), red);
    }
    // The list has to be known to hold something before its first entry is read.
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.front(), grid);
    // The new record's CIF is empty and required, which by itself would bring up the mark. Its
    // text is not the chosen one, so the handler turns the mark off.
    table->Insert();
    Application->ProcessMessages();
    const TRect inserted = Cell(2, top + grid->DataLink()->ActiveRecord());
    TGridShotEh shot(grid);
    EXPECT_NE(shot.Pixel(inserted.Left + 2, inserted.Bottom - 2), red)
        << "a missing required value the handler does not mark";
    table->Cancel();
}

TEST_F(DBGridEhPaintTest, AProcessedCellKeepsOnlyItsFocusRectangle) {
    OpenResult();
    grid->SetOnAdvDrawDataCell([](TCustomDBGridEh* Sender, TGridCoord, TGridCoord, TColumnEh*, const TRect& ARect,
                                  TColCellParamsEh*, bool& Processed) {
        // The handler fills the cell with a colour that neither the grid nor the highlight uses,
        // so anything painted over it afterwards stands out.
        Sender->Canvas()->Brush()->SetColor(clLime);
        Sender->Canvas()->FillRect(ARect);
        // Processed tells the grid that the cell's content is done; of its own drawing only the
        // focus rectangle may follow.
        Processed = true;
    });
    Show();
    grid->SetFocus();
    form->SetActiveControl(grid);
    grid->Invalidate();
    TGridShotEh shot(grid);
    // The current cell is compared with its diagonal neighbour, which shares neither its row nor
    // its column.
    const TRect current = Cell(grid->Col(), grid->Row());
    const TRect other = Cell(grid->Col() + 1, grid->Row() + 1);
    EXPECT_EQ(shot.Pixel(other.Left + 5, other.Top + 5), ColorToRGB(clLime));
    EXPECT_EQ(shot.Pixel(current.Left + 5, current.Top + 5), ColorToRGB(clLime)) << "no highlight painted over it";
    // The strip is one pixel high and runs along the top edge. A dotted line changes about every
    // second pixel, so a cell 90 wide has about 45 of them, well over the 30 asked for.
    const Integer dotted = shot.Ink(TRect{current.Left, current.Top, current.Right, current.Top + 1}, ColorToRGB(clLime));
    EXPECT_GT(dotted, current.Width() / 3) << "the dotted focus rectangle along its top";
    EXPECT_EQ(shot.Ink(TRect{other.Left, other.Top, other.Right, other.Top + 1}, ColorToRGB(clLime)), 0)
        << "other cells have none";
}

TEST(DBGridEhTextWriters, ShortenedTextEndsWithDotsAndAlwaysEnds) {
    // The bitmap is only there for its canvas, whose font measures the texts; nothing is drawn, so
    // its size does not matter.
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    const Integer dots = canvas->TextWidth(u"...");
    const String text = u"Descripcion larga";
    // The widths are measured and not fixed, so the cases sit exactly on the limits with any font:
    // the full text, one pixel less, the dots alone and one pixel less than those.
    struct Case {
        const char* what;
        Integer width;
        bool unchanged;
    } cases[] = {
        {"wide enough", canvas->TextWidth(text), true},
        {"a little short", canvas->TextWidth(text) - 1, false},
        {"room for the dots only", dots, false},
        {"narrower than the dots", dots - 1, false},
        {"no room at all", 0, false},
    };
    for (const Case& c : cases) {
        const String shown = ShortenTextToWidth(text, canvas, c.width);
        if (c.unchanged) {
            EXPECT_EQ(shown, text) << c.what;
            continue;
        }
        // The length is checked first because the next lines subtract 3 from it, and an unsigned
        // size below 3 would wrap round.
        ASSERT_GE(shown.size(), 3u) << c.what;
        EXPECT_EQ(shown.substr(shown.size() - 3), u"...") << c.what;
        // What stands before the dots must be an unchanged start of the text; it may be empty, as
        // when there is room for the dots only.
        EXPECT_TRUE(text.starts_with(shown.substr(0, shown.size() - 3))) << c.what;
        // Below the width of the dots the result still ends with them and so is wider than asked.
        // The limit can therefore be demanded only from that width on.
        if (c.width >= dots) {
            EXPECT_LE(canvas->TextWidth(shown), c.width) << c.what;
        }
    }
    // An empty text fits even a width of 0, so it comes back without dots.
    EXPECT_EQ(ShortenTextToWidth(u"", canvas, 0), u"");
}

// The start kept is the longest that fits with its dots, for short texts and for a text as
// long as a memo cell's, at the edges of each width.
TEST(DBGridEhTextWriters, ShortenedTextKeepsTheLongestStartThatFits) {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    String memo;
    // The running number makes the lines differ, and the text is then cut to exactly 16000
    // characters. At this length a kept start of 40 or 15000 lies far from at least one end of the
    // text.
    for (Integer i = 0; memo.size() < 16000; ++i) memo += u"Linea " + IntToStr(i) + u" de la descripcion; ";
    memo.resize(16000);
    // kept is the answer wanted and slack picks the width that should lead to it, so the width is
    // worked out backwards from the expected text.
    struct Case {
        const char* what;
        String text;
        Integer kept;  // characters kept before the dots
        Integer slack;  // pixels of width beyond what they need: 0, or one short of the next
    };
    const Case cases[] = {
        {"exactly the room for five", u"Descripcion larga", 5, 0},
        {"just short of six", u"Descripcion larga", 5, -1},
        {"one character and the dots", u"Descripcion larga", 1, 0},
        {"all but two", u"Descripcion larga", 15, 0},
        {"a memo cut after a few words", memo, 40, 0},
        {"a memo just short of the next character", memo, 40, -1},
        {"most of a memo", memo, 15000, 0},
    };
    for (const Case& c : cases) {
        const String expected = c.text.substr(0, static_cast<size_t>(c.kept)) + u"...";
        // With no slack the width is exactly that of the expected text, such as Descr... for five
        // characters. Otherwise it is one pixel less than Descri... needs, so the sixth character
        // just fails to fit and five must still be kept.
        const Integer width = c.slack == 0 ? canvas->TextWidth(expected)
                                           : canvas->TextWidth(c.text.substr(0, static_cast<size_t>(c.kept) + 1) + u"...") - 1;
        EXPECT_EQ(ShortenTextToWidth(c.text, canvas, width), expected) << c.what;
    }
}

TEST(DBGridEhTextWriters, AlignmentAndLayoutPlaceTheText) {
    TBitmap bitmap;
    bitmap.SetSize(200, 60);
    TCanvas* canvas = bitmap.Canvas();
    // The cell lies 10 pixels in from the sides and 5 from the top and bottom, so text placed from
    // the bitmap's corner and not the cell's would miss its expected position.
    const TRect cell{10, 5, 190, 55};
    const String text = u"Texto";
    const Integer width = canvas->TextWidth(text);
    const Integer height = canvas->TextHeight(text);
    // left and top are the expected corner of the text box. For a text 30 wide, right alignment
    // gives 190 - 30 - 3 = 157 and centring gives 10 + 90 - 15 = 85.
    struct Case {
        TAlignment alignment;
        TTextLayout layout;
        Integer left;
        Integer top;
    } cases[] = {
        {taLeftJustify, tlTop, cell.Left + 2, cell.Top + 2},
        {taRightJustify, tlTop, cell.Right - width - 3, cell.Top + 2},
        {taCenter, tlTop, cell.Left + cell.Width() / 2 - width / 2, cell.Top + 2},
        {taLeftJustify, tlCenter, cell.Left + 2, (cell.Top + cell.Bottom - height) / 2},
        {taLeftJustify, tlBottom, cell.Left + 2, cell.Bottom - height},
    };
    for (const Case& c : cases) {
        // The canvas is cleared for each case, or the previous case's ink would set the minimum.
        // White serves both as the fill and as the background the scan compares with.
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect{0, 0, 200, 60});
        canvas->Font()->SetColor(clBlack);
        WriteTextEh(canvas, cell, true, 2, 2, text, c.alignment, c.layout, false, false, 0, 0, false);
        // The ink box of the text against the box the writer promised.
        Integer minX = 1000, minY = 1000;
        for (Integer y = 0; y < 60; ++y)
            for (Integer x = 0; x < 200; ++x)
                if (canvas->Pixels(x, y) != clWhite) {
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                }
        // Glyphs do not begin exactly at the edge of their box, so two pixels either way are
        // accepted.
        EXPECT_NEAR(minX, c.left, 2) << c.alignment << "/" << c.layout;
        // Ink may begin lower than the box because a line's height includes space above the
        // letters. It has to start within the upper half of that height.
        EXPECT_GE(minY, c.top) << c.alignment << "/" << c.layout;
        EXPECT_LE(minY, c.top + height / 2) << c.alignment << "/" << c.layout;
    }
    // Yellow lies underneath while the brush is white, so a writer that filled the cell after all
    // would turn the sampled corner white.
    canvas->Brush()->SetColor(clYellow);
    canvas->FillRect(TRect{0, 0, 200, 60});
    canvas->Brush()->SetColor(clWhite);
    WriteTextEh(canvas, cell, false, 2, 2, text, taLeftJustify, tlTop, false, false, 0, 0, false);
    EXPECT_EQ(canvas->Pixels(cell.Right - 2, cell.Bottom - 2), clYellow) << "without filling the text is transparent";
    EXPECT_EQ(canvas->Brush()->Color(), clWhite) << "the brush comes back";
    // Transparent writing must not leave the brush changed, or the caller's next fill would not be
    // solid.
    EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
    // The corner is still yellow from the step before, so white there shows that the multi-line
    // way of writing filled the cell itself.
    WriteTextEh(canvas, cell, true, 2, 2, u"one two three four five six seven", taLeftJustify, tlTop, true, false, 0,
                0, false);
    EXPECT_EQ(canvas->Pixels(cell.Right - 2, cell.Bottom - 2), clWhite) << "multi-line text fills the rectangle";
}

TEST(DBGridEhTextWriters, VerticalTextRunsUpwardsFromTheBottom) {
    TBitmap bitmap;
    bitmap.SetSize(40, 120);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 40, 120});
    const TRect cell{0, 0, 40, 120};
    // With the last argument true the call only measures: it returns the length and leaves the
    // canvas alone, which the scan after it confirms.
    const Integer length = WriteTextVerticalEh(canvas, cell, false, 1, 3, u"Vertical", taCenter, tlBottom, false, true);
    EXPECT_GT(length, canvas->TextWidth(u"Vertical") - 1) << "measured along the writing direction";
    // Each start value is beyond the bitmap on the side its minimum or maximum moves away from, so
    // the first ink pixel replaces all four.
    Integer inkTop = 1000, inkBottom = -1, inkLeft = 1000, inkRight = -1;
    // Any ink at all sets inkTop to 0, so the untouched 1000 afterwards means an empty canvas. It
    // also leaves the value ready for the real scan.
    for (Integer y = 0; y < 120; ++y)
        for (Integer x = 0; x < 40; ++x)
            if (canvas->Pixels(x, y) != clWhite) inkTop = 0;
    EXPECT_EQ(inkTop, 1000) << "measuring draws nothing";
    // The same call with the last argument false draws the text.
    WriteTextVerticalEh(canvas, cell, false, 1, 3, u"Vertical", taCenter, tlBottom, false, false);
    for (Integer y = 0; y < 120; ++y)
        for (Integer x = 0; x < 40; ++x)
            if (canvas->Pixels(x, y) != clWhite) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    EXPECT_GT(inkBottom - inkTop, inkRight - inkLeft) << "taller than wide";
    // The text keeps 3 pixels from the bottom of a cell 120 high, so its ink may reach 117 at
    // most. Down to 113 is accepted, since a glyph's edge need not touch the limit.
    EXPECT_GE(inkBottom, 120 - 3 - 4) << "starts near the bottom";
    EXPECT_LE(inkBottom, 120 - 3);
}

TEST_F(DBGridEhPaintTest, TheApplicationsGridMatchesItsReference) {
    OpenResult();
    grid->SetReadOnly(true);
    grid->SetColor(clInfoBk);
    grid->WriteFlat(true);
    // Both option sets are given in full and not added to the defaults, so the picture does not
    // depend on what a new grid starts with.
    grid->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                    dgAlwaysShowSelection, dgConfirmDelete, dgMultiSelect});
    grid->SetOptionsEh(TDBGridEhOptions{dghFixed3D, dghHighlightFocus, dghClearSelection, dghAutoSortMarking,
                                        dghMultiSortMarking, dghIncSearch, dghPreferIncSearch, dghRowHighlight,
                                        dghColumnResize, dghColumnMove});
    grid->SetFooterRowCount(1);
    // The sum list has to be active for the footer of SUMA to have a total: 3005.5 times 1 + 2 + 3
    // + 4 + 5 + 6 = 21 makes 63115.5.
    grid->SumList()->SetActive(true);
    grid->Columns()->Items(3)->Footer()->SetValueType(fvtSum);
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtStaticText);
    grid->Columns()->Items(2)->Footer()->SetValue(u"Total");
    ColourRowsByDirection();
    // Markers and indexes are set by hand on two columns, and SetSortMarkedColumns then has the
    // grid take them up as its sort order, DESCRIPCION first and SUMA second.
    grid->Columns()->Items(2)->Title()->SetSortMarker(smUpEh);
    grid->Columns()->Items(2)->Title()->SetSortIndex(1);
    grid->Columns()->Items(3)->Title()->SetSortMarker(smDownEh);
    grid->Columns()->Items(3)->Title()->SetSortIndex(2);
    grid->SetSortMarkedColumns();
    Show();
    grid->SetFocus();
    // The current record moves to the second row, so the picture shows the row highlight away from
    // the first row.
    table->MoveBy(1);
    Application->ProcessMessages();
    // The form is captured and not just the grid. The bitmap belongs to the test, which deletes it
    // after the comparison.
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbgrid-result.png"));
    DeleteObject(shot);
}

TEST_F(DBGridEhPaintTest, ARaisedGridWithSpecialColumnsMatchesItsReference) {
    table = new TVirtualTable(form);
    table->AddField(u"GRUPO", ftString, 10);
    table->AddField(u"DONE", ftBoolean);
    table->AddField(u"KIND", ftInteger);
    table->AddField(u"NOTE", ftString, 20);
    table->Open();
    const char16_t* groups[] = {u"Norte", u"Norte", u"Norte", u"Sur", u"Sur"};
    // GRUPO has a run of three and one of two for the hidden duplicates, DONE alternates from
    // true, and KIND runs 0, 1, 2, 0, 1.
    for (Integer i = 0; i < 5; ++i)
        table->AppendRecord({String(groups[i]), i % 2 == 0, i % 3, u"nota " + IntToStr(i + 1)});
    table->First();
    source = new TDataSource(form);
    source->SetDataSet(table);
    grid->SetDataSource(source);
    // The list is a local without an owner, while the grid lives until the fixture is torn down.
    // The column therefore has to let go of it before the test ends.
    TImageList images(nullptr);
    images.SetWidth(10);
    images.SetHeight(10);
    // The images are added in the order red, green, blue, which gives them the indexes 0, 1 and 2.
    for (TColor colour : {clRed, clGreen, clBlue}) {
        TBitmap glyph;
        glyph.SetSize(10, 10);
        glyph.Canvas()->Brush()->SetColor(colour);
        glyph.Canvas()->Ellipse(0, 0, 10, 10);
        images.Add(&glyph, nullptr);
    }
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghData3D, dghFooter3D});
    // Columns are added by hand here, so their order and settings are the test's own and not
    // derived from the fields.
    TColumnEh* group = grid->Columns()->Add();
    group->SetFieldName(u"GRUPO");
    group->SetHideDuplicates(true);
    TColumnEh* done = grid->Columns()->Add();
    done->SetFieldName(u"DONE");
    done->Title()->SetOrientation(tohVertical);
    done->SetWidth(24);
    TColumnEh* kind = grid->Columns()->Add();
    kind->SetFieldName(u"KIND");
    // A value's place in the key list is the index of its image. The five records thus show red,
    // green, blue, red and green.
    kind->KeyList()->Add(u"0");
    kind->KeyList()->Add(u"1");
    kind->KeyList()->Add(u"2");
    kind->SetImageList(&images);
    grid->Columns()->Add()->SetFieldName(u"NOTE");
    grid->SetTitleHeight(40);
    form->SetBounds(0, 0, 400, 200);
    grid->SetBounds(0, 0, 380, 180);
    grid->BeginLayout();
    grid->EndLayout();
    Show();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbgrid-raised.png"));
    DeleteObject(shot);
    // The column is detached from the local image list before that list is destroyed at the end of
    // the test.
    grid->Columns()->Items(2)->SetImageList(nullptr);
}

// A grid 500 pixels wide with the indicator, an ID column and two NAME columns, the second
// with a pick list whose button every cell shows; the columns end before the client's edge
// and the rows before its bottom, so both uncovered strips show.
class DBGridEhRightToLeftPaintTest : public DBGridEhPaintTest {
protected:
    // A colour that neither the grid nor its contents use, so a pixel still showing it can only be
    // one the paint left out.
    static constexpr COLORREF kUnpainted = RGB(255, 0, 255);

    // The grid is rebuilt from nothing on each call. Two calls that differ only in Mode give grids
    // whose pixels can be compared one by one.
    void MakeGrid(TBiDiMode Mode, bool Flat, bool AutoFit) {
        // The previous form goes with its grid, table and source, so pointers and shots of the
        // earlier grid must not be relied on after this call.
        TearDown();
        SetUp();
        table = new TVirtualTable(form);
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftString, 20);
        table->Open();
        const char16_t* names[] = {u"Norte", u"Sur", u"Levante", u"Poniente"};
        for (Integer i = 0; i < 4; ++i) table->AppendRecord({i + 1, String(names[i])});
        table->First();
        source = new TDataSource(form);
        source->SetDataSet(table);
        grid->SetDataSource(source);
        grid->WriteFlat(Flat);
        grid->SetBiDiMode(Mode);
        TColumnEh* id = grid->Columns()->Add();
        id->SetFieldName(u"ID");
        id->SetWidth(50);
        TColumnEh* name = grid->Columns()->Add();
        name->SetFieldName(u"NAME");
        name->SetWidth(120);
        // The third column shows the same field as the second, so the two differ only in width,
        // caption and pick-list button.
        TColumnEh* pick = grid->Columns()->Add();
        pick->SetFieldName(u"NAME");
        pick->SetWidth(130);
        pick->Title()->SetCaption(u"ZONA");
        for (const char16_t* zone : names) pick->PickList()->Add(String(zone));
        pick->SetAlwaysShowEditButton(true);
        grid->SetAutoFitColWidths(AutoFit);
        grid->IndicatorTitle()->SetShowDropDownSign(true);
        form->SetBounds(0, 0, 540, 240);
        grid->SetBounds(0, 0, 500, 200);
        Show();
    }
    // Paints the whole client area over a colour no part of the grid has.
    void PaintOverUnpainted() {
        HDC dc = GetDC(grid->Handle());
        HBRUSH brush = CreateSolidBrush(kUnpainted);
        // Only the client area is covered; the window's frame is outside what the tests read.
        TRect all{0, 0, grid->ClientWidth(), grid->ClientHeight()};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(grid->Handle(), dc);
        // The colour is on the window before the repaint is asked for. The next TGridShotEh forces
        // that paint, and whatever it misses keeps the colour.
        grid->Invalidate();
    }
    // The left-to-right twin's pixels, each at its mirrored place.
    struct TMirrorEh {
        Integer width = 0;
        // The pixels are stored row after row, so the one at x, y is at index y * width + x.
        std::vector<COLORREF> pixels;
        // x is reflected within the row: in a client area 500 wide, 0 reads 499 and 120 reads 379.
        // There is no range check, so callers must keep X between 0 and width - 1.
        COLORREF Mirrored(Integer X, Integer Y) const {
            return pixels[static_cast<std::size_t>(Y * width + (width - 1 - X))];
        }
    };
    // How many client pixels the paint left alone, the first named.
    Integer CountUnpainted(const TGridShotEh& Shot) {
        // Only the first hit adds a failure with its position; the rest are just counted, which
        // keeps a large gap from flooding the log.
        Integer unpainted = 0;
        for (Integer y = 0; y < grid->ClientHeight(); ++y)
            for (Integer x = 0; x < grid->ClientWidth(); ++x)
                if (Shot.Pixel(x, y) == kUnpainted && unpainted++ == 0) ADD_FAILURE() << "unpainted at " << x << "," << y;
        return unpainted;
    }
    TMirrorEh ShootTwin(bool Flat, bool AutoFit) {
        // The twin is made and photographed completely before the right-to-left grid exists,
        // because the fixture holds only one form at a time.
        MakeGrid(bdLeftToRight, Flat, AutoFit);
        PaintOverUnpainted();
        TGridShotEh shot(grid);
        EXPECT_EQ(CountUnpainted(shot), 0) << "left to right";
        TMirrorEh twin;
        twin.width = grid->ClientWidth();
        // The pixels are copied out row by row, in the order Mirrored expects, so the twin
        // outlives the grid and the shot it came from.
        for (Integer y = 0; y < grid->ClientHeight(); ++y)
            for (Integer x = 0; x < twin.width; ++x) twin.pixels.push_back(shot.Pixel(x, y));
        return twin;
    }
};

// Everything of a right-to-left grid lies where its left-to-right twin has it, mirrored: the
// lines, the fixed cells' edges, the uncovered strips, the pick-list buttons at the cells'
// left ends, the current record's arrow and the title's drop-down sign; the texts keep to
// the other side of their cells; and nothing is left unpainted.
TEST_F(DBGridEhRightToLeftPaintTest, ARightToLeftGridIsItsTwinMirrored) {
    // A null reference skips the comparison with a stored picture; that case relies on the mirror
    // checks alone.
    struct Case {
        const char* what;
        bool flat;
        bool autoFit;
        const char* reference;
    } cases[] = {
        {"3D", false, false, "grid/references/dbgrid-rtl-3d.png"},
        {"flat", true, false, "grid/references/dbgrid-rtl-flat.png"},
        {"columns fitted to the width", false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMirrorEh twin = ShootTwin(c.flat, c.autoFit);
        // This call destroys the twin's grid; from here on only the copied pixels speak for it.
        MakeGrid(bdRightToLeft, c.flat, c.autoFit);
        PaintOverUnpainted();
        TGridShotEh shot(grid);
        EXPECT_EQ(CountUnpainted(shot), 0) << "right to left";
        // The lines between the cells, through the title row and two data rows: left of and
        // below each cell. (A raised edge keeps its light at the top left either way.)
        const Integer top = grid->TopDataOffset();
        Integer differing = 0;
        const auto compare = [&](Integer X, Integer Y) {
            // A cell that touches the left edge of the client has its line at x = -1, which has no
            // pixel in either picture and is passed over.
            if (X < 0 || shot.Pixel(X, Y) == twin.Mirrored(X, Y)) return;
            if (differing++ == 0) ADD_FAILURE() << "first line pixel unlike the twin's at " << X << "," << Y;
        };
        // The title is row 0. The two data rows are those of records 2 and 3, so the current
        // record's own highlighting stays out of the comparison.
        for (Integer row : {0, top + 1, top + 2}) {
            for (Integer col = 0; col < grid->ColCount(); ++col) {
                const TRect cell = grid->CalcCellRect(col, row);
                // The loop includes Bottom, so the pixel where the vertical and the horizontal
                // line meet is compared too.
                for (Integer y = cell.Top; y <= cell.Bottom; ++y) compare(cell.Left - 1, y);
                for (Integer x = cell.Left; x < cell.Right; ++x) compare(x, cell.Bottom);
            }
        }
        EXPECT_EQ(differing, 0) << "line pixels unlike the twin's mirrored ones";
        // The uncovered strips: left of the columns and below the rows.
        const TRect last = grid->CalcCellRect(grid->ColCount() - 1, top + 3);
        // In a right-to-left grid the last column is the leftmost, so the uncovered strip lies
        // before its Left. The samples are its outer edge, its middle and a point just short of
        // the column.
        for (Integer x : {0, last.Left / 2, last.Left - 2}) {
            // Columns fitted to the width may reach the edge, and then Left - 2 is negative and
            // has nothing to compare.
            if (x < 0) continue;
            for (Integer y : {2, last.Bottom - 3, grid->ClientHeight() - 2})
                EXPECT_EQ(shot.Pixel(x, y), twin.Mirrored(x, y)) << "at " << x << "," << y;
        }
        // Every seventh pixel is enough for a plain strip; two heights are taken, one just under
        // the last row and one near the bottom edge.
        for (Integer y : {last.Bottom + 2, grid->ClientHeight() - 2})
            for (Integer x = 0; x < grid->ClientWidth(); x += 7)
                EXPECT_EQ(shot.Pixel(x, y), twin.Mirrored(x, y)) << "below the rows at " << x << "," << y;
        // The pick-list button at each cell's left end, as the twin's at the right end.
        const Integer button = grid->Columns()->Items(2)->EditButtonsWidth() - 1;
        // These are the rows of records 2 to 4; the current record in the first row is left out.
        // Raw column 3 is Items(2), the column with the pick list.
        for (Integer row = top + 1; row < top + 4; ++row) {
            const TRect cell = grid->CalcCellRect(3, row);
            Integer buttonDiffering = 0;
            for (Integer y = cell.Top; y < cell.Bottom; ++y)
                for (Integer x = cell.Left; x < cell.Left + button - 2; ++x)
                    buttonDiffering += shot.Pixel(x, y) != twin.Mirrored(x, y) ? 1 : 0;
            EXPECT_EQ(buttonDiffering, 0) << "the button of row " << row;
        }
        // The current record's arrow, inside the indicator cell's edges, is the twin's turned
        // round: it points at its row, which lies to its left; the title's drop-down sign sits
        // at the mirrored end of its cell.
        for (Integer row : {Integer(0), grid->Row()}) {
            const TRect indicator = grid->CalcCellRect(0, row);
            Integer signDiffering = 0;
            for (Integer y = indicator.Top + 2; y < indicator.Bottom - 2; ++y)
                for (Integer x = indicator.Left + 2; x < indicator.Right - 2; ++x)
                    if (shot.Pixel(x, y) != twin.Mirrored(x, y) && signDiffering++ == 0)
                        ADD_FAILURE() << "first indicator pixel unlike the twin's at " << x << "," << y;
            EXPECT_EQ(signDiffering, 0) << "the indicator of row " << row;
        }
        // A left-aligned text shows at the right end of a right-to-left cell.
        const TRect nameCell = grid->CalcCellRect(2, top + 1);
        // The background is read from the cell itself near its left end, which the text of a
        // right-to-left cell must leave free.
        const COLORREF background = shot.Pixel(nameCell.Left + 2, nameCell.Top + 2);
        // The bounds start crossed over, so a cell without any ink keeps rightmostInk at its left
        // edge and fails the first check.
        Integer leftmostInk = nameCell.Right, rightmostInk = nameCell.Left;
        for (Integer y = nameCell.Top + 1; y < nameCell.Bottom - 1; ++y)
            for (Integer x = nameCell.Left + 1; x < nameCell.Right - 1; ++x)
                if (shot.Pixel(x, y) != background) {
                    leftmostInk = std::min(leftmostInk, x);
                    rightmostInk = std::max(rightmostInk, x);
                }
        EXPECT_GE(rightmostInk, nameCell.Right - 8) << "the text ends at the cell's right";
        // The cell is 120 wide and the text of record 2 is the short Sur, so all of its ink fits
        // in the right half.
        EXPECT_GT(leftmostInk, nameCell.Left + nameCell.Width() / 2) << "and leaves its left free";
        if (c.reference) {
            // A new bitmap is taken for the comparison because the shot keeps its own private and
            // selected in a device context.
            HBITMAP picture = CaptureWindow(grid->Handle());
            EXPECT_TRUE(MatchesReference(picture, c.reference, 40, 0.001));
            DeleteObject(picture);
        }
    }
}

}  // namespace

namespace {

TEST_F(DBGridEhPaintTest, PictureFieldsAreShrunkIntoTheirCells) {
    table = new TVirtualTable(form);
    table->AddField(u"ID", ftInteger);
    table->AddField(u"PIC", ftBlob);
    table->Open();
    // The table stores plain blobs; the field says its blob is a picture.
    static_cast<TBlobField*>(table->FieldByName(u"PIC"))->SetBlobType(ftGraphic);
    // The picture is a plain red square, so one pixel tells whether a place is covered by it.
    TBitmap picture;
    picture.SetSize(40, 40);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(TRect{0, 0, 40, 40});
    TMemoryStream bytes;
    picture.SaveToStream(&bytes);
    table->Append();
    table->FieldByName(u"ID")->SetAsInteger(1);
    // Saving left the stream at its end; it is set back to the start so that the field loads the
    // whole picture.
    bytes.SetPosition(0);
    static_cast<TBlobField*>(table->FieldByName(u"PIC"))->LoadFromStream(&bytes);
    table->Post();
    source = new TDataSource(form);
    source->SetDataSet(table);
    grid->SetDataSource(source);
    grid->SetDrawGraphicData(true);
    grid->Columns()->Add()->SetFieldName(u"ID");
    TColumnEh* pic = grid->Columns()->Add();
    pic->SetFieldName(u"PIC");
    // The column is much wider than a row is high, so a square picture that keeps its proportions
    // cannot fill it.
    pic->SetWidth(80);
    // The column must already take the field for a picture; otherwise the pixel checks below would
    // be about text.
    EXPECT_EQ(pic->GetColumnType(), ctGraphicData);
    Show();
    TGridShotEh shot(grid);
    const TRect cell = Cell(2, grid->TopDataOffset());
    // This makes sure that the row is lower than the picture's 40 pixels, without which nothing
    // would have to shrink.
    ASSERT_LT(cell.Height(), 40) << "the picture must shrink to fit";
    const Integer middleX = (cell.Left + cell.Right) / 2;
    const Integer middleY = (cell.Top + cell.Bottom) / 2;
    EXPECT_EQ(shot.Pixel(middleX, middleY), ColorToRGB(clRed));
    // In a row 20 high the square becomes at most 20 wide, which leaves about 30 pixels free on
    // each side of an 80 wide cell. A picture stretched to the cell would colour this point red.
    EXPECT_NE(shot.Pixel(cell.Left + 3, middleY), ColorToRGB(clRed)) << "proportions kept: the sides stay empty";
}

}  // namespace

namespace {

// Selected records, columns and the whole grid take the selection's colours in
// every cell they cover; cells outside keep their own.
TEST_F(DBGridEhPaintTest, SelectedCellsTakeTheSelectionColours) {
    // The colour expected in the indicator and title cells that belong to a selection; data cells
    // use the highlight colour instead.
    const COLORREF darkGrey = RGB(64, 64, 64);
    struct Case {
        const char* what;
        TDBGridEhSelectionType kind;
    };
    for (const Case c : {Case{"records 2 and 4", gstRecordBookmarks}, Case{"column 2", gstColumns},
                         Case{"everything", gstAll}}) {
        SCOPED_TRACE(c.what);
        // The form is freed while its window system still exists, then the system is reset and a
        // new form is made, so no selection or focus carries over.
        form->Free();
        ResetWindowSystem();
        MakeFormAndGrid(640, 300, 620, 280);
        OpenResult();
        const auto plain = MakePlainGridStyleEh();
        grid->SetStyle(plain.get());
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
        Show();
        grid->SetFocus();
        const Integer top = grid->TopDataOffset();
        if (c.kind == gstRecordBookmarks) {
            for (Integer record : {2, 4}) {
                // Each record is reached from the first one: record 4 is three steps on. It has to
                // be the current one when it is marked.
                table->First();
                table->MoveBy(record - 1);
                grid->SelectedRows()->SetCurrentRowSelected(true);
            }
            // Record 1 becomes current again. It is never in the record selection, and the checks
            // below leave it out.
            table->First();
        } else if (c.kind == gstColumns) {
            grid->Selection()->Columns()->Select(grid->Columns()->Items(1), false);
        } else {
            grid->Selection()->SelectAll();
        }
        ASSERT_EQ(grid->Selection()->SelectionType(), c.kind);
        TGridShotEh shot(grid);
        // The loop starts at record 2 because the current record's cell is highlighted whatever
        // the selection.
        for (Integer record = 2; record <= 6; ++record) {
            const Integer row = top + record - 1;
            const bool rowSelected = c.kind == gstAll || (c.kind == gstRecordBookmarks && (record == 2 || record == 4));
            // The point is near the top left of the indicator cell, so the cell's background is
            // read.
            const TPoint indicator{3, Cell(0, row).Top + 2};
            EXPECT_EQ(shot.Pixel(indicator.X, indicator.Y) == darkGrey, rowSelected) << "indicator of " << record;
            for (Integer col = 1; col <= 4; ++col) {
                const bool selected = rowSelected || (c.kind == gstColumns && col == 2);
                const TPoint p = Inside(col, row);
                // The comparison is itself a yes or no set against the expected one, so a cell
                // outside the selection fails if it is highlighted, just as one inside fails if it
                // is not.
                EXPECT_EQ(shot.Pixel(p.X, p.Y) == COLORREF(ColorToRGB(clHighlight)), selected)
                    << "record " << record << " column " << col;
            }
        }
        const TPoint title = Inside(2, 0);
        // Selecting records leaves the titles alone; the title of column 2 darkens only for its
        // own column's selection or for the whole grid.
        EXPECT_EQ(shot.Pixel(title.X, title.Y) == darkGrey, c.kind != gstRecordBookmarks) << "title of column 2";
        const TPoint otherTitle = Inside(3, 0);
        EXPECT_EQ(shot.Pixel(otherTitle.X, otherTitle.Y) == darkGrey, c.kind == gstAll) << "title of column 3";
    }
}

// A block of cells and a selected column, in the grid that has the focus and in one that
// lost it to another control.
TEST_F(DBGridEhPaintTest, RectangleAndColumnSelectionsMatchTheirReferencesFocusedAndNot) {
    struct TShotCaseEh {
        TDBGridEhSelectionType Kind;
        bool Focused;
        const char* Reference;
    };
    const TShotCaseEh cases[] = {
        {gstRectangle, true, "grid/references/dbgrid-rect-selection-focused.png"},
        {gstRectangle, false, "grid/references/dbgrid-rect-selection.png"},
        {gstColumns, true, "grid/references/dbgrid-column-selection-focused.png"},
        {gstColumns, false, "grid/references/dbgrid-column-selection.png"},
    };
    for (const TShotCaseEh& c : cases) {
        SCOPED_TRACE(c.Reference);
        form->Free();
        ResetWindowSystem();
        MakeFormAndGrid(560, 200, 540, 170);
        // The edit lies below the grid, which ends at 170, and its only use is to take the focus
        // away in the unfocused cases.
        auto* other = new TEdit(form);
        other->SetBounds(0, 175, 120, 22);
        other->SetParent(form);
        OpenResult();
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect, dgAlwaysShowSelection});
        Show();
        grid->SetFocus();
        if (c.Kind == gstRectangle) {
            table->First();
            // One step leads to record 2 and two more to record 4. The rectangle starts at column
            // 1 with the first bookmark and is extended to column 2 with the second, so it covers
            // three records in two columns.
            table->MoveBy(1);
            const TBookmark from = table->Bookmark();
            table->MoveBy(2);
            grid->Selection()->Rect()->Select(1, from, false);
            grid->Selection()->Rect()->Select(2, table->Bookmark(), true);
            // The current record goes back to the first row, outside the block, so its cell does
            // not blend into the selection in the picture.
            table->First();
        } else {
            grid->Selection()->Columns()->Select(grid->Columns()->Items(2), false);
        }
        ASSERT_EQ(grid->Selection()->SelectionType(), c.Kind);
        // The focus leaves only after the selection is complete, so both pictures of a pair show
        // the same selection and differ only in how active it is.
        if (!c.Focused) other->SetFocus();
        Application->ProcessMessages();
        // SelectionActive must follow the focus before the picture is taken; a mismatch here
        // points to the focus and not to the painting.
        ASSERT_EQ(grid->SelectionActive(), c.Focused);
        HBITMAP shot = CaptureWindow(form->Handle());
        EXPECT_TRUE(MatchesReference(shot, c.Reference));
        DeleteObject(shot);
    }
}

TEST_F(DBGridEhPaintTest, ASelectionOfRecordsMatchesItsReference) {
    OpenResult();
    ColourRowsByDirection();
    grid->WriteFlat(true);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect, dgAlwaysShowSelection});
    Show();
    grid->SetFocus();
    // Records 2 and 5 have the received colour and record 3 the issued one, so the selection is
    // seen over both row colours. The table stays on record 5, which makes the current record a
    // selected one.
    for (Integer record : {2, 3, 5}) {
        table->First();
        table->MoveBy(record - 1);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    }
    Application->ProcessMessages();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbgrid-selection.png"));
    DeleteObject(shot);
}

}  // namespace
