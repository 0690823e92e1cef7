#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTreeView;
class TIECClientElementList;
class TV730CustomProperty;
class TV730IECClientDataProperty;

// Adds elements at a range of addresses, all of one type.
class TfrmIECClientAddManyElements final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmIECClientAddManyElements(QWidget* owner = nullptr);

    // The highest address either box takes (function mode: a byte).
    void SetMaximum(int maximum);
    QSpinBox* txtFrom() const { return m_from; }
    QSpinBox* txtTo() const { return m_to; }
    QComboBox* cmbTypes() const { return m_types; }
    int TypeValue() const;

private:
    QSpinBox* m_from;
    QSpinBox* m_to;
    QComboBox* m_types;
};

// "Перечень элементов": the element list of an IEC client device, stored
// back into its property on OK.
class TfrmIECClientConfig final : public QDialog
{
    Q_OBJECT

public:
    TfrmIECClientConfig(QWidget* owner, bool showFunction, TV730IECClientDataProperty& property);

    TIECClientElementList* Elements() const { return m_list; }
    QTreeView* tlElements() const { return m_grid; }
    QMenu* mnuElements() const { return m_menu; }
    QAction* Action(const QString& name) const;
    QPushButton* OkButton() const { return m_ok; }

    void LoadElements();
    // False (after the error box) when a cell could not be stored.
    bool SaveElements();
    void pnlBottomClickOk();
    void mnuAddClick();
    void mnuAddManyClick();
    void mnuDeleteClick();
    void mnuSetBySampleClick();
    QList<int> SelectedRows() const;

private:
    void buildMenu();
    void updateMenu();
    void showRefusal(const QString& text);

    TV730IECClientDataProperty& m_property;
    TIECClientElementList* m_list;
    QTreeView* m_grid;
    QMenu* m_menu;
    QPushButton* m_ok;
};

void EditIECClientConfig(TV730CustomProperty& property, QObject* owner);
