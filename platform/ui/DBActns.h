#pragma once
// Dataset actions: commands on the dataset of a data source (move, insert, edit, post,
// cancel, delete, refresh). A data-aware control offers them its data source, so a button
// or menu item bound to one of them works on whatever data-aware control is focused; with a
// DataSource of its own the action serves that source alone.

#include "platform/ui/ActnList.h"

class TDataSource;
class TDataSet;

class TDataSetAction : public TAction {
    QV_CLASS(TDataSetAction, TAction)
    explicit TDataSetAction(TComponent* AOwner) : TAction(AOwner) {}
    ~TDataSetAction() override;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* Value);
    // A data source (the action's own when set) that has a dataset.
    bool HandlesTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The command on the dataset and whether it is possible now.
    virtual void RunOn(TDataSet* DataSet) = 0;
    virtual bool PossibleOn(TDataSet* DataSet) = 0;

private:
    TDataSource* dataSource_ = nullptr;
};

#define QV_DATASET_ACTION(Name)                                          \
    class Name : public TDataSetAction {                                 \
        QV_CLASS(Name, TDataSetAction)                                   \
        explicit Name(TComponent* AOwner) : TDataSetAction(AOwner) {}    \
                                                                         \
    protected:                                                           \
        void RunOn(TDataSet* DataSet) override;                          \
        bool PossibleOn(TDataSet* DataSet) override;                     \
    };

QV_DATASET_ACTION(TDataSetFirst)
QV_DATASET_ACTION(TDataSetPrior)
QV_DATASET_ACTION(TDataSetNext)
QV_DATASET_ACTION(TDataSetLast)
QV_DATASET_ACTION(TDataSetInsert)
QV_DATASET_ACTION(TDataSetDelete)
QV_DATASET_ACTION(TDataSetEdit)
QV_DATASET_ACTION(TDataSetPost)
QV_DATASET_ACTION(TDataSetCancel)
QV_DATASET_ACTION(TDataSetRefresh)

#undef QV_DATASET_ACTION
