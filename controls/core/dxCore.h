#pragma once
// The resource-string repository: every user-visible text of the control library is a
// resource string, registered here under the library part (product) it belongs to, so that a
// localiser can enumerate, translate and query them; and the list of objects that want to hear
// when translations change.

#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/StringList.h"

#include <functional>
#include <memory>
#include <vector>

class IdxLocalizerListener : public virtual IInterface {
    QV_INTERFACE(IdxLocalizerListener, "{6A7C3C8B-2E41-4C55-9D0C-5B7A3F1E9C21}")
public:
    virtual void TranslationChanged() = 0;
};

class TdxProductResourceStrings;

// Fills a product with its key names when the product is created.
using TdxAddResourceStringsProcedure = void (*)(TdxProductResourceStrings* AProduct);
// Told the key name and the record of one resource string.
using TdxLocalizationTranslateResStringEvent = std::function<void(const String& AResStringName, PResStringRec AResString)>;

class TdxProductResourceStrings : public TObject {
    QV_CLASS(TdxProductResourceStrings, TObject)

    TdxProductResourceStrings(const String& AName, TdxAddResourceStringsProcedure AInitializeProc);
    ~TdxProductResourceStrings() override;

    // Adds one key; a name already listed (compared without case) is ignored.
    void Add(const String& AResStringName, PResStringRec AResStringAddr);
    void Clear();
    // Position in the sorted name list, -1 when absent.
    Integer GetIndexByName(const String& AName) const;

    const String& Name() const { return name_; }
    Integer ResStringsCount() const { return names_->Count(); }
    String Names(Integer AIndex) const { return names_->Strings(AIndex); }
    PResStringRec Values(Integer AIndex) const;

private:
    String name_;
    TdxAddResourceStringsProcedure initializeProc_;
    std::unique_ptr<TStringList> names_;
};

class TdxResourceStringsRepository : public TObject {
    QV_CLASS(TdxResourceStringsRepository, TObject)

    TdxResourceStringsRepository() = default;
    ~TdxResourceStringsRepository() override;

    void RegisterProduct(const String& AProductName, TdxAddResourceStringsProcedure AAddStringsProc);
    void UnRegisterProduct(const String& AProductName);
    Integer GetProductIndexByName(const String& AName) const;
    // The text of the key in the first product (in registration order) that lists it.
    String GetOriginalValue(const String& AName) const;
    void Translate();

    void AddListener(IdxLocalizerListener* AListener);
    void RemoveListener(IdxLocalizerListener* AListener);
    void NotifyListeners();

    Integer ProductsCount() const { return static_cast<Integer>(products_.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    TdxProductResourceStrings* Products(Integer AIndex) const;
    Integer ListenersCount() const { return static_cast<Integer>(listeners_.size()); }

    const TdxLocalizationTranslateResStringEvent& OnTranslateResString() const { return onTranslateResString_; }
    void SetOnTranslateResString(TdxLocalizationTranslateResStringEvent Value) { onTranslateResString_ = std::move(Value); }

private:
    std::vector<std::unique_ptr<TdxProductResourceStrings>> products_;
    std::vector<IdxLocalizerListener*> listeners_;
    TdxLocalizationTranslateResStringEvent onTranslateResString_;
};

// The process-wide repository, created on the first call.
TdxResourceStringsRepository* GetResourceStringsRepository();

// The text of a resource string as the program's string table (with any loaded translation)
// holds it; the repository is not consulted.
String LoadLocalizedString(PResStringRec AResString);
