#pragma once

#include "TimePlanEditor.h"

#include <QDialog>

class QAction;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolBox;
class QTreeView;
class QWidget;
class TTimePlanIntervalModel;
class TTimePlanResultModel;

// The schedule editor: the group bar on the left chooses the page and the
// day plan, the pages on the right show the editor's state. Everything it
// decides is the editor's; the dialog forwards clicks and edits.
class TfrmTimePlanEditor final : public QDialog
{
    Q_OBJECT

public:
    // The editor must be loaded (TTimePlanEditor::Show runs here) and
    // outlive the dialog.
    explicit TfrmTimePlanEditor(TTimePlanEditor& editor, QWidget* owner = nullptr);
    ~TfrmTimePlanEditor() override;

    TTimePlanEditor& Editor() const { return m_editor; }
    QToolBox* GroupBar() const { return m_groups; }
    QStackedWidget* Pages() const { return m_pages; }
    QLabel* InfoLine() const { return m_info; }
    QTreeView* IntervalList() const { return m_intervals; }
    QTreeView* ResultList() const { return m_result; }
    QListWidget* CheckList() const { return m_checkList; }
    QCalendarWidget* Calendar() const { return m_calendar; }
    QPushButton* OkButton() const { return m_ok; }
    QAction* Action(const QString& name) const;

    // The items of the first two groups: 0 to 3 of "Основные настройки /
    // Проверка", 1 to 12 for the months.
    void ClickGeneralItem(int item);
    void ClickMonth(int month);
    void ClickCalendar(const QDate& date);
    void ClickFeb29();
    void ClickFinding(int row);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildDictionaryPage();
    QWidget* buildIntervalPage();
    QWidget* buildCheckPage();
    void buildGroups();
    void refresh();
    void refreshGroups();
    void refreshFindings();
    void commitEdit();
    void addInterval();
    void restoreFocus();

    TTimePlanEditor& m_editor;
    TTimePlanIntervalModel* m_intervalModel;
    TTimePlanResultModel* m_resultModel;
    QToolBox* m_groups = nullptr;
    QWidget* m_generalGroup = nullptr;
    QWidget* m_monthGroup = nullptr;
    QWidget* m_dayGroup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_info = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_fileName = nullptr;
    QComboBox* m_type = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_valueKind = nullptr;
    QPlainTextEdit* m_guide = nullptr;
    QTreeView* m_intervals = nullptr;
    QTreeView* m_result = nullptr;
    QListWidget* m_checkList = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_refreshing = false;
};

// Runs the editor's dialog through the dialog service; true when confirmed.
bool ExecTimePlanEditor(TTimePlanEditor& editor, QWidget* owner);
