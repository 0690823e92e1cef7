#pragma once

#include "FixIntervals.h"
#include "WQTagInfoList.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;
class TframeTags;
class TV730Config;

// The periodic fixation intervals of the archive service: the interval list
// with its errors, the inspector of the focused interval and the tree of
// signals it fixes.
class TfrmFixByTime final : public QDialog
{
    Q_OBJECT

public:
    TfrmFixByTime(QWidget* owner, TV730Config* config);
    ~TfrmFixByTime() override;

    TFixIntervals& Intervals() { return m_intervals; }
    void LoadIntervals(const QString& text);
    QString SaveIntervals();
    // Before the modal show: a text of a newer editor is refused with the
    // error box (false); otherwise the switched-on signals are offered and the
    // focused interval shown.
    bool PrepareShow();

    QTreeWidget* lvIntervals() const { return m_list; }
    QPlainTextEdit* ErrorMemo() const { return m_error; }
    QComboBox* KindRow() const { return m_kind; }
    QLineEdit* PeriodRow() const { return m_period; }
    QLineEdit* OffsetRow() const { return m_offset; }
    TframeTags* Tags() const { return m_tags; }
    TWQTagInfoList& TagList() { return m_tagList; }
    QAction* BtnAdd() const { return m_add; }
    QAction* BtnDelete() const { return m_delete; }

    void AddInterval();
    void DeleteInterval();

private:
    void refreshRow(int index);
    void showInterval(int index);
    void applyEdits();

    TV730Config* m_config;
    TFixIntervals m_intervals;
    TWQTagInfoList m_tagList;
    // The interval being edited; -1 for none.
    int m_edited = -1;
    bool m_showing = false;
    QTreeWidget* m_list;
    QPlainTextEdit* m_error;
    QWidget* m_inspector;
    QComboBox* m_kind;
    QLineEdit* m_period;
    QLineEdit* m_offset;
    TframeTags* m_tags;
    QAction* m_add;
    QAction* m_delete;
};
