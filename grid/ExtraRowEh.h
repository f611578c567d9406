#pragma once
// The special row: an extra first row of drop-down and lookup lists (an entry that stands for
// no value, for instance) with its own cell texts, key value, font and colour.

#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

#include <memory>

// Splits semicolon-separated texts: a part that begins with a double quote is a quoted string
// (a doubled quote stands for one), any other runs to the first semicolon or control
// character, spaces kept. Leading control characters and blanks are skipped, and control
// characters after each part and after each semicolon.
void SplitCellsText(TStrings* Strings, const String& Text);

class TSpecRowEh : public TPersistent {
    QV_CLASS(TSpecRowEh, TPersistent)
    explicit TSpecRowEh(TPersistent* Owner);
    ~TSpecRowEh() override;

    void Assign(TPersistent* Source) override;
    void BeginUpdate() { ++FUpdateCount; }
    // The held-back notification fires once when the outermost bracket ends.
    void EndUpdate();
    Integer UpdateCount() const { return FUpdateCount; }
    TColor DefaultColor();
    TFont* DefaultFont();
    // The row is visible and stands for this key value.
    bool LocateKey(const Variant& KeyValue);
    // Empty for an index out of range.
    String CellText(Integer Index) const;
    Integer CellCount() const { return FCellsStrings->Count(); }

    String CellsText() const { return FCellsText; }
    void SetCellsText(const String& Value);
    TColor Color();
    void SetColor(TColor Value);
    bool ColorAssigned() const { return FColorAssigned; }
    TFont* Font();
    void SetFont(TFont* Value);
    bool FontAssigned() const { return FFontAssigned; }
    // Alt+Del.
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool ShowIfNotInKeyList() const { return FShowIfNotInKeyList; }
    void SetShowIfNotInKeyList(bool Value);
    Variant Value() const { return FValue; }
    void SetValue(const Variant& Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Selected() const { return FSelected; }
    void SetSelected(bool Value) { FSelected = Value; }
    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }

    // The key value the row stands for goes with the form through a property of its own,
    // written when it is not Null.
    void DefineProperties(TFiler* Filer) override;

protected:
    TPersistent* GetOwner() override { return FOwner; }
    void Changed();

private:
    void FontChanged(TObject* Sender);

    TPersistent* FOwner;
    String FCellsText;
    std::unique_ptr<TStringList> FCellsStrings;
    TColor FColor = clWindow;
    bool FColorAssigned = false;
    std::unique_ptr<TFont> FFont;
    bool FFontAssigned = false;
    bool FRefreshingFont = false;
    TShortCut FShortCut = 32814;
    bool FShowIfNotInKeyList = true;
    Variant FValue;
    bool FVisible = false;
    bool FSelected = false;
    Integer FUpdateCount = 0;
    TNotifyEvent FOnChanged;
};
