/*
 * Gives each column title its own value or the grid's default, keeps sort marks numbered across
 * the titles, and joins captions that share a "|" prefix under common headers. A title's getters
 * look at flags held by its column, and its setters raise those flags and tell the column. The
 * sort setters keep two records in step, each title's index and the grid's list of marked columns,
 * but during a collection update they only store what they are given. Drawing starts at
 * DrawTitleAncestors, which has UpdateHeadTree compare a stamp and, if it differs, rebuild the
 * header tree through CreateFieldTree and Union.
 */
#include "grid/DBGridEh.h"

#include "grid/DBGridEhRoutines.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Gdi.h"

#include <algorithm>
#include <vector>

// The column must already be able to answer Grid and Font here, since the default font is copied
// at once. The change handler goes on after that copy, so a new title starts without a font of its
// own.
TColumnTitleEh::TColumnTitleEh(TColumnEh* Column) : FColumn(Column), FFont(std::make_unique<TFont>()) {
    FFontSilent = true;
    FFont->Assign(DefaultFont());
    FFontSilent = false;
    FFont->SetOnChange([this](TObject*) { OwnFontChanged(); });
}

TColumnTitleEh::~TColumnTitleEh() = default;

// A title font can change the title's height, so every column is told.
void TColumnTitleEh::OwnFontChanged() {
    // While a default font is being copied in, the change is not the title's own: flagging it
    // would cut the title off from later changes of the grid's title font.
    if (FFontSilent) return;
    Flag(cvTitleFont);
    NotifyColumn(true);
}

TFont* TColumnTitleEh::DefaultFont() const {
    TCustomDBGridEh* grid = FColumn->Grid();
    return grid ? grid->TitleFont() : FColumn->Font();
}

// Brings the title's font object up to date with the default, unless the title has its own. It
// runs when the font is asked for, so a changed grid title font reaches the title at its next Font
// call. A font that already looks the same is not assigned again.
void TColumnTitleEh::RefreshDefaultFont() {
    if (Flagged(cvTitleFont)) return;
    TFont* def = DefaultFont();
    if (def == FFont.get() || FontsLookAlikeEh(*def, *FFont)) return;
    FFontSilent = true;
    // Ends the silence on every way out, also when Assign throws; otherwise later real font
    // changes would go unnoticed.
    TScopeGuard loud([this] { FFontSilent = false; });
    FFont->Assign(def);
}

// Hands out the title's own object, never the grid's font, so a caller that alters it sets off
// OwnFontChanged and makes the font this title's own.
TFont* TColumnTitleEh::Font() {
    RefreshDefaultFont();
    return FFont.get();
}

bool TColumnTitleEh::DefaultEndEllipsis() const { return DefValues() && DefValues()->Title()->EndEllipsis(); }

TTextOrientationEh TColumnTitleEh::DefaultOrientation() const {
    return DefValues() ? DefValues()->Title()->Orientation() : tohHorizontal;
}

bool TColumnTitleEh::DefaultToolTips() const { return DefValues() && DefValues()->Title()->ToolTips(); }

// Tool tips change nothing on screen: stored and flagged without a notification.
void TColumnTitleEh::SetToolTips(bool Value) {
    // An equal value is skipped only if it is already the title's own. Setting the same value as
    // the default still flags it, so later changes of the default no longer show through.
    if (Flagged(cvTitleToolTips) && FToolTips == Value) return;
    FToolTips = Value;
    Flag(cvTitleToolTips);
}

// The flags are kept in the column's set of assigned values, not in the title. An unflagged field
// here may hold a stale value, so getters must test the flag before they read it.
bool TColumnTitleEh::Flagged(TColumnEhValue Flag) const { return FColumn->AssignedValues().Contains(Flag); }

void TColumnTitleEh::Flag(TColumnEhValue Flag) { FColumn->SetAssignedValue(Flag, true); }

// Null while the column has no grid. The Default methods that use it therefore test it first and
// fall back to fixed values: left, horizontal, clBtnFace or false.
TColumnDefValuesEh* TColumnTitleEh::DefValues() const {
    TCustomDBGridEh* grid = FColumn->Grid();
    return grid ? grid->ColumnDefValues() : nullptr;
}

void TColumnTitleEh::NotifyColumn(bool AllItems) { FColumn->NotifyChanged(AllItems); }

TAlignment TColumnTitleEh::DefaultAlignment() const {
    return DefValues() ? DefValues()->Title()->Alignment() : taLeftJustify;
}

TAlignment TColumnTitleEh::Alignment() const { return Flagged(cvTitleAlignment) ? FAlignment : DefaultAlignment(); }

void TColumnTitleEh::SetAlignment(TAlignment Value) { SetOwnValue(FAlignment, Value, cvTitleAlignment); }

TColor TColumnTitleEh::DefaultColor() const { return DefValues() ? DefValues()->Title()->Color() : clBtnFace; }

TColor TColumnTitleEh::Color() const { return Flagged(cvTitleColor) ? FColor : DefaultColor(); }

void TColumnTitleEh::SetColor(TColor Value) { SetOwnValue(FColor, Value, cvTitleColor); }

bool TColumnTitleEh::DefaultTitleButton() const { return DefValues() && DefValues()->Title()->TitleButton(); }

bool TColumnTitleEh::TitleButton() const { return Flagged(cvTitleButton) ? FTitleButton : DefaultTitleButton(); }

void TColumnTitleEh::SetTitleButton(bool Value) { SetOwnValue(FTitleButton, Value, cvTitleButton); }

String TColumnTitleEh::DefaultCaption() const {
    TField* field = FColumn->Field();
    return field ? field->DisplayName() : FColumn->FieldName();
}

String TColumnTitleEh::Caption() const { return Flagged(cvTitleCaption) ? FCaption : DefaultCaption(); }

// A default column's caption belongs to its field: the grid was built from the
// dataset, so the label is written where the next build will read it.
void TColumnTitleEh::WriteCaption(const String& Value) {
    // Leaves before SetOwnValue, so the title's caption stays unflagged and Caption goes on
    // reading the field through DefaultCaption.
    if (FColumn->WritesThroughToField()) return FColumn->Field()->SetDisplayLabel(Value);
    SetOwnValue(FCaption, Value, cvTitleCaption);
}

// The image index has no assigned flag, so RestoreDefaults leaves it alone. The grid is asked to
// refit even if the value is the same as before.
void TColumnTitleEh::SetImageIndex(Integer Value) {
    FImageIndex = Value;
    if (TCustomDBGridEh* grid = FColumn->Grid()) grid->AutoFitIfNeeded();
}

void TColumnTitleEh::RestoreDefaults() {
    // Read before the flags are cleared below. Only a title that had its own font can change the
    // title height by going back, and only then are all the columns told.
    const bool fontWasOwn = Flagged(cvTitleFont);
    for (TColumnEhValue v : {cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont, cvTitleButton,
                             cvTitleEndEllipsis, cvTitleToolTips, cvTitleOrientation})
        FColumn->SetAssignedValue(v, false);
    FCaption.clear();
    // Works only after the font flag is cleared, because RefreshDefaultFont leaves an own font
    // untouched. The copy is silent, so the flag is not raised again.
    RefreshDefaultFont();
    NotifyColumn(fontWasOwn);
}

void TColumnTitleEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnTitleEh*>(Source);
    if (!src) return TPersistent::Assign(Source);
    // These four are copied only where the source has its own value, so an inherited one goes on
    // following this title's grid. The settings further down are copied whatever the source's
    // flags say; tool tips, for one, become this title's own.
    if (src->Flagged(cvTitleAlignment)) SetAlignment(src->Alignment());
    if (src->Flagged(cvTitleColor)) SetColor(src->Color());
    if (src->Flagged(cvTitleCaption)) SetCaption(src->Caption());
    if (src->Flagged(cvTitleFont)) SetFont(src->Font());
    SetHint(src->Hint());
    SetImageIndex(src->ImageIndex());
    SetOrientation(src->Orientation());
    // During a collection update both sort values are stored as they are. Outside one, the index
    // has an effect only on a title that is already marked, and SetSortMarker then does the
    // numbering.
    SetSortIndex(src->SortIndex());
    SetSortMarker(src->SortMarker());
    SetTitleButton(src->TitleButton());
    SetEndEllipsis(src->EndEllipsis());
    SetToolTips(src->ToolTips());
}

// --- sort marking ---

namespace {

// What each title's sort area shows: its position once two or more titles are marked
// (a lone marker carries no number), -1 for a lone marker, 0 for none.
std::vector<Integer> ShownSortNumbersEh(TDBGridColumnsEh* Columns, TCustomDBGridEh* Grid) {
    // Indexes 1, 0, 2 with two marked columns are shown as 1, 0, 2. Once the second mark is gone
    // they become -1, 0, 0, so the first title counts as changed although its index is still 1.
    const bool numbered = Grid->SortMarkedColumns()->Count() >= 2;
    std::vector<Integer> shown;
    for (Integer i = 0; i < Columns->Count(); ++i) {
        const Integer index = Columns->Items(i)->Title()->SortIndex();
        shown.push_back(numbered || index == 0 ? index : -1);
    }
    return shown;
}

}  // namespace

// Marking one title renumbers the others: every other title whose shown number changed is
// drawn again along with this one.
void TColumnTitleEh::NotifyRenumbered(const std::vector<Integer>& Before) {
    // The callers have made sure that the column has a collection and a grid. Before must come
    // from ShownSortNumbersEh ahead of any index change, or the comparison finds nothing to
    // redraw.
    auto* collection = static_cast<TDBGridColumnsEh*>(FColumn->Collection());
    const std::vector<Integer> after = ShownSortNumbersEh(collection, FColumn->Grid());
    for (Integer i = 0; i < collection->Count() && i < static_cast<Integer>(Before.size()); ++i)
        if (collection->Items(i) != FColumn && Before[static_cast<size_t>(i)] != after[static_cast<size_t>(i)])
            collection->Items(i)->Title()->NotifyColumn();
    NotifyColumn();
}

// Stores the marker, then brings the sort indexes and the grid's marked list into line with it.
// With multi-marking, going from down to up keeps the title's place and only redraws it.
void TColumnTitleEh::SetSortMarker(TSortMarkerEh Value) {
    if (Value == FSortMarker) return;
    FSortMarker = Value;
    TCollection* columns = FColumn->Collection();
    TCustomDBGridEh* grid = FColumn->Grid();
    // During an update the marker alone is stored, and neither index nor marked list is touched.
    if (!columns || columns->UpdateCount() > 0 || !grid) return;
    auto* collection = static_cast<TDBGridColumnsEh*>(columns);
    TColumnsEhList* marked = grid->SortMarkedColumns();
    // The new marker is already stored, but the shown numbers depend only on indexes and the
    // marked list, so this is still the old state.
    const std::vector<Integer> before = ShownSortNumbersEh(collection, grid);
    if (grid->OptionsEh().Contains(dghMultiSortMarking)) {
        if (Value != smNoneEh && FSortIndex == 0) {
            // A newly marked title goes last: with two titles indexed it gets 3.
            Integer indexed = 0;
            for (Integer i = 0; i < collection->Count(); ++i)
                if (collection->Items(i)->Title()->SortIndex() != 0) ++indexed;
            FSortIndex = indexed + 1;
            marked->Add(FColumn);
        } else if (Value == smNoneEh && FSortIndex != 0) {
            // Closes the gap the title leaves: with A 1, B 2, C 3, unmarking B turns C into 2. The
            // own index is set to 0 only after the loop, since the loop compares against it.
            for (Integer i = 0; i < collection->Count(); ++i) {
                TColumnTitleEh* other = collection->Items(i)->Title();
                if (other->FSortIndex > FSortIndex) --other->FSortIndex;
            }
            marked->Remove(FColumn);
            FSortIndex = 0;
        }
    } else if (Value != smNoneEh) {
        // Without multi-marking one title at most stays marked. The nested calls take the branch
        // for smNoneEh, which empties the marked list, so this column is added only after them.
        for (Integer i = 0; i < collection->Count(); ++i) {
            TColumnTitleEh* other = collection->Items(i)->Title();
            if (other != this && other->SortMarker() != smNoneEh) other->SetSortMarker(smNoneEh);
        }
        FSortIndex = 1;
        marked->Clear();
        marked->Add(FColumn);
    } else {
        FSortIndex = 0;
        marked->Clear();
    }
    NotifyRenumbered(before);
}

// Outside an update this swaps places and never makes new numbers. With A 1, B 2, C 3, setting C
// to 1 gives C 1, B 2, A 3, and the marked list trades the same two entries. A value that no other
// title holds changes nothing, nor does 0 or an unmarked title. Negative values count as 0.
void TColumnTitleEh::SetSortIndex(Integer Value) {
    Value = std::max(0, Value);
    if (Value == FSortIndex) return;
    TCollection* columns = FColumn->Collection();
    // Here the index is taken as given, with no check against the other titles.
    if (columns && columns->UpdateCount() > 0) {
        FSortIndex = Value;
        return;
    }
    TCustomDBGridEh* grid = FColumn->Grid();
    if (FSortMarker == smNoneEh || !grid || Value == 0) return;
    auto* collection = static_cast<TDBGridColumnsEh*>(columns);
    const std::vector<Integer> before = ShownSortNumbersEh(collection, grid);
    for (Integer i = 0; i < collection->Count(); ++i) {
        TColumnTitleEh* other = collection->Items(i)->Title();
        if (other == this || other->FSortIndex != Value) continue;
        other->FSortIndex = FSortIndex;
        FSortIndex = Value;
        TColumnsEhList* marked = grid->SortMarkedColumns();
        const Integer a = marked->IndexOf(FColumn);
        const Integer b = marked->IndexOf(other->FColumn);
        if (a >= 0 && b >= 0) marked->Exchange(a, b);
        NotifyRenumbered(before);
        return;
    }
}

// Steps none, down, up. After up comes none with KeepMulti, else down again, so a plain step never
// leaves the title unmarked. The other titles are cleared first, so that a title marked now starts
// at index 1.
void TColumnTitleEh::SetNextSortMarkerValue(bool KeepMulti) {
    if (!KeepMulti) {
        if (auto* collection = dynamic_cast<TDBGridColumnsEh*>(FColumn->Collection()))
            for (Integer i = 0; i < collection->Count(); ++i)
                if (collection->Items(i) != FColumn) collection->Items(i)->Title()->SetSortMarker(smNoneEh);
    }
    switch (FSortMarker) {
        case smNoneEh:
            SetSortMarker(smDownEh);
            break;
        case smDownEh:
            SetSortMarker(smUpEh);
            break;
        case smUpEh:
            SetSortMarker(KeepMulti ? smNoneEh : smDownEh);
            break;
    }
}

// Width to set aside for the marker and, from two marked columns on, its number. If the column
// less 4 pixels is too narrow, 14 pixels are given up, and if the rest does not fit either, the
// answer is 0. A lone marker needs 16: a column of 18 leaves 14, so the answer is 2, while a
// column of 5 leaves 1 and gets 0.
Integer TColumnTitleEh::SortMarkerAreaWidth() {
    if (FSortIndex == 0) return 0;
    TCustomDBGridEh* grid = FColumn->Grid();
    Integer w = 16;
    if (grid && grid->SortMarkedColumns()->Count() >= 2) w = 16 + grid->MeasureSortIndexText(IntToStr(FSortIndex));
    const Integer room = FColumn->Width() - 4;
    if (room < w) return w - 14 > room ? 0 : w - 14;
    return w;
}

// --- the multi-level title tree -------------------------------------------------------------

namespace {

// Each multi-level header cell takes this many pixels from the nodes it joins.
constexpr Integer kHeadLevelHeightEh = 20;

// The runs of a title text between "|" characters: the first run and where the second
// begins (0 when there is none). Separators in a row count as one; leading ones are skipped.
struct TTitlePartsEh {
    String First;
    size_t SecondStart = 0;
};

// "A|B|C" gives "A" and 2, "||A||B" gives "A" and 5, and "A|" gives "A" and 0. Text made of
// separators alone gives an empty run and 0. A second run cannot start before position 2, so 0 is
// free to mean none.
TTitlePartsEh SplitTitlePartsEh(const String& Text) {
    TTitlePartsEh parts;
    size_t start = Text.find_first_not_of(u'|');
    if (start == String::npos) return parts;
    const size_t bar = Text.find(u'|', start);
    parts.First = Text.substr(start, bar == String::npos ? String::npos : bar - start);
    if (bar == String::npos) return parts;
    const size_t second = Text.find_first_not_of(u'|', bar);
    if (second != String::npos) parts.SecondStart = second;
    return parts;
}

}  // namespace

// Siblings form a closed ring through Next, with no null at its end, so the walk stops when it is
// back at this node.
bool THeadTreeNode::Find(const THeadTreeNode* ANode) const {
    const THeadTreeNode* node = this;
    do {
        if (node->Contains(ANode)) return true;
        node = node->Next;
    } while (node != this);
    return false;
}

// Counts the hosts above: the root is 0, a leaf right under it 1, and a leaf below one joined
// header 2.
Integer THeadTreeNode::GetLevel() const {
    Integer level = 0;
    for (const THeadTreeNode* node = Host; node; node = node->Host) ++level;
    return level;
}

// Visits each descendant, a parent before its children, but not this node itself. Proc must not
// free the node it is given, because the node's children are visited afterwards.
void THeadTreeNode::DoForAllNode(const std::function<void(THeadTreeNode*)>& Proc) {
    if (!Child) return;
    THeadTreeNode* node = Child;
    do {
        THeadTreeNode* next = node->Next;
        Proc(node);
        node->DoForAllNode(Proc);
        node = next;
    } while (node != Child);
}

// Puts a new node in place of the siblings AFrom to ATo and hangs them below it. The run is
// followed along Next, so ATo must be AFrom or come after it. Both checks throw before any link is
// changed.
THeadTreeNode* THeadTreeNode::Union(THeadTreeNode* AFrom, THeadTreeNode* ATo, const String& AText, Integer AHeight) {
    if (!AFrom || !ATo || !Find(AFrom)) throw Exception(u"Node not in Tree");
    THeadTreeNode* host = AFrom->Host;
    const THeadTreeNode* first = host ? host->Child : AFrom;
    for (THeadTreeNode* node = AFrom; node != ATo;) {
        node = node->Next;
        if (node == first && node != ATo) throw Exception(u"ATo not in level");
    }
    // The ring is linked one way only, so the node ahead of AFrom is found by going all the way
    // round. In a ring of one it is AFrom itself.
    THeadTreeNode* before = AFrom;
    while (before->Next != AFrom) before = before->Next;
    THeadTreeNode* joint = Add(ATo, AText, AHeight, 0);
    joint->VLineWidth = ATo->VLineWidth;
    // When the joined run was the whole ring, the node before AFrom is the new one.
    if (before == ATo) before = joint;
    before->Next = joint;
    joint->Child = AFrom;
    Integer width = 0;
    for (THeadTreeNode* node = AFrom;; node = node->Next) {
        // A run that wraps past the host's first child takes it along: the host then
        // starts with the new node, or the nodes of the run would be lost to it.
        if (host && host->Child == node) host->Child = joint;
        // The header's height is taken from the nodes it covers, so each branch keeps its total
        // height.
        node->Height -= AHeight;
        node->Host = joint;
        width += node->Width + node->VLineWidth;
        if (node == ATo) break;
    }
    // Closes the joined run into a ring of its own below the new node.
    ATo->Next = AFrom;
    // The last node's line is the joint's own right line and is not part of its width: columns of
    // 50 and 70 with 1-pixel lines give 51 + 71 - 1 = 121.
    joint->Width = joint->VLineWidth >= 1 ? width - joint->VLineWidth : width;
    return joint;
}

// Starts with one leaf per column under the root, then joins neighbours whose captions begin with
// the same run. In a 60-pixel row, "A|B|C", "A|B|D" and "A|E" become header A over all three and B
// over the first two, each 20 high. C and D keep 20 pixels and E keeps 40.
void THeadTreeNode::CreateFieldTree(TCustomDBGridEh* AGrid) {
    FreeChildren();
    TDBGridColumnsEh* columns = AGrid->Columns();
    const bool colLines = AGrid->Options().Contains(dgColLines);
    const Integer rowHeight = AGrid->RowCount() > 0 ? AGrid->GetRowHeights(0) : AGrid->DefaultRowHeight();
    std::vector<THeadTreeNode*> leaves;
    for (Integer i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        // With column lines a hidden column counts as -1, which its 1-pixel line cancels in the
        // sum made by Union.
        const Integer width = column->Visible() ? column->Width() : (colLines ? -1 : 0);
        THeadTreeNode* leaf = AddChild(this, column->Title()->Caption(), rowHeight, width);
        leaf->Column = column;
        leaf->WIndent = column->Title()->SortMarker() != smNoneEh ? 16 : 0;
        leaf->VLineWidth = colLines ? 1 : 0;
        leaves.push_back(leaf);
    }
    const Integer count = static_cast<Integer>(leaves.size());
    // Each join cuts the leading run off its captions, and the scan then starts again from the
    // first leaf to find the next level. It ends when a pass joins nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (Integer i = 0; i < count && !changed; ++i) {
            const TTitlePartsEh parts = SplitTitlePartsEh(leaves[i]->Text);
            // A caption with a single run left is the leaf's own text and gets no header.
            if (parts.SecondStart == 0) continue;
            Integer last = i;
            while (last + 1 < count && SplitTitlePartsEh(leaves[last + 1]->Text).First == parts.First) {
                // The cut is limited to the text's length: a plain "A" next to "A|B" joins the run
                // and is left with an empty text.
                leaves[last]->Text.erase(0, std::min(parts.SecondStart, leaves[last]->Text.size()));
                ++last;
            }
            leaves[last]->Text.erase(0, std::min(parts.SecondStart, leaves[last]->Text.size()));
            // Joined only under one host: the run then lies in one ring.
            if (leaves[i]->Host != leaves[last]->Host) continue;
            Union(leaves[i], leaves[last], parts.First, kHeadLevelHeightEh);
            changed = true;
        }
    }
    // The leaves stay in column order, so DrawTitleAncestors can look one up by column index.
    AGrid->FLeafFieldArr = std::move(leaves);
}

// Gathers what the tree is built from, so that a change in any of it shows as a different string.
// A hidden column is written as -2, and separator characters keep a caption's digits apart from
// the width that follows.
String TCustomDBGridEh::HeadTreeStamp() {
    String stamp = IntToStr(RowCount() > 0 ? GetRowHeights(0) : 0) + (FOptions.Contains(dgColLines) ? u"L" : u"-");
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        stamp += u'\x1F' + column->Title()->Caption() + u'\x1E' + IntToStr(column->Visible() ? column->Width() : -2) +
                 IntToStr(static_cast<Integer>(column->Title()->SortMarker()));
    }
    return stamp;
}

// The tree's leaves point at columns: a column that goes takes the tree with it, rebuilt
// when next asked for.
void TCustomDBGridEh::ForgetHeadTree() {
    FLeafFieldArr.clear();
    FHeadTree->FreeChildren();
    // The stamp holds no column pointers, so new columns that look like the old ones could match
    // it. Emptying it forces the rebuild.
    FHeadTreeStamp.clear();
}

void TCustomDBGridEh::UpdateHeadTree() {
    String stamp = HeadTreeStamp();
    if (stamp == FHeadTreeStamp && static_cast<Integer>(FLeafFieldArr.size()) == FColumns->Count()) return;
    FHeadTree->CreateFieldTree(this);
    FHeadTreeStamp = std::move(stamp);
}

// Each header above the column's leaf paints its band across this column's cell, its
// text centred over every column it joins; the line between two columns it joins is
// covered so that the header reads as one cell. Answers where the leaf's own part begins.
Integer TCustomDBGridEh::DrawTitleAncestors(TColumnEh* Column, const TRect& ARect) {
    UpdateHeadTree();
    const Integer index = Column->Index();
    if (index < 0 || index >= static_cast<Integer>(FLeafFieldArr.size())) return ARect.Top;
    std::vector<THeadTreeNode*> headers;
    // Collected from the leaf upwards but put in front each time, so the outermost header is
    // painted first. The root has no host and is left out.
    for (THeadTreeNode* node = FLeafFieldArr[index]->Host; node && node->Host; node = node->Host)
        headers.insert(headers.begin(), node);
    TCanvas* canvas = Canvas();
    const Integer vLine = FOptions.Contains(dgColLines) ? GridLineWidth() : 0;
    const Integer hLine = GridLineWidth();
    const TColor lineColor = GridLineColors() ? GridLineColors()->GetCellColor(0, 0) : clBtnShadow;
    Integer y = ARect.Top;
    for (THeadTreeNode* header : headers) {
        Integer firstCol = index, lastCol = index;
        for (Integer i = 0; i < static_cast<Integer>(FLeafFieldArr.size()); ++i)
            if (header->Contains(FLeafFieldArr[i])) {
                firstCol = std::min(firstCol, i);
                lastCol = std::max(lastCol, i);
            }
        // The text rectangle spans all joined columns, beyond this cell. With columns of 50 and
        // 70, 1-pixel lines and the second cell at 100, left becomes 100 - 51 = 49, where the
        // first cell starts. Each cell thus lays the text out alike and paints its own slice.
        Integer left = ARect.Left, right = ARect.Right;
        for (Integer i = firstCol; i < index; ++i) left -= GetColWidths(DataToRawColumn(i)) + vLine;
        for (Integer i = index + 1; i <= lastCol; ++i) right += GetColWidths(DataToRawColumn(i)) + vLine;
        const Integer bottom = std::min(y + header->Height, ARect.Bottom);
        const bool joinsRight = index < lastCol;
        // Kept within the cell, with the lowest pixels left for the line below. The height never
        // goes below zero when the cell has no room left.
        const TRect band{ARect.Left, y, ARect.Right + (joinsRight ? vLine : 0), std::max(y, bottom - hLine)};
        canvas->Font()->Assign(Column->Title()->Font());
        canvas->Brush()->SetColor(Column->Title()->Color());
        canvas->FillRect(band);
        {
            // The clip keeps the wide text inside this band. It has to be undone before the next
            // header, since clip rectangles can only shrink by intersection.
            const int saved = SaveDC(canvas->Handle());
            IntersectClipRect(canvas->Handle(), band.Left, band.Top, band.Right, band.Bottom);
            WriteTextEh(canvas, TRect{left, band.Top, right, band.Bottom}, false, 2, 0, header->Text, taCenter,
                        tlCenter, false, false, 0, 0, false);
            RestoreDC(canvas->Handle(), saved);
        }
        canvas->Brush()->SetColor(lineColor);
        canvas->FillRect(TRect{ARect.Left, band.Bottom, band.Right, bottom});
        y = bottom;
    }
    return y;
}
