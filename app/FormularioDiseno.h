#pragma once
// The forms build their controls in their constructors, placed as the form designer had them.

#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

// A control owned by Owner, named, placed and shown in Parent.
template <typename T>
T* NuevoControl(TComponent* Owner, TWinControl* Parent, const Char* Name, Integer Left, Integer Top, Integer Width,
                Integer Height) {
    auto* control = new T(Owner);
    control->SetName(Name);
    control->SetBounds(Left, Top, Width, Height);
    control->SetParent(Parent);
    return control;
}

// A label whose accelerator gives Editor the focus.
inline TLabel* NuevaEtiqueta(TComponent* Owner, TWinControl* Parent, const Char* Name, const Char* Caption,
                             Integer Left, Integer Top, Integer Width, TWinControl* Editor) {
    TLabel* label = NuevoControl<TLabel>(Owner, Parent, Name, Left, Top, Width, 13);
    label->SetCaption(Caption);
    label->SetFocusControl(Editor);
    return label;
}
