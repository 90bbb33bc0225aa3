// TTable: creating, emptying, renaming and deleting tables, and their indexes.

#include "db/core/dbconsts.h"
#include "db/tables/detail/dbiobjects.h"
#include "db/tables/detail/fieldmap.h"
#include "db/tables/detail/serverlink.h"
#include "db/tables/table.h"
#include "db/tables/tableconsts.h"
#include "rtl/sysutils.h"

namespace vcl {

TEngineProgress TTable::Progress() { return dbi::ProgressFor(FHandle.get()); }

// Locates the closed table's files, hands the result back through location, and opens them
// read-write with no other user allowed. The callers close the returned table themselves.
std::unique_ptr<TEngineTable> TTable::OpenExclusive(TTableLocation& location) {
    location = LocateFiles(true);
    bool wasProtected = false;
    return dbi::OpenTable(location, dbiREADWRITE, dbiOPENEXCL, wasProtected);
}

// Works on file tables only, with the table closed. The definitions are turned into engine
// descriptors first and the file is written by one Create call near the end, so an error while
// they are built leaves the disk untouched.
void TTable::CreateTable() {
    CheckInactive();
    if (IsServerDatabase()) ServerStructureError("CreateTable");
    if (FTableType == ttFoxPro) DBIError(DBIERR_NOTSUPPORTED, "Cannot create a FoxPro table: new .dbf tables are dBASE tables (TableType ttDBase)");
    // Field definitions take precedence: the Fields list is read only when there are none. Just
    // its fkData fields are added, so calculated fields get no column.
    if (FieldDefs().Count() == 0) {
        if (Fields().Count() == 0) Error(Format(tableconsts::SNoFieldsForTable, {FTableName}));
        // Persistent fields define the table.
        for (TField* f : Fields())
            if (f->FieldKind() == fkData) FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    std::vector<TEngineFieldDesc> fields;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef* def = FieldDefs().Items(i);
        fields.push_back(dbi::EngineField(def->Name(), def->DataType(), def->Size(), def->Precision(), def->Required()));
    }
    std::vector<TEngineIndexDesc> indexes;
    for (int i = 0; i < IndexDefs().Count(); ++i) {
        const TIndexDef* def = IndexDefs().Items(i);
        // An expression index hands the engine its expression where a plain one hands its field
        // list.
        bool expression = def->Options().Contains(ixExpression);
        indexes.push_back(dbi::EngineIndex(def->Name(), expression ? def->Expression() : def->Fields(), def->Options()));
    }
    TTableLocation location = LocateFiles(false);
    TEngineCreateOptions options;
    options.TableLevel = FTableLevel;
    options.Overwrite = true;
    NewEngineTable(location.Driver)->Create(location.Path, fields, indexes, options);
    FieldDefs().SetUpdated(false);
}

void TTable::DeleteTable() {
    CheckInactive();
    if (IsServerDatabase()) ServerStructureError("DeleteTable");
    TTableLocation location = LocateFiles(true);
    NewEngineTable(location.Driver)->DeleteTable(location.Path);
}

// Four cases: a SQL table or a file table, each open or closed. Open ones settle a pending edit
// before the rows go and end with First; closed ones borrow a connection or an exclusive handle
// for just this call.
void TTable::EmptyTable() {
    if (FServer) {
        CheckBrowseMode();
        std::unique_ptr<TSqlStatement> st =
            FServer->Database()->Connection().Prepare("DELETE FROM " + FServer->Cursor().Info().QualifiedName);
        st->Execute({});
        // The DELETE ran beside the cursor, which may still hold rows it had read, so it is
        // refreshed before First positions on it.
        FServer->Cursor().Refresh();
        First();
        return;
    }
    if (!Active() && IsServerDatabase()) {
        TDatabase* db = vcl::OpenDatabase(DatabaseName());
        try {
            TServerTableInfo info = ReadServerTable(db->Connection(), FTableName);
            db->Connection().Prepare("DELETE FROM " + info.QualifiedName)->Execute({});
        } catch (...) {
            vcl::CloseDatabase(db);
            throw;
        }
        vcl::CloseDatabase(db);
        return;
    }
    if (Active()) {
        CheckBrowseMode();
        FHandle->Table->Empty();
        ResetCounts();
        First();
        return;
    }
    TTableLocation location;
    auto table = OpenExclusive(location);
    table->Empty();
    table->Close();
}

void TTable::RenameTable(const std::string& newName) {
    CheckInactive();
    if (IsServerDatabase()) ServerStructureError("RenameTable");
    TTableLocation from = LocateFiles(true);
    // The type comes from the driver found, so a new name without an extension stays with the same
    // engine: ORDERS.dbf renamed to SALES becomes SALES.dbf, even when FTableType left the choice
    // open.
    TTableType type = from.Driver == szDBASE ? (FTableType == ttFoxPro ? ttFoxPro : ttDBase) : ttParadox;
    TTableLocation to = LocateTable(Directory(), newName, type, false);
    RenameTableFamily(from.Path, to.Path, from.Driver);
    FTableName = newName;
}


void TTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options) {
    if (FServer || (!Active() && IsServerDatabase())) ServerStructureError("AddIndex");
    TEngineIndexDesc index = dbi::EngineIndex(name, fields, options);
    // Shared by the open and closed paths. A false result means the build was stopped and becomes
    // an error, so neither path goes on to update the index definitions.
    auto build = [&](TEngineTable& table, const TEngineProgress& progress) {
        if (!table.AddIndex(index, progress))
            DBIError(DBIERR_ABORTED, "Building index '" + name + "' of table '" + table.FileName() + "' was aborted");
    };
    if (Active()) {
        CheckBrowseMode();
        build(*FHandle->Table, Progress());
        FillDefs();
        return;
    }
    TTableLocation location;
    auto table = OpenExclusive(location);
    build(*table, dbi::ProgressFor(nullptr));
    table->Close();
    // No open handle is left to read the indexes back from, so the definitions are marked stale
    // and GetIndexNames updates them when next called.
    IndexDefs().SetUpdated(false);
}

void TTable::DeleteIndex(const std::string& name) {
    if (FServer || (!Active() && IsServerDatabase())) ServerStructureError("DeleteIndex");
    if (Active()) {
        CheckBrowseMode();
        // FIndexCursor works on this index while it orders the table, so the index has to stay
        // until another order is chosen.
        if (FIndexCursor && SameText(FIndexCursor->Index().Name, name))
            Error("Cannot delete index '" + name + "': it orders the table");
        FHandle->Table->DeleteIndex(name);
        FillDefs();
        return;
    }
    TTableLocation location;
    auto table = OpenExclusive(location);
    table->DeleteIndex(name);
    table->Close();
    IndexDefs().SetUpdated(false);
}

void TTable::GetIndexNames(TStrings& list) {
    // A closed table may hold stale definitions, for instance after AddIndex, and updates them
    // first; an open one uses what it has.
    if (!Active() && !IndexDefs().Updated()) IndexDefs().Update();
    list.BeginUpdate();
    list.Clear();
    for (int i = 0; i < IndexDefs().Count(); ++i)
        if (!IndexDefs().Items(i)->Name().empty()) list.Add(IndexDefs().Items(i)->Name());
    list.EndUpdate();
}

} // namespace vcl
