#pragma once
// Property interceptors: stored layouts written with older property names read into columns.
// The grid unit registers them at start-up.

#include "grid/PropFilerEh.h"

class TColumnEhPropertyInterceptor : public TStoragePropertyInterceptor {
    QV_CLASS(TColumnEhPropertyInterceptor, TStoragePropertyInterceptor)
    explicit TColumnEhPropertyInterceptor(TObject* ATarget) : TStoragePropertyInterceptor(ATarget) {}
    // Written only: the base of automatic fitting in an auto-fitting grid, else Width.
    void SetWidth(Integer Value);
};

class TColumnsEhPropertyInterceptor : public TStoragePropertyInterceptor {
    QV_CLASS(TColumnsEhPropertyInterceptor, TStoragePropertyInterceptor)
    explicit TColumnsEhPropertyInterceptor(TObject* ATarget) : TStoragePropertyInterceptor(ATarget) {}
    // The columns' field names in column order, each in double quotes, comma-separated.
    // Writing puts each column whose field name matches entry i exactly at index i;
    // entries no column has are skipped.
    String ColumnsIndex() const;
    void SetColumnsIndex(const String& Value);
};

void RegisterDBGridEhPropertyInterceptors();
void UnregisterDBGridEhPropertyInterceptors();
