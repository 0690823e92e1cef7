#pragma once

#include "IECMapModel.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAction;
class QPushButton;
class TframeTags;
class TImageColumnDelegate;
class TV730IECDataProperty;
class TV730Config;
class TWQTagInfoList;
struct TTagTreeNode;

// The IEC 104 signal map editor ("Конфигурация сигналов") of an export: the
// controller's switched-on signals in a tag tree with the map's columns
// added, the address and sample tools in the tree's popup menu, and OK
// writing the map back into the property. The logic and the cells are
// TIECMapModel's: the tree reads its cells there, and the dialog keeps the
// tree's ticks in step and tells it of the cells the tools change.
class TfrmIECConfig final : public QDialog
{
    Q_OBJECT

public:
    TfrmIECConfig(QWidget* owner, int hardwareClass, TV730IECDataProperty& property, TV730Config& config);
    ~TfrmIECConfig() override;

    TframeTags* Frame() const { return m_frame; }
    TIECMapModel& Map() { return *m_map; }
    QPushButton* OkButton() const { return m_ok; }
    // The tree column of a map cell.
    int TreeColumn(int column) const { return m_firstColumn + column; }
    // The popup items: undo, value by sample, row by sample, numbering and
    // (hardware class 2 only) ZRV addressing.
    QAction* mnuUndo = nullptr;
    QAction* mnuValueBySample = nullptr;
    QAction* mnuRowBySample = nullptr;
    QAction* mnuGenerate = nullptr;
    QAction* mnuZRV = nullptr;

    void LoadMap();
    bool SaveMap();
    void UndoChanges();
    void GenerateAddresses();
    void ApplyZRVAddressing();
    void SetValueBySample();
    void SetRowBySample();
    // Recomputes the enabling of the popup items.
    void UpdateMenu();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addColumns();
    void addMenu();
    void pnlBottomClickOk();
    // Tells the tree of the model's changed cells (and sets its ticks).
    void syncRow(int row);
    void syncAll();
    int rowOf(const TTagTreeNode* node) const;
    int focusedRow() const;
    int focusedColumn() const;
    // Selected signal rows in selection order.
    std::vector<int> selectedRows() const;
    bool focusedRowSelected() const;
    void showError(const QString& text, bool owned = true);
    void drawCell(const TTagTreeNode& node, int column, struct TTagCellStyle& style) const;
    bool canEdit(const TTagTreeNode& node, int column) const;
    bool validate(TTagTreeNode& node, int column, const QVariant& value);
    void focusedNodeChanged(TTagTreeNode* node);

    TV730IECDataProperty& m_property;
    const int m_hardwareClass;
    const bool m_readOnly;
    std::unique_ptr<TWQTagInfoList> m_tags;
    std::unique_ptr<TIECMapModel> m_map;
    TframeTags* m_frame;
    QPushButton* m_ok = nullptr;
    int m_firstColumn = 0;
    TImageColumnDelegate* m_types = nullptr;
    bool m_syncing = false;
};

// Registers the editor with the model host (the IEC 104 export's "Config").
void RegisterIECConfigEditor();
