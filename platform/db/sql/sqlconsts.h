/*
 * Holds the message texts of the SQL layer as constants that need no initialisation at run time.
 * Texts with %s are templates: callers such as TSQLDataSet::StoreValue pass them to Format with a
 * list of strings that fill the places from left to right. The number and order of the places are
 * therefore part of each constant's contract, and changing them means changing the callers as
 * well.
 */
#pragma once
// Messages of the SQL layer, in one place so that they read alike.

namespace vcl::sqlconsts {
inline constexpr const char* SParamNotFound = "Parameter '%s' not found";
inline constexpr const char* SNoParamValue = "No value for parameter '%s'";
inline constexpr const char* SParamTypeUnsupported = "Parameter '%s' has a type that cannot be bound: %s";
inline constexpr const char* SDatabaseNotFound =
    "Database '%s' not found: no TDatabase, alias, folder or SQLite database file has that name";
inline constexpr const char* SNoDatabaseName = "No database name given";
inline constexpr const char* SDuplicateDatabaseName = "Duplicate database name '%s'";
inline constexpr const char* SDatabaseOpen = "Cannot perform this operation on an open database";
inline constexpr const char* SDatabaseClosed = "Cannot perform this operation on a closed database";
inline constexpr const char* SUnknownDriver = "Unknown database driver '%s'";
inline constexpr const char* SNoDriver = "Database '%s' names no driver and no alias";
inline constexpr const char* SAliasNotFound = "Alias '%s' not found";
inline constexpr const char* SAliasExists = "Alias '%s' already exists";
// Takes the database name first, then the name of the parameter it lacks.
inline constexpr const char* SMissingParam = "Database '%s' needs the parameter %s";
inline constexpr const char* SPasswordInParams =
    "Database '%s': a PASSWORD in Params is not accepted; give it in OnLogin or in the credentials file";
inline constexpr const char* SInTransaction = "A transaction is already active";
inline constexpr const char* SNotInTransaction = "No transaction is active";
inline constexpr const char* SEmptySQL = "No SQL statement available";
inline constexpr const char* SNoResultSet = "The statement returned no result set: %s";
// Filled with value, field, type, in that order. The next message takes value, type, field, so the
// two argument lists cannot be swapped although both hold three strings.
inline constexpr const char* SValueOutOfRange = "Value %s of field '%s' is out of the range of its type %s";
inline constexpr const char* SInvalidColumnValue = "'%s' is not a valid %s value for field '%s'";
// The second place takes the mode found on the file; 0600 means read and write for the owner and
// nothing for anyone else.
inline constexpr const char* SCredentialsUnsafe =
    "Credentials file '%s' is not private to its owner (mode %s); it must be mode 0600";
inline constexpr const char* SCredentialsNotOwned = "Credentials file '%s' does not belong to the current user";
inline constexpr const char* SCredentialsNotFile = "Credentials file '%s' is not a regular file";
inline constexpr const char* SCredentialsUnreadable = "Credentials file '%s' cannot be read: %s";
inline constexpr const char* SInvalidTableName = "Invalid table name '%s'";
inline constexpr const char* STableNotFound = "Table '%s' does not exist";
inline constexpr const char* SNoRowLocator =
    "Table '%s' cannot be opened as a table: it has no single integer primary key and its rows have no row identity";
inline constexpr const char* SNoPrimaryKey = "Table '%s' has no primary key: its rows cannot be changed";
inline constexpr const char* SRowGone = "Record/Key deleted: table '%s' has no row with that key any more";
} // namespace vcl::sqlconsts
