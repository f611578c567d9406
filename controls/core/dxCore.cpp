/*
 * Keeps the registry of resource strings, grouped by product, together with the listeners told
 * about translation changes. Registering a product runs its procedure, which fills a sorted name
 * list; lookups then search the products in order and load the text through the stored record.
 * Translate passes each entry to the handler, while listeners hear of a change only through
 * NotifyListeners. One repository is created on demand and lives until it is freed explicitly.
 */
#include "controls/core/dxCore.h"

#include "platform/rtl/Format.h"

#include <algorithm>

// ---- TdxProductResourceStrings

TdxProductResourceStrings::TdxProductResourceStrings(const String& AName, TdxAddResourceStringsProcedure AInitializeProc)
    : name_(AName), initializeProc_(AInitializeProc), names_(std::make_unique<TStringList>()) {
    // The list must be set up before the procedure fills it: duplicates are ignored and Find
    // searches correctly only in a sorted list.
    names_->SetSorted(true);
    names_->SetDuplicates(dupIgnore);
    names_->SetCaseSensitive(false);
    if (initializeProc_) initializeProc_(this);
}

TdxProductResourceStrings::~TdxProductResourceStrings() = default;

void TdxProductResourceStrings::Add(const String& AResStringName, PResStringRec AResStringAddr) {
    // The string list holds objects; the record travels in the object slot unchanged.
    names_->AddObject(AResStringName, reinterpret_cast<TObject*>(const_cast<TResStringRec*>(AResStringAddr)));
}

void TdxProductResourceStrings::Clear() { names_->Clear(); }

Integer TdxProductResourceStrings::GetIndexByName(const String& AName) const {
    Integer index = -1;
    // The index from Find counts only on a hit, since a miss may leave an insertion position in
    // it.
    return names_->Find(AName, index) ? index : -1;
}

PResStringRec TdxProductResourceStrings::Values(Integer AIndex) const {
    // Undoes the cast made in Add; the slot never holds a real object, so nothing may call through
    // it or free it.
    return reinterpret_cast<PResStringRec>(names_->Objects(AIndex));
}

// ---- TdxResourceStringsRepository

TdxResourceStringsRepository::~TdxResourceStringsRepository() = default;

void TdxResourceStringsRepository::RegisterProduct(const String& AProductName,
                                                   TdxAddResourceStringsProcedure AAddStringsProc) {
    products_.push_back(std::make_unique<TdxProductResourceStrings>(AProductName, AAddStringsProc));
}

void TdxResourceStringsRepository::UnRegisterProduct(const String& AProductName) {
    const Integer index = GetProductIndexByName(AProductName);
    // Erasing destroys the product and ends pointers to it obtained from Products. The rest keep
    // their order, on which GetOriginalValue depends.
    if (index >= 0) products_.erase(products_.begin() + index);
}

Integer TdxResourceStringsRepository::GetProductIndexByName(const String& AName) const {
    for (size_t i = 0; i < products_.size(); ++i)
        if (products_[i]->Name() == AName) return static_cast<Integer>(i);
    return -1;
}

String TdxResourceStringsRepository::GetOriginalValue(const String& AName) const {
    for (const auto& product : products_) {
        const Integer index = product->GetIndexByName(AName);
        if (index >= 0) return LoadResString(product->Values(index));
    }
    // An unknown key gives an empty text, not an error.
    return String();
}

void TdxResourceStringsRepository::Translate() {
    if (!onTranslateResString_) return;
    // The handler must not register or unregister products, as that would change the vector being
    // walked.
    for (const auto& product : products_)
        for (Integer i = 0; i < product->ResStringsCount(); ++i)
            onTranslateResString_(product->Names(i), product->Values(i));
}

void TdxResourceStringsRepository::AddListener(IdxLocalizerListener* AListener) {
    // A listener added twice is still told once. The pointer is not owned, so a listener has to
    // remove itself before it is destroyed.
    if (std::find(listeners_.begin(), listeners_.end(), AListener) == listeners_.end())
        listeners_.push_back(AListener);
}

void TdxResourceStringsRepository::RemoveListener(IdxLocalizerListener* AListener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), AListener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void TdxResourceStringsRepository::NotifyListeners() {
    // A listener may remove itself (or another) while being told; walk a snapshot and skip
    // those that left in the meantime.
    const std::vector<IdxLocalizerListener*> snapshot = listeners_;
    // One added during the round waits for the next, because it is not in the snapshot.
    for (IdxLocalizerListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->TranslationChanged();
}

TdxProductResourceStrings* TdxResourceStringsRepository::Products(Integer AIndex) const {
    if (AIndex < 0 || AIndex >= ProductsCount())
        throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
    return products_[static_cast<size_t>(AIndex)].get();
}

// ---- globals

namespace {
// Lives until the core unit stops, after every unit that registers with it.
std::unique_ptr<TdxResourceStringsRepository>& RepositoryHolder() {
    static std::unique_ptr<TdxResourceStringsRepository> holder;
    return holder;
}
}  // namespace

TdxResourceStringsRepository* GetResourceStringsRepository() {
    auto& holder = RepositoryHolder();
    // After the repository has been freed, a later call starts a new, empty one.
    if (!holder) holder = std::make_unique<TdxResourceStringsRepository>();
    return holder.get();
}

String LoadLocalizedString(PResStringRec AResString) { return LoadResString(AResString); }

// Frees the products but not the listeners; a second call does nothing.
void dxFreeResourceStringsRepository() { RepositoryHolder().reset(); }
