/*
 * Turns a statement's parameters into plain values the engine drivers can bind, and builds the
 * exception that carries an engine's error. For each name from the parsed statement,
 * MakeBindValues looks up the parameter, insists that it is bound, and has BindValueOf sort its
 * value into the integer, float or bytes slot by data type.
 */
#include "db/sql/driver.h"

#include <cmath>

#include "db/sql/params.h"
#include "db/sql/sqlconsts.h"
#include "db/sql/sqlerrors.h"
#include "rtl/sysutils.h"

namespace vcl {

// The exception text gains a Statement line when there is a statement; the bare engine message,
// the statement and the code are also kept apart in their own fields.
ESQLError::ESQLError(const std::string& engineMessage, const std::string& statement, std::string errorCode)
    : EDatabaseError(statement.empty() ? engineMessage : engineMessage + "\nStatement: " + statement),
      FEngineMessage(engineMessage), FStatement(statement), FErrorCode(std::move(errorCode)) {}

namespace {
TSqlBindValue BindValueOf(const TParam& p) {
    TSqlBindValue v;
    v.Type = p.DataType();
    v.Null = p.IsNull();
    // Returning here skips the conversions, but the type stays set, so a driver can still declare
    // a typed NULL.
    if (v.Null) return v;
    switch (p.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: v.Int = p.AsLargeInt(); break;
    case ftBoolean: v.Int = p.AsBoolean() ? 1 : 0; break;
    case ftCurrency:
    // Raw is the amount times 10 000: 12.5 gives 125000, with no detour through a double.
    case ftBCD: v.Int = p.AsCurrency().Raw; break;
    case ftFloat: v.Float = p.AsFloat(); break;
    case ftDate:
    case ftTime:
    case ftDateTime: v.Float = p.AsDateTime(); break;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob:
    case ftBytes:
    case ftVarBytes: v.Bytes = p.AsString(); break;
    case ftUnknown: {
        // A value given without a type binds as what it holds.
        Variant value = p.Value();
        switch (value.VarType()) {
        case varString: v.Type = ftString; v.Bytes = value.AsString(); break;
        case varDouble:
        case varSingle: v.Type = ftFloat; v.Float = value.AsFloat(); break;
        case varDate: v.Type = ftDateTime; v.Float = value.AsDateTime(); break;
        case varBoolean: v.Type = ftBoolean; v.Int = value.AsBoolean() ? 1 : 0; break;
        case varCurrency: v.Type = ftCurrency; v.Int = value.AsCurrency().Raw; break;
        default: v.Type = ftLargeint; v.Int = value.AsInt64(); break;
        }
        break;
    }
    default:
        DatabaseError(Format(sqlconsts::SParamTypeUnsupported,
                             {p.Name(), TypeInfo<TFieldType>()->EnumName(p.DataType())}));
    }
    return v;
}
} // namespace

// The result matches names in length and order, so index i belongs to placeholder i + 1. A null
// params is accepted while names is empty; otherwise the first name raises.
std::vector<TSqlBindValue> MakeBindValues(const TParams* params, const std::vector<std::string>& names) {
    std::vector<TSqlBindValue> values;
    values.reserve(names.size());
    for (const std::string& name : names) {
        TParam* p = params ? params->FindParam(name) : nullptr;
        if (!p || !p->Bound()) DatabaseError(Format(sqlconsts::SNoParamValue, {name}));
        values.push_back(BindValueOf(*p));
    }
    return values;
}

} // namespace vcl
