#pragma once
// The demo's tables: customers (dBASE) and orders (Paradox), made on first run.

#include <string>

namespace demo {

struct TDemoTables {
    std::string Folder;
    int Customers = 0;
    int Orders = 0;
    bool Created = false;  // made now rather than found
};

// Makes the tables in `folder` unless they are there already.
TDemoTables EnsureDemoTables(const std::string& folder);

} // namespace demo
