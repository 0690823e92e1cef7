/*
 * Declares a dialog that pairs a grid frame with a map object: the frame shows the rows, and the
 * map loads, changes and saves them as text.
 */
#pragma once

#include "TagBankMap.h"

#include <QDialog>

#include <memory>

class QAction;
class TfrmTagSet;
class TV730Config;

// The signal bank map editor: per row a discrete output signal and the banks
// 1..32 it belongs to.
class TFormTagBank final : public QDialog
{
    Q_OBJECT

public:
    TFormTagBank(QWidget* owner, TV730Config* config);
    ~TFormTagBank() override;

    TTagBankMap& Map() { return *m_map; }
    bool LoadMap(const QString& text) { return m_map->LoadMap(text); }
    QString SaveMap() { return m_map->SaveMap(); }

    TfrmTagSet* Frame() const { return m_frame; }
    QAction* BtnInsertRecord() const { return m_add; }
    // The action that runs AddRow(true); BtnInsertRecord is the one for AddRow(false).
    QAction* BtnJumptoLine() const { return m_insert; }
    QAction* BtnDeleteRecord() const { return m_delete; }
    QAction* BtnRecycle() const { return m_clear; }

    void AddRow(bool insert);
    void ClearTable();

private:
    TfrmTagSet* m_frame;
    // Built from m_frame's table, so it must stay declared after m_frame.
    std::unique_ptr<TTagBankMap> m_map;
    QAction* m_add;
    QAction* m_insert;
    QAction* m_delete;
    QAction* m_clear;
};
