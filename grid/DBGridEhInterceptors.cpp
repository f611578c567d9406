// Interceptors that read stored column layouts written under older property names.
#include "grid/DBGridEhInterceptors.h"

#include "grid/DBGridEh.h"
#include "platform/rtl/StringList.h"

// A target that is not a column is left alone. A column that belongs to no grid takes the value as
// its plain width.
void TColumnEhPropertyInterceptor::SetWidth(Integer Value) {
    auto* column = dynamic_cast<TColumnEh*>(FTarget);
    if (!column) return;
    TCustomDBGridEh* grid = column->Grid();
    if (grid && grid->AutoFitColWidths())
        column->SetInitWidth(Value);
    else
        column->SetWidth(Value);
}

String TColumnsEhPropertyInterceptor::ColumnsIndex() const {
    auto* columns = dynamic_cast<TDBGridColumnsEh*>(FTarget);
    String text;
    if (!columns) return text;
    for (Integer i = 0; i < columns->Count(); ++i) {
        if (i > 0) text += u",";
        // The comma goes in before each entry but the first, so columns NAME and CITY give
        // "NAME","CITY" and no columns give an empty text.
        text += u"\"" + columns->Items(i)->FieldName() + u"\"";
    }
    return text;
}

void TColumnsEhPropertyInterceptor::SetColumnsIndex(const String& Value) {
    auto* columns = dynamic_cast<TDBGridColumnsEh*>(FTarget);
    if (!columns) return;
    TStringList names;
    names.SetCommaText(Value);
    columns->BeginUpdate();
    ThenClosing(
        [&] {
            // Entries are placed from left to right, so a column found further right moves to i
            // without disturbing the ones before it. With columns A, B, C and the entries C, A,
            // the first pass gives C, A, B and the second finds A already at 1. An unmatched entry
            // still uses up its index.
            for (Integer i = 0; i < names.Count() && i < columns->Count(); ++i) {
                for (Integer c = 0; c < columns->Count(); ++c) {
                    if (columns->Items(c)->FieldName() != names.Strings(i)) continue;
                    static_cast<TCollectionItem*>(columns->Items(c))->SetIndex(i);
                    break;
                }
            }
        },
        [columns] { columns->EndUpdate(); });
}

void RegisterDBGridEhPropertyInterceptors() {
    RegisterPropertyInterceptorClass(TColumnEh::StaticClass(), TColumnEhPropertyInterceptor::StaticClass());
    RegisterPropertyInterceptorClass(TDBGridColumnsEh::StaticClass(), TColumnsEhPropertyInterceptor::StaticClass());
}

void UnregisterDBGridEhPropertyInterceptors() {
    UnregisterPropertyInterceptorClass(TColumnEh::StaticClass(), TColumnEhPropertyInterceptor::StaticClass());
    UnregisterPropertyInterceptorClass(TDBGridColumnsEh::StaticClass(), TColumnsEhPropertyInterceptor::StaticClass());
}
