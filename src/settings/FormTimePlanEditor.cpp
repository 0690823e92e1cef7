/*
 * Puts a dialog around a TTimePlanEditor, which holds the plan, the current page and the rules.
 * User actions go to the editor as calls, and its events lead back to refresh(), which copies the
 * editor's state into the widgets. Cell edits are committed before the interval list is changed or
 * the dialog is closed, since an open cell editor still holds text the model does not know. The
 * current cell is remembered by the editor and put back after changes that rebuild the list.
 * Closing by any button goes through done(), where the editor may refuse.
 */
#include "FormTimePlanEditor.h"

#include "ColumnFit.h"
#include "DialogService.h"
#include "TimePlanEditorModels.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using TPage = TTimePlanEditor::TPage;

// Times are edited with seconds, whatever the locale's short format says.
class TTimeCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Editors of other types, such as those for plain values, pass through unchanged.
        if (auto* time = qobject_cast<QTimeEdit*>(editor))
            time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return editor;
    }
};

// Made without a parent; the layout it is added to gives it one.
QLabel* panelLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

QListWidget* itemList(const QStringList& items)
{
    auto* list = new QListWidget;
    list->addItems(items);
    return list;
}

} // namespace

// The editor is held by reference and must outlive the dialog. All widgets are built before the
// events are connected, because refresh() touches nearly all of them.
TfrmTimePlanEditor::TfrmTimePlanEditor(TTimePlanEditor& editor, QWidget* owner)
    : QDialog(owner),
      m_editor(editor),
      m_intervalModel(new TTimePlanIntervalModel(editor, this)),
      m_resultModel(new TTimePlanResultModel(editor, this))
{
    setObjectName(QStringLiteral("frmTimePlanEditor"));
    resize(1180, 600);
    m_editor.SetOwner(this);

    buildGroups();
    m_info = panelLabel(QString());
    m_info->setObjectName(QStringLiteral("RzPanelEditInfo"));
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("PageControlEditor"));
    // The order of these calls is the page index: refresh() casts TPage to int and selects by it,
    // so a new page needs the same place in both.
    m_pages->addWidget(buildGeneralPage());
    m_pages->addWidget(buildDictionaryPage());
    m_pages->addWidget(buildIntervalPage());
    m_pages->addWidget(buildCheckPage());
    auto* unknown = new QPlainTextEdit;
    unknown->setObjectName(QStringLiteral("MemoUnknown"));
    unknown->setReadOnly(true);
    m_pages->addWidget(unknown);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_info);
    rightLayout->addWidget(m_pages, 1);
    auto* splitter = new QSplitter;
    splitter->addWidget(m_groups);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // The two widths add up to the dialog's 1180 pixels; extra width then goes to the right side.
    splitter->setSizes({300, 880});

    m_ok = new QPushButton(QStringLiteral("Ок"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Both buttons end in done(), so neither closes the dialog without asking the editor.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    TTimePlanEditor::TEvents& events = m_editor.Events();
    // Any change of state redraws everything; refresh() itself skips texts that already match.
    events.StateChanged = [this] { refresh(); };
    events.FindingsChanged = [this] { refreshFindings(); };
    events.ProgressChanged = [this](int value, int maximum) {
        m_progress->setMaximum(maximum);
        m_progress->setValue(value);
    };
    m_editor.Show();
    // Called directly as well, so the first picture does not depend on an event from Show().
    refresh();
}

// The handlers capture this dialog, and the editor lives on after it. Left in place, the next
// event would call into a destroyed object.
TfrmTimePlanEditor::~TfrmTimePlanEditor()
{
    TTimePlanEditor::TEvents& events = m_editor.Events();
    events.StateChanged = nullptr;
    events.FindingsChanged = nullptr;
    events.ProgressChanged = nullptr;
    m_editor.SetOwner(nullptr);
}

// Builds all three groups but puts just the general one into the bar; refreshGroups() adds the
// other two when the editor asks for them.
void TfrmTimePlanEditor::buildGroups()
{
    m_groups = new QToolBox;
    m_groups->setObjectName(QStringLiteral("RzGroupBar1"));
    auto* general = itemList({QStringLiteral("Настройки"), QStringLiteral("Справочник"), QStringLiteral("Проверка"),
                              QStringLiteral("Любой день года")});
    general->setObjectName(QStringLiteral("RzGroup1"));
    // The row is the item number in ClickGeneralItem, so the captions and that switch must keep
    // the same order.
    connect(general, &QListWidget::itemClicked, this,
            [this, general](QListWidgetItem* item) { ClickGeneralItem(general->row(item)); });
    m_generalGroup = general;
    auto* months = itemList({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                             QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"),
                             QStringLiteral("Июль"), QStringLiteral("Август"), QStringLiteral("Сентябрь"),
                             QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")});
    months->setObjectName(QStringLiteral("RzGroup2"));
    // Rows count from 0 and months from 1: row 0, January, opens month 1, and row 11 opens month
    // 12.
    connect(months, &QListWidget::itemClicked, this,
            [this, months](QListWidgetItem* item) { ClickMonth(months->row(item) + 1); });
    m_monthGroup = months;

    m_dayGroup = new QWidget;
    m_dayGroup->setObjectName(QStringLiteral("RzGroup3"));
    m_calendar = new QCalendarWidget;
    m_calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar->setSelectedDate(QDate::currentDate());
    // Keeps the splitter from squeezing the calendar below its natural width.
    m_calendar->setMinimumWidth(m_calendar->sizeHint().width());
    connect(m_calendar, &QCalendarWidget::clicked, this, &TfrmTimePlanEditor::ClickCalendar);
    // The calendar offers this day in leap years only, so a link gives access to its plan in any
    // year.
    auto* feb29 = new QLabel(QStringLiteral("<a href=\"feb29\">29 февраля</a>"));
    feb29->setObjectName(QStringLiteral("RzLabel1"));
    feb29->setCursor(Qt::PointingHandCursor);
    connect(feb29, &QLabel::linkActivated, this, [this] { ClickFeb29(); });
    auto* dayLayout = new QVBoxLayout(m_dayGroup);
    dayLayout->addWidget(new QLabel(QStringLiteral("Календарь:")));
    dayLayout->addWidget(m_calendar);
    dayLayout->addWidget(feb29);
    dayLayout->addStretch(1);
    m_groups->addItem(m_generalGroup, QStringLiteral("Основные настройки / Проверка"));
}

QWidget* TfrmTimePlanEditor::buildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEdGeneral"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("RowName"));
    m_fileName = new QLineEdit;
    m_fileName->setObjectName(QStringLiteral("RowFileName"));
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("RowTypes"));
    // A row counts as edited once its editing ends, as the inspector's rows
    // do: the file name follows the name only while it is empty then.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        // Typing sets the modified mark, while setText clears it. Leaving a field that was filled
        // by refresh() therefore does not count as an edit.
        if (m_name->isModified())
            m_editor.EditName(m_name->text());
        // Enter and the later loss of focus both end the editing; clearing the mark keeps the
        // second from sending the same edit again.
        m_name->setModified(false);
    });
    connect(m_fileName, &QLineEdit::editingFinished, this, [this] {
        if (m_fileName->isModified())
            m_editor.EditFileName(m_fileName->text());
        m_fileName->setModified(false);
    });
    // This signal comes from a choice by the user and not from setCurrentIndex. The item data
    // carries the type's value, while its caption is just for display.
    connect(m_type, &QComboBox::activated, this,
            [this](int index) { m_editor.ChooseType(m_type->itemData(index).toString()); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название"), m_name);
    form->addRow(QStringLiteral("Имя файла (по-английски)"), m_fileName);
    form->addRow(QStringLiteral("Тип расписания"), m_type);
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("MemoDesription"));
    // Sent at each change of the text, split at line breaks: "a", break, "b" gives two lines, and
    // an empty box gives one empty line. refresh() blocks the signal when it fills the box itself.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        m_editor.EditDescription(m_description->toPlainText().split(u'\n'));
    });
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(panelLabel(QStringLiteral("  Подробное описание, ссылки на нормативные документы:")));
    layout->addWidget(m_description, 1);
    return page;
}

QWidget* TfrmTimePlanEditor::buildDictionaryPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEdDictionary"));
    m_valueKind = new QLineEdit;
    m_valueKind->setObjectName(QStringLiteral("RowValueKind"));
    // Follows the same rule as the name: sent once, at the end of an edit by the user.
    connect(m_valueKind, &QLineEdit::editingFinished, this, [this] {
        if (m_valueKind->isModified())
            m_editor.EditValueKind(m_valueKind->text());
        m_valueKind->setModified(false);
    });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Вид значения (Тариф, Режим ...)"), m_valueKind);
    m_guide = new QPlainTextEdit;
    m_guide->setObjectName(QStringLiteral("MemoGuide"));
    // Sends the raw lines as they are being typed, so the editor can receive a line that is still
    // incomplete.
    connect(m_guide, &QPlainTextEdit::textChanged, this,
            [this] { m_editor.EditGuide(m_guide->toPlainText().split(u'\n')); });
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(panelLabel(
        QStringLiteral("  Пояснения к значениям, каждое на отдельной строке в формате \"число=пояснение\":")));
    layout->addWidget(m_guide, 1);
    return page;
}

QWidget* TfrmTimePlanEditor::buildIntervalPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEdTimeIntervals"));
    auto* toolbar = new QToolBar;
    const struct
    {
        const char* Name;
        const char16_t* Caption;
        const char16_t* Hint;
        // A null entry means that the button is connected further down, where its handler needs
        // more than one call.
        void (TfrmTimePlanEditor::*Slot)();
    } buttons[] = {
        {"BtnInsertRecord", u"Insert Record", u"Добавить один", &TfrmTimePlanEditor::addInterval},
        {"BtnUndo", u"Отмена", u"Отмена", nullptr},
        {"BtnDeleteRecord1", u"Delete Record", u"Удалить один", nullptr},
        {"BtnSelectAll", u"Select All", u"Очистить", nullptr},
        {"BtnCopy", u"Запомнить диапазоны", u"Запомнить интервалы", nullptr},
        {"BtnPaste", u"Вставить запомненные интервалы", u"Вставить запомненные интервалы", nullptr},
    };
    for (const auto& b : buttons) {
        QAction* action = toolbar->addAction(QString::fromUtf16(b.Caption));
        // The handlers below and Action() find the buttons by this name, so renaming one here
        // breaks those lookups.
        action->setObjectName(QString::fromLatin1(b.Name));
        action->setToolTip(QString::fromUtf16(b.Hint));
        if (b.Slot)
            connect(action, &QAction::triggered, this, b.Slot);
    }
    // The toolbar is the parent of the actions it creates, so the search works before the page
    // belongs to the dialog.
    connect(toolbar->findChild<QAction*>(QStringLiteral("BtnUndo")), &QAction::triggered, this, [this] {
        m_editor.Undo();
        restoreFocus();
    });
    connect(toolbar->findChild<QAction*>(QStringLiteral("BtnDeleteRecord1")), &QAction::triggered, this, [this] {
        // The typed text must reach its own row before rows are removed.
        commitEdit();
        // Without a current cell the editor gets -1.
        const int row = m_intervals->currentIndex().isValid() ? m_intervals->currentIndex().row() : -1;
        m_editor.DeleteInterval(row);
        restoreFocus();
    });
    connect(toolbar->findChild<QAction*>(QStringLiteral("BtnSelectAll")), &QAction::triggered, this, [this] {
        commitEdit();
        m_editor.ClearIntervals();
    });
    connect(toolbar->findChild<QAction*>(QStringLiteral("BtnCopy")), &QAction::triggered, this, [this] {
        // The copy is taken from the editor's data, so a value still being typed has to get there
        // first.
        commitEdit();
        m_editor.RememberIntervals();
    });
    connect(toolbar->findChild<QAction*>(QStringLiteral("BtnPaste")), &QAction::triggered, this, [this] {
        commitEdit();
        m_editor.PasteIntervals();
        restoreFocus();
    });

    m_intervals = new QTreeView;
    m_intervals->setObjectName(QStringLiteral("dxTreeListValues"));
    m_intervals->setModel(m_intervalModel);
    m_intervals->setRootIsDecorated(false);
    // Views do not own their delegate, so the list is made its parent.
    m_intervals->setItemDelegate(new TTimeCellDelegate(m_intervals));
    m_intervals->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_intervals->header()->setSectionsClickable(true);
    m_intervals->header()->setSortIndicatorShown(true);
    // Sorting is done by the model in the order the header's arrow shows. Open text is committed
    // first, while the cell still stands in its old row.
    connect(m_intervals->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        commitEdit();
        m_intervalModel->sort(section, m_intervals->header()->sortIndicatorOrder());
    });
    // Lets eventFilter() see the Down key before the list moves its cursor.
    m_intervals->installEventFilter(this);
    // Must follow setModel, which gives the view a new selection model.
    connect(m_intervals->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The editor keeps the last real position. Invalid cells and moves during
                // refresh() are ignored, otherwise they would overwrite the place that
                // restoreFocus() returns to.
                if (current.isValid() && !m_refreshing)
                    m_editor.KeepFocus(current.row(), current.column());
            });
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(panelLabel(QStringLiteral(" Редактор ")));
    leftLayout->addWidget(m_intervals, 1);

    m_result = new QTreeView;
    m_result->setObjectName(QStringLiteral("dxTreeListViewer"));
    m_result->setModel(m_resultModel);
    // Column widths depend on the contents, so they are fitted again after each reset of the
    // model.
    connect(m_resultModel, &QAbstractItemModel::modelReset, m_result, [this] {
        for (int column = 0; column < m_resultModel->columnCount(); ++column)
            FitColumnToContents(*m_result, column);
    });
    m_result->setRootIsDecorated(false);
    m_result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(panelLabel(QStringLiteral("  Результат")));
    rightLayout->addWidget(m_result, 1);

    // The buttons' captions need more room than the interval list has.
    auto* lists = new QSplitter;
    lists->addWidget(left);
    lists->addWidget(right);
    lists->setSizes({330, 520});
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(toolbar);
    layout->addWidget(lists, 1);
    return page;
}

QWidget* TfrmTimePlanEditor::buildCheckPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEdCheckCalendar"));
    auto* toolbar = new QToolBar;
    QAction* check = toolbar->addAction(QStringLiteral("Проверить..."));
    check->setObjectName(QStringLiteral("ToolButton1"));
    // A tool button would drop the dots of the action's text.
    check->setIconText(check->text());
    connect(check, &QAction::triggered, this, [this] { m_editor.RunCheck(); });
    m_checkList = new QListWidget;
    m_checkList->setObjectName(QStringLiteral("ListBoxCheck"));
    // The list is filled in the order of the findings, so the row is the finding's index.
    connect(m_checkList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ClickFinding(m_checkList->row(item)); });
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // Just a start range; the progress event brings its own maximum.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(toolbar);
    layout->addWidget(m_checkList, 1);
    layout->addWidget(m_progress);
    return page;
}

// Searches the whole dialog including its toolbars and returns null for an unknown name.
QAction* TfrmTimePlanEditor::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TfrmTimePlanEditor::refreshGroups()
{
    const bool month = m_editor.MonthGroupVisible();
    const bool day = m_editor.DayGroupVisible();
    const bool monthShown = m_groups->indexOf(m_monthGroup) >= 0;
    const bool dayShown = m_groups->indexOf(m_dayGroup) >= 0;
    // Rebuilding would disturb the open group at each refresh, so nothing is done unless the set
    // of groups changes.
    if (month == monthShown && day == dayShown)
        return;
    // The general group stays at index 0. Removing an item takes it out of the bar without
    // deleting its widget, so it can be added again. For a change from month to day, the month
    // group goes and the day group takes index 1.
    while (m_groups->count() > 1)
        m_groups->removeItem(1);
    // A group out of the bar stays with the dialog, out of sight.
    for (QWidget* group : {m_monthGroup, m_dayGroup}) {
        group->setParent(this);
        group->hide();
    }
    if (month)
        m_groups->addItem(m_monthGroup, QStringLiteral("Любой день месяца"));
    if (day)
        m_groups->addItem(m_dayGroup, QStringLiteral("Каждый день месяца"));
}

void TfrmTimePlanEditor::refresh()
{
    // Tells the list's cursor handler that moves from here on are not the user's.
    m_refreshing = true;
    setWindowTitle(m_editor.Caption());
    m_groups->setVisible(m_editor.LeftPaneVisible());
    refreshGroups();
    m_info->setText(m_editor.InfoLine());
    // Relies on the pages having been added in the order of TPage.
    m_pages->setCurrentIndex(int(m_editor.Page()));
    m_ok->setEnabled(m_editor.OkEnabled());
    if (QAction* undo = Action("BtnUndo"))
        undo->setEnabled(m_editor.UndoEnabled());
    // Setting a text moves the cursor to the end and clears the modified mark, so it is done only
    // when the text really differs.
    if (m_name->text() != m_editor.Name())
        m_name->setText(m_editor.Name());
    if (m_fileName->text() != m_editor.GetFileName())
        m_fileName->setText(m_editor.GetFileName());
    {
        // The box is emptied and filled anew; with signals blocked, listeners do not see the
        // states in between.
        const QSignalBlocker block(m_type);
        m_type->clear();
        const TImageColumnItems& types = m_editor.PlanTypes();
        // Descriptions and values run in parallel: the same index belongs to the same type.
        for (int i = 0; i < types.Count(); ++i)
            m_type->addItem(types.Descriptions[i], types.Values[i]);
        // An unknown description gives -1, which leaves the box without a selection.
        m_type->setCurrentIndex(m_type->findText(m_editor.TypeDescription()));
    }
    // The box is left alone while it matches the editor. As each keystroke comes back here through
    // the editor, an unconditional setPlainText would throw the cursor to the start. The blocker
    // keeps a needed update from being sent back as an edit.
    if (m_description->toPlainText().split(u'\n') != m_editor.DescriptionLines()) {
        const QSignalBlocker block(m_description);
        m_description->setPlainText(m_editor.DescriptionLines().join(u'\n'));
    }
    if (m_valueKind->text() != m_editor.ValueKind())
        m_valueKind->setText(m_editor.ValueKind());
    if (m_guide->toPlainText().split(u'\n') != m_editor.GuideLines()) {
        const QSignalBlocker block(m_guide);
        m_guide->setPlainText(m_editor.GuideLines().join(u'\n'));
    }
    m_refreshing = false;
}

// Keeps one row per finding, in the same order, because ClickFinding() passes the row on as the
// index.
void TfrmTimePlanEditor::refreshFindings()
{
    m_checkList->clear();
    for (const TPlanFinding& finding : m_editor.Findings())
        m_checkList->addItem(finding.Text);
}

void TfrmTimePlanEditor::ClickGeneralItem(int item)
{
    switch (item) {
    case 0:
        m_editor.ShowSettings();
        break;
    case 1:
        m_editor.ShowDictionary();
        break;
    case 2:
        m_editor.ShowCheckPage();
        break;
    case 3:
        // Zero stands for "any": (0, 0) is any day of the year, (3, 0) any day of March and (3, 5)
        // the fifth of March.
        m_editor.ShowDayPlan(0, 0);
        restoreFocus();
        break;
    default:
        break;
    }
}

void TfrmTimePlanEditor::ClickMonth(int month)
{
    m_editor.ShowDayPlan(month, 0);
    restoreFocus();
}

void TfrmTimePlanEditor::ClickCalendar(const QDate& date)
{
    // The year is dropped, so the same plan opens whichever year the calendar shows.
    m_editor.ShowDayPlan(date.month(), date.day());
    restoreFocus();
}

void TfrmTimePlanEditor::ClickFeb29()
{
    // Only moves the calendar's mark, to a date chosen from the year on display. The plan opened
    // next is that of 29 February in any case.
    m_calendar->setSelectedDate(TTimePlanEditor::Feb29(m_calendar->yearShown()));
    m_editor.ShowDayPlan(2, 29);
    restoreFocus();
}

void TfrmTimePlanEditor::ClickFinding(int row)
{
    // The shown year lets the editor turn a day and month into a full date. No date means that the
    // calendar keeps its selection. Setting the date does not emit clicked, so the plan is not
    // opened a second time.
    const std::optional<QDate> date = m_editor.OpenFinding(row, m_calendar->yearShown());
    if (date)
        m_calendar->setSelectedDate(*date);
    restoreFocus();
}

void TfrmTimePlanEditor::restoreFocus()
{
    // Other pages do not show the interval list, so its cursor is left alone there.
    if (m_editor.Page() != TPage::Intervals)
        return;
    const QModelIndex index = m_intervalModel->index(m_editor.KeptRow(), m_editor.KeptColumn());
    // The kept row may no longer exist, for instance after a deletion; the index is then invalid
    // and the list keeps its own cursor.
    if (index.isValid())
        m_intervals->setCurrentIndex(index);
}

// Writes the text of an open cell editor into the model and closes it; without one nothing
// happens.
void TfrmTimePlanEditor::commitEdit()
{
    const QModelIndex current = m_intervals->currentIndex();
    if (QWidget* cellEditor = current.isValid() ? m_intervals->indexWidget(current) : nullptr) {
        // Both slots are protected in the view, hence the calls by name. The data goes first,
        // since closing alone would lose it. NoHint keeps the view from opening a neighbouring
        // cell.
        QMetaObject::invokeMethod(m_intervals, "commitData", Q_ARG(QWidget*, cellEditor));
        QMetaObject::invokeMethod(m_intervals, "closeEditor", Q_ARG(QWidget*, cellEditor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void TfrmTimePlanEditor::addInterval()
{
    commitEdit();
    const QModelIndex current = m_intervals->currentIndex();
    // The editor decides where the new row goes and returns its number; -1 tells it that no row
    // was current.
    const int row = m_editor.AddInterval(current.isValid() ? current.row() : -1);
    const QModelIndex end = m_intervalModel->index(row, TTimePlanEditor::EndColumn);
    m_intervals->setCurrentIndex(end);
    // Opens the end time at once, so the user can type it without another click.
    m_intervals->edit(end);
}

bool TfrmTimePlanEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_intervals && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        // The view sees the key only while no cell editor has it.
        const QModelIndex current = m_intervals->currentIndex();
        // On the last row Down adds an interval: with three rows that is row 2, while on row 1 the
        // cursor just moves. An empty list has no current cell, so there the key goes on to the
        // view.
        if (current.isValid() && current.row() == m_intervalModel->rowCount() - 1 &&
            m_intervals->indexWidget(current) == nullptr) {
            addInterval();
            // The key is used up here; passed on, it would also move the cursor in the view.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// OK, Cancel, Escape and the window's close button all arrive here.
void TfrmTimePlanEditor::done(int result)
{
    // The editor's check must see the value the user typed last.
    commitEdit();
    // The editor learns whether the dialog was accepted and may refuse. Returning without
    // QDialog::done keeps the dialog open, with the focus in the field the editor names, if any.
    if (!m_editor.MayClose(result == QDialog::Accepted)) {
        switch (m_editor.FocusField()) {
        case TTimePlanEditor::TField::Name:
            m_name->setFocus();
            break;
        case TTimePlanEditor::TField::FileName:
            m_fileName->setFocus();
            break;
        case TTimePlanEditor::TField::None:
            break;
        }
        return;
    }
    QDialog::done(result);
}

// Runs the dialog and returns true only for OK. The edits are left in the editor object for the
// caller, and the dialog's destructor detaches its handlers before this returns.
bool ExecTimePlanEditor(TTimePlanEditor& editor, QWidget* owner)
{
    TfrmTimePlanEditor dialog(editor, owner);
    return CurrentDialogPresenter().ExecDialog(dialog) == QDialog::Accepted;
}
