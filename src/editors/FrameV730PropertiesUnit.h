#pragma once

#include "WindowRoom.h"

#include <QWidget>

class QModelIndex;
class QTreeView;
class TPropertyInspectorModel;
class TPropertyItemDelegate;
class TV730PropertyList;

// The property inspector that dialogs place on a tab or panel: the
// properties of one or several configuration objects as rows grouped by
// category, each edited by the editor of its kind. With several lists the
// rows are those all of them have, and an edit goes to every one. The frame
// never frees a list; a host clears the frame before it frees a list shown.
// A host that must react to edits sets the lists' own change event.
class TframeProperties final : public QWidget, public IContentRoom
{
    Q_OBJECT

public:
    static constexpr int kDividerPos = 239;

    explicit TframeProperties(QWidget* parent = nullptr);
    ~TframeProperties() override;

    // The grid; hosts move its divider and size their windows by its rows.
    QTreeView* inspProps = nullptr;

    TPropertyInspectorModel& Model() const { return *m_model; }

    // A list already shown is ignored.
    void AddPropertyList(TV730PropertyList* list);
    // Shows this list alone.
    void ShowPropertyList(TV730PropertyList* list);
    void Clear();
    int ListCount() const;
    TV730PropertyList* GetPropertyList(int index) const;
    // Nested; a Clear and several AddPropertyList between them redraw once.
    void BeginUpdate();
    void EndUpdate();
    // Rebuilds the rows from the lists, keeping the focused row (found by
    // name) and the top row.
    void Rebuild();

    // Category and value rows; the height of one row.
    int RowCount() const;
    int RowHeight() const;
    // The divider the host asked for or the user dragged to. The names
    // column takes it, widened to the longest name shown unless the user
    // dragged it, and narrowed so that the values keep two fifths of the
    // grid: the grid never scrolls sideways, so names and values both stay
    // in view.
    int DividerPos() const;
    void SetDividerPos(int pos);
    // The room the longest name shown takes, its indentation included.
    int NamesWidth() const;
    // The frame's width that shows every name whole beside a value column of
    // at least valueWidth.
    int WidthFor(int valueWidth) const;
    // The window widens, within its bounds, until every name and value shown
    // is whole; the grid claims this room whenever it shows other rows.
    void ClaimRoom() override;

    // A button of a button row, only while exactly one list is shown: the
    // clear button of an indication mode empties it, any other opens the
    // property's editor over the main window.
    void RowButtonClick(const QModelIndex& index, int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame's width that shows every name and value shown whole, a long
    // value up to 400 px.
    int wantedWidth() const;
    void fitDivider();
    void rowsReset();
    void scheduleRebuild();
    void showRowHint();
    void showRefusal(const QString& errorText);

    TPropertyInspectorModel* m_model;
    TPropertyItemDelegate* m_delegate;
    bool m_rebuildQueued = false;
    int m_dividerPos = kDividerPos;
    bool m_dividerDragged = false;
    bool m_fitting = false;
};
