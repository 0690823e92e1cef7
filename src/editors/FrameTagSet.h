#pragma once

#include "TagSetModel.h"
#include "TagSetTable.h"
#include "WindowRoom.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QTableView;
class TFixedColumnsTableView;
class TV730Config;

// The tag set frame: the grid of a tag set table whose rows refer to
// controller signals, with a header row of band captions, drop-downs for the
// pick columns and the two buttons of the signal column (choose in the
// signal choice dialog, clear). The map editors place it in their dialogs
// and build their columns through the table's operations.
class TfrmTagSet final : public QWidget, public IContentRoom
{
    Q_OBJECT

public:
    explicit TfrmTagSet(QWidget* owner);
    ~TfrmTagSet() override;

    TTagSetTable& Table() { return m_table; }
    TTagSetModel* Model() const { return m_model; }
    QTableView* dxDBGrid1() const;

    // The table's operations, as the hosts call them on the frame.
    void LoadTags(TV730Config* config) { m_table.LoadTags(config); }
    int AddBand(const QString& caption, bool visible) { return m_table.AddBand(caption, visible); }
    TTagSetDataSet& GetDataSet() { return m_table.GetDataSet(); }
    void Clear() { m_table.Clear(); }
    void SetTag(const QString& name) { m_table.SetTag(name); }
    QString GetTag(const QString& defaultValue) const { return m_table.GetTag(defaultValue); }
    // Columns added through Table() since the last call take their widths
    // and visibility in the grid.
    void ApplyColumns();
    // Keeps the column widths set instead of fitting them to the frame.
    void SetFitColumns(bool fit);
    // Fitted columns need their captions and the rows in view: the window
    // widens, within its bounds, until they have it.
    void ClaimRoom() override;

    void SetFrameEnabled(bool enabled);
    // Keeps the columns of band 0 at the left while the others scroll.
    void FixFirstBand();

    // The rows selected in the grid, in their order; the current row when
    // none is selected.
    std::vector<int> SelectedRows() const;
    // Ctrl+C (or Ctrl+Ins): the selected rows to the clipboard as tab
    // separated text.
    void CopySelection();
    // Ctrl+Del: the selected rows go after the user confirms; true when
    // they went.
    bool DeleteSelection();
    static const QString kDeleteRowQuestion;
    static const QString kDeleteRowsQuestion;

    // The signal column's buttons on the row: 0 chooses a signal, 1 clears.
    void TagButtonClick(int row, int button);
    // A pick column's drop-down closed on an item (field is the value field).
    std::function<void(const QString& field, const QString& item)> OnPickChosen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The band row over the captions, unless the table hides it.
    void showBandHeaders();
    std::vector<int> shownColumns() const;
    void fitColumns();
    // Fits the columns again at the end of the event that changed cells or
    // brought rows, which also claim room for what they show.
    void scheduleFit(bool rowsArrived);

    TTagSetTable m_table;
    TTagSetModel* m_model;
    TFixedColumnsTableView* m_grid;
    bool m_fit = true;
    QTimer m_fitTimer;
    bool m_rowsArrived = false;
};
