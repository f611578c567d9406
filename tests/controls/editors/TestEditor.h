#pragma once
// A small editor of the tests' own: its display text is a string, its properties validate and
// compare edit values, its binding records what it stores, and a repository item carries its
// properties. The base editor has no inner edit, so typing is simulated by TypeText.

#include "controls/editors/cxEdit.h"
#include "platform/rtl/Variant.h"

#include <string>
#include <vector>

class TTestEditProperties : public TcxCustomEditProperties {
    QV_CLASS(TTestEditProperties, TcxCustomEditProperties)
    explicit TTestEditProperties(TPersistent* AOwner) : TcxCustomEditProperties(AOwner) {}

    TClass GetContainerClass() override;
    bool CanCompareEditValue() override { return true; }
    bool IsValidationSupported() override { return true; }
    bool IsResetEditClass() override { return resetOnEscape; }

    bool resetOnEscape = true;
};

// A binding as a data-aware one behaves: entering edit mode marks its data modified until a
// value is stored. It records every value stored and may refuse to store.
class TTestEditDataBinding : public TcxEditDataBinding {
    QV_CLASS(TTestEditDataBinding, TcxEditDataBinding)
    explicit TTestEditDataBinding(TcxCustomEdit* AEdit) : TcxEditDataBinding(AEdit) {}

    bool SetEditMode() override {
        dataModified = true;
        return TcxEditDataBinding::SetEditMode();
    }

    std::vector<Variant> stored;
    bool failStore = false;
    bool dataModified = false;

protected:
    bool ReadModified() override { return dataModified || TcxEditDataBinding::ReadModified(); }
    void WriteStoredValue(const Variant& Value) override {
        if (failStore) throw EcxEditError(u"store refused");
        stored.push_back(Value);
        dataModified = false;
    }
};

class TTestEdit : public TcxCustomEdit {
    QV_CLASS(TTestEdit, TcxCustomEdit)
    // The base editor measures no content, so the tests' editors keep the size they are given.
    explicit TTestEdit(TComponent* AOwner) : TcxCustomEdit(AOwner) {
        InitializeEdit();
        SetAutoSize(false);
    }
    TTestEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomEdit(AOwner, AIsInplace) {
        InitializeEdit();
        SetAutoSize(false);
    }

    TClass GetPropertiesClass() override { return TTestEditProperties::StaticClass(); }
    TTestEditProperties* TestProperties() const { return static_cast<TTestEditProperties*>(Properties()); }
    TTestEditDataBinding* TestBinding() const { return static_cast<TTestEditDataBinding*>(DataBinding()); }

    String GetInnerEditText() override { return text; }
    void SetInnerEditValue(const Variant& AValue) override { text = VarIsNull(AValue) ? String() : VarToStr(AValue); }
    void SyncDisplayValue() override { SetInnerEditValue(EditValue()); }
    void SelectAll() override { ++selectAlls; }

    // What typing does: the text changes as a user modification.
    void TypeText(const String& AText) {
        if (!DoEditing()) return;
        text = AText;
        SetModifiedAfterEnter(true);
        FireChange();
    }
    bool IsEditValidatedNow() const { return IsEditValidated(); }
    using TcxCustomEdit::RunValidation;

    String text;
    Integer selectAlls = 0;

protected:
    TClass GetDataBindingClass() override { return TTestEditDataBinding::StaticClass(); }
    void StoreDisplayValue() override { SetInternalEditValue(Variant(text)); }
};

inline TClass TTestEditProperties::GetContainerClass() { return TTestEdit::StaticClass(); }

class TTestEditRepositoryItem : public TcxEditRepositoryItem {
    QV_CLASS(TTestEditRepositoryItem, TcxEditRepositoryItem)
    explicit TTestEditRepositoryItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
    TClass GetEditPropertiesClass() override { return TTestEditProperties::StaticClass(); }
};

// An ordered record of the events a test watches.
class TEditEventLog {
public:
    void Watch(TcxCustomEditProperties* AProperties, const std::string& APrefix = std::string()) {
        AProperties->SetOnChange([this, APrefix](TObject*) { events.push_back(APrefix + "change"); });
        AProperties->SetOnEditValueChanged([this, APrefix](TObject*) { events.push_back(APrefix + "value"); });
    }
    std::vector<std::string> Take() {
        std::vector<std::string> result;
        result.swap(events);
        return result;
    }
    std::vector<std::string> events;
};
