#pragma once

#include "WQTagInfoList.h"

#include <QDialog>

#include <memory>

class QAction;
class QTreeView;
class TSNMPMapModel;
class TV730Config;
class TV730CustomProperty;
class TfrmTagSelDlg;

// "Конфигурация SNMP": the 64 indexes of the SNMP map, each choosing one of
// the collected signals through the signal choice dialog; OK stores the 64
// lines into the property.
class TfrmSNMPConfig final : public QDialog
{
    Q_OBJECT

public:
    TfrmSNMPConfig(TV730Config& config, TV730CustomProperty& property, QWidget* owner = nullptr);
    ~TfrmSNMPConfig() override;

    TSNMPMapModel& Model() const { return *m_model; }
    QTreeView* tlRegMap() const { return m_grid; }
    QAction* Action(const QString& name) const;
    TWQTagInfoList& TagList() { return m_tags; }
    // Made on the first choice and kept; null before.
    TfrmTagSelDlg* SelDlg() const { return m_selDlg.get(); }

    // The cell button of the focused row: the signal choice on the row's
    // signal; OK places the chosen one.
    void colSignalNameButtonClick();
    // "Очистить": the selected rows, or the focused one without a selection.
    void ClearRows();
    // "Убрать изменения": the map as the property holds it.
    void LoadMap();
    void StoreMap();

private:
    TfrmTagSelDlg& selDlg();
    int focusedRow() const;

    TV730CustomProperty& m_property;
    TWQTagInfoList m_tags;
    TSNMPMapModel* m_model;
    QTreeView* m_grid;
    std::unique_ptr<TfrmTagSelDlg> m_selDlg;
};

// The editor the SNMP map property kind opens.
void EditSNMPConfig(TV730CustomProperty& property, QObject* owner);
