#pragma once
// TBatchMove: moves the records of any dataset (a TQuery, a TTable, a memory dataset ...)
// into a table, as one operation.
//
//   TBatchMove move(nullptr);
//   move.SetSource(&query);                  // opened (and closed again) when inactive
//   move.SetDestination(&table);
//   move.SetMode(batAppendUpdate);
//   move.Mappings()->Add("CUSTNO=ID");       // destination field = source field
//   move.Execute();                          // MovedCount, KeyViolCount ... tell what happened
//
// Modes:
//   batAppend        appends every source record.
//   batUpdate        replaces the values of the destination records whose key matches.
//   batAppendUpdate  replaces where the key matches, appends the others.
//   batDelete        deletes the destination records whose key matches.
//   batCopy          makes the destination anew with the source's fields and copies every
//                    record into it.
// The key is the destination's primary index (a Paradox key); a table without one is matched
// on the index that orders it (IndexName or IndexFieldNames), and without either the matching
// modes raise EDatabaseError. Every source value a key field needs must be mapped. Source
// records of batUpdate and batDelete that match nothing are skipped (counted nowhere).
//
// Mappings: lines "DEST=SOURCE" (a destination field takes the values of a source field) or
// "NAME" (the same name on both sides); destination fields left out are blank in appended
// records and keep their values in replaced ones. Without Mappings, batAppend pairs the
// fields by position (the first source field with the first destination field, and so on,
// as far as both have fields) and the other modes by name (each destination field with the
// source field of its name, when there is one). Only data fields count for these defaults;
// destination fields the engine fills (autoincrement) are left to it. batCopy makes a field
// for each mapped source field, under the destination's name for it, in Mappings order.
//
// batCopy: the new table has the types the destination's table type holds for the source
// fields (see the table in movefields.cpp; text wider than the type allows becomes a memo, and
// a Paradox table holds 64-bit integers as numbers) and no indexes. It is written in a work
// folder beside the old one and put in its place only once complete, as restructures are,
// so the old table (or none) stays while the copy runs and after it fails or is aborted. The
// destination must be closed; its field and index definitions are read anew when next needed.
//
// Records that cannot go in are counted: a key violation (an appended record whose key
// exists) in KeyViolCount, a problem (a value the destination field cannot hold: text longer
// than the field, a number outside its range or with decimals for a whole-number field, text
// that is no value of the field's type, a blank required field) in ProblemCount. Such a record
// is not moved; with AbortOnKeyViol / AbortOnProblem (the default) the first one ends Execute
// with EDBEngineError (DBIERR_KEYVIOL / DBIERR_MAXVALERR) naming the table and the field or
// key. What was moved before stays (but see batCopy), and the counts include the record that
// stopped the move.
// KeyViolTableName / ProblemTableName name tables of the destination's database (Paradox
// unless the name ends in .dbf) that receive those source records, and ChangedTableName one
// that receives the destination records as they were before being replaced or deleted; each
// is made (replacing a table of that name) when its first record comes, and not at all
// without one.
//
// Progress: every kProgressInterval source records, and once at the end, the engine's
// progress callback (DbiRegisterCallBack: the destination cursor's own, else the session's)
// hears "Records copied: N", N the source records read so far, with iPercentDone -1. A
// cbrABORT answer stops the move without an exception: Aborted() is true, what was moved
// stays and the counts say how much. A batCopy that is aborted or fails puts nothing in
// place (MovedCount 0) and leaves the old table, or none, as it was.
//
// RecordCount 0 moves every record from the source's first; a positive RecordCount moves at
// most that many from the source's current record. A source or destination that Execute
// had to open is closed again; a source that was open is left on the record after the last
// one read (or at its end), a destination that was open in its own order (a range it had
// is cancelled by the matching modes).

#include <memory>
#include <string>

#include "db/core/dataset.h"
#include "rtl/component.h"
#include "rtl/strings.h"

namespace vcl {

class TTable;

VCL_ENUM(TBatchMode, batAppend, batUpdate, batAppendUpdate, batDelete, batCopy)

class TBatchMove : public TComponent {
    VCL_CLASS(TBatchMove, TComponent)
public:
    // Source records between two progress reports.
    static constexpr Integer kProgressInterval = 100;

    explicit TBatchMove(TComponent* owner);
    ~TBatchMove() override;

    // ---- what moves where ----
    TDataSet* Source() const { return FSource; }
    void SetSource(TDataSet* source);
    TTable* Destination() const { return FDestination; }
    void SetDestination(TTable* destination);
    TBatchMode Mode() const { return FMode; }
    void SetMode(TBatchMode mode) { FMode = mode; }
    // "DEST=SOURCE" or "NAME" lines; empty: by position (batAppend) or by name.
    TStrings* Mappings() const { return FMappings.get(); }
    void SetMappings(TStrings* mappings) { FMappings->Assign(mappings); }
    // 0: every record from the first; n > 0: at most n from the current one.
    Integer RecordCount() const { return FRecordCount; }
    void SetRecordCount(Integer count) { FRecordCount = count; }
    bool AbortOnKeyViol() const { return FAbortOnKeyViol; }
    void SetAbortOnKeyViol(bool on) { FAbortOnKeyViol = on; }
    bool AbortOnProblem() const { return FAbortOnProblem; }
    void SetAbortOnProblem(bool on) { FAbortOnProblem = on; }
    const std::string& KeyViolTableName() const { return FKeyViolTableName; }
    void SetKeyViolTableName(const std::string& name) { FKeyViolTableName = name; }
    const std::string& ProblemTableName() const { return FProblemTableName; }
    void SetProblemTableName(const std::string& name) { FProblemTableName = name; }
    const std::string& ChangedTableName() const { return FChangedTableName; }
    void SetChangedTableName(const std::string& name) { FChangedTableName = name; }

    // Runs the move. Raises EDatabaseError when Source or Destination is missing, they are
    // the same dataset, a mapping names a field that does not exist, or a matching mode finds
    // no key; EDBEngineError for the first rejected record when the Abort... flag says so.
    void Execute();

    // ---- what the last Execute did ----
    // Source records applied: appended, replacing, deleting or copied.
    Integer MovedCount() const { return FMovedCount; }
    // Source records refused for a key that exists already.
    Integer KeyViolCount() const { return FKeyViolCount; }
    // Source records refused for a value the destination cannot hold.
    Integer ProblemCount() const { return FProblemCount; }
    // Destination records replaced or deleted.
    Integer ChangedCount() const { return FChangedCount; }
    // Whether the progress callback stopped the move.
    bool Aborted() const { return FAborted; }

    static void Publish(TPublisher<TBatchMove>& p);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    class TRun;
    friend class TRun;

    TDataSet* FSource = nullptr;
    TTable* FDestination = nullptr;
    TBatchMode FMode = batAppend;
    std::unique_ptr<TStringList> FMappings;
    Integer FRecordCount = 0;
    bool FAbortOnKeyViol = true;
    bool FAbortOnProblem = true;
    std::string FKeyViolTableName;
    std::string FProblemTableName;
    std::string FChangedTableName;
    Integer FMovedCount = 0;
    Integer FKeyViolCount = 0;
    Integer FProblemCount = 0;
    Integer FChangedCount = 0;
    bool FAborted = false;
};

} // namespace vcl
