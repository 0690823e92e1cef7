#pragma once

#include "MBSlaveMap.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QTabWidget;
class QToolButton;
class TfrmTagSet;
class TV730Config;

// The register map editor of a Modbus slave export: the holding and input
// register tables on two pages, the row commands, the "VX730" preset and the
// export and import of "*.modbusmap" files.
class TfrmMBSlaveTagMap final : public QDialog
{
    Q_OBJECT

public:
    TfrmMBSlaveTagMap(QWidget* owner, TV730Config* config);
    ~TfrmMBSlaveTagMap() override;

    TMBSlaveMap& Map() { return *m_map; }
    void SetDescription(const QString& description) { m_map->Description = description; }
    // A map of a newer editor: the error box, the dialog closed with cancel,
    // and false.
    bool LoadMap(const QString& text, bool withDescriptions);
    QString SaveMap(bool withDescriptions) { return m_map->SaveMap(withDescriptions); }

    TfrmTagSet* Frame(TMBSlaveMap::TPage page) const { return page == TMBSlaveMap::pgHolding ? m_holding : m_input; }
    QTabWidget* RzPageControl1() const { return m_pages; }
    QCheckBox* CheckBox1() const { return m_useInput; }
    QAction* BtnInsertRecord() const { return m_add; }
    QAction* BtnJumptoLine() const { return m_insert; }
    QAction* BtnDeleteRecord() const { return m_delete; }
    QAction* BtnRecycle() const { return m_clear; }
    QAction* PresetVX730() const { return m_preset; }
    QAction* ImportItem() const { return m_import; }
    QAction* ExportItem() const { return m_export; }

    // The menu commands as the user gives them.
    void ClearTable();
    void Preset();
    void ExportToFile();
    void ImportFromFile();

private:
    TMBSlaveMap::TPage currentPage() const;
    bool ask(const QString& caption, const QString& text, int icon);
    void useInputChanged();

    TV730Config* m_config;
    TfrmTagSet* m_holding;
    TfrmTagSet* m_input;
    std::unique_ptr<TMBSlaveMap> m_map;
    QTabWidget* m_pages;
    QCheckBox* m_useInput;
    QAction* m_add;
    QAction* m_insert;
    QAction* m_delete;
    QAction* m_clear;
    QAction* m_preset;
    QAction* m_import;
    QAction* m_export;
};
