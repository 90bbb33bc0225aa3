/*
 * Supplies the message texts that the table code passes to its error calls. Most hold %s or %d
 * places, which Format fills in the order the arguments are listed, so rewording a text must keep
 * the number, kind and order of its places, or the callers have to change with it. The constants
 * are inline and constexpr: the header can be included anywhere without duplicate definitions, and
 * the texts are ready before any code runs.
 */
#pragma once
// Messages of the tables, the session and the engine API, in one place.

namespace vcl::tableconsts {
inline constexpr const char* SNoTableName = "Missing TableName property";
inline constexpr const char* SUnknownTableType = "Cannot tell the table type of '%s'; set TableType";
inline constexpr const char* SASCIINotSupported = "ASCII text tables are not supported";
// Takes the table name, then the .db and .dbf paths that were tried.
inline constexpr const char* STableMissing = "Table '%s' does not exist: there is neither %s nor %s";
// First the table's current path, then the file in the way, which may differ in case from the name
// asked for.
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
// Takes the whole field list, not the one field at fault; SelectServerOrder also raises it when a
// listed field is a blob.
inline constexpr const char* SNoIndexForFields = "No index for fields '%s'";
inline constexpr const char* SIndexNotFound = "Index '%s' not found";
inline constexpr const char* SNotIndexField = "Field '%s' is not indexed and cannot be modified";
inline constexpr const char* STooManyKeyValues = "%d values given for an index of %d fields";
inline constexpr const char* SNoFieldsForTable = "Cannot create table '%s' without field definitions";
inline constexpr const char* SFieldNeedsSize = "Field '%s' needs a size";
inline constexpr const char* SFieldTypeNotStored = "Field '%s' of type %s cannot be stored in a %s table";
// Order of the places: field, type in the dataset, type in the table, table name. Swapped types
// would go unnoticed, as both are strings.
inline constexpr const char* SFieldTypeMismatch = "Field '%s' is %s in the dataset but %s in table '%s'";
inline constexpr const char* SRecordDeleted = "Record/Key deleted (record %d of '%s')";
inline constexpr const char* STableBusy = "Table is busy";
inline constexpr const char* SCopyTypeNotHeld = "Field '%s' of type %s cannot be copied into a %s table";
inline constexpr const char* SBatchNoSource = "The batch move has no Source dataset";
inline constexpr const char* SBatchNoDestination = "The batch move has no Destination table";
inline constexpr const char* SBatchSameDataSet = "The batch move's Source and Destination are the same dataset";
inline constexpr const char* SBatchNoSourceField = "Mappings name the field '%s', which the source does not have";
inline constexpr const char* SBatchNoDestField = "Mappings name the field '%s', which table '%s' does not have";
inline constexpr const char* SBatchTwoValues = "Mappings give field '%s' of table '%s' more than one value";
inline constexpr const char* SBatchNotWritable = "Field '%s' of table '%s' takes no values (%s)";
inline constexpr const char* SBatchNoKey = "Table '%s' has neither a primary index nor an index order to match records on";
inline constexpr const char* SBatchKeyUnmapped = "Key field '%s' of table '%s' takes no value from the source";
inline constexpr const char* SBatchCopyOpen = "Cannot copy into table '%s' while it is open";
inline constexpr const char* SBatchReadOnly = "Table '%s' cannot be modified";
inline constexpr const char* SBatchKeyViol = "Key violation in table '%s': a record with %s exists already";
inline constexpr const char* SBatchProblem = "Field '%s' of table '%s' cannot take %s";
inline constexpr const char* SBatchRefused = "Field '%s' of table '%s' cannot take the value of field '%s': %s";
inline constexpr const char* SBatchKeyRefused = "The key of table '%s' cannot take the source's values: %s";
inline constexpr const char* SBatchProgress = "Records copied: %d";
// The first place takes the refused method's name, such as AddIndex; the table name and the
// database name follow.
inline constexpr const char* SServerStructure =
    "%s is not available for table '%s' of SQL database '%s': change its structure with SQL (TDatabase::Execute)";
} // namespace vcl::tableconsts
