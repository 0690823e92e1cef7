#pragma once

#include "MBMasterMap.h"

#include <QDialog>

#include <memory>

class QAction;
class TfrmTagSet;
class TV730Config;

// The register map editor of a polled Modbus device: the rows with their
// signals, the row commands and the import and export of "*.mbmastermap"
// files. OK is refused while a row fails its checks.
class TfrmMBMasterTagMap final : public QDialog
{
    Q_OBJECT

public:
    TfrmMBMasterTagMap(QWidget* owner, TV730Config* config);
    ~TfrmMBMasterTagMap() override;

    TMBMasterMap& Map() { return *m_map; }
    TfrmTagSet* Frame() const { return m_frame; }
    // A map of a newer editor: the error box, the dialog closed with cancel,
    // and false.
    bool LoadMap(const QString& text, bool withDescriptions);
    QString SaveMap(bool withDescriptions) { return m_map->SaveMap(withDescriptions); }

    QAction* BtnInsertRecord() const { return m_add; }
    QAction* BtnJumptoLine() const { return m_insert; }
    QAction* BtnDeleteRecord() const { return m_delete; }
    QAction* BtnRecycle() const { return m_clear; }
    QAction* ImportItem() const { return m_import; }
    QAction* ExportItem() const { return m_export; }

    void ClearTable();
    void ExportToFile();
    void ImportFromFile();
    // OK: the checks first.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ask(const QString& caption, const QString& text, int icon);
    bool chooseFile(bool open, QString& fileName);

    TfrmTagSet* m_frame;
    std::unique_ptr<TMBMasterMap> m_map;
    QAction* m_add;
    QAction* m_insert;
    QAction* m_delete;
    QAction* m_clear;
    QAction* m_import;
    QAction* m_export;
};
