#pragma once

#include <QDialog>

class QPushButton;
class QTableView;
class THeaderPanel;
class TSPODUSRouteTableModel;
class TV730Config;

// The SPODUS routing table editor: the table of one task as a grid with the
// buttons "Добавить", "Удалить", "Очистить", "Обновить" and "OK". It stays
// on top; only OK accepts.
class TfrmSPODUSRouteTableEdit final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSPODUSRouteTableEdit(TV730Config& config, QWidget* owner = nullptr);

    bool LoadFromText(const QString& text);
    QString SaveToText() const;
    int GetRouteCount() const;

    TSPODUSRouteTableModel& Model() const { return *m_model; }
    QTableView* tlRoutes() const { return m_grid; }
    THeaderPanel* pnlTop() const { return m_header; }
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnDelete() const { return m_delete; }
    QPushButton* btnClear() const { return m_clear; }
    QPushButton* btnAddNotExists() const { return m_addNotExists; }
    QPushButton* btnOk() const { return m_ok; }

private:
    void btnAddClick();
    void btnDeleteClick();
    void btnAddNotExistsClick();
    void sizeColumns();

    TSPODUSRouteTableModel* m_model;
    THeaderPanel* m_header;
    QTableView* m_grid;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_clear;
    QPushButton* m_addNotExists;
    QPushButton* m_ok;
};

// Registers the editor that the routing-table parameter of a SPODUS task
// opens by the name "TfrmSPODUSRouteTableEdit". Called once at start.
void RegisterSPODUSRouteTableEditor();
