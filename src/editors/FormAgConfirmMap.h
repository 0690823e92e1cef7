#pragma once

#include "AgConfirmMap.h"

#include <QDialog>

#include <memory>

class QAction;
class TfrmTagSet;
class TV730Config;

// The list of discrete inputs of a confirmation device: one signal a row, at
// most ten added by the user.
class TFormAgConfirm final : public QDialog
{
    Q_OBJECT

public:
    TFormAgConfirm(QWidget* owner, TV730Config* config);
    ~TFormAgConfirm() override;

    TAgConfirmMap& Map() { return *m_map; }
    TfrmTagSet* Frame() const { return m_frame; }
    bool LoadMap(const QString& text) { return m_map->LoadMap(text); }
    QString SaveMap() { return m_map->SaveMap(); }

    QAction* BtnInsertRecord() const { return m_add; }
    QAction* BtnJumptoLine() const { return m_insert; }
    QAction* BtnDeleteRecord() const { return m_delete; }
    QAction* BtnRecycle() const { return m_clear; }

    void AddRow(bool insert);
    void ClearTable();

private:
    TfrmTagSet* m_frame;
    std::unique_ptr<TAgConfirmMap> m_map;
    QAction* m_add;
    QAction* m_insert;
    QAction* m_delete;
    QAction* m_clear;
};
