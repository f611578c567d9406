#pragma once
// TPersistent (assignment, stream hooks) and TComponent (ownership, names, free
// notification, component state).
//
// Ownership: a component created with an owner is freed by that owner, last created first.
// Freeing a component ("comp->Free()" or "delete comp") takes it out of its owner's list,
// frees what it owns and calls Notification(comp, opRemove) on every component that asked
// for free notification of it, so that those can clear their references. Prefer Free(): it
// marks the component csDestroying before the destructors of its descendants run.

#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <vector>

class TFiler;
class TReader;
class TWriter;
class TComponent;
class TBasicAction;

class TPersistent : public TObject {
    QV_CLASS(TPersistent, TObject)

    // Copies Source into this object. The base asks Source to AssignTo this object and
    // raises EConvertError "Cannot assign a %s to a %s" when neither side knows the other.
    virtual void Assign(TPersistent* Source);
    // The dotted path by which the designer and streams name this object.
    virtual String GetNamePath();
    // Defines the extra, non-published values that streaming reads and writes.
    virtual void DefineProperties(TFiler* Filer);
    virtual TPersistent* GetOwner() { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

// A persistent object that answers interface queries; its references are counted by the
// owner's interface when it has one, otherwise not at all.
class TInterfacedPersistent : public TPersistent, public virtual IInterface {
    QV_CLASS(TInterfacedPersistent, TPersistent)

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaceOf(this, IID, Obj); }
    Integer _AddRef() override;
    Integer _Release() override;

protected:
    // The owner's interface that counts this object's references (null: not counted).
    void SetOwnerInterface(IInterface* owner) { ownerInterface_ = owner; }

private:
    IInterface* ownerInterface_ = nullptr;
};

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateItem, 16>;

enum TComponentStyleItem { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
using TComponentStyle = TSet<TComponentStyleItem, 8>;

// Receives each child component that GetChildren enumerates for writing.
using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent, public virtual IInterface {
    QV_CLASS(TComponent, TPersistent)
    using TCreateArg = TComponent;

    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    Integer ComponentCount() const { return static_cast<Integer>(components_.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    TComponent* Components(Integer Index) const;
    // The position of this component in its owner's list (-1 without owner).
    Integer ComponentIndex() const;
    void SetComponentIndex(Integer Value);

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, last first.
    void DestroyComponents();
    // The owned component of that name, compared without case; null when absent or empty.
    TComponent* FindComponent(const String& AName) const;

    const String& Name() const { return name_; }
    // EComponentError "'%s' is not a valid component name" unless empty or an identifier;
    // "A component named %s already exists" when the owner has another of that name.
    virtual void SetName(const String& NewName);
    NativeInt Tag() const { return tag_; }
    void SetTag(NativeInt Value) { tag_ = Value; }

    TComponentState ComponentState() const { return state_; }
    TComponentStyle ComponentStyle() const { return style_; }
    void SetSubComponent(bool IsSubComponent);
    void SetDesigning(bool Value, bool SetChildren = true);

    // Asks AComponent to tell this component (through Notification) when it is freed, and
    // the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Marks the component csDestroying and tells its owned components the same.
    void Destroying();
    void BeforeDestruction() override;
    virtual void Loaded();
    void Updating() { state_.Include(csUpdating); }
    void Updated() { state_.Exclude(csUpdating); }

    String GetNamePath() override { return name_; }
    TPersistent* GetOwner() override { return owner_; }

    // The children written to a stream with this component: when it is the root being
    // written, its owned components that are not sub-components.
    virtual void GetChildren(TGetChildProc Proc, TComponent* Root);
    // Reads and writes this component's own data in a form stream (see Filer.h).
    virtual void ReadState(TReader* Reader);
    virtual void WriteState(TWriter* Writer);
    // Told by a reader which component the stream nests this one in (a control takes it as
    // its parent); the plain component ignores it.
    virtual void SetParentComponent(TComponent* /*Value*/) {}

    // A component implements interfaces without counting references: its owner frees it.
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaceOf(this, IID, Obj); }
    Integer _AddRef() override { return -1; }
    Integer _Release() override { return -1; }

    // Action routing: a component offered an action runs it on itself (or refreshes the
    // action's state from itself) when the action says it handles the component as a target;
    // the answer tells whether it did.
    virtual bool ExecuteAction(TBasicAction* Action);
    virtual bool UpdateAction(TBasicAction* Action);

    // Sets or clears state flags the streaming system manages (csLoading, csReading,
    // csWriting, csAncestor, csInline, csFixups).
    void SetComponentStateFlag(TComponentStateItem Flag, bool On);

protected:
    // Told of every component inserted into or removed from this one's owner tree and of
    // every component this one asked free notification of. Overrides call the base, which
    // passes the news to the owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
    virtual void ValidateInsert(TComponent* /*AComponent*/) {}
    virtual void ValidateContainer(TComponent* AComponent);
    void SetComponentStyle(TComponentStyle Value) { style_ = Value; }
    void ChangeName(const String& NewName) { name_ = NewName; }
    // A class whose Notification is final and, in the component's present state, does no
    // more than the base says so here; its owner then applies the base's rule itself
    // instead of calling it for every sibling that comes and goes. Off by default.
    void SetNoticesOnlyThroughBase(bool Value) {
        noticesOnlyThroughBase_ = Value;
        RecountLoud();
    }
    // For such a class from its making on: the owner need not call it for its own joining.
    TComponent(TComponent* AOwner, bool NoticesOnlyThroughBase);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);
    void NotifyFreeNotifiers();
    // Whether Notification(AComponent, Operation) would have nothing to do here.
    bool IgnoresNotice(TComponent* AComponent, TOperation Operation) const {
        return components_.empty() && (Operation != opRemove || !AComponent ||
                                       (freeNotifies_.empty() && AComponent->freeNotifies_.empty()));
    }
    // Whether the owner may skip this component for every notice but the removal of one that
    // others watch: it hears only through the base, owns nothing and is linked to nothing.
    bool Quiet() const { return noticesOnlyThroughBase_ && components_.empty() && freeNotifies_.empty(); }
    // Keeps the owner's count of its components that are not quiet; called after any change
    // of what Quiet() reads.
    void RecountLoud();

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    String name_;
    NativeInt tag_ = 0;
    TComponentState state_;
    TComponentStyle style_{csInheritable};
    bool destroyed_ = false;
    bool noticesOnlyThroughBase_ = false;
    // Counted in owner_->loudComponents_ (set only while owned and not quiet).
    bool countedLoud_ = false;
    // How many of components_ are not quiet: with none, a notice that calls nobody is not
    // walked through the list.
    Integer loudComponents_ = 0;
};
