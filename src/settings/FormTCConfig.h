#pragma once

#include "Global.h"
#include "TCConfigTable.h"
#include "WQTagInfoList.h"

#include <QWidget>

class QAction;
class QCheckBox;
class THeaderPanel;
class TframeTags;
class TV730Config;
struct TTagTreeNode;

// "Конфигурация телеуправления": the discrete outputs in the tag tree with
// three appended columns of pulse type and durations; the tree's root is the
// defaults row. The values' logic is TTCConfigTable's.
class TfrmTCConfig final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmTCConfig(TV730Config& config, QWidget* owner = nullptr);
    ~TfrmTCConfig() override;

    TTCConfigTable& Table() { return m_table; }
    TframeTags* Frame() const { return m_frame; }
    QCheckBox* chkTCEnabled() const { return m_enabled; }
    QAction* mnuUndo() const { return m_undo; }
    QAction* mnuSetBySample() const { return m_sample; }
    // The number of the appended column.
    int ColumnOf(TTCConfigTable::TColumn column) const { return m_columns[column]; }
    bool Loaded() const { return m_loaded; }

    bool LoadSettings();
    void UndoChanges();
    void SetValueBySample();
    // The signal records of the tree's rows in tree order.
    std::vector<const TWQTagInfo*> RowsInTreeOrder() const;
    bool WriteSettings();

    // IChildFormCommands
    void Refresh() override;
    void Write() override { WriteSettings(); }
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr QSize kOpeningSize{900, 520};

    int columnIndex(int modelColumn) const;
    void showValues();
    void updateMenu();

    TV730Config& m_config;
    TWQTagInfoList m_tags;
    TTCConfigTable m_table;
    THeaderPanel* m_header;
    QWidget* m_enabledPanel;
    QCheckBox* m_enabled;
    TframeTags* m_frame;
    QAction* m_undo;
    QAction* m_sample;
    int m_columns[TTCConfigTable::kColumnCount] = {};
    bool m_listLoaded = false;
    bool m_loaded = false;
};

// The window registry's opener: null without a configuration or when the
// first load fails.
QWidget* OpenTCConfig();
