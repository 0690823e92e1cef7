#pragma once

#include "IEC61850MasterMap.h"

#include <QDialog>

#include <memory>

class QAction;
class TfrmTagSet;
class TV730Config;

// The IEC 61850 client map editor of a device: which server variable feeds
// or takes which signal of the device. OK is refused while a row fails its
// checks.
class TfrmIEC61850MasterTagMap final : public QDialog
{
    Q_OBJECT

public:
    TfrmIEC61850MasterTagMap(QWidget* owner, TV730Config* config);
    ~TfrmIEC61850MasterTagMap() override;

    TIEC61850MasterMap& Map() { return *m_map; }
    TfrmTagSet* Frame() const { return m_frame; }
    // A map of a newer editor: the error box over the owner, the dialog
    // closed with cancel, and false.
    bool LoadMap(const QString& text, bool withDescriptions);
    QString SaveMap(bool withDescriptions) { return m_map->SaveMap(withDescriptions); }

    QAction* BtnInsertRecord() const { return m_add; }
    QAction* BtnJumptoLine() const { return m_insert; }
    QAction* BtnDeleteRecord() const { return m_delete; }
    QAction* BtnRecycle() const { return m_clear; }
    QAction* ImportItem() const { return m_import; }
    QAction* ExportItem() const { return m_export; }

    void ClearTable();
    // OK: the checks first.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TfrmTagSet* m_frame;
    std::unique_ptr<TIEC61850MasterMap> m_map;
    QAction* m_add;
    QAction* m_insert;
    QAction* m_delete;
    QAction* m_clear;
    QAction* m_import = nullptr;
    QAction* m_export = nullptr;
};
