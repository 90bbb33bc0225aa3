#pragma once
// TDataSource and TDataLink: how controls and other components follow a dataset.

#include <vector>

#include "db/core/dataset.h"

namespace vcl {

class TDataSource;

using TDataChangeEvent = TEvent<void(TObject* Sender, TField* Field)>;

// Follows the dataset of a data source. A link that shows several records (a grid) asks
// for BufferCount records and reads row i by setting ActiveRecord to i.
class TDataLink : public TPersistent {
    VCL_CLASS(TDataLink, TPersistent)
public:
    TDataLink() = default;
    ~TDataLink() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on);
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int count);
    // The current record's row among this link's rows; setting it moves the dataset's active
    // buffer so that fields read that row (browse state only).
    int ActiveRecord() const;
    void SetActiveRecord(int row);
    // Rows this link can show now.
    int RecordCount() const;
    // Puts the dataset in edit mode when the data source allows it; true when editing.
    bool Edit();
    // Asks the control to write its pending value (UpdateData), once per update.
    void UpdateRecord();
    int MoveBy(int distance);
    // Rows scrolled in the dataset's window (called by the dataset).
    void WindowScrolled(int distance);
    void DataEvent(TDataEvent event, std::intptr_t info);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { (void)distance; DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField** field) { (void)field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) { (void)field; }
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void UpdateState();
    void SetActive(bool active);
    void SetEditing(bool editing);
    void AdjustFirstRecord();

    TDataSource* FDataSource = nullptr;
    int FBufferCount = 1;
    int FFirstRecord = 0;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

class TDataSource : public TComponent {
    VCL_CLASS(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataset);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool on) { FAutoEdit = on; }
    // The dataset's state, or dsInactive when there is none or the source is disabled.
    TDataSetState State() const { return FState; }
    void Edit();
    bool IsLinkedTo(TDataSet* dataset) const;

    TDataChangeEvent OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TDataChangeEvent e) { FOnDataChange = std::move(e); }
    TNotifyEvent OnStateChange() const { return FOnStateChange; }
    void SetOnStateChange(TNotifyEvent e) { FOnStateChange = std::move(e); }
    TNotifyEvent OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TNotifyEvent e) { FOnUpdateData = std::move(e); }

    const std::vector<TDataLink*>& DataLinks() const { return FDataLinks; }
    void DataEvent(TDataEvent event, std::intptr_t info);

    static void Publish(TPublisher<TDataSource>& p) {
        p.Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true);
        p.Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
        p.Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true);
        p.Property("OnDataChange", &TDataSource::OnDataChange, &TDataSource::SetOnDataChange);
        p.Property("OnStateChange", &TDataSource::OnStateChange, &TDataSource::SetOnStateChange);
        p.Property("OnUpdateData", &TDataSource::OnUpdateData, &TDataSource::SetOnUpdateData);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataLink;
    void AddDataLink(TDataLink* link);
    void RemoveDataLink(TDataLink* link);
    void UpdateState();

    TDataSet* FDataSet = nullptr;
    std::vector<TDataLink*> FDataLinks;
    TDataSetState FState = dsInactive;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataChangeEvent FOnDataChange;
    TNotifyEvent FOnStateChange, FOnUpdateData;
};

} // namespace vcl
