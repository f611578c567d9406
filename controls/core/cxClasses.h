#pragma once
// The small classes the rest of the control library stands on: objects that answer interface
// queries without counting references, owned persistents, a free-notification relay, a doubly
// linked object list, a fast pointer list with its sort, owning lists, a sortable owned
// collection, class registries (by inheritance and by description), weak object links and the
// library's component bases.

#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Messages.h"

#include <functional>
#include <memory>
#include <vector>

class TFiler;

// ---- Interface queries without reference counting

class TcxIUnknownObject : public TObject, public virtual IInterface {
    QV_CLASS(TcxIUnknownObject, TObject)

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
    // The object's lifetime is managed by explicit destruction only.
    Integer _AddRef() override { return -1; }
    Integer _Release() override { return -1; }
};

// ---- Persistents with an owner

class TcxInterfacedPersistent : public TInterfacedPersistent {
    QV_CLASS(TcxInterfacedPersistent, TInterfacedPersistent)
    using TCreateArg = TPersistent;

    explicit TcxInterfacedPersistent(TPersistent* AOwner) : owner_(AOwner) {}
    TPersistent* Owner() const { return owner_; }
    TPersistent* GetOwner() override { return owner_; }

private:
    TPersistent* owner_;
};

class TcxOwnedPersistent : public TPersistent {
    QV_CLASS(TcxOwnedPersistent, TPersistent)
    using TCreateArg = TPersistent;

    explicit TcxOwnedPersistent(TPersistent* AOwner) : owner_(AOwner) {}

    // A source of this class (or a descendant) is copied by DoAssign; any other goes to the
    // host's assignment, which reports the incompatible pair.
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return owner_; }
    TPersistent* Owner() const { return owner_; }

protected:
    virtual void DoAssign(TPersistent* /*Source*/) {}

private:
    TPersistent* owner_;
};

// ---- Free notification relay

using TcxFreeNotificationEvent = std::function<void(TComponent* AComponent)>;

class TcxFreeNotificator : public TComponent {
    QV_CLASS(TcxFreeNotificator, TComponent)

    explicit TcxFreeNotificator(TComponent* AOwner) : TComponent(AOwner) {}

    void AddSender(TComponent* ASender);
    void RemoveSender(TComponent* ASender);

    const TcxFreeNotificationEvent& OnFreeNotification() const { return onFreeNotification_; }
    void SetOnFreeNotification(TcxFreeNotificationEvent Value) { onFreeNotification_ = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TcxFreeNotificationEvent onFreeNotification_;
};

// ---- Doubly linked objects

class TcxDoublyLinkedObject : public TObject {
    QV_CLASS(TcxDoublyLinkedObject, TObject)

    TcxDoublyLinkedObject* Prev() const { return prev_; }
    void SetPrev(TcxDoublyLinkedObject* Value) { prev_ = Value; }
    TcxDoublyLinkedObject* Next() const { return next_; }
    void SetNext(TcxDoublyLinkedObject* Value) { next_ = Value; }

private:
    TcxDoublyLinkedObject* prev_ = nullptr;
    TcxDoublyLinkedObject* next_ = nullptr;
};

// Keeps only its last element; First and Count walk back from it. Owns its elements.
class TcxDoublyLinkedObjectList : public TObject {
    QV_CLASS(TcxDoublyLinkedObjectList, TObject)

    TcxDoublyLinkedObjectList() = default;
    ~TcxDoublyLinkedObjectList() override;

    virtual TcxDoublyLinkedObject* Add();
    // Unlinks the element (it stays allocated).
    virtual void Delete(TcxDoublyLinkedObject* AItem);
    // Unlinks and frees the element, clearing the caller's variable.
    virtual void Remove(TcxDoublyLinkedObject*& AItem);
    void InsertBefore(TcxDoublyLinkedObject* ADestination, TcxDoublyLinkedObject* ASource);
    void InsertAfter(TcxDoublyLinkedObject* ADestination, TcxDoublyLinkedObject* ASource);
    // Frees the elements from the last to the first.
    void Clear();

    TcxDoublyLinkedObject* First() const;
    TcxDoublyLinkedObject* Last() const { return last_; }
    Integer Count() const;

protected:
    virtual TcxDoublyLinkedObject* CreateItem();
    virtual TClass GetItemClass() { return TcxDoublyLinkedObject::StaticClass(); }

private:
    TcxDoublyLinkedObject* last_ = nullptr;
};

// ---- Sorting pointer arrays

// Negative when Item1 sorts before Item2. The method form carries its context in the closure.
using TdxListSortCompare = std::function<Integer(Pointer Item1, Pointer Item2)>;
using TdxListSortCompareFunc = Integer (*)(Pointer Item1, Pointer Item2);
// The process-wide multithreaded sort, installed by the work-item pool when it runs on more
// than one processor; without it every sort runs on the calling thread.
using TdxMultiThreadedSortProc = void (*)(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare);
void SetMultiThreadedSortProc(TdxMultiThreadedSortProc AProc);
TdxMultiThreadedSortProc MultiThreadedSortProc();

// Partitions of more than 35 items are split by a median-of-three quicksort; one insertion
// pass with a sentinel then finishes the whole array.
void SortListSingleThreaded(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare);
// Hands arrays of more than 32 items to the multithreaded sort when asked and available.
void SortList(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare, bool AMultiThreaded = false);
void SortListWithFunction(Pointer* AList, Integer ACount, TdxListSortCompareFunc ACompare, bool AMultiThreaded = false);

// ---- The fast pointer list

enum TdxListDirection { ldFromBeginning, ldFromEnd };

constexpr Integer dxMaxListSize = 0x7FFFFFF;

// A list of untyped pointers without change notification. Index errors raise EListError
// "List index out of bounds (%d)", capacity errors "List capacity out of bounds (%d)", count
// errors "List count out of bounds (%d)".
class TdxFastList : public TObject {
    QV_CLASS(TdxFastList, TObject)

    TdxFastList() = default;
    explicit TdxFastList(Integer ACapacity) { SetCapacity(ACapacity); }
    ~TdxFastList() override = default;

    Integer Add(Pointer AItem);
    void Insert(Integer AIndex, Pointer AItem);
    void Insert(Integer AIndex, TdxFastList* AList);
    virtual void Delete(Integer AIndex);
    // Deletes the first occurrence; answers its index or -1.
    virtual Integer Remove(Pointer AItem);
    // Takes the first occurrence out; answers it, nil when absent.
    Pointer Extract(Pointer AItem);
    void Exchange(Integer AIndex1, Integer AIndex2);
    void Move(Integer ACurIndex, Integer ANewIndex);
    Integer IndexOf(Pointer AItem, TdxListDirection ADirection = ldFromBeginning) const;
    Pointer First() const;
    Pointer Last() const;
    TdxFastList* Expand();
    bool Empty() const { return count_ == 0; }
    // True also for a nil list.
    static bool Empty(const TdxFastList* AList) { return !AList || AList->Empty(); }
    void Pack(Pointer APattern = nullptr);
    void Reverse();
    void Assign(TdxFastList* ASource);
    void Assign(TList* ASource);
    // A new host list with the same pointers; the caller owns it.
    TList* GetTList() const;
    // Count and capacity 0.
    virtual void Clear();
    void Sort(const TdxListSortCompare& ACompare, bool AMultiThreaded = false);
    void Sort(TdxListSortCompareFunc ACompare, bool AMultiThreaded = false);

    Integer Capacity() const { return static_cast<Integer>(items_.size()); }
    void SetCapacity(Integer AValue);
    Integer Count() const { return count_; }
    // Growing fills the new slots with nil.
    void SetCount(Integer AValue);
    Pointer Items(Integer AIndex) const;
    void SetItems(Integer AIndex, Pointer AItem);
    Pointer* List() { return items_.data(); }

protected:
    [[noreturn]] static void Error(const char16_t* AFormat, Integer AValue);
    void CheckIndex(Integer AIndex) const;
    void Grow();

private:
    std::vector<Pointer> items_;  // its size is the capacity
    Integer count_ = 0;
};

class TdxFastObjectList : public TdxFastList {
    QV_CLASS(TdxFastObjectList, TdxFastList)

    explicit TdxFastObjectList(bool AOwnsObjects = true, Integer ACapacity = 0);
    ~TdxFastObjectList() override;

    void Clear() override;
    void Delete(Integer AIndex) override;
    Integer Remove(Pointer AItem) override;

    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool AValue) { ownsObjects_ = AValue; }
    TObject* Items(Integer AIndex) const { return static_cast<TObject*>(TdxFastList::Items(AIndex)); }

private:
    bool ownsObjects_;
};

// ---- Owning host list

class TcxObjectList : public TList {
    QV_CLASS(TcxObjectList, TList)

    explicit TcxObjectList(bool AOwnObjects = true) : ownObjects_(AOwnObjects) {}
    ~TcxObjectList() override;

    void Clear() override;
    void FreeAndDelete(Integer AIndex);
    Integer FreeAndRemove(TObject* AObject);
    bool OwnObjects() const { return ownObjects_; }

private:
    bool ownObjects_;
};

// ---- String list with a compare event

using TcxStringListCompareEvent = std::function<Integer(TStringList* AList, Integer AIndex1, Integer AIndex2)>;

class TcxStringList : public TStringList {
    QV_CLASS(TcxStringList, TStringList)

    TcxStringList() = default;
    void Sort() override;

    const TcxStringListCompareEvent& OnCompare() const { return onCompare_; }
    void SetOnCompare(TcxStringListCompareEvent Value) { onCompare_ = std::move(Value); }

private:
    TcxStringListCompareEvent onCompare_;
};

// ---- Sortable owned collection

enum TcxCollectionInternalState { cisDestroying, cisUpdating, cisSorting };
using TcxCollectionInternalStates = TSet<TcxCollectionInternalState, 8>;

class TcxOwnedInterfacedCollection;
using TcxCollectionNotifyEvent = std::function<void(TObject* Sender, TCollectionItem* AItem)>;
using TcxCollectionCompareEvent =
    std::function<Integer(TcxOwnedInterfacedCollection* ASender, TCollectionItem* AItem1, TCollectionItem* AItem2)>;

class TcxOwnedInterfacedCollection : public TOwnedCollection, public virtual IInterface {
    QV_CLASS(TcxOwnedInterfacedCollection, TOwnedCollection)

    TcxOwnedInterfacedCollection(TPersistent* AOwner, TClass AItemClass) : TOwnedCollection(AOwner, AItemClass) {}
    ~TcxOwnedInterfacedCollection() override;
    void BeforeDestruction() override;

    // Reorders the items by the compare event (by current position without one); does
    // nothing while an update is pending or a sort is running.
    void SortCollectionItems();

    bool Sorted() const { return sorted_; }
    void SetSorted(bool AValue);
    TcxCollectionInternalStates InternalState() const { return state_; }

    const TcxCollectionNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TcxCollectionNotifyEvent Value) { onChange_ = std::move(Value); }
    const TcxCollectionCompareEvent& OnCompare() const { return onCompare_; }
    void SetOnCompare(TcxCollectionCompareEvent Value) { onCompare_ = std::move(Value); }

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaceOf(this, IID, Obj); }
    Integer _AddRef() override { return -1; }
    Integer _Release() override { return -1; }

protected:
    virtual Integer CompareItemsByIndex(TCollectionItem* AItem1, TCollectionItem* AItem2);
    void Update(TCollectionItem* Item) override;

private:
    Integer CompareItems(TCollectionItem* AItem1, TCollectionItem* AItem2);

    TcxCollectionInternalStates state_;
    bool sorted_ = false;
    TcxCollectionNotifyEvent onChange_;
    TcxCollectionCompareEvent onCompare_;
};

// ---- Class registries

class TcxRegisteredClassListItemData : public TObject {
    QV_CLASS(TcxRegisteredClassListItemData, TObject)

    TcxRegisteredClassListItemData() = default;
    TcxRegisteredClassListItemData(TClass AItemClass, TClass ARegisteredClass)
        : ItemClass(AItemClass), RegisteredClass(ARegisteredClass) {}

    TClass ItemClass = nullptr;
    TClass RegisteredClass = nullptr;
};

// Maps item classes to registered classes through inheritance: descendants always follow
// their ancestors, so a backward scan meets the nearest registered ancestor first.
class TcxRegisteredClassList : public TObject {
    QV_CLASS(TcxRegisteredClassList, TObject)

    TcxRegisteredClassList() = default;
    ~TcxRegisteredClassList() override;

    // True with the index of the nearest entry for AClass or an ancestor; otherwise false
    // with the lowest entry for a descendant of AClass, or -1.
    virtual bool FindIndex(TClass AClass, Integer& AIndex) const;
    virtual void Register(TClass AItemClass, TClass ARegisteredClass);
    virtual void Unregister(TClass AItemClass, TClass ARegisteredClass);
    TClass FindClass(TClass AItemClass) const;
    void Clear();

    Integer Count() const { return items_.Count(); }
    TcxRegisteredClassListItemData* Items(Integer AIndex) const {
        return static_cast<TcxRegisteredClassListItemData*>(items_.Items(AIndex));
    }

private:
    TdxFastList items_;
};

class TcxRegisteredClasses;

// Registered classes with texts of the form description "|" hint.
class TcxRegisteredClasses : public TObject {
    QV_CLASS(TcxRegisteredClasses, TObject)

    explicit TcxRegisteredClasses(bool ARegisterClasses = false);
    ~TcxRegisteredClasses() override;

    void Register(TClass AClass, const String& ADescription);
    void Unregister(TClass AClass);
    void Clear();
    TClass FindByClassName(const String& AClassName) const;
    TClass FindByDescription(const String& ADescription) const;
    String GetDescriptionByClass(TClass AClass) const;
    String GetHintByClass(TClass AClass) const;
    Integer GetIndexByClass(TClass AClass) const;

    Integer Count() const;
    TClass Items(Integer AIndex) const;
    String Descriptions(Integer AIndex) const;
    String Hints(Integer AIndex) const;

    bool RegisterClasses() const { return registerClasses_; }
    void SetRegisterClasses(bool AValue) { registerClasses_ = AValue; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool AValue);

    virtual Integer CompareDescriptions(const String& AText1, const String& AText2) const;
    virtual void SortItems();

private:
    std::unique_ptr<TStringList> items_;
    bool registerClasses_;
    bool sorted_ = false;
};

// The parts of a "description|hint" text: without a bar, both are the whole text.
String GetRegisteredClassDescription(const String& AText);
String GetRegisteredClassHint(const String& AText);

// ---- Weak object links

class TcxObjectLink : public TObject {
    QV_CLASS(TcxObjectLink, TObject)

    TcxObjectLink() = default;
    // Nil once the object is gone.
    TObject* Ref() const { return ref_; }

private:
    friend class TcxObjectLinkController;
    TObject* ref_ = nullptr;
};

class TcxObjectLinkController : public TObject {
    QV_CLASS(TcxObjectLinkController, TObject)

    TcxObjectLinkController() = default;
    // Frees its list, not the links.
    ~TcxObjectLinkController() override = default;

    TcxObjectLink* AddLink(TObject* AObject);
    void RemoveLink(TcxObjectLink* ALink);
    void ClearLinks(TObject* AObject);

    // Live links (those still referring to an object).
    Integer LinkCount() const { return links_.Count(); }
    // Links handed out and not yet removed.
    Integer RefCount() const { return refCount_; }

private:
    TdxFastList links_;
    Integer refCount_ = 0;
};

// Nil for nil; otherwise a new link the caller removes with RemoveObjectLink.
TcxObjectLink* AddObjectLink(TObject* AObject);
void RemoveObjectLink(TcxObjectLink* ALink);
// Sets every link to AObject to nil; called by objects as they die.
void ClearObjectLinks(TObject* AObject);
// The process-wide controller while any link exists, else nil.
TcxObjectLinkController* ObjectLinkController();

// ---- Component bases

class TcxComponent : public TComponent {
    QV_CLASS(TcxComponent, TComponent)

    explicit TcxComponent(TComponent* AOwner) : TComponent(AOwner) {}
    ~TcxComponent() override;

    void BeforeDestruction() override;
    void Loaded() override;

    bool IsDesigning() const { return ComponentState().Contains(csDesigning); }
    bool IsDestroying() const { return ComponentState().Contains(csDestroying); }

    TComponent* FakeComponentLink1() const { return fakeLinks_[0]; }
    void SetFakeComponentLink1(TComponent* Value) { fakeLinks_[0] = Value; }
    TComponent* FakeComponentLink2() const { return fakeLinks_[1]; }
    void SetFakeComponentLink2(TComponent* Value) { fakeLinks_[1] = Value; }
    TComponent* FakeComponentLink3() const { return fakeLinks_[2]; }
    void SetFakeComponentLink3(TComponent* Value) { fakeLinks_[2] = Value; }

protected:
    // Fills AList with the components the designer should keep linked; empty in the base.
    virtual void GetFakeComponentLinks(TList* /*AList*/) {}

private:
    TComponent* fakeLinks_[3] = {nullptr, nullptr, nullptr};
};

class TcxScalableComponent : public TcxComponent {
    QV_CLASS(TcxScalableComponent, TcxComponent)

    explicit TcxScalableComponent(TComponent* AOwner);

    void Loaded() override;
    void DefineProperties(TFiler* Filer) override;

    Integer PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(Integer AValue) { pixelsPerInch_ = AValue; }
    bool Scalable() const { return scalable_; }
    void SetScalable(bool AValue) { scalable_ = AValue; }

protected:
    virtual void ChangeScale(Integer /*M*/, Integer /*D*/) {}

private:
    Integer pixelsPerInch_;
    bool scalable_ = true;
};

// The screen's pixels per inch (96 while no screen exists).
Integer cxGetCurrentDPI();

// ---- Small routines

TSize MakeSize(Integer ACX, Integer ACY);
// The middle of a range: the sum of the bounds halved, rounded down (also below zero).
Integer GetRangeCenter(Integer AMin, Integer AMax);
void CallNotifyEventIfAssigned(const TNotifyEvent& AEvent, TObject* ASender);
TPersistent* GetPersistentOwner(TPersistent* APersistent);
// The window's class name (up to 256 characters), empty on failure.
String cxGetClassName(HWND AHandle);
// The characters of the text element (a character with its combining marks, or a surrogate
// pair) that starts at AIndex (0-based); 0 at or past the end.
Integer cxGetTextElementLength(const String& AText, Integer AIndex);
// Sends AMessage with the record's address in lParam (or in wParam, with the other
// parameter then in lParam).
LRESULT SendMessageWithStruct(HWND AHandle, UINT AMessage, WPARAM AWParam, const void* AStruct);
LRESULT SendMessageWithStruct(HWND AHandle, UINT AMessage, const void* AStruct, LPARAM ALParam, bool AStructInWParam);
// 1 for zero or positive, -1 otherwise.
Integer Sign(Double AValue);
