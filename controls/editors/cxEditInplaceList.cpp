// The in-place edit list: hidden editors re-used from cell to cell, attached to the
// properties they show or free for any properties of their kind.

#include "controls/editors/cxEdit.h"

#include <algorithm>

namespace {

// A function-local static is built on first use, whatever order the program's units initialise in.
// Each list adds itself here when constructed and leaves when destroyed, which lets dying
// properties reach every list that may still point to them.
std::vector<TcxInplaceEditList*>& LiveInplaceEditLists() {
    static std::vector<TcxInplaceEditList*> lists;
    return lists;
}

}  // namespace

const std::vector<TcxInplaceEditList*>& InplaceEditLists() { return LiveInplaceEditLists(); }

TcxInplaceEditList::TcxInplaceEditList(TComponent* AEditorOwner) : FEditorOwner(AEditorOwner) {
    LiveInplaceEditLists().push_back(this);
}

// The list leaves the registry before it deletes its editors, so properties destroyed in the
// meantime no longer look into a list that is being emptied.
TcxInplaceEditList::~TcxInplaceEditList() {
    auto& lists = LiveInplaceEditLists();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    while (!FItems.empty()) RemoveItemAt(0);
}

// An exact match on the properties wins. Only with AAttach does the search go on to claim a free
// editor of the right class, so it can then change the list; -1 means neither was found.
Integer TcxInplaceEditList::FindItem(TcxCustomEditProperties* AProperties, bool AAttach) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Properties == AProperties) return Integer(i);
    if (!AAttach) return -1;
    const Integer free = FindFreeItem(AProperties->GetContainerClass());
    if (free != -1) FItems[std::size_t(free)].Properties = AProperties;
    return free;
}

// Free means that Properties is null. The class must be the very same one: an editor of a
// descendant class does not match.
Integer TcxInplaceEditList::FindFreeItem(TClass AContainerClass) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (!FItems[i].Properties && FItems[i].Edit->ClassType() == AContainerClass) return Integer(i);
    return -1;
}

TcxCustomEdit* TcxInplaceEditList::CreateEdit(TClass AContainerClass) {
    TcxCustomEdit* edit = TcxCustomEdit::CreateOfClass(AContainerClass, FEditorOwner, true);
    edit->SetVisible(false);
    return edit;
}

// Tries the editor already attached, then a free one of the same container class, then a new one.
// With items {A, free}, asking for B of that class attaches item 1, and the next call for B finds
// it there by pointer.
TcxCustomEdit* TcxInplaceEditList::GetEdit(TcxCustomEditProperties* AProperties) {
    Integer index = FindItem(AProperties, true);
    if (index == -1) {
        FItems.push_back({CreateEdit(AProperties->GetContainerClass()), AProperties});
        index = Count() - 1;
    }
    TcxCustomEdit* edit = FItems[std::size_t(index)].Edit;
    // Copying the settings must not raise change events in the editor; the guard unlocks them even
    // if Assign throws. The copy is made on every call, so a re-used editor shows the current
    // settings.
    edit->LockChangeEvents(true);
    TScopeGuard unlock([edit] { edit->LockChangeEvents(false, false); });
    edit->Properties()->Assign(AProperties);
    return edit;
}

TcxCustomEdit* TcxInplaceEditList::GetEdit(TClass APropertiesClass) {
    TClass containerClass = TcxCustomEditProperties::ContainerClassOf(APropertiesClass);
    const Integer index = FindFreeItem(containerClass);
    if (index != -1) return FItems[std::size_t(index)].Edit;
    // The new item stays unattached, so later calls for the same kind return this editor until
    // some properties claim it.
    FItems.push_back({CreateEdit(containerClass), nullptr});
    return FItems.back().Edit;
}

// Never creates an editor and copies no settings, but it may attach a free one to AProperties;
// null when there is neither.
TcxCustomEdit* TcxInplaceEditList::FindEdit(TcxCustomEditProperties* AProperties) {
    const Integer index = FindItem(AProperties, true);
    return index == -1 ? nullptr : FItems[std::size_t(index)].Edit;
}

TcxCustomEdit* TcxInplaceEditList::FindEdit(TClass APropertiesClass) {
    const Integer index = FindFreeItem(TcxCustomEditProperties::ContainerClassOf(APropertiesClass));
    return index == -1 ? nullptr : FItems[std::size_t(index)].Edit;
}

void TcxInplaceEditList::RemoveItemAt(Integer AIndex) {
    TcxCustomEdit* edit = FItems[std::size_t(AIndex)].Edit;
    // The entry goes before the editor is deleted, so the list never holds a pointer to an editor
    // under destruction. AIndex must be valid.
    FItems.erase(FItems.begin() + AIndex);
    edit->SetParent(nullptr);
    delete edit;
}

void TcxInplaceEditList::RemoveItem(TcxCustomEditProperties* AProperties) {
    const Integer index = FindItem(AProperties, false);
    if (index != -1) RemoveItemAt(index);
}

void TcxInplaceEditList::RemoveItem(TClass APropertiesClass) {
    TClass containerClass = TcxCustomEditProperties::ContainerClassOf(APropertiesClass);
    // Indexes shift with each removal, so the search starts again every time. Attached editors of
    // the kind stay.
    for (Integer index = FindFreeItem(containerClass); index != -1; index = FindFreeItem(containerClass))
        RemoveItemAt(index);
}

// The editor is kept and becomes free for other properties of its kind.
void TcxInplaceEditList::DisconnectProperties(TcxCustomEditProperties* AProperties) {
    const Integer index = FindItem(AProperties, false);
    if (index != -1) FItems[std::size_t(index)].Properties = nullptr;
}

// The container class answered by a properties class: asked of a short-lived instance, since
// the answer is a virtual of the class.
TClass TcxCustomEditProperties::ContainerClassOf(TClass APropertiesClass) {
    // The probe joins the live properties list while it exists and leaves it when the pointer goes
    // out of scope.
    std::unique_ptr<TcxCustomEditProperties> probe(APropertiesClass->Create<TcxCustomEditProperties>(nullptr));
    return probe->GetContainerClass();
}
