/*
 * Connects the xBase expression language to a table's filtering. The table's field list is
 * converted to the parser's form and the text is compiled once; each record is then tested against
 * the compiled tree, with its record number supplied for RECNO().
 */
#include "db/tables/xbfiltertable.h"

#include "db/xbase/xbexpr.h"
#include "rtl/sysutils.h"

namespace vcl {

class TXBaseFilterTable::TFilter : public TRecordFilter {
public:
    TFilter(const TXBaseFilterTable& table, const std::string& text, const std::vector<TXBaseField>& fields)
        : FTable(table), FFilter(text, fields, FilterOptions()) {}
    bool Evaluate(const std::uint8_t* record) const override {
        TXBaseContext context;
        context.Record = record;
        context.RecNo = static_cast<std::int32_t>(FTable.GetBookmarkData(record));
        return FFilter.Evaluate(context);
    }

private:
    static TXBaseOptions FilterOptions() {
        TXBaseOptions options;
        options.WordOperators = true;
        return options;
    }
    // Held by reference, so the table must outlive the filter.
    const TXBaseFilterTable& FTable;
    TXBaseFilter FFilter;
};

TXBaseFilterTable::TXBaseFilterTable(TComponent* owner) : TTable(owner) {}

TXBaseFilterTable::~TXBaseFilterTable() {
    // Closing here keeps this class's overrides in reach; virtual calls made from the base
    // destructor would no longer get to them.
    if (Active()) Close();
}

std::unique_ptr<TRecordFilter> TXBaseFilterTable::CreateFilter(const std::string& text,
                                                               const std::vector<TFilterField>& fields,
                                                               TFilterOptions) {
    std::vector<TXBaseField> xfields;
    const auto& engine = EngineFields();
    for (const TFilterField& f : fields) {
        // Stays 0 for a field without a string description in the engine's list, and the slot's
        // size then serves as the width.
        std::int32_t width = 0;
        for (const TEngineFieldDesc& e : engine)
            if (SameText(e.Name, f.Name) && IsStringType(e.DataType)) width = e.Width;
        xfields.push_back({f.Name, f.Slot, width});
    }
    return std::make_unique<TFilter>(*this, text, xfields);
}

} // namespace vcl
