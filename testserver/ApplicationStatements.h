#pragma once
// The statements the declaration application sends, as it writes them, with its ampersand
// macros still in place, and the expansion it applies before sending. Tests and benchmarks
// run them against the sample schemas; the engine itself never looks at these texts.

#include <cctype>
#include <map>
#include <string>

namespace application_sql {

inline const std::string kObjectProbe = "SELECT * FROM &TABLA";

inline const std::string kPeriodsBelmira =
    "SELECT DISTINCT SUBSTR(CODEMP, 5, 4) AS PERIODOS\n"
    "FROM &PREF.CONFIG_EMPRESAS_TBL\n"
    "ORDER BY SUBSTR(CODEMP, 5, 4)";
inline const std::string kPeriodsSarvento =
    "SELECT DISTINCT PERIODO AS PERIODOS\n"
    "FROM &PREF.CONFIG_EMPRESAS_PERIODOS_TBL\n"
    "ORDER BY PERIODO";
inline const std::string kPeriodsV19 =
    "SELECT DISTINCT PERIODO AS PERIODOS\n"
    "FROM &PREF.SV_EMPRESAS_PERIODOS_TBL\n"
    "ORDER BY PERIODO";

inline const std::string kCompaniesBelmira =
    "SELECT DISTINCT SUBSTR(CODEMP, 1, 4) AS CODEMP, DESEMP\n"
    "FROM &PREF.CONFIG_EMPRESAS_TBL\n"
    "WHERE SUBSTR(CODEMP, 5, 4) = :PERIODO\n"
    "ORDER BY SUBSTR(CODEMP, 1, 4)";
inline const std::string kCompaniesSarvento =
    "SELECT DISTINCT A.CODEMP, B.DESEMP, C.ESQUEMABD\n"
    "FROM &PREF.CONFIG_EMPRESAS_PERIODOS_TBL A,\n"
    "     &PREF.CONFIG_EMPRESAS_TBL B,\n"
    "     &PREF.CONFIG_EMPRESAS_GRUPOS_TBL C\n"
    "WHERE A.CODEMP = B.CODEMP AND\n"
    "      B.CODGRUPOEMP = C.CODGRUPOEMP AND\n"
    "      A.PERIODO = :PERIODO\n"
    "ORDER BY A.CODEMP";
inline const std::string kCompaniesV19 =
    "SELECT DISTINCT A.CODEMP, B.DESEMP\n"
    "FROM &PREF.SV_EMPRESAS_PERIODOS_TBL A,\n"
    "     &PREF.SV_EMPRESAS_TBL B\n"
    "WHERE A.CODEMP = B.CODEMP AND      \n"
    "      A.PERIODO = :PERIODO\n"
    "ORDER BY A.CODEMP";

inline const std::string kTaxTreatments =
    "SELECT ID_TRAT_IMPUESTO,\n"
    "       DESTRAT_IMPUESTO,\n"
    "       APLICA_RECARGO\n"
    "FROM &PREF.SV_IMPUESTOS_TRATAMIENTOS_TBL\n"
    "ORDER BY ID_TRAT_IMPUESTO";

inline const std::string kDeclarant =
    "SELECT CODEMP, DESEMP, DOMICILIO, POBLACION, PROVINCIA, CP,\n"
    "       CIF, TELEFONO, FAX\n"
    "FROM &TABLA\n"
    "WHERE CODEMP = :CODEMP";

inline const std::string kSupplierAddress =
    "SELECT PROV.*\n"
    "FROM &TABLA PROV\n"
    "WHERE PROV.CODPRO = :CODIGO AND\n"
    "      PROV.TIPO_DIRECCION = 'FISCAL'";
inline const std::string kCustomerAddress =
    "SELECT CLIE.*\n"
    "FROM &TABLA CLIE\n"
    "WHERE CLIE.CODCLI = :CODIGO AND\n"
    "      CLIE.TIPO_DIRECCION = 'FISCAL'";

// The aggregation per counterpart: the head and tail shared by both variants, around the
// condition on the VAT kinds (fixed kinds) or on the tax treatments ("V19"). The head is the
// address, the id and the sums.
inline const std::string kAggregationAddress =
    "SELECT MIN(FIVA.CODCLIPRO) AS CODIGO,\n"
    "       MIN(FIVA.DESCLIPRO) AS DESCLIPRO,\n"
    "       MIN(FIVA.DOMICILIO) AS DOMICILIO,\n"
    "       MIN(FIVA.POBLACION) AS POBLACION,\n"
    "       MIN(FIVA.PROVINCIA) AS PROVINCIA,\n"
    "       MIN(TRIM(FIVA.CP)) AS CP,\n";
// The id of a register row: hyphens removed, tabs and line ends made blanks, blanks trimmed.
inline const std::string kIdOfRow =
    "TRIM(REPLACE(REPLACE(REPLACE(REPLACE(FIVA.CIF, '-', ''), CHR(9), ' '), CHR(13), ' '), CHR(10), ' '))";
// That id names nobody: it holds no digit from 1 to 9 (an empty one, a placeholder, zeros).
inline const std::string kIdNamesNobody =
    "(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE('x' || " + kIdOfRow +
    ", '1', ''), '2', ''), '3', ''), '4', ''), '5', ''), '6', ''), '7', ''), '8', ''), '9', '') = 'x' || " +
    kIdOfRow + ")";
// The id shown: the smallest of the group's as held, hyphens and blanks aside (a text under
// REPLACE of CHR(9) has no width a server can describe).
inline const std::string kAggregationId = "       MIN(TRIM(REPLACE(FIVA.CIF, '-', ''))) AS CIF,\n";
inline const std::string kAggregationSums =
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '01', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '02', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '03', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          0)) AS SUMA_PRIMER_TRIMESTRE,\n"
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '04', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '05', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '06', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          0)) AS SUMA_SEGUNDO_TRIMESTRE,\n"
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '07', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '08', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '09', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          0)) AS SUMA_TERCER_TRIMESTRE,\n"
    "       SUM(DECODE(TO_CHAR( FIVA.FECHA, 'MM'), '10', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '11', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          '12', FIVA.TOTAL_FACTURA + FIVA.RETENCION,\n"
    "                                          0)) AS SUMA_CUARTO_TRIMESTRE,\n"
    "       SUM(FIVA.TOTAL_FACTURA + FIVA.RETENCION) AS SUMA,\n"
    "       SUM(DECODE(FP.CONTADO, 'S', FIVA.TOTAL_FACTURA + FIVA.RETENCION, 0)) AS SUMA_CONTADO\n"
    " FROM &TABLA_IVA FIVA,\n"
    "      &TABLA_FP FP\n"
    " WHERE FP.CODPAG (+)= FIVA.CODPAG AND\n"
    "       FIVA.CODEMP = :CODEMP AND\n"
    "       FIVA.TIPO = :TIPO AND\n"
    "       FIVA.TIPO_NUMFAC = :TIPO_NUMFAC AND\n"
    "       FIVA.PERIODO = :PERIODO AND\n";
inline const std::string kAggregationHead = kAggregationAddress + kAggregationId + kAggregationSums;
inline const std::string kAggregationKinds =
    "       (\n"
    "        (:NACIO = 'S' AND FIVA.TIPO_FACTURA = 'N') OR\n"
    "        (:INTRA = 'S' AND FIVA.TIPO_FACTURA = 'I') OR\n"
    "        (:EXPOR = 'S' AND FIVA.TIPO_FACTURA = 'X') OR\n"
    "        (:ADQUI = 'S' AND FIVA.TIPO_FACTURA = 'A') OR\n"
    "        (:OTRAS = 'S' AND FIVA.TIPO_FACTURA = 'O')\n"
    "       ) AND                \n";
inline const std::string kAggregationTreatments =
    "       FIVA.ID_TRAT_IMPUESTO IN &TIPOS_IMPUESTOS AND               \n";
inline const std::string kAggregationTail =
    "       TO_NUMBER( TO_CHAR( FIVA.FECHA, 'MM') ) BETWEEN :MES_DESDE AND :MES_HASTA AND\n"
    "       NOT " + kIdNamesNobody + " AND\n"
    "       (:CUENTA_RETENCION IS NULL OR \n"
    "        ((FIVA.RETENCION = 0 OR FIVA.CTA_RETENCION IS NULL OR FIVA.CTA_RETENCION NOT LIKE :CUENTA_RETENCION || '%'))\n"
    "       )                \n"
    " HAVING SUM(FIVA.TOTAL_FACTURA + FIVA.RETENCION) > :IMPORTE\n"
    " GROUP BY " + kIdOfRow + "\n"
    " ORDER BY " + kIdOfRow;

// Q_CONSULTA (layouts with fixed VAT kinds) and Q_CONSULTA_IMP ("V19").
inline const std::string kAggregation = kAggregationHead + kAggregationKinds + kAggregationTail;
inline const std::string kAggregationByTreatment = kAggregationHead + kAggregationTreatments + kAggregationTail;

// The same sums over the register rows whose id names nobody, one row per code and name,
// whatever they reach: Q_SIN_CIF and Q_SIN_CIF_IMP.
inline const std::string kWithoutIdHead =
    kAggregationAddress + kAggregationId + kAggregationSums;
inline const std::string kWithoutIdTail =
    "       TO_NUMBER( TO_CHAR( FIVA.FECHA, 'MM') ) BETWEEN :MES_DESDE AND :MES_HASTA AND\n"
    "       " + kIdNamesNobody + " AND\n"
    "       (:CUENTA_RETENCION IS NULL OR \n"
    "        ((FIVA.RETENCION = 0 OR FIVA.CTA_RETENCION IS NULL OR FIVA.CTA_RETENCION NOT LIKE :CUENTA_RETENCION || '%'))\n"
    "       )                \n"
    " GROUP BY FIVA.CODCLIPRO, FIVA.DESCLIPRO\n"
    " ORDER BY FIVA.CODCLIPRO, FIVA.DESCLIPRO";
inline const std::string kWithoutId = kWithoutIdHead + kAggregationKinds + kWithoutIdTail;
inline const std::string kWithoutIdByTreatment = kWithoutIdHead + kAggregationTreatments + kWithoutIdTail;

// The same sums over the register rows of one id (:NIF, read as the rows' ids are), one row per
// code and name: Q_NIF_COMPARTIDO and Q_NIF_COMPARTIDO_IMP.
inline const std::string kSharedIdTail =
    "       TO_NUMBER( TO_CHAR( FIVA.FECHA, 'MM') ) BETWEEN :MES_DESDE AND :MES_HASTA AND\n"
    "       " + kIdOfRow + " = "
    "TRIM(REPLACE(REPLACE(REPLACE(REPLACE(:NIF, '-', ''), CHR(9), ' '), CHR(13), ' '), CHR(10), ' ')) AND\n"
    "       (:CUENTA_RETENCION IS NULL OR \n"
    "        ((FIVA.RETENCION = 0 OR FIVA.CTA_RETENCION IS NULL OR FIVA.CTA_RETENCION NOT LIKE :CUENTA_RETENCION || '%'))\n"
    "       )                \n"
    " GROUP BY FIVA.CODCLIPRO, FIVA.DESCLIPRO\n"
    " ORDER BY FIVA.CODCLIPRO, FIVA.DESCLIPRO";
inline const std::string kSharedId = kWithoutIdHead + kAggregationKinds + kSharedIdTail;
inline const std::string kSharedIdByTreatment = kWithoutIdHead + kAggregationTreatments + kSharedIdTail;

// Each code with each id it holds among the same rows: Q_CODIGOS_CON_CIF and
// Q_CODIGOS_CON_CIF_IMP.
inline const std::string kCodesWithIdHead =
    "SELECT FIVA.CODCLIPRO AS CODIGO,\n"
    "       MIN(TRIM(REPLACE(FIVA.CIF, '-', ''))) AS CIF\n"
    " FROM &TABLA_IVA FIVA,\n"
    "      &TABLA_FP FP\n"
    " WHERE FP.CODPAG (+)= FIVA.CODPAG AND\n"
    "       FIVA.CODEMP = :CODEMP AND\n"
    "       FIVA.TIPO = :TIPO AND\n"
    "       FIVA.TIPO_NUMFAC = :TIPO_NUMFAC AND\n"
    "       FIVA.PERIODO = :PERIODO AND\n";
inline const std::string kCodesWithIdTail =
    "       TO_NUMBER( TO_CHAR( FIVA.FECHA, 'MM') ) BETWEEN :MES_DESDE AND :MES_HASTA AND\n"
    "       NOT " + kIdNamesNobody + " AND\n"
    "       (:CUENTA_RETENCION IS NULL OR \n"
    "        ((FIVA.RETENCION = 0 OR FIVA.CTA_RETENCION IS NULL OR FIVA.CTA_RETENCION NOT LIKE :CUENTA_RETENCION || '%'))\n"
    "       )                \n"
    " GROUP BY FIVA.CODCLIPRO, " + kIdOfRow + "\n"
    " ORDER BY FIVA.CODCLIPRO";
inline const std::string kCodesWithId = kCodesWithIdHead + kAggregationKinds + kCodesWithIdTail;
inline const std::string kCodesWithIdByTreatment = kCodesWithIdHead + kAggregationTreatments + kCodesWithIdTail;

// Replaces each "&NAME" by its value, verbatim, as the application's macros do; a name
// without a value stays as written.
inline std::string ExpandMacros(const std::string& sql, const std::map<std::string, std::string>& macros) {
    std::string out;
    for (size_t k = 0; k < sql.size();) {
        if (sql[k] == '&') {
            size_t end = k + 1;
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) ++end;
            auto it = macros.find(sql.substr(k + 1, end - k - 1));
            if (it != macros.end()) {
                out += it->second;
                k = end;
                continue;
            }
        }
        out += sql[k++];
    }
    return out;
}

}  // namespace application_sql
