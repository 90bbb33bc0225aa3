/*
 * Moves records from a source dataset into a table, by appending, matching on a key or building a
 * new table, and counts the outcome on the component. TBatchMove holds settings and counters; its
 * Execute makes one TRun on the stack, which holds the field pairs, key fields and side tables of
 * that call. TRun prepares either the destination itself or a new table in a work folder, and both
 * ways then run MoveRecords, which takes one source record at a time. The pairs must be complete
 * before the key is selected, because the key pairs point into them. Cleanup hangs on scope
 * guards, which run in the reverse order of their declaration.
 */
#include "db/tables/batchmove.h"

#include <exception>

#include "db/tables/detail/dbiobjects.h"
#include "db/tables/detail/movefields.h"
#include "db/tables/detail/tablework.h"
#include "db/tables/session.h"
#include "db/tables/table.h"
#include "db/tables/tableconsts.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {

// Runs `F` when the scope ends; while an exception is on its way, a second one is dropped.
template <typename F>
class TFinally {
public:
    // The count taken here is the baseline for the destructor. Comparing with it, not with zero,
    // keeps a guard working normally when it is itself made during the unwinding of an earlier
    // exception.
    explicit TFinally(F f) : FF(std::move(f)), FExceptions(std::uncaught_exceptions()) {}
    // Destructors are noexcept by default, so without noexcept(false) an error raised by the
    // cleanup on a normal exit would end the program instead of reaching the caller.
    ~TFinally() noexcept(false) {
        if (std::uncaught_exceptions() == FExceptions) {
            FF();
            return;
        }
        // The scope is being left by an exception. A second one escaping from here would call
        // std::terminate, so the first is the one the caller sees.
        try {
            FF();
        } catch (...) {
        }
    }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F FF;
    int FExceptions;
};

// Calculated and lookup fields have another kind: they have no stored value of their own, so they
// are left out of the default pairs and refused as mapped destinations.
bool IsDataField(const TField* f) { return f->FieldKind() == fkData; }

// Decides in Copy which failures to open the old table are ignored because the table is to be
// replaced anyway. A code not listed here ends the copy before anything is made.
bool IsCorruption(DBIResult code) {
    return code == DBIERR_HEADERCORRUPT || code == DBIERR_FILECORRUPT || code == DBIERR_MEMOCORRUPT ||
           code == DBIERR_INDEXCORRUPT || code == DBIERR_BLOBFILEMISSING;
}

// Looks at the extension alone, ignoring case: "bad.DBF" gives dBASE, "bad.db" and "bad" give
// Paradox.
std::string DriverOfName(const std::string& name) {
    return SameText(ExtractFileExt(name), ".dbf") ? szDBASE : szPARADOX;
}

} // namespace

// One Execute: the fields paired up, the tables opened for it, the counts as they grow.
class TBatchMove::TRun {
public:
    // Both pointers are dereferenced here, so TBatchMove::Execute has to check them for null
    // first.
    explicit TRun(TBatchMove& move) : M(move), FSource(*move.FSource), FDest(*move.FDestination) {}

    void Execute() {
        if (!FSource.Active()) {
            FSource.Open();
            FCloseSource = true;
        } else {
            FSource.CheckBrowseMode();
        }
        // Declared before enableSource and so run after it: the controls are enabled again first,
        // then the source is closed. FCloseSource is set only after Open succeeded, so a source
        // that failed to open is not closed.
        TFinally closeSource([&] {
            if (FCloseSource) FSource.Close();
        });
        FSource.DisableControls();
        TFinally enableSource([&] { FSource.EnableControls(); });
        if (M.FMode == batCopy) Copy();
        else MoveInto();
    }

private:
    enum TSideKind { skKeyViol, skProblem, skChanged };
    struct TPair {
        TField* Dest = nullptr;
        TField* Source = nullptr;
    };
    // A table that keeps rejected or replaced records, made when its first record comes.
    struct TSide {
        std::unique_ptr<TTable> Table;
        std::vector<TField*> From;
    };

    // ---- the field pairs ----

    std::vector<TField*> DataFields(const TDataSet& ds) const {
        std::vector<TField*> out;
        for (TField* f : ds.Fields())
            if (IsDataField(f)) out.push_back(f);
        return out;
    }

    // (destination name, source field) for each mapped field, in Mappings order.
    std::vector<std::pair<std::string, TField*>> Mapped() const {
        // A line is split at its first '=' and both halves are trimmed: " CUSTNO = ID " gives the
        // name CUSTNO and the field ID. Without '=', substr takes the whole line and the name
        // serves for both sides. Blank lines are skipped. One source field may feed several
        // destinations, but a destination named twice, in whatever case, raises an error.
        std::vector<std::pair<std::string, TField*>> out;
        const TStrings& lines = *M.FMappings;
        for (int i = 0; i < lines.Count(); ++i) {
            std::string line = Trim(lines.Strings(i));
            if (line.empty()) continue;
            std::size_t eq = line.find('=');
            std::string dest = Trim(line.substr(0, eq));
            std::string source = eq == std::string::npos ? dest : Trim(line.substr(eq + 1));
            TField* f = FSource.FindField(source);
            if (!f) DatabaseError(Format(tableconsts::SBatchNoSourceField, {source}));
            for (const auto& [name, field] : out)
                if (SameText(name, dest)) DatabaseError(Format(tableconsts::SBatchTwoValues, {dest, FDest.TableName()}));
            out.emplace_back(dest, f);
        }
        return out;
    }

    // Builds the pairs for the modes that work on the existing destination; Copy makes its own.
    // Mapped fields are checked strictly and raise an error when unusable, while the default
    // pairing silently passes over fields that do not fit.
    std::vector<TPair> PairFields(TTable& target) const {
        std::vector<TPair> pairs;
        if (M.FMappings->Count() > 0 && M.FMode != batCopy) {
            for (const auto& [name, source] : Mapped()) {
                TField* dest = target.FindField(name);
                if (!dest) DatabaseError(Format(tableconsts::SBatchNoDestField, {name, FDest.TableName()}));
                if (!IsDataField(dest))
                    DatabaseError(Format(tableconsts::SBatchNotWritable, {dest->FieldName(), FDest.TableName(), "it is not stored"}));
                if (dest->DataType() == ftAutoInc)
                    DatabaseError(Format(tableconsts::SBatchNotWritable,
                                         {dest->FieldName(), FDest.TableName(), "the engine fills it"}));
                pairs.push_back({dest, source});
            }
            return pairs;
        }
        std::vector<TField*> sources = DataFields(FSource), dests = DataFields(target);
        // An autoincrement destination still uses up its position. With sources (NO, NAME) and
        // destinations (ID autoincrement, NAME), NO is dropped and NAME goes to NAME; nothing
        // shifts to fill the gap.
        if (M.FMode == batAppend || M.FMode == batCopy) {
            for (std::size_t i = 0; i < sources.size() && i < dests.size(); ++i)
                if (dests[i]->DataType() != ftAutoInc) pairs.push_back({dests[i], sources[i]});
            return pairs;
        }
        for (TField* dest : dests) {
            TField* source = FSource.FindField(dest->FieldName());
            if (source && IsDataField(source) && dest->DataType() != ftAutoInc) pairs.push_back({dest, source});
        }
        return pairs;
    }

    // ---- progress ----

    // Reports the records read so far; false when the callback asks to stop.
    bool Report() {
        // Set before the callback is looked at, so MoveRecords can tell whether the current count
        // has been reported already, even when nobody listens.
        FReported = FRead;
        if (!FProgress) return true;
        CBPROGRESSDesc p;
        p.iPercentDone = -1;
        p.szMsg = Format(tableconsts::SBatchProgress, {FRead});
        if (FProgress(p) != cbrABORT) return true;
        M.FAborted = true;
        return false;
    }

    // ---- the records ----

    // Moves the source records into `target` with the pairs made for it.
    void MoveRecords(TTable& target) {
        // Must be filled before the first MoveOne, because Keep builds the tables for refused
        // records from this list.
        FSourceFields = DataFields(FSource);
        if (M.FRecordCount <= 0) FSource.First();
        // FRead counts refused and unmatched records too, so RecordCount limits what is read, not
        // what is moved. Next runs before the limit is tested again: with RecordCount 3 and the
        // source on its fifth record, records 5, 6 and 7 are read and the source is left on 8.
        while (!FSource.Eof() && (M.FRecordCount <= 0 || FRead < M.FRecordCount)) {
            MoveOne(target);
            ++FRead;
            FSource.Next();
            if (FRead % kProgressInterval == 0 && !Report()) return;
        }
        // Avoids reporting the same count twice: 250 records give reports at 100, 200 and 250, 200
        // records only at 100 and 200, and an empty source gives one report of 0. An abort
        // answered to this last report still sets FAborted, and Copy then discards the finished
        // copy.
        if (FRead != FReported || FRead == 0) Report();
    }

    // Handles one source record. All pairs are tested for fit before anything is touched, so a
    // value known not to fit is refused before a destination record is edited, deleted or added.
    void MoveOne(TTable& target) {
        for (const TPair& p : FPairs) {
            std::string why = dbi::Misfit(*p.Source, *p.Dest);
            if (!why.empty()) {
                Problem(Format(tableconsts::SBatchProblem, {p.Dest->FieldName(), FDest.TableName(), why}));
                return;
            }
        }
        if (M.FMode == batAppend || M.FMode == batCopy) {
            if (Write(target, true)) ++M.FMovedCount;
            return;
        }
        std::vector<Variant> key;
        for (const TPair* p : FKeyPairs) key.push_back(p->Source->AsVariant());
        // The same key as both ends of the range leaves just the destination records equal to it.
        // An engine error is caught first and passed on, since it says nothing about the value;
        // other exceptions mean that the value cannot serve as a key, and count as a problem of
        // this record.
        try {
            target.SetRange(key, key);
        } catch (const EDBEngineError&) {
            throw;
        } catch (const Exception& e) {
            Problem(Format(tableconsts::SBatchKeyRefused, {FDest.TableName(), e.Message()}));
            return;
        }
        bool matched = false, rejected = false;
        {
            // The inner block ends the range before the append below, so the new record is not
            // added while the destination is still limited to the key.
            TFinally cancelRange([&] { target.CancelRange(); });
            target.First();
            // Several destination records can share a key when the matching index is not a primary
            // one. If three match, FChangedCount grows by three but FMovedCount by one, as it
            // counts source records.
            while (!target.Eof() && !rejected) {
                matched = true;
                // Has to come before Delete or Edit, because it copies the destination's current
                // record with its old values.
                Keep(FChanged, skChanged, M.FChangedTableName);
                if (M.FMode == batDelete) {
                    target.Delete();
                    ++M.FChangedCount;
                    // Delete leaves the cursor on the record that followed, so calling Next as
                    // well would skip one.
                    continue;
                }
                target.Edit();
                if (!Write(target, false)) {
                    rejected = true;
                    break;
                }
                ++M.FChangedCount;
                target.Next();
            }
        }
        // A refused record has already been counted by Write through KeyViol or Problem. It must
        // not count as moved, nor be appended.
        if (rejected) return;
        if (matched) {
            ++M.FMovedCount;
        } else if (M.FMode == batAppendUpdate) {
            if (Write(target, true)) ++M.FMovedCount;
        }
    }

    // Stores the paired values in a new record (append) or the edited one; false when the
    // record was refused (and counted).
    bool Write(TTable& target, bool append) {
        // For a replacement the caller has already put the target into edit mode. On every failure
        // below the pending record is cancelled, so the target is left ready for the next one.
        if (append) target.Append();
        for (const TPair& p : FPairs) {
            try {
                dbi::CopyFieldValue(*p.Source, *p.Dest);
            } catch (const EDBEngineError&) {
                // An engine failure while copying a value is no fault of the value, so it ends the
                // move whatever AbortOnProblem says. Other exceptions refuse this record only.
                target.Cancel();
                throw;
            } catch (const Exception& e) {
                target.Cancel();
                Problem(Refused(p, e.Message()));
                return false;
            }
        }
        try {
            target.Post();
        } catch (const EDBEngineError& e) {
            // Read before Cancel, which throws away the record whose key values the message shows.
            std::string keyText = KeyText();
            target.Cancel();
            if (e.ErrorCode() == DBIERR_KEYVIOL) {
                // Without known key fields KeyText is empty, and the engine's own message is used.
                KeyViol(keyText.empty() ? e.Message() : Format(tableconsts::SBatchKeyViol, {FDest.TableName(), keyText}));
                return false;
            }
            if (e.ErrorCode() == DBIERR_MAXVALERR) {
                Problem(FinalPaths(e.Message()));
                return false;
            }
            throw;
        } catch (...) {
            target.Cancel();
            throw;
        }
        return true;
    }

    // The engine's message about the copy being made names the file it will become.
    std::string FinalPaths(std::string message) const {
        // The path is set only by Copy. For the other modes this test is also what ends the
        // search: an empty string is found at every position, so the loop would never finish.
        if (FWorkPath.empty()) return message;
        for (std::size_t at = message.find(FWorkPath); at != std::string::npos; at = message.find(FWorkPath, at))
            message.replace(at, FWorkPath.size(), FFinalPath);
        return message;
    }

    // Names both fields and the table, so the message can be traced to a line of the mappings.
    std::string Refused(const TPair& p, const std::string& why) const {
        return Format(tableconsts::SBatchRefused, {p.Dest->FieldName(), FDest.TableName(), p.Source->FieldName(), why});
    }

    // "ID = 10" or "CITY = 'Bern', NAME = 'Adams'": the key of the record being posted.
    std::string KeyText() const {
        std::string text;
        for (TField* f : FKeyFields) {
            if (!text.empty()) text += ", ";
            bool quoted = IsStringType(f->DataType());
            std::string value = f->IsNull() ? "blank" : quoted ? "'" + f->AsString() + "'" : f->AsString();
            text += f->FieldName() + " = " + value;
        }
        return text;
    }

    // Counts and keeps the record before it raises, so the record that stops the move is in the
    // count and in the side table too. When it returns, the caller skips the record and goes on.
    void KeyViol(const std::string& message) {
        ++M.FKeyViolCount;
        Keep(FKeyViols, skKeyViol, M.FKeyViolTableName);
        if (M.FAbortOnKeyViol) throw EDBEngineError(DBIERR_KEYVIOL, message);
    }

    // Works as KeyViol does. The exception carries DBIERR_MAXVALERR for every kind of problem, so
    // only the message tells them apart.
    void Problem(const std::string& message) {
        ++M.FProblemCount;
        Keep(FProblems, skProblem, M.FProblemTableName);
        if (M.FAbortOnProblem) throw EDBEngineError(DBIERR_MAXVALERR, message);
    }

    // Adds the current source record (rejections) or destination record (changes) to `side`.
    void Keep(TSide& side, TSideKind kind, const std::string& name) {
        if (name.empty()) return;
        if (!side.Table) {
            // Rejections keep the source's fields, changes the fields of the table being written
            // to. FTarget must therefore be set before records move.
            side.From = kind == skChanged ? DataFields(*FTarget) : FSourceFields;
            auto t = std::make_unique<TTable>(nullptr);
            t->SetDatabaseName(FDest.DatabaseName());
            t->SetTableName(name);
            std::string driver = DriverOfName(name);
            if (ExtractFileExt(name).empty()) t->SetTableType(ttParadox);
            // Fields are defined in the order of From, and the copy below relies on it: field i of
            // the side table takes its value from From[i].
            for (TField* f : side.From) dbi::DefineCopiedField(t->FieldDefs(), f->FieldName(), *f, driver);
            t->CreateTable();
            t->Open();
            // Handed over only after the table was created and opened. If either fails, `side`
            // stays without a table and the half-made one is freed here.
            side.Table = std::move(t);
        }
        TTable& t = *side.Table;
        t.Append();
        for (std::size_t i = 0; i < side.From.size(); ++i) dbi::CopyFieldValue(*side.From[i], *t.Fields()[static_cast<int>(i)]);
        t.Post();
    }

    // ---- the modes ----

    void MoveInto() {
        if (FDest.Active()) {
            FDest.CheckBrowseMode();
        } else {
            FDest.Open();
            FCloseDest = true;
        }
        TFinally closeDest([&] {
            if (FCloseDest) FDest.Close();
        });
        if (!FDest.CanModify()) DatabaseError(Format(tableconsts::SBatchReadOnly, {FDest.TableName()}));
        FDest.DisableControls();
        TFinally enableDest([&] { FDest.EnableControls(); });
        FTarget = &FDest;
        // Needs the cursor of the open destination, so it cannot move above the Open.
        FProgress = dbi::ProgressFor(FDest.Handle());
        FPairs = PairFields(FDest);
        // Both settings are saved before SelectKey may replace them. Its change of order is its
        // last step, so when it raises an error there is nothing to put back.
        std::string oldIndexName = FDest.IndexName(), oldIndexFields = FDest.IndexFieldNames();
        bool reordered = SelectKey();
        // Runs before the controls are enabled and before the table is closed. A destination that
        // is no longer active is left alone.
        TFinally restoreOrder([&] {
            if (!reordered || !FDest.Active()) return;
            if (!oldIndexFields.empty()) FDest.SetIndexFieldNames(oldIndexFields);
            else FDest.SetIndexName(oldIndexName);
        });
        MoveRecords(FDest);
        CloseSides();
    }

    // Finds the key fields and, for the matching modes, puts the destination in their order;
    // true when the order changed.
    bool SelectKey() {
        std::vector<std::string> names;
        const TIndexDefs& defs = FDest.IndexDefs();
        // The first primary index with fields supplies the key. Failing that, the fields of the
        // index now ordering the table do.
        for (int i = 0; i < defs.Count() && names.empty(); ++i)
            if (defs.Items(i)->Options().Contains(ixPrimary) && !defs.Items(i)->Fields().empty())
                names = SplitFieldNames(defs.Items(i)->Fields());
        bool primary = !names.empty();
        if (!primary)
            for (int i = 0; i < FDest.IndexFieldCount(); ++i)
                if (FDest.IndexFields(i)) names.push_back(FDest.IndexFields(i)->FieldName());
        for (const std::string& n : names)
            if (TField* f = FDest.FindField(n)) FKeyFields.push_back(f);
        // Appending needs no match. The key fields were collected only so that KeyText can name
        // the key in a violation, and finding none is no error here.
        if (M.FMode == batAppend) return false;
        if (names.empty() || FKeyFields.size() != names.size())
            DatabaseError(Format(tableconsts::SBatchNoKey, {FDest.TableName()}));
        // Each key field must be the destination of some pair, or the range in MoveOne could not
        // be built. FKeyPairs follows the order of the key fields, as SetRange takes its values in
        // index order.
        for (TField* key : FKeyFields) {
            const TPair* found = nullptr;
            for (const TPair& p : FPairs)
                if (p.Dest == key) found = &p;
            if (!found) DatabaseError(Format(tableconsts::SBatchKeyUnmapped, {key->FieldName(), FDest.TableName()}));
            FKeyPairs.push_back(found);
        }
        bool inOrder = FDest.IndexFieldCount() >= static_cast<int>(FKeyFields.size());
        for (std::size_t i = 0; inOrder && i < FKeyFields.size(); ++i)
            inOrder = FDest.IndexFields(static_cast<int>(i)) == FKeyFields[i];
        // A primary key needs an index of exactly its own fields. With the key ORDERNO, ITEM and
        // the table ordered by ORDERNO, ITEM, DATE, the order is still changed, to "ORDERNO;ITEM".
        // For a key taken from the current index, matching leading fields are enough.
        if (inOrder && (!primary || FDest.IndexFieldCount() == static_cast<int>(FKeyFields.size()))) return false;
        std::string joined;
        for (const std::string& n : names) joined += (joined.empty() ? "" : ";") + n;
        FDest.SetIndexFieldNames(joined);
        return true;
    }

    // Builds the new table completely under another path and swaps it in at the end. An exception
    // or abort before ReplaceTable therefore leaves the destination's files untouched.
    void Copy() {
        if (FDest.Active()) DatabaseError(Format(tableconsts::SBatchCopyOpen, {FDest.TableName()}));
        hDBIDb db = FDest.DBSession().OpenDatabase(FDest.DatabaseName());
        TFinally closeDb([&] { FDest.DBSession().CloseDatabase(db); });
        TTableLocation target;
        // Looks first for an existing table, so that its real path and driver are used. Only when
        // there is none is a location worked out for a new one; other errors are passed on.
        try {
            target = LocateTable(db->Directory, FDest.TableName(), FDest.TableType(), true, db->DefaultDriver);
        } catch (const EDBEngineError& e) {
            if (e.ErrorCode() != DBIERR_NOSUCHTABLE) throw;
            target = LocateTable(db->Directory, FDest.TableName(), FDest.TableType(), false, db->DefaultDriver);
        }
        // Nobody may use the old table while its replacement is made; a damaged one is replaced.
        std::unique_ptr<TEngineTable> old;
        if (FileExists(target.Path)) {
            try {
                bool wasProtected = false;
                // Stays open exclusively until just before the swap. For a damaged table `old`
                // remains null, and the copy goes on without that hold.
                old = dbi::OpenTable(target, dbiREADWRITE, dbiOPENEXCL, wasProtected);
            } catch (const EDBEngineError& e) {
                if (!IsCorruption(e.ErrorCode())) throw;
            }
        }
        // Declared before `copy`, so the table object is destroyed first and does not outlive its
        // work folder.
        dbi::TWorkFolder work(db->Directory, "batchmove");
        std::string newPath = work.File(target.Path);
        FWorkPath = newPath;
        FFinalPath = target.Path;
        TTable copy(nullptr);
        copy.SetDatabaseName(FDest.DatabaseName());
        copy.SetTableName(newPath);
        copy.SetTableType(target.Driver == szDBASE ? ttDBase : ttParadox);
        copy.SetTableLevel(FDest.TableLevel());
        // Pairs of new field name and source field. Their order becomes the field order of the new
        // table, and the pairs made after Open rely on it to join field i of the copy with entry
        // i.
        std::vector<std::pair<std::string, TField*>> fields;
        if (M.FMappings->Count() > 0) {
            fields = Mapped();
        } else {
            for (TField* f : DataFields(FSource)) fields.emplace_back(f->FieldName(), f);
        }
        for (const auto& [name, source] : fields) dbi::DefineCopiedField(copy.FieldDefs(), name, *source, target.Driver);
        copy.CreateTable();
        copy.SetExclusive(true);
        copy.Open();
        FTarget = &copy;
        // The destination is closed and has no cursor to take a callback from, hence the null.
        FProgress = dbi::ProgressFor(nullptr);
        for (std::size_t i = 0; i < fields.size(); ++i) FPairs.push_back({copy.Fields()[static_cast<int>(i)], fields[i].second});
        try {
            MoveRecords(copy);
        } catch (...) {
            // Nothing of the copy takes the destination's place.
            M.FMovedCount = 0;
            throw;
        }
        // Closed before the abort test, so that neither way out leaves it open and ReplaceTable
        // finds its files released.
        copy.Close();
        if (M.FAborted) {
            M.FMovedCount = 0;
            return;
        }
        // The exclusive hold on the old files has to end before they can be replaced.
        if (old) old->Close();
        dbi::ReplaceTable(newPath, target.Path, target.Driver, db->Directory);
        // The definitions cached in the destination describe the table that was just replaced.
        // Marking them as not updated keeps the old fields and indexes from being used for the new
        // one.
        FDest.FieldDefs().SetUpdated(false);
        FDest.IndexDefs().SetUpdated(false);
        CloseSides();
    }

    // Reached only by a move that ran through, or by an aborted one that writes into the
    // destination itself. Otherwise the side tables go when the run is destroyed.
    void CloseSides() {
        for (TSide* side : {&FKeyViols, &FProblems, &FChanged})
            if (side->Table) side->Table->Close();
    }

    TBatchMove& M;
    TDataSet& FSource;
    TTable& FDest;
    TTable* FTarget = nullptr;  // where the records go: the destination, or the copy being made
    bool FCloseSource = false;
    bool FCloseDest = false;
    TEngineProgress FProgress;
    std::vector<TPair> FPairs;
    std::vector<TField*> FSourceFields;
    std::vector<TField*> FKeyFields;        // of the destination's key, in index order
    // These point at elements of FPairs, so FPairs must not grow or be reordered once SelectKey
    // has filled them.
    std::vector<const TPair*> FKeyPairs;    // the pairs that give the key's values
    std::string FWorkPath, FFinalPath;      // batCopy: the copy being made, and what it becomes
    Integer FRead = 0;                      // source records read
    Integer FReported = 0;
    TSide FKeyViols, FProblems, FChanged;
};

// ---- the component ----

TBatchMove::TBatchMove(TComponent* owner) : TComponent(owner), FMappings(std::make_unique<TStringList>()) {}

// Withdraws the free notifications, so that neither dataset goes on to notify a component that no
// longer exists.
TBatchMove::~TBatchMove() {
    SetSource(nullptr);
    SetDestination(nullptr);
}

// Each Default repeats the initial value of its field in the class declaration; the two have to be
// changed together.
void TBatchMove::Publish(TPublisher<TBatchMove>& p) {
    p.Property("AbortOnKeyViol", &TBatchMove::AbortOnKeyViol, &TBatchMove::SetAbortOnKeyViol).Default(true);
    p.Property("AbortOnProblem", &TBatchMove::AbortOnProblem, &TBatchMove::SetAbortOnProblem).Default(true);
    p.Property("ChangedTableName", &TBatchMove::ChangedTableName, &TBatchMove::SetChangedTableName);
    p.Property("Destination", &TBatchMove::Destination, &TBatchMove::SetDestination);
    p.Property("KeyViolTableName", &TBatchMove::KeyViolTableName, &TBatchMove::SetKeyViolTableName);
    p.Property("Mappings", &TBatchMove::Mappings, &TBatchMove::SetMappings);
    p.Property("Mode", &TBatchMove::Mode, &TBatchMove::SetMode).Default(batAppend);
    p.Property("ProblemTableName", &TBatchMove::ProblemTableName, &TBatchMove::SetProblemTableName);
    p.Property("RecordCount", &TBatchMove::RecordCount, &TBatchMove::SetRecordCount).Default(0);
    p.Property("Source", &TBatchMove::Source, &TBatchMove::SetSource);
}

// The source is referred to, not owned. FreeNotification asks it to announce its destruction, and
// the request to the previous source is withdrawn first.
void TBatchMove::SetSource(TDataSet* source) {
    if (source == FSource) return;
    if (FSource) RemoveFreeNotification(FSource);
    FSource = source;
    if (FSource) FSource->FreeNotification(this);
}

void TBatchMove::SetDestination(TTable* destination) {
    if (destination == FDestination) return;
    if (FDestination) RemoveFreeNotification(FDestination);
    FDestination = destination;
    if (FDestination) FDestination->FreeNotification(this);
}

// Clears a pointer when its dataset is destroyed, so a later Execute raises the missing source or
// destination error instead of using a dead object.
void TBatchMove::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FSource) FSource = nullptr;
    if (component == FDestination) FDestination = nullptr;
}

// The checks come before the counters are reset, so a call refused here leaves the results of the
// previous move readable. The counters live in the component and not in the run, which is why they
// are still there after an exception.
void TBatchMove::Execute() {
    if (!FSource) DatabaseError(tableconsts::SBatchNoSource);
    if (!FDestination) DatabaseError(tableconsts::SBatchNoDestination);
    if (static_cast<TDataSet*>(FDestination) == FSource) DatabaseError(tableconsts::SBatchSameDataSet);
    FMovedCount = FKeyViolCount = FProblemCount = FChangedCount = 0;
    FAborted = false;
    TRun run(*this);
    run.Execute();
}

} // namespace vcl
