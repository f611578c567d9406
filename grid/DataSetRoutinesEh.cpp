/*
 * Turns ';'-separated name lists into fields, assigns values to them and tests variants for
 * equality. Both lookup functions share one walk over the names, and the setter uses the equality
 * test to recognise Null.
 */
#include "grid/DataSetRoutinesEh.h"

#include "platform/rtl/Exceptions.h"

bool VariantsEqualEh(const Variant& V1, const Variant& V2) {
    try {
        const bool array1 = VarIsArray(V1), array2 = VarIsArray(V2);
        if (array1 != array2) return false;
        if (array1) {
            if (VarArrayDimCount(V1) != VarArrayDimCount(V2)) return false;
            const Integer low = VarArrayLowBound(V1, 1), high = VarArrayHighBound(V1, 1);
            // Equal bounds let one index address both arrays below. An empty array has its high
            // bound under its low one and so equals nothing, not even itself.
            if (low != VarArrayLowBound(V2, 1) || high != VarArrayHighBound(V2, 1) || high < low) return false;
            // Only one-dimensional arrays are compared element by element.
            if (VarArrayDimCount(V1) != 1) return false;
            for (Integer i = low; i <= high; ++i)
                if (!VariantsEqualEh(VarArrayGet(V1, {i}), VarArrayGet(V2, {i}))) return false;
            return true;
        }
        // Tells Empty apart from Null and from real values before the variants' own comparison is
        // asked.
        if (VarIsEmpty(V1) != VarIsEmpty(V2)) return false;
        return V1 == V2;
    } catch (const Exception&) {
        return false;
    }
}

void GetFieldsListByNames(std::vector<TField*>* List, TDataSet* DataSet, TComponent* Component, const String& Names) {
    Integer pos = 1;
    while (pos <= static_cast<Integer>(Names.size())) {
        // ExtractFieldName moves pos past the name and its separator, which is what ends the loop.
        const String name = ExtractFieldName(Names, pos);
        TField* field = DataSet->FindField(name);
        if (!field) DatabaseErrorFmt(u"Field '%s' not found", {name}, Component);
        if (List) List->push_back(field);
    }
}

void GetFieldsArrayByNames(TDataSet* DataSet, TComponent* Component, const String& Names, TFieldsArrEh& Result) {
    // Filled apart from Result, so that an unknown name, which raises, leaves the caller's array
    // as it was.
    TFieldsArrEh fields;
    GetFieldsListByNames(&fields, DataSet, Component, Names);
    Result = std::move(fields);
}

void SetDataSetFieldValues(TDataSet* DataSet, const String& Names, const Variant& Value) {
    if (VariantsEqualEh(Value, Null())) {
        std::vector<TField*> fields;
        DataSet->GetFieldList(fields, Names);
        for (TField* field : fields) field->Clear();
    } else {
        DataSet->SetFieldValues(Names, Value);
    }
}
