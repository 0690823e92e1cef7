#pragma once

#include <QDialog>

class QAction;
class QPushButton;
class QTreeView;
class TAccountListModel;
class TV730Config;
class TV730CustomProperty;

// The mail accounts of a list property in their order: added through the
// account choice, deleted, reordered by dragging; OK stores them.
class TfrmAccountListProperty final : public QDialog
{
    Q_OBJECT

public:
    TfrmAccountListProperty(TV730Config& config, TV730CustomProperty& property, QWidget* owner = nullptr);

    TAccountListModel& Model() const { return *m_model; }
    QTreeView* tlMailboxes() const { return m_grid; }
    QAction* Action(const QString& name) const;
    QPushButton* OkButton() const { return m_ok; }

    // From the property's text, dropping the edits.
    void LoadRows();
    // "Добавить": the account choice, then its new references appended.
    void AddAccounts();
    // "Удалить": the selected rows.
    void DeleteRows();
    void StoreRows();

private:
    TV730Config& m_config;
    TV730CustomProperty& m_property;
    TAccountListModel* m_model;
    QTreeView* m_grid;
    QPushButton* m_ok;
};

// The editor the account list property kind opens.
void EditAccountListProperty(TV730CustomProperty& property, QObject* owner);
