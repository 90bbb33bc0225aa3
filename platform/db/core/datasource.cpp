/*
 * Carries a dataset's state and events to whatever displays it, and requests such as editing back
 * the other way. A data source caches the dataset's state, counting as inactive while disabled,
 * and passes events to its links. Each link derives its active and editing flags from that cached
 * state and calls virtual hooks when they change. A link shows a slice of the dataset's buffer
 * window, starting at FFirstRecord, which has to be realigned before rows are read after a change.
 * Links do not own their source, nor the source its links, so both sides unregister on
 * destruction.
 */
#include "db/core/datasource.h"

#include <algorithm>

#include "db/core/dbconsts.h"

namespace vcl {

// ---- TDataLink ----

TDataLink::~TDataLink() { SetDataSource(nullptr); }

// The old source drops the link before the new one registers it, so each recounts its dataset's
// buffers from a correct list. UpdateState comes last because it reads the new source.
void TDataLink::SetDataSource(TDataSource* source) {
    if (source == FDataSource) return;
    if (FDataSource) FDataSource->RemoveDataLink(this);
    FDataSource = source;
    if (FDataSource) FDataSource->AddDataLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool on) {
    if (on == FReadOnly) return;
    FReadOnly = on;
    UpdateState();
}

void TDataLink::SetBufferCount(int count) {
    count = std::max(count, 1);
    if (count == FBufferCount) return;
    FBufferCount = count;
    // The dataset resizes its window first, since AdjustFirstRecord works from the resulting
    // record counts.
    if (TDataSet* ds = DataSet(); ds && FActive) {
        ds->UpdateBufferCount();
        AdjustFirstRecord();
    }
}

int TDataLink::ActiveRecord() const {
    TDataSet* ds = DataSet();
    if (!FActive || !ds) return 0;
    return ds->ActiveRecord() - FFirstRecord;
}

void TDataLink::SetActiveRecord(int row) {
    if (TDataSet* ds = DataSet(); FActive && ds) ds->SetActiveRecord(row + FFirstRecord);
}

int TDataLink::RecordCount() const {
    TDataSet* ds = DataSet();
    if (!FActive || !ds) return 0;
    int n = ds->BufferedRecordCount() - FFirstRecord;
    // A record being inserted into an empty dataset still gets a row to be shown in.
    if (ds->State() == dsInsert && n <= 0) n = 1;
    return std::clamp(n, 0, FBufferCount);
}

bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    // FEditing changes only through UpdateState, so this reports the outcome of the request; it
    // stays false for a read-only link.
    return FEditing;
}

void TDataLink::UpdateRecord() {
    // Stops recursion when UpdateData itself triggers another update. The flag is also cleared on
    // an exception, otherwise later updates would be skipped.
    if (FUpdating) return;
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

int TDataLink::MoveBy(int distance) {
    TDataSet* ds = DataSet();
    return ds ? ds->MoveBy(distance) : 0;
}

void TDataLink::WindowScrolled(int distance) {
    // Shifts the slice with the buffers: with FFirstRecord 3 and distance 1 it becomes 2, never
    // below 0.
    FFirstRecord = std::max(FFirstRecord - distance, 0);
}

void TDataLink::AdjustFirstRecord() {
    TDataSet* ds = DataSet();
    if (!ds || !FActive) {
        FFirstRecord = 0;
        return;
    }
    int active = ds->ActiveRecord();
    // Moves the slice just far enough to contain the active record: with 5 rows starting at 0 and
    // active record 7, it starts at 3 and covers 3 to 7.
    if (active < FFirstRecord) FFirstRecord = active;
    else if (active >= FFirstRecord + FBufferCount) FFirstRecord = active - FBufferCount + 1;
    // Show as many rows as the window holds.
    int buffered = ds->BufferedRecordCount();
    // With 6 buffered records, 5 rows and a start of 4, only 2 rows would be filled, so the start
    // drops to 1.
    if (FFirstRecord > 0 && buffered - FFirstRecord < FBufferCount)
        FFirstRecord = std::max(buffered - FBufferCount, 0);
    if (FFirstRecord > active) FFirstRecord = active;
    FFirstRecord = std::max(FFirstRecord, 0);
}

void TDataLink::SetActive(bool active) {
    if (active == FActive) return;
    FActive = active;
    // Reset before the hook runs, so ActiveChanged sees rows counted from the window's start.
    FFirstRecord = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool editing) {
    if (editing == FEditing) return;
    FEditing = editing;
    EditingChanged();
}

void TDataLink::UpdateState() {
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    SetEditing(FDataSource && !FReadOnly &&
               (FDataSource->State() == dsEdit || FDataSource->State() == dsInsert || FDataSource->State() == dsSetKey));
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
    // Handled ahead of the active check, because this event is what activates an inactive link.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive) return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!DataSet()->ControlsDisabled()) RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange: {
        AdjustFirstRecord();
        DataSetChanged();
        break;
    }
    case deDataSetScroll: {
        int before = ActiveRecord();
        AdjustFirstRecord();
        (void)before;
        DataSetScrolled(static_cast<int>(info));
        break;
    }
    case deLayoutChange:
        AdjustFirstRecord();
        LayoutChanged();
        break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField**>(info)); break;
    default: break;
    }
}

// ---- TDataSource ----

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    // Detaching the dataset first turns the links inactive while they are still attached. Each
    // later SetDataSource(nullptr) erases its link from FDataLinks, which ends the loop.
    SetDataSet(nullptr);
    while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataset) {
    if (dataset == FDataSet) return;
    if (dataset && IsLinkedTo(dataset)) throw EDatabaseError(dbconsts::SCircularDataLink);
    if (FDataSet) {
        FDataSet->RemoveDataSource(this);
        RemoveFreeNotification(FDataSet);
    }
    FDataSet = dataset;
    if (FDataSet) {
        FDataSet->FreeNotification(this);
        FDataSet->AddDataSource(this);
    }
    UpdateState();
}

void TDataSource::SetEnabled(bool on) {
    if (on == FEnabled) return;
    FEnabled = on;
    UpdateState();
}

bool TDataSource::IsLinkedTo(TDataSet*) const { return false; }

void TDataSource::Edit() {
    // FState is dsBrowse only while a dataset is attached and the source enabled, so FDataSet
    // needs no null check.
    if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

void TDataSource::AddDataLink(TDataLink* link) {
    FDataLinks.push_back(link);
    if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
    FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), link), FDataLinks.end());
    if (FDataSet && !FDataSet->IsDestroying()) FDataSet->UpdateBufferCount();
}

void TDataSource::UpdateState() {
    TDataSetState state = (FDataSet && FEnabled) ? FDataSet->State() : dsInactive;
    if (state == FState) return;
    bool activeChanged = (state == dsInactive) != (FState == dsInactive);
    // Stored before the links are told, since they read it back through State(). The loop runs
    // over a copy because a hook may detach links, and OnStateChange fires once they are up to
    // date.
    FState = state;
    std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* link : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end()) link->UpdateState();
    (void)activeChanged;
    FOnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    // Past this point handlers run before the links, so OnUpdateData comes ahead of the controls'
    // own UpdateData. A null field in OnDataChange means the change is not tied to one field.
    if (FState == dsInactive) return;
    switch (event) {
    case deFieldChange:
        FOnDataChange(this, reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        FOnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        FOnUpdateData(this);
        break;
    default:
        break;
    }
    // A link may remove itself or others while it is told.
    std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* link : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end()) link->DataEvent(event, info);
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    // The dataset is going away, so the pointer is cleared before UpdateState, which then yields
    // dsInactive and deactivates the links.
    if (operation == opRemove && component == FDataSet) {
        FDataSet->RemoveDataSource(this);
        FDataSet = nullptr;
        UpdateState();
    }
}

} // namespace vcl
