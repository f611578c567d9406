#include "grid/DBGridEh.h"

#include "platform/rtl/Strings.h"

namespace {

// Two fonts that would make the same handle and draw in the same colour.
bool TitleFontLooksAlike(const TFont& A, const TFont& B) {
    return A.Name() == B.Name() && A.Height() == B.Height() && A.Style() == B.Style() &&
           A.Charset() == B.Charset() && A.Pitch() == B.Pitch() && A.Orientation() == B.Orientation() &&
           A.Quality() == B.Quality() && A.Color() == B.Color();
}

}  // namespace

TColumnTitleEh::TColumnTitleEh(TColumnEh* Column) : FColumn(Column), FFont(std::make_unique<TFont>()) {
    FFontSilent = true;
    FFont->Assign(DefaultFont());
    FFontSilent = false;
    FFont->SetOnChange([this](TObject*) { OwnFontChanged(); });
}

TColumnTitleEh::~TColumnTitleEh() = default;

// A title font can change the title's height, so every column is told.
void TColumnTitleEh::OwnFontChanged() {
    if (FFontSilent) return;
    Flag(cvTitleFont);
    NotifyColumn(true);
}

TFont* TColumnTitleEh::DefaultFont() const {
    TCustomDBGridEh* grid = FColumn->Grid();
    return grid ? grid->TitleFont() : FColumn->Font();
}

void TColumnTitleEh::RefreshDefaultFont() {
    if (Flagged(cvTitleFont)) return;
    TFont* def = DefaultFont();
    if (def == FFont.get() || TitleFontLooksAlike(*def, *FFont)) return;
    FFontSilent = true;
    TScopeGuard loud([this] { FFontSilent = false; });
    FFont->Assign(def);
}

TFont* TColumnTitleEh::Font() {
    RefreshDefaultFont();
    return FFont.get();
}

bool TColumnTitleEh::DefaultEndEllipsis() const { return DefValues() && DefValues()->Title()->EndEllipsis; }

TTextOrientationEh TColumnTitleEh::DefaultOrientation() const {
    return DefValues() ? DefValues()->Title()->Orientation : tohHorizontal;
}

bool TColumnTitleEh::DefaultToolTips() const { return DefValues() && DefValues()->Title()->ToolTips; }

// Tool tips change nothing on screen: stored and flagged without a notification.
void TColumnTitleEh::SetToolTips(bool Value) {
    if (Flagged(cvTitleToolTips) && FToolTips == Value) return;
    FToolTips = Value;
    Flag(cvTitleToolTips);
}

bool TColumnTitleEh::Flagged(TColumnEhValue Flag) const { return FColumn->AssignedValues().Contains(Flag); }

void TColumnTitleEh::Flag(TColumnEhValue Flag) { FColumn->SetAssignedValue(Flag, true); }

TColumnDefValuesEh* TColumnTitleEh::DefValues() const {
    TCustomDBGridEh* grid = FColumn->Grid();
    return grid ? grid->ColumnDefValues() : nullptr;
}

void TColumnTitleEh::NotifyColumn(bool AllItems) { FColumn->NotifyChanged(AllItems); }

TAlignment TColumnTitleEh::DefaultAlignment() const {
    return DefValues() ? DefValues()->Title()->Alignment : taLeftJustify;
}

TAlignment TColumnTitleEh::Alignment() const { return Flagged(cvTitleAlignment) ? FAlignment : DefaultAlignment(); }

void TColumnTitleEh::SetAlignment(TAlignment Value) { SetOwnValue(FAlignment, Value, cvTitleAlignment); }

TColor TColumnTitleEh::DefaultColor() const { return DefValues() ? DefValues()->Title()->Color : clBtnFace; }

TColor TColumnTitleEh::Color() const { return Flagged(cvTitleColor) ? FColor : DefaultColor(); }

void TColumnTitleEh::SetColor(TColor Value) { SetOwnValue(FColor, Value, cvTitleColor); }

bool TColumnTitleEh::DefaultTitleButton() const { return DefValues() && DefValues()->Title()->TitleButton; }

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
    if (FColumn->WritesThroughToField()) return FColumn->Field()->SetDisplayLabel(Value);
    SetOwnValue(FCaption, Value, cvTitleCaption);
}

void TColumnTitleEh::SetImageIndex(Integer Value) {
    FImageIndex = Value;
    if (TCustomDBGridEh* grid = FColumn->Grid()) grid->AutoFitIfNeeded();
}

void TColumnTitleEh::RestoreDefaults() {
    const bool fontWasOwn = Flagged(cvTitleFont);
    for (TColumnEhValue v : {cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont, cvTitleButton,
                             cvTitleEndEllipsis, cvTitleToolTips, cvTitleOrientation})
        FColumn->SetAssignedValue(v, false);
    FCaption.clear();
    RefreshDefaultFont();
    NotifyColumn(fontWasOwn);
}

void TColumnTitleEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnTitleEh*>(Source);
    if (!src) return TPersistent::Assign(Source);
    if (src->Flagged(cvTitleAlignment)) SetAlignment(src->Alignment());
    if (src->Flagged(cvTitleColor)) SetColor(src->Color());
    if (src->Flagged(cvTitleCaption)) SetCaption(src->Caption());
    if (src->Flagged(cvTitleFont)) SetFont(src->Font());
    SetHint(src->Hint());
    SetImageIndex(src->ImageIndex());
    SetOrientation(src->Orientation());
    SetSortIndex(src->SortIndex());
    SetSortMarker(src->SortMarker());
    SetTitleButton(src->TitleButton());
    SetEndEllipsis(src->EndEllipsis());
    SetToolTips(src->ToolTips());
}

// --- sort marking ---

void TColumnTitleEh::SetSortMarker(TSortMarkerEh Value) {
    if (Value == FSortMarker) return;
    FSortMarker = Value;
    TCollection* columns = FColumn->Collection();
    TCustomDBGridEh* grid = FColumn->Grid();
    if (!columns || columns->UpdateCount() > 0 || !grid) return;
    auto* collection = static_cast<TDBGridColumnsEh*>(columns);
    TColumnsEhList* marked = grid->SortMarkedColumns();
    if (grid->OptionsEh().Contains(dghMultiSortMarking)) {
        if (Value != smNoneEh && FSortIndex == 0) {
            Integer indexed = 0;
            for (Integer i = 0; i < collection->Count(); ++i)
                if (collection->Items(i)->Title()->SortIndex() != 0) ++indexed;
            FSortIndex = indexed + 1;
            marked->Add(FColumn);
        } else if (Value == smNoneEh && FSortIndex != 0) {
            for (Integer i = 0; i < collection->Count(); ++i) {
                TColumnTitleEh* other = collection->Items(i)->Title();
                if (other->FSortIndex > FSortIndex) --other->FSortIndex;
            }
            marked->Remove(FColumn);
            FSortIndex = 0;
        }
    } else if (Value != smNoneEh) {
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
    NotifyColumn();
}

void TColumnTitleEh::SetSortIndex(Integer Value) {
    Value = std::max(0, Value);
    if (Value == FSortIndex) return;
    TCollection* columns = FColumn->Collection();
    if (columns && columns->UpdateCount() > 0) {
        FSortIndex = Value;
        return;
    }
    TCustomDBGridEh* grid = FColumn->Grid();
    if (FSortMarker == smNoneEh || !grid || Value == 0) return;
    auto* collection = static_cast<TDBGridColumnsEh*>(columns);
    for (Integer i = 0; i < collection->Count(); ++i) {
        TColumnTitleEh* other = collection->Items(i)->Title();
        if (other == this || other->FSortIndex != Value) continue;
        other->FSortIndex = FSortIndex;
        FSortIndex = Value;
        TColumnsEhList* marked = grid->SortMarkedColumns();
        const Integer a = marked->IndexOf(FColumn);
        const Integer b = marked->IndexOf(other->FColumn);
        if (a >= 0 && b >= 0) marked->Exchange(a, b);
        NotifyColumn();
        return;
    }
}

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

Integer TColumnTitleEh::SortMarkerAreaWidth() {
    if (FSortIndex == 0) return 0;
    TCustomDBGridEh* grid = FColumn->Grid();
    Integer w = 16;
    if (grid && grid->SortMarkedColumns()->Count() >= 2) w = 16 + grid->MeasureSortIndexText(IntToStr(FSortIndex));
    const Integer room = FColumn->Width() - 4;
    if (room < w) return w - 14 > room ? 0 : w - 14;
    return w;
}
