/*
 * Fills a folder with a customer table and an order table of made-up rows, then reports what is
 * there. Each table is checked by itself: one that exists is kept as it is, one that doesn't is
 * defined, created and filled from a repeatable number sequence. Both are then opened again for
 * their record counts, so the result describes the stored data, whether made now or found.
 */
#include "demodata.h"

#include <cstdint>

#include "db/tables/table.h"
#include "rtl/datetime.h"
#include "rtl/files.h"

namespace demo {
using namespace vcl;

namespace {
constexpr int kCustomers = 2000;
constexpr int kOrders = 5000;

// A fixed sequence, so every first run makes the same data.
class TSequence {
public:
    std::uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low bits of
        // such a generator repeat after short cycles, so the shift drops eight of them.
        FState = FState * 1664525u + 1013904223u;
        return FState >> 8;
    }
    // Gives 0 to n - 1; n is the divisor, so it must be above zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t FState = 20261222u;
};

const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Eva", "Frank", "Greta", "Hugo", "Ines", "Jonas",
                              "Karla", "Leo", "Mila", "Nils", "Olga", "Paul"};
const char* const kLast[] = {"Smith", "Goldsmith", "Adams", "Miller", "Smithers", "Kim", "Brown", "Jones",
                             "Taylor", "Wilson", "Moore", "Clark", "Lewis", "Walker", "Hall", "Young"};
const char* const kCities[] = {"Springfield", "Riverton", "Lakeside", "Hillview", "Oakdale", "Fairport",
                               "Brookfield", "Greenville"};
const char* const kItems[] = {"Paper A4", "Ink cartridge", "Stapler", "Desk lamp", "Notebook", "Pencil set",
                              "Monitor stand", "Keyboard", "Mouse", "Cable"};
} // namespace

TDemoTables EnsureDemoTables(const std::string& folder) {
    TDemoTables result;
    result.Folder = IncludeTrailingPathDelimiter(folder);
    ForceDirectories(result.Folder);
    // Shared by both loops: orders made along with the customers continue the sequence, while
    // orders made alone start it afresh and get different rows.
    TSequence seq;

    TTable customers(nullptr);
    customers.SetDatabaseName(result.Folder);
    customers.SetTableName("customer.dbf");
    if (!customers.Exists()) {
        customers.FieldDefs().Add("CUSTNO", ftInteger, 0, true);
        customers.FieldDefs().Add("NAME", ftString, 30);
        customers.FieldDefs().Add("CITY", ftString, 20);
        customers.FieldDefs().Add("SINCE", ftDate);
        customers.FieldDefs().Add("ACTIVE", ftBoolean);
        customers.IndexDefs().Add("BYNAME", "NAME", {});
        customers.CreateTable();
        customers.Open();
        for (int i = 1; i <= kCustomers; ++i) {
            customers.Append();
            customers.FieldByName("CUSTNO")->SetAsInteger(i);
            // The bounds passed to Below are the array lengths, so a name or city added above
            // needs its bound changed too.
            customers.FieldByName("NAME")->SetAsString(std::string(kFirst[seq.Below(16)]) + " " + kLast[seq.Below(16)]);
            customers.FieldByName("CITY")->SetAsString(kCities[seq.Below(8)]);
            customers.FieldByName("SINCE")->SetAsDateTime(EncodeDate(2015, 1, 1) + seq.Below(3650));
            // Only 0 out of 0 to 4 means inactive, so about four customers in five are active.
            customers.FieldByName("ACTIVE")->SetAsBoolean(seq.Below(5) != 0);
            customers.Post();
        }
        customers.FlushBuffers();
        customers.Close();
        result.Created = true;
    }

    TTable orders(nullptr);
    orders.SetDatabaseName(result.Folder);
    orders.SetTableName("orders.db");
    if (!orders.Exists()) {
        orders.FieldDefs().Add("ORDERNO", ftInteger, 0, true);
        orders.FieldDefs().Add("CUSTNO", ftInteger, 0, true);
        orders.FieldDefs().Add("ITEM", ftString, 30);
        orders.FieldDefs().Add("QTY", ftSmallint);
        orders.FieldDefs().Add("AMOUNT", ftCurrency);
        orders.FieldDefs().Add("ORDERED", ftDate);
        orders.IndexDefs().Add("", "ORDERNO", {ixPrimary, ixUnique});
        orders.IndexDefs().Add("BYCUST", "CUSTNO", {});
        orders.CreateTable();
        orders.Open();
        for (int i = 1; i <= kOrders; ++i) {
            orders.Append();
            orders.FieldByName("ORDERNO")->SetAsInteger(i);
            // Gives 1 to 2000, the same range as the customer numbers written above.
            orders.FieldByName("CUSTNO")->SetAsInteger(1 + seq.Below(kCustomers));
            orders.FieldByName("ITEM")->SetAsString(kItems[seq.Below(10)]);
            int qty = 1 + seq.Below(20);
            orders.FieldByName("QTY")->SetAsInteger(qty);
            // The unit price runs from 1.25 to 41.24, so 20 pieces cost at most 824.80.
            orders.FieldByName("AMOUNT")->SetAsFloat(qty * (1.25 + seq.Below(4000) / 100.0));
            orders.FieldByName("ORDERED")->SetAsDateTime(EncodeDate(2024, 1, 1) + seq.Below(720));
            orders.Post();
        }
        orders.FlushBuffers();
        orders.Close();
        result.Created = true;
    }

    customers.Open();
    result.Customers = customers.RecordCount();
    customers.Close();
    orders.Open();
    result.Orders = orders.RecordCount();
    orders.Close();
    return result;
}

} // namespace demo
