// Named-type parameters of a command: objects, collections and XML values bind their instance
// and indicator structure, REFs their REF cell, each with its type's descriptor.
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraError.h"

namespace {

TOraObject* ObjectParamValue(TOraParamDesc* Param) {
    auto* value = dynamic_cast<TOraObject*>(Param->GetObject());
    if (!value || !value->ObjectType()) throw Exception(u"Unknown data type of parameter " + Param->GetName());
    return value;
}

}  // namespace

bool IsObjectParamType(Word DataType) { return IsObjectDataType(DataType) || DataType == dcOraXML; }

void PrepareObjectParam(TOraParamDesc* Param, pOCISvcCtx SvcCtx) {
    TOraObject* value = ObjectParamValue(Param);
    if (Param->GetDataType() == dcReference) return;
    auto* xml = dynamic_cast<TOraXML*>(value);
    if (xml && xml->IsNull()) {
        // A null XML value binds no instance of its own.
        xml->FreeObject(true);
        return;
    }
    if (value->OCISvcCtx() != SvcCtx) value->SetOCISvcCtx(SvcCtx);
    if (!value->Instance()) value->AllocObject();
    value->WriteLobs();
}

void BindObjectParam(pOCIBind Bind, pOCIError Error, TOraParamDesc* Param, bool UnicodeEnv) {
    TOraObject* value = ObjectParamValue(Param);
    void* tdo = value->ObjectType()->TDO();
    sword status;
    if (auto* ref = dynamic_cast<TOraRef*>(value); ref && Param->GetDataType() == dcReference)
        status = OCIBindObject(Bind, Error, tdo, ref->OCIRefPtr(), nullptr, nullptr, nullptr);
    else
        status = OCIBindObject(Bind, Error, tdo, value->InstancePtr(), nullptr, value->IndicatorPtr(), nullptr);
    if (status != OCI_SUCCESS) RaiseOCIError(status, UnicodeEnv, Error);
}
