#pragma once

#include "TagTreeModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class TframeTags;
class TWQTagInfoList;
struct TWQTagInfo;

// The signal choice dialog ("Выбор сигналов"): a tag tree of the measures,
// analogue outputs and discrete signals in which the user picks one signal.
// OK is enabled only while a signal node has the focus; a double click on a
// signal chooses it.
class TfrmTagSelDlg final : public QDialog
{
    Q_OBJECT

public:
    using TFilterEvent = std::function<bool(TWQTagInfo& record)>;
    using TCustomDrawEvent = std::function<void(const TTagTreeNode& node, int column, TTagCellStyle& style)>;

    // Without a list the dialog loads the collected signals of the current
    // configuration into a list of its own; a list given stays the caller's.
    TfrmTagSelDlg(QWidget* owner, TFilterEvent filter, TCustomDrawEvent customDraw, TWQTagInfoList* list,
                  bool checkBoxes);
    ~TfrmTagSelDlg() override;

    // Focuses the record's signal first (when given), shows the dialog
    // modally and, on OK, points the record at the chosen one of the
    // dialog's list.
    bool Execute(TWQTagInfo*& record);
    // Focuses the node of the list's record of the same number (numbers
    // above 0 only); false when it has no node.
    bool FocusTag(const TWQTagInfo* record);

    TframeTags* Frame() const { return m_frame; }
    QPushButton* OkButton() const { return m_ok; }
    TWQTagInfoList* TagList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TWQTagInfo* focusedSignal() const;

    std::unique_ptr<TWQTagInfoList> m_ownList;
    TWQTagInfoList* m_list;
    TframeTags* m_frame;
    QPushButton* m_ok;
};

// A dialog of its own (no owner, its own list, no tick boxes) focused on the
// given record; on OK the chosen record is copied into it (its tree node
// cleared, as the tree goes with the dialog).
bool SelectTagDialog(TWQTagInfo& record, TfrmTagSelDlg::TFilterEvent filter);

// Registers with the model host the dialog as the editor of signal choice
// properties and the describer of collected signals.
void RegisterTagChoiceEditor();
