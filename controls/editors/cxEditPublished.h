#pragma once
// The published descriptions of the text and mask settings that several editors' properties
// classes publish alike: the same member under the same name with the same default. Each
// class still lists which of them it publishes, in its own stored order.

#include "controls/editors/cxMaskEdit.h"
#include "platform/rtl/TypeInfo.h"

#include <vector>

namespace cxEditPublished {

using TText = TcxCustomTextEditProperties;
using TMask = TcxCustomMaskEditProperties;

inline TPropInfo AssignedValues() {
    return PublishedProperty(u"AssignedValues", &TText::AssignedValues, &TText::SetAssignedValues);
}
inline TPropInfo CharCase() {
    return PublishedProperty(u"CharCase", &TText::CharCase, &TText::SetCharCase).Default(ecNormal);
}
inline TPropInfo EchoMode() {
    return PublishedProperty(u"EchoMode", &TText::EchoMode, &TText::SetEchoMode).Default(eemNormal);
}
inline TPropInfo HideSelection() {
    return PublishedProperty(u"HideSelection", &TText::HideSelection, &TText::SetHideSelection).Default(true);
}
inline TPropInfo ImeMode() {
    return PublishedProperty(u"ImeMode", &TText::ImeMode, &TText::SetImeMode).Default(imDontCare);
}
inline TPropInfo ImeName() { return PublishedProperty(u"ImeName", &TText::ImeName, &TText::SetImeName); }
inline TPropInfo OnNewLookupDisplayText() {
    return PublishedProperty(u"OnNewLookupDisplayText", &TText::OnNewLookupDisplayText,
                             &TText::SetOnNewLookupDisplayText);
}
inline TPropInfo IncrementalSearch() {
    return PublishedProperty(u"IncrementalSearch", &TText::IncrementalSearch, &TText::SetIncrementalSearch)
        .Default(true);
}
inline TPropInfo LookupItems() {
    return PublishedProperty(u"LookupItems", &TText::LookupItems, &TText::SetLookupItems);
}
inline TPropInfo LookupItemsSorted() {
    return PublishedProperty(u"LookupItemsSorted", &TText::LookupItemsSorted, &TText::SetLookupItemsSorted)
        .Default(false);
}
inline TPropInfo Nullstring() { return PublishedProperty(u"Nullstring", &TText::Nullstring, &TText::SetNullstring); }
inline TPropInfo OEMConvert() {
    return PublishedProperty(u"OEMConvert", &TText::OEMConvert, &TText::SetOEMConvert).Default(false);
}
inline TPropInfo PasswordChar() {
    return PublishedProperty(u"PasswordChar", &TText::PasswordChar, &TText::SetPasswordChar).Default(0);
}
inline TPropInfo UseDisplayFormatWhenEditing() {
    return PublishedProperty(u"UseDisplayFormatWhenEditing", &TText::UseDisplayFormatWhenEditing,
                             &TText::SetUseDisplayFormatWhenEditing)
        .Default(false);
}
inline TPropInfo UseNullString() {
    return PublishedProperty(u"UseNullString", &TText::UseNullString, &TText::SetUseNullString).Default(false);
}

// A setting written exactly when the test of the publishing class P says so.
template <class P, class G, class S, class T>
TPropInfo StoredWhenTested(const String& AName, G AGetter, S ASetter, T AIsStored) {
    return StoredWhen<P>(PublishedProperty(AName, AGetter, ASetter),
                         [AIsStored](P* AProperties) { return (AProperties->*AIsStored)(); });
}

// The formats and the length are written exactly when the properties' assigned values hold
// them.
template <class P>
TPropInfo DisplayFormat() {
    return StoredWhenTested<P>(u"DisplayFormat", &TText::DisplayFormat, &TText::SetDisplayFormat,
                               &P::IsDisplayFormatStored);
}
template <class P>
TPropInfo EditFormat() {
    return StoredWhenTested<P>(u"EditFormat", &TText::EditFormat, &TText::SetEditFormat, &P::IsEditFormatStored);
}
template <class P>
TPropInfo MaxLength() {
    return StoredWhenTested<P>(u"MaxLength", &TText::MaxLength, &TText::SetMaxLength, &P::IsMaxLengthStored);
}

inline TPropInfo CaseInsensitive() {
    return PublishedProperty(u"CaseInsensitive", &TMask::CaseInsensitive, &TMask::SetCaseInsensitive).Default(true);
}
inline TPropInfo IgnoreMaskBlank() {
    return PublishedProperty(u"IgnoreMaskBlank", &TMask::IgnoreMaskBlank, &TMask::SetIgnoreMaskBlank).Default(false);
}
inline TPropInfo MaskKind() {
    return PublishedProperty(u"MaskKind", &TMask::MaskKind, &TMask::SetMaskKind).Default(emkStandard);
}
// A mask is written exactly when there is one.
template <class P>
TPropInfo EditMask() {
    return StoredWhenTested<P>(u"EditMask", &TMask::StoredEditMask, &TMask::SetEditMask, &P::IsEditMaskStored);
}

// The control properties a text-like editor publishes from its ancestors (besides its
// properties, styles, text and text hint): a text editor does not take its parent's colour
// and is a tab stop.
inline std::vector<TInheritedProperty> TextEditorControlProperties() {
    return {u"Anchors", u"AutoSize", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"ImeMode",
            u"ImeName", TInheritedProperty(u"ParentColor").Default(false), u"ParentFont", u"ParentShowHint",
            u"PopupMenu", u"ShowHint", u"TabOrder", TInheritedProperty(u"TabStop").Default(true), u"Visible"};
}

// The drag, dock, editing and mouse enter/leave events every editor publishes from its
// ancestors (the click, mouse, key and focus events are every control's).
inline std::vector<TInheritedProperty> EditorEvents() {
    return {u"OnDragDrop", u"OnDragOver", u"OnEditing",     u"OnEndDock",
            u"OnEndDrag",  u"OnMouseEnter", u"OnMouseLeave", u"OnStartDock", u"OnStartDrag"};
}

}  // namespace cxEditPublished
