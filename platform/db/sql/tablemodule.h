#pragma once
// The tables of a folder as SQLite virtual tables: every file a table engine reads
// (db/engine: dBASE .dbf, ...) can be queried by its file name, with or without the
// extension ("customer", "CUSTOMER", "customer.dbf"), on a connection made by
// OpenFolderConnection (driver STANDARD of TDatabase).
//
// The module "zorva_table" opens the table shared and read-only, and reads it through the
// engine record by record as SQLite steps (nothing is loaded ahead of the statement), each
// column decoded only when SQLite asks for it: values as SQLite holds them (text, integers, reals; dates, times and timestamps as
// ISO text; memos as text, binary memos as blobs), deleted records left out, the rowid the
// record number. Constraints =, <, <=, >, >= on the first field of a field index are
// answered through that index (not for indexes with a condition, unique or descending
// ones; case-insensitive ones for = only); SQLite checks every row it gets once more, so
// an index only narrows the search. The tables cannot be changed through SQL.

#include <string>

struct sqlite3;

namespace vcl {

// Makes the module known to `db`, for the table files of `folder`: a virtual table made
// with another path (CREATE VIRTUAL TABLE ... USING zorva_table('/elsewhere/x.dbf')) is
// refused, and none can be used from a trigger or view of a database file.
void RegisterTableModule(sqlite3* db, const std::string& folder);
// Creates the virtual table `name` on `db` when `folder` holds a table file by that name
// (the exact file name, else a case-insensitive match, with or without the extension of a
// registered engine). Returns false when there is none.
bool AttachFolderTable(sqlite3* db, const std::string& folder, const std::string& name);

} // namespace vcl
