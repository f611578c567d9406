// The main form's editors and log for its tests (see FrmMainEsquemasControles.h).
#include "FrmMainEsquemasControles.h"

#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "platform/ui/ComCtrls.h"
#include "platform/win/Gdi.h"
#include "platform/win/WindowCapture.h"

#include <cmath>

namespace {

// Reads and works the main form's editors and log for the tests. Each function looks up its
// control by component name through De, so a missing name or a control of another class ends in an
// exception naming it, not in a null pointer. Values cross as plain strings, numbers, colours and
// handles, which keeps the editor headers out of the callers. Nothing is kept between calls; the
// form holds all the state.
template <typename T>
T* De(TFrmMainEsquemas* Form, const Char* Name) {
    auto* control = dynamic_cast<T*>(Form->FindComponent(Name));
    if (!control) throw Exception(u"No such control: " + String(Name));
    return control;
}

}  // namespace

std::vector<String> ItemsDe(TFrmMainEsquemas* Form, const Char* Combo) {
    TStrings* items = De<TcxComboBox>(Form, Combo)->Properties()->Items();
    std::vector<String> textos;
    for (Integer i = 0; i < items->Count(); ++i) textos.push_back(items->Get(i));
    return textos;
}

Integer IndiceDe(TFrmMainEsquemas* Form, const Char* Combo) { return De<TcxComboBox>(Form, Combo)->ItemIndex(); }

void EligeItem(TFrmMainEsquemas* Form, const Char* Combo, Integer Index) {
    De<TcxComboBox>(Form, Combo)->SetItemIndex(Index);
}

bool ListaAbierta(TFrmMainEsquemas* Form, const Char* Combo) { return De<TcxComboBox>(Form, Combo)->DroppedDown(); }

void EligeEnLista(TFrmMainEsquemas* Form, const Char* Combo, Integer Index) {
    TcxComboBox* combo = De<TcxComboBox>(Form, Combo);
    // The index changes first and the list closes second, so code that reacts to the change runs
    // before this function closes the list.
    combo->SetItemIndex(Index);
    combo->SetDroppedDown(false);
}

std::vector<String> TiposIvaDe(TFrmMainEsquemas* Form) {
    TcxCheckListBoxItems* items = De<TcxCheckListBox>(Form, u"ListaTiposIva")->Items();
    std::vector<String> textos;
    for (Integer i = 0; i < items->Count(); ++i) textos.push_back(items->Items(i)->Caption());
    return textos;
}

std::vector<Integer> MarcasDe(TFrmMainEsquemas* Form) {
    TcxCheckListBoxItems* items = De<TcxCheckListBox>(Form, u"ListaTiposIva")->Items();
    std::vector<Integer> marcas;
    // The cast relies on the library's states being numbered unchecked, checked, grayed from 0;
    // MarcaTipo, MarcaDe and PonMarca depend on the same numbering.
    for (Integer i = 0; i < items->Count(); ++i) marcas.push_back(static_cast<Integer>(items->Items(i)->State()));
    return marcas;
}

void MarcaTipo(TFrmMainEsquemas* Form, Integer Index, Integer Marca) {
    De<TcxCheckListBox>(Form, u"ListaTiposIva")->Items()->Items(Index)->SetState(static_cast<TcxCheckBoxState>(Marca));
}

std::vector<TCajaPintada> CajasTiposIva(TFrmMainEsquemas* Form) {
    TcxCustomInnerCheckListBox* lista = De<TcxCheckListBox>(Form, u"ListaTiposIva")->InnerCheckListBox();
    // Paints at once instead of leaving it to the message queue, so the capture holds the ticks as
    // they stand now.
    lista->Repaint();
    HBITMAP shot = CaptureWindow(lista->Handle());
    TRect window;
    GetWindowRect(lista->Handle(), &window);
    // The capture starts at the window's corner, while the check rectangles count from the client
    // area's. Their difference is added to each pixel: with the window at 100 and the client area
    // at 102, x = 5 is read from column 7.
    TPoint origin{0, 0};
    ClientToScreen(lista->Handle(), &origin);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    std::vector<TCajaPintada> cajas;
    for (Integer i = 0; i < lista->Items()->Count(); ++i) {
        const TRect caja = lista->GetCheckRect(lista->ItemRect(i));
        TCajaPintada pixeles;
        for (Integer y = caja.Top; y < caja.Bottom; ++y) {
            std::vector<TColor> fila;
            for (Integer x = caja.Left; x < caja.Right; ++x)
                fila.push_back(static_cast<TColor>(GetPixel(dc, origin.X - window.Left + x, origin.Y - window.Top + y)));
            pixeles.push_back(std::move(fila));
        }
        cajas.push_back(std::move(pixeles));
    }
    // The bitmap has to leave the device context before it is deleted, since GDI does not delete a
    // selected one.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return cajas;
}

HWND VentanaTiposIva(TFrmMainEsquemas* Form) {
    return De<TcxCheckListBox>(Form, u"ListaTiposIva")->InnerCheckListBox()->Handle();
}

bool TiposIvaUltraPlanos(TFrmMainEsquemas* Form) {
    TcxLookAndFeel* look = De<TcxCheckListBox>(Form, u"ListaTiposIva")->Style()->LookAndFeel();
    // The kind alone is not enough: native style or a skin would draw the list in its place.
    return look->Kind() == lfUltraFlat && !look->NativeStyle() && !look->SkinPainter();
}

Integer MarcaDe(TFrmMainEsquemas* Form, const Char* Check) {
    return static_cast<Integer>(De<TcxCheckBox>(Form, Check)->State());
}

void PonMarca(TFrmMainEsquemas* Form, const Char* Check, Integer Marca) {
    De<TcxCheckBox>(Form, Check)->SetState(static_cast<TcxCheckBoxState>(Marca));
}

Double ImporteDe(TFrmMainEsquemas* Form) { return De<TcxCurrencyEdit>(Form, u"EditImporte")->Value(); }

String TextoImporteDe(TFrmMainEsquemas* Form) { return De<TcxCurrencyEdit>(Form, u"EditImporte")->Text(); }

Integer MesDe(TFrmMainEsquemas* Form, const Char* Spin) {
    // The editor's value is read as a double and cut toward zero, so 3.7 would give 3.
    return static_cast<Integer>(std::trunc(De<TcxSpinEdit>(Form, Spin)->Value().AsDouble()));
}

void PonMes(TFrmMainEsquemas* Form, const Char* Spin, Integer Mes) { De<TcxSpinEdit>(Form, Spin)->SetValue(Mes); }

std::vector<String> LineasLog(TFrmMainEsquemas* Form) {
    // The lines come in the control's order; an empty log gives an empty vector.
    TStrings* lineas = De<TRichEdit>(Form, u"Log")->Lines();
    std::vector<String> textos;
    for (Integer i = 0; i < lineas->Count(); ++i) textos.push_back(lineas->Get(i));
    return textos;
}

