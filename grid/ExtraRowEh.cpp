/*
 * Keeps the state of one list row and tells its listener about changes. The setters compare first
 * and then go through Changed, which stays silent inside a BeginUpdate and EndUpdate bracket.
 * Colour and font follow the owning control until they are set on the row itself, each with a flag
 * that records this. The cell text is kept both as given and split into parts, and the two are
 * replaced together. The settings are published for form storage, with the key value written as a
 * separate property.
 */
#include "grid/ExtraRowEh.h"

#include "grid/DataSetRoutinesEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/TypeInfo.h"

namespace {

void AddCellsParts(TStrings* Strings, const String& Text) {
    // A NUL ends the text, as it would end the characters a caller hands over.
    const std::size_t n = std::min(Text.size(), Text.find(u'\0'));
    std::size_t p = 0;
    auto skipControls = [&](Char upTo) {
        while (p < n && Text[p] >= 1 && Text[p] <= upTo) ++p;
    };
    // Only here are spaces skipped too; later calls stop at 31. So in 'a; "b"' the second part
    // begins with a space and is taken literally, quotes included.
    skipControls(32);
    while (p < n) {
        String part;
        if (Text[p] == u'"') {
            ++p;
            while (p < n) {
                if (Text[p] == u'"') {
                    // Two quotes in a row add one to the part and reading goes on; a single one
                    // closes it. A string that is never closed runs to the end of the text.
                    if (p + 1 < n && Text[p + 1] == u'"') {
                        part += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += Text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && Text[p] >= 32 && Text[p] != u';') ++p;
            part = Text.substr(start, p - start);
        }
        // Empty parts count, so "a;;b" gives three texts, the middle one empty. A semicolon at the
        // very end adds none, since the loop stops there: "a;" gives one.
        Strings->Add(part);
        skipControls(31);
        if (p < n && Text[p] == u';') {
            ++p;
            skipControls(31);
        }
    }
}

}  // namespace

void SplitCellsText(TStrings* Strings, const String& Text) {
    Strings->BeginUpdate();
    ThenClosing(
        [&] {
            Strings->Clear();
            AddCellsParts(Strings, Text);
        },
        [Strings] { Strings->EndUpdate(); });
}

TSpecRowEh::TSpecRowEh(TPersistent* Owner)
    : FOwner(Owner), FCellsStrings(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()), FValue(Null()) {
    // Watching the font object itself means that a change made through the pointer from Font()
    // also counts as an assignment.
    FFont->SetOnChange([this](TObject* Sender) { FontChanged(Sender); });
}

TSpecRowEh::~TSpecRowEh() = default;

void TSpecRowEh::Changed() {
    if (FUpdateCount > 0) return;
    if (FOnChanged) FOnChanged(this);
}

void TSpecRowEh::EndUpdate() {
    // The count stops at zero. Reaching zero notifies whether or not a setter changed anything in
    // between.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0) Changed();
}

String TSpecRowEh::CellText(Integer Index) const {
    if (Index < 0 || Index >= FCellsStrings->Count()) return String();
    return FCellsStrings->Strings(Index);
}

void TSpecRowEh::SetCellsText(const String& Value) {
    if (FCellsText == Value) return;
    FCellsText = Value;
    SplitCellsText(FCellsStrings.get(), Value);
    Changed();
}

TColor TSpecRowEh::DefaultColor() {
    // The colour is taken from a TCustomControl only, while DefaultFont accepts any TControl. With
    // another owner the row's own field answers.
    if (auto* owner = dynamic_cast<TCustomControl*>(FOwner)) return owner->Color();
    return FColor;
}

TColor TSpecRowEh::Color() { return FColorAssigned ? FColor : DefaultColor(); }

void TSpecRowEh::SetColor(TColor Value) {
    // The first call goes through even with an equal colour, because it also fixes the colour
    // against later changes of the owner's.
    if (FColorAssigned && FColor == Value) return;
    FColor = Value;
    FColorAssigned = true;
    Changed();
}

TFont* TSpecRowEh::DefaultFont() {
    if (auto* owner = dynamic_cast<TControl*>(FOwner)) return owner->Font();
    return FFont.get();
}

TFont* TSpecRowEh::Font() {
    if (!FFontAssigned) {
        TFont* source = DefaultFont();
        // Without an owning control the source is the row's own font, and there is nothing to
        // copy.
        if (source != FFont.get()) {
            // Refreshed from the owner without counting as an assignment.
            FRefreshingFont = true;
            // A destructor clears the flag, so it is also cleared when Assign throws. If it stayed
            // set, FontChanged would ignore all later changes.
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{FRefreshingFont};
            FFont->Assign(source);
        }
    }
    return FFont.get();
}

// Marking the font as assigned and notifying are left to FontChanged, which the font's change
// event calls.
void TSpecRowEh::SetFont(TFont* Value) { FFont->Assign(Value); }

void TSpecRowEh::FontChanged(TObject*) {
    if (FRefreshingFont) return;
    FFontAssigned = true;
    Changed();
}

void TSpecRowEh::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    FShortCut = Value;
    Changed();
}

void TSpecRowEh::SetShowIfNotInKeyList(bool Value) {
    if (FShowIfNotInKeyList == Value) return;
    FShowIfNotInKeyList = Value;
    Changed();
}

void TSpecRowEh::SetValue(const Variant& Value) {
    // The type is compared as well, so a value that compares equal but has another type is still
    // stored.
    if (VariantsEqualEh(FValue, Value) && VarType(FValue) == VarType(Value)) return;
    FValue = Value;
    Changed();
}

void TSpecRowEh::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    Changed();
}

// A hidden row matches no key, not even its own value.
bool TSpecRowEh::LocateKey(const Variant& KeyValue) { return FVisible && VariantsEqualEh(FValue, KeyValue); }

void TSpecRowEh::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // A Null value need not be written, as a new row starts with Null. Reading goes through
    // SetValue and so notifies like any other change.
    Filer->DefineProperty(
        u"Value", [this](TReader* Reader) { SetValue(Reader->ReadVariant()); },
        [this](TWriter* Writer) { Writer->WriteVariant(FValue); }, !VarIsNull(FValue));
}

namespace {

// The special row's settings a form keeps: its colour and font only once they are its own
// (until then its owner's).
const bool specRowEhPublished = PublishProperties(
    TSpecRowEh::StaticClass(),
    {
        PublishedProperty(u"CellsText", &TSpecRowEh::CellsText, &TSpecRowEh::SetCellsText),
        StoredWhen<TSpecRowEh>(PublishedProperty(u"Color", &TSpecRowEh::Color, &TSpecRowEh::SetColor),
                               [](TSpecRowEh* Row) { return Row->ColorAssigned(); }),
        StoredWhen<TSpecRowEh>(PublishedProperty(u"Font", &TSpecRowEh::Font, &TSpecRowEh::SetFont),
                               [](TSpecRowEh* Row) { return Row->FontAssigned(); }),
        PublishedProperty(u"ShortCut", &TSpecRowEh::ShortCut, &TSpecRowEh::SetShortCut).Default(32814),
        PublishedProperty(u"ShowIfNotInKeyList", &TSpecRowEh::ShowIfNotInKeyList, &TSpecRowEh::SetShowIfNotInKeyList)
            .Default(true),
        PublishedProperty(u"Visible", &TSpecRowEh::Visible, &TSpecRowEh::SetVisible).Default(false),
    });

}  // namespace

void TSpecRowEh::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TSpecRowEh*>(Source);
    if (!source) {
        inherited::Assign(Source);
        return;
    }
    // The bracket turns the notifications of the setters below into a single one at the end.
    BeginUpdate();
    ThenClosing(
        [&] {
            SetCellsText(source->CellsText());
            SetColor(source->Color());
            // SetFont would mark the font as this row's own, so a font the source merely follows
            // is not copied.
            if (source->FontAssigned()) SetFont(source->Font());
            SetShortCut(source->ShortCut());
            SetShowIfNotInKeyList(source->ShowIfNotInKeyList());
            SetValue(source->Value());
            SetVisible(source->Visible());
        },
        [this] { EndUpdate(); });
}
