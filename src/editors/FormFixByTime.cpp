/*
 * Edits a set of intervals held in m_intervals, with a list, an inspector and a tag tree as views
 * of it. Selecting a row stores the fields of the interval left behind and fills the inspector and
 * the tree from the new one; each edit or tick goes straight back into m_intervals and redraws the
 * row. m_edited says which interval the fields belong to, and m_showing mutes the handlers while
 * they are being filled. Callers load the text first, then call PrepareShow before the modal show,
 * and take the result with SaveIntervals.
 */
#include "FormFixByTime.h"

#include "DialogService.h"
#include "FrameTagsUnit.h"
#include "MapDialogChrome.h"
#include "MessageBoxes.h"
#include "NumberedRowMap.h"
#include "TagTreeModel.h"
#include "V730Config.h"
#include "WQTagInfoCache.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmFixByTime::TfrmFixByTime(QWidget* owner, TV730Config* config)
    : QDialog(owner), m_config(config), m_list(new QTreeWidget(this)), m_error(new QPlainTextEdit(this)),
      m_inspector(new QWidget(this)), m_kind(new QComboBox(m_inspector)), m_period(new QLineEdit(m_inspector)),
      m_offset(new QLineEdit(m_inspector)), m_tags(new TframeTags(this, false, false, false))
{
    setObjectName(QStringLiteral("frmFixByTime"));
    setSizeGripEnabled(true);
    m_list->setObjectName(QStringLiteral("lvIntervals"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Интервал"), QStringLiteral("Период"), QStringLiteral("Сигналов")});
    m_list->setColumnWidth(0, 160);
    m_list->setColumnWidth(1, 90);
    m_error->setObjectName(QStringLiteral("ErrorMemo"));
    m_error->setReadOnly(true);
    m_error->setMaximumHeight(70);
    m_error->hide();
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_showing)
            showInterval(m_list->currentIndex().row());
    });

    // Filled before the connection below, because adding the first item already changes the
    // current text.
    m_kind->addItems(TFixIntervals::KindNames());
    auto* form = new QFormLayout(m_inspector);
    form->addRow(QStringLiteral("Интервал"), m_kind);
    form->addRow(QStringLiteral("Период, сек."), m_period);
    form->addRow(QStringLiteral("Смещение, сек."), m_offset);
    connect(m_kind, &QComboBox::currentTextChanged, this, [this] { applyEdits(); });
    // textEdited reports typing only, so the setText calls in showInterval do not come back here;
    // the combo box signal has no such distinction and relies on m_showing.
    connect(m_period, &QLineEdit::textEdited, this, [this] { applyEdits(); });
    connect(m_offset, &QLineEdit::textEdited, this, [this] { applyEdits(); });

    m_tags->SetCheckBoxes(true);
    m_tags->SetEditable(false);
    // Ticks are stored by the tag's full name in the edited interval; those set while the tree is
    // being filled are not user input and are dropped.
    m_tags->Model()->OnTagChecked = [this](TWQTagInfo& record, bool checked) {
        if (m_edited < 0 || m_showing)
            return;
        m_intervals.Item(m_edited).Tick(record.FullName, checked);
        refreshRow(m_edited);
    };

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_add = toolbar->addAction(QStringLiteral("Добавить"));
    m_add->setToolTip(QStringLiteral("Добавить интервал"));
    connect(m_add, &QAction::triggered, this, [this] { AddInterval(); });
    m_delete = toolbar->addAction(QStringLiteral("Удалить"));
    m_delete->setToolTip(QStringLiteral("Удалить интервал"));
    connect(m_delete, &QAction::triggered, this, [this] { DeleteInterval(); });

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(toolbar);
    leftLayout->addWidget(m_list, 1);
    leftLayout->addWidget(m_error);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_inspector);
    rightLayout->addWidget(m_tags, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({360, 540});

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ок"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("ButtonCancel"));
    // Cancelling rolls nothing back in m_intervals, since edits are applied as they are made; a
    // caller keeps the old text by not taking SaveIntervals after a reject.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyEdits();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    resize(900, 560);
}

TfrmFixByTime::~TfrmFixByTime() = default;

void TfrmFixByTime::LoadIntervals(const QString& text)
{
    m_intervals.LoadIntervals(text);
    // The fields still show an interval of the previous text; with -1 they cannot be written into
    // the new set.
    m_edited = -1;
    // Clearing and selecting would otherwise run showInterval on a half-built list. The first row
    // becomes current silently, and PrepareShow fills the inspector for it.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int i = 0; i < m_intervals.Count(); ++i) {
        // The item must exist before refreshRow, which looks it up by the interval's index; list
        // rows and intervals keep the same order.
        new QTreeWidgetItem(m_list);
        refreshRow(i);
    }
    if (m_intervals.Count() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

QString TfrmFixByTime::SaveIntervals()
{
    return m_intervals.SaveIntervals();
}

bool TfrmFixByTime::PrepareShow()
{
    if (m_intervals.IsNewer()) {
        RefuseNewerMap(this, TNumberedRowMap::kNewerVersionText);
        return false;
    }
    // The tag list has to be filled before showInterval, which marks the interval's signals in it.
    if (m_config)
        LoadSharedTagInfo(m_tagList, *m_config, true);
    showInterval(m_list->currentIndex().row());
    return true;
}

void TfrmFixByTime::refreshRow(int index)
{
    const TFixRowTexts texts = m_intervals.Refresh(index);
    QTreeWidgetItem* item = m_list->topLevelItem(index);
    item->setText(0, texts.Interval);
    item->setText(1, texts.Period);
    item->setText(2, texts.Signals);
    // The error box belongs to the edited interval, so redrawing another row leaves it alone.
    if (index == m_edited) {
        m_error->setPlainText(texts.Error);
        m_error->setVisible(!texts.Error.isEmpty());
    }
}

void TfrmFixByTime::applyEdits()
{
    if (m_edited < 0 || m_showing)
        return;
    m_intervals.ApplyEdits(m_edited, m_kind->currentText(), m_period->text(), m_offset->text());
    refreshRow(m_edited);
}

// Makes the given interval the edited one; an index out of range, such as -1 for no current row,
// hides the inspector, the tree and the error box.
void TfrmFixByTime::showInterval(int index)
{
    // Must run while m_edited still names the old interval, so that the fields are stored where
    // they belong.
    applyEdits();
    m_edited = index >= 0 && index < m_intervals.Count() ? index : -1;
    m_inspector->setVisible(m_edited >= 0);
    m_tags->setVisible(m_edited >= 0);
    if (m_edited < 0) {
        m_error->hide();
        return;
    }
    // Changing the kind fires applyEdits at once. Going from a period of 10 to an interval of
    // another kind with 60, the period field would still read 10 and overwrite the 60.
    m_showing = true;
    const TFixElement& element = m_intervals.Item(m_edited);
    m_kind->setCurrentIndex(int(TFixIntervals::KindNames().indexOf(TFixIntervals::KindName(element.Kind))));
    m_period->setText(QString::number(element.Period));
    m_offset->setText(QString::number(element.Offset));
    // The order matters: the signals are marked in m_tagList, the tree is loaded from it, and then
    // the parents' checks are derived from their children.
    m_intervals.ShowSignals(m_edited, m_tagList, m_config);
    m_tags->LoadTagList(&m_tagList);
    m_tags->UpdateParentChecks();
    m_showing = false;
    refreshRow(m_edited);
}

void TfrmFixByTime::AddInterval()
{
    if (!m_intervals.Add())
        return;
    new QTreeWidgetItem(m_list);
    const int index = m_intervals.Count() - 1;
    refreshRow(index);
    // Selecting the new row triggers showInterval, which first stores the edits of the previous
    // interval.
    m_list->setCurrentItem(m_list->topLevelItem(index));
}

void TfrmFixByTime::DeleteInterval()
{
    const int index = m_list->currentIndex().row();
    if (index < 0)
        return;
    // Detached first, or the next showInterval would write the deleted interval's fields into the
    // one that takes over its index.
    m_edited = -1;
    m_intervals.Delete(index);
    {
        const QSignalBlocker quiet(m_list);
        delete m_list->takeTopLevelItem(index);
        // The intervals behind the deleted one now have an index one lower, so their rows are
        // redrawn from there on.
        for (int i = index; i < m_intervals.Count(); ++i)
            refreshRow(i);
    }
    // With three intervals, deleting index 1 selects the former index 2, now 1; deleting index 2
    // leaves nothing to edit.
    const int next = index < m_intervals.Count() ? index : -1;
    if (next >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(next));
    // Called explicitly because setCurrentItem sends no signal if the row is already current, and
    // is skipped when next is -1.
    showInterval(next);
}
