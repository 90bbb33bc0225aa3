#pragma once
// TXBaseFilterTable: a TTable whose Filter is written in the xBase dialect of the
// Advantage-style tables instead of the classic one:
//
//   TRIM(UPPER(Name)) == 'SMITH' .AND. Qty > 5 AND Born >= CTOD('01/02/1990')
//
// Character fields read as their text padded to the field's width, as xBase does, so `==`
// compares whole padded values and `=` is "starts with". RECNO() is the record number.
// AND, OR and NOT may also be written without the dots.
// FilterOptions do not apply: the dialect says case and partial matching itself (UPPER, =
// versus ==). OnFilterRecord works as for every dataset.

#include "db/tables/table.h"

namespace vcl {

class TXBaseFilterTable : public TTable {
    VCL_CLASS(TXBaseFilterTable, TTable)
public:
    explicit TXBaseFilterTable(TComponent* owner);
    ~TXBaseFilterTable() override;

protected:
    std::unique_ptr<TRecordFilter> CreateFilter(const std::string& text, const std::vector<TFilterField>& fields,
                                                TFilterOptions options) override;

private:
    class TFilter;
};

} // namespace vcl
