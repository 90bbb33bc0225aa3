#pragma once
// Messages of the tables, the session and the engine API, in one place.

namespace vcl::tableconsts {
inline constexpr const char* SNoTableName = "Missing TableName property";
inline constexpr const char* SUnknownTableType = "Cannot tell the table type of '%s'; set TableType";
inline constexpr const char* SASCIINotSupported = "ASCII text tables are not supported";
inline constexpr const char* STableMissing = "Table '%s' does not exist: there is neither %s nor %s";
inline constexpr const char* STableFileExists = "Cannot rename table '%s': '%s' already exists";
inline constexpr const char* SRenameFailed = "Cannot rename '%s' to '%s': %s";
inline constexpr const char* SUnknownDatabase = "Unknown database '%s': it is neither an alias nor a folder";
inline constexpr const char* SAliasFolderMissing = "The folder '%s' of alias '%s' does not exist";
inline constexpr const char* SDuplicateAlias = "Alias '%s' already exists";
inline constexpr const char* SUnknownAlias = "Unknown alias '%s'";
inline constexpr const char* SInvalidAliasName = "Invalid alias name '%s'";
inline constexpr const char* SInvalidAliasParam = "Invalid parameter '%s' for alias '%s'";
inline constexpr const char* SUnknownDriver = "Unknown driver '%s'";
inline constexpr const char* SNoIndex = "No index currently active";
inline constexpr const char* SNoIndexForFields = "No index for fields '%s'";
inline constexpr const char* SIndexNotFound = "Index '%s' not found";
inline constexpr const char* SNotIndexField = "Field '%s' is not indexed and cannot be modified";
inline constexpr const char* STooManyKeyValues = "%d values given for an index of %d fields";
inline constexpr const char* SNoFieldsForTable = "Cannot create table '%s' without field definitions";
inline constexpr const char* SFieldNeedsSize = "Field '%s' needs a size";
inline constexpr const char* SFieldTypeNotStored = "Field '%s' of type %s cannot be stored in a %s table";
inline constexpr const char* SFieldTypeMismatch = "Field '%s' is %s in the dataset but %s in table '%s'";
inline constexpr const char* SRecordDeleted = "Record/Key deleted (record %d of '%s')";
inline constexpr const char* STableBusy = "Table is busy";
inline constexpr const char* SServerStructure =
    "%s is not available for table '%s' of SQL database '%s': change its structure with SQL (TDatabase::Execute)";
} // namespace vcl::tableconsts
