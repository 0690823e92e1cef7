/*
 * Builds a window with a signal tree beside an archive view and passes the user's actions to a
 * TDataViewPresenter. Widget signals call the presenter; it answers through callbacks set in the
 * constructor, and showState copies its state back into the widgets. Those callbacks must be in
 * place before the presenter is started, and a window whose start failed is discarded by the
 * factory at the end. A small one-value dialog, used when the presenter asks for an analog value,
 * is implemented here too.
 */
#include "FormDataView.h"

#include "ArchViewData.h"
#include "ChildCloseRule.h"
#include "DialogService.h"
#include "FrameArchView.h"
#include "FrameTagsUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "TagTreeModel.h"
#include "V730Config.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A selected value cell of the focused tree shows its state colour as its
// text colour: the selection covers the background it has otherwise.
class TValueCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call comes first because it fills the palette and state that are then read and
    // changed. Only the text colour used for selected cells is replaced, so unselected cells paint
    // as usual.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* view = qobject_cast<const QWidget*>(option->widget);
        const QVariant background = index.data(Qt::BackgroundRole);
        // An unfocused tree keeps its normal selection text, and so does a cell without a
        // background colour, because an empty variant does not convert to QColor.
        if ((option->state & QStyle::State_Selected) && view && view->hasFocus() && background.canConvert<QColor>())
            option->palette.setColor(QPalette::HighlightedText, background.value<QColor>());
    }
};

QDate dayOf(TDateTime time)
{
    return time.Date();
}

QTime timeOf(TDateTime time)
{
    return time.Time();
}

TDateTime joined(const QDate& day, const QTime& time)
{
    // A day and time that give no valid value become a default TDateTime instead of an error.
    return TDateTime::FromDateTime(day, time).value_or(TDateTime());
}

} // namespace

TfrmDataView::TfrmDataView(TV730Config& config, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDataView"));
    setWindowTitle(TDataViewPresenter::Caption());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    pnlTop = new THeaderPanel(this);
    layout->addWidget(pnlTop);

    pnlTools = new QWidget(this);
    auto* tools = new QHBoxLayout(pnlTools);
    tools->setContentsMargins(4, 2, 4, 2);
    lblMode = new QLabel(QStringLiteral("Тип данных:"), pnlTools);
    cmbMode = new QComboBox(pnlTools);
    cmbMode->setObjectName(QStringLiteral("cmbMode"));
    // The mode constant travels as item data, so SwitchMode does not depend on the order or
    // wording of the entries.
    cmbMode->addItem(QStringLiteral("Текущие значения"), TDataViewPresenter::kModeCurrent);
    cmbMode->addItem(QStringLiteral("Архивные значения"), TDataViewPresenter::kModeArchive);
    lblPeriod = new QLabel(QStringLiteral("за период"), pnlTools);
    cmbPeriod = new QPushButton(pnlTools);
    cmbPeriod->setObjectName(QStringLiteral("cmbPeriod"));
    cmbPeriod->setMinimumWidth(280);
    tools->addWidget(lblMode);
    tools->addWidget(cmbMode);
    tools->addWidget(lblPeriod);
    tools->addWidget(cmbPeriod);
    tools->addStretch();
    pnlProtocol = new QWidget(pnlTools);
    auto* protocol = new QHBoxLayout(pnlProtocol);
    protocol->setContentsMargins(0, 0, 0, 0);
    lblProtocol = new QLabel(QStringLiteral("Протокол чтения данных:"), pnlProtocol);
    cmbProtocol = new QComboBox(pnlProtocol);
    cmbProtocol->setObjectName(QStringLiteral("cmbProtocol"));
    cmbProtocol->setMinimumWidth(190);
    protocol->addWidget(lblProtocol);
    protocol->addWidget(cmbProtocol);
    tools->addWidget(pnlProtocol);
    pnlRight = new QWidget(pnlTools);
    auto* right = new QHBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    btnHideTree = new QToolButton(pnlRight);
    btnHideTree->setObjectName(QStringLiteral("btnHideTree"));
    btnHideTree->setCheckable(true);
    btnHideTree->setText(QStringLiteral("◧"));
    btnHideTree->setToolTip(QStringLiteral("Скрыть/показать дерево измерений  Ctrl+Ввод"));
    right->addWidget(btnHideTree);
    tools->addWidget(pnlRight);
    layout->addWidget(pnlTools);

    // With Qt::Popup the frame is a top-level window that closes on a click outside it, although
    // this window still owns it.
    pnlPeriod = new QFrame(this, Qt::Popup);
    pnlPeriod->setObjectName(QStringLiteral("pnlPeriod"));
    pnlPeriod->setFrameShape(QFrame::Box);
    auto* popup = new QGridLayout(pnlPeriod);
    deFrom = new QCalendarWidget(pnlPeriod);
    deTo = new QCalendarWidget(pnlPeriod);
    teFrom = new QTimeEdit(pnlPeriod);
    teTo = new QTimeEdit(pnlPeriod);
    for (QCalendarWidget* calendar : {deFrom, deTo})
        calendar->setFirstDayOfWeek(Qt::Monday);
    for (QTimeEdit* edit : {teFrom, teTo})
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    btnPeriodApply = new QPushButton(QStringLiteral("Применить"), pnlPeriod);
    popup->addWidget(deFrom, 0, 0);
    popup->addWidget(deTo, 0, 1);
    popup->addWidget(teFrom, 1, 0);
    popup->addWidget(teTo, 1, 1);
    popup->addWidget(btnPeriodApply, 2, 1, Qt::AlignRight);
    pnlPeriod->installEventFilter(this);

    spltDataView = new QSplitter(Qt::Horizontal, this);
    m_tree = new TframeTags(spltDataView, true, false, false);
    m_archive = new TframeArchView(spltDataView, config);
    m_archive->Data().SetFileWord(QStringLiteral("Просмотр-данных"));
    // Adding the frames explicitly fixes their order: the tree at index 0, the archive at index 1.
    // The stretch factor below refers to that index, so the archive takes the extra width when the
    // window grows.
    spltDataView->addWidget(m_tree);
    spltDataView->addWidget(m_archive);
    spltDataView->setStretchFactor(1, 1);
    layout->addWidget(spltDataView, 1);

    QTreeView* tree = m_tree->tlTags();
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->SetAutoSort(true);
    m_tree->SetGridLines(true);
    m_tree->SetTreeLines(false);
    // The presenter is given the tree's model and the archive's data, so both frames must exist by
    // now. The column setup below needs the presenter in turn, since the column numbers come from
    // it.
    m_logic = std::make_unique<TDataViewPresenter>(config, *m_tree->Model(), m_archive->Data());
    // The view does not take ownership of a column delegate; the tree as its parent deletes it.
    tree->setItemDelegateForColumn(m_logic->colValue, new TValueCellDelegate(tree));
    const std::pair<int, int> widths[] = {
        {m_logic->colTime, 190}, {m_logic->colValue, 120}, {m_logic->colIecAddress, 80}, {m_logic->colIecStatus, 90}};
    for (const auto& [column, width] : widths)
        tree->setColumnWidth(column, width);

    // The telecontrol entries are appended to the tree's own context menu. They stay hidden until
    // TagMenuPopup decides, each time the menu is about to open, what suits the focused node.
    QMenu* menu = m_tree->mnuTags();
    mnuTuSeparator = menu->addSeparator();
    mnuTu0 = menu->addAction(QStringLiteral("Установить значение ТУ в 0"));
    mnuTu1 = menu->addAction(QStringLiteral("Установить значение ТУ в 1"));
    mnuAnalogTu = menu->addAction(QStringLiteral("Установить значение аналогового ТУ"));
    for (QAction* action : {mnuTu0, mnuTu1}) {
        // A click on a checkable action flips its tick by itself. The tick is therefore only
        // provisional: TagMenuPopup sets it again from the presenter at the next opening.
        action->setCheckable(true);
    }
    for (QAction* action : {mnuTuSeparator, mnuTu0, mnuTu1, mnuAnalogTu})
        action->setVisible(false);
    connect(menu, &QMenu::aboutToShow, this, [this] { TagMenuPopup(); });
    // The record is looked up when the entry is triggered rather than stored at menu opening, and
    // nothing is sent when no signal has the focus.
    connect(mnuTu0, &QAction::triggered, this, [this] {
        if (TWQTagInfo* record = focusedRecord())
            m_logic->TuMenuClick(*record, false);
    });
    connect(mnuTu1, &QAction::triggered, this, [this] {
        if (TWQTagInfo* record = focusedRecord())
            m_logic->TuMenuClick(*record, true);
    });
    connect(mnuAnalogTu, &QAction::triggered, this, [this] {
        if (TWQTagInfo* record = focusedRecord())
            m_logic->AnalogTuMenuClick(*record);
    });

    m_logic->ShowTags = [this](TWQTagInfoList* list) { m_tree->LoadTagList(list); };
    m_logic->OnStateChanged = [this] { showState(); };
    m_logic->OpenPeriodPopup = [this] { openPeriodPopup(); };
    // The argument works both ways: it supplies the initial text and is overwritten only after OK.
    // On cancel it stays untouched and false is returned.
    m_logic->AskAnalogValue = [this](QString& value) {
        TfrmEditProperty dialog(this);
        dialog.Setup(QStringLiteral("Установить значение аналогового ТУ"), QString(), QString());
        dialog.SetValue(value);
        if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
            return false;
        value = dialog.GetValue();
        return true;
    };

    // Connected only now, because adding the first entry to an empty combo box already changes its
    // index, and SwitchMode needs m_logic.
    connect(cmbMode, &QComboBox::currentIndexChanged, this, [this] { SwitchMode(); });
    connect(cmbProtocol, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            m_logic->ChooseProtocol(cmbProtocol->currentData().toString());
    });
    connect(cmbPeriod, &QPushButton::clicked, this, [this] { openPeriodPopup(); });
    connect(btnPeriodApply, &QPushButton::clicked, this, [this] { btnPeriodApplyClick(); });
    // Activating a date in the second calendar, by double click or Enter, completes the period and
    // applies it. The first calendar has no such link, so the end can still be chosen.
    connect(deTo, &QCalendarWidget::activated, this, [this] { btnPeriodApplyClick(); });
    connect(btnHideTree, &QToolButton::toggled, this, [this] { btnHideTreeClick(); });
    auto* hideTree = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    hideTree->setContext(Qt::WidgetWithChildrenShortcut);
    connect(hideTree, &QShortcut::activated, this, [this] {
        // The shortcut is ignored outside archive mode: the archive is hidden there, and hiding
        // the tree too would leave the splitter empty.
        if (m_logic->Mode() == TDataViewPresenter::kModeArchive)
            btnHideTree->toggle();
    });

    // Started last, when the widgets, the callbacks and the connections are all ready for whatever
    // the presenter reports during loading.
    m_started = m_logic->Start();
    if (m_started)
        m_tree->ExpandAll();
}

TfrmDataView::~TfrmDataView()
{
    // The frame forgets the presenter's list, and the presenter leaves the
    // tree, before either goes.
    m_tree->LoadTagList(nullptr);
    // The child widgets are destroyed later, by the QWidget base destructor, so the model and
    // archive data the presenter was given still exist at this point.
    m_logic.reset();
}

// Returns null when nothing has the focus or the focused node is not a signal, for example a
// grouping node. Callers must allow for that.
TWQTagInfo* TfrmDataView::focusedRecord() const
{
    TTagTreeNode* node = m_tree->FocusedNode();
    return node && node->Kind == TTagNodeKind::Signal ? node->Record : nullptr;
}

void TfrmDataView::fillProtocols()
{
    // Clearing and refilling move the current index several times. The flag keeps those changes
    // from reaching ChooseProtocol as if the user had picked an entry.
    m_filling = true;
    cmbProtocol->clear();
    for (const TDataViewPresenter::TProtocolChoice& choice : m_logic->Protocols())
        cmbProtocol->addItem(choice.Text, choice.Id);
    // findData gives -1 for an id that is not in the list; max turns that into 0, so the first
    // protocol is shown.
    cmbProtocol->setCurrentIndex(std::max(0, cmbProtocol->findData(m_logic->ProtocolId())));
    m_filling = false;
}

// Copies the presenter's state into the widgets. It runs on every state change as well as after a
// mode switch or refresh, so it must stay repeatable.
void TfrmDataView::showState()
{
    pnlTop->SetDevNameText(m_logic->DevName());
    if (m_logic->UpdateTime().isEmpty())
        pnlTop->ClearUpdateTime();
    else
        pnlTop->pnlUpdateTime()->setText(m_logic->UpdateTime());
    // The list is rebuilt only when its length or the selected id differs from the presenter's,
    // for example 2 entries against 3 protocols. Otherwise each state change would rebuild the
    // combo box, even while the user has it open.
    if (cmbProtocol->count() != int(m_logic->Protocols().size())
        || cmbProtocol->currentData().toString() != m_logic->ProtocolId())
        fillProtocols();
    const bool archive = m_logic->Mode() == TDataViewPresenter::kModeArchive;
    pnlProtocol->setVisible(m_logic->ProtocolPanelVisible());
    static const QString colors[] = {QStringLiteral("black"), QStringLiteral("red"), QStringLiteral("green")};
    // The enum value is used directly as an index: 0 is black, 1 red, 2 green. A new or reordered
    // enum value needs a matching change in the array.
    lblProtocol->setStyleSheet(QStringLiteral("color: ") + colors[int(m_logic->ProtocolLabelColor())]);
    lblPeriod->setVisible(archive);
    cmbPeriod->setVisible(archive);
    pnlRight->setVisible(archive);
    cmbPeriod->setText(m_logic->PeriodText());
    QTreeView* tree = m_tree->tlTags();
    tree->setColumnHidden(m_logic->colTime, archive);
    tree->setColumnHidden(m_logic->colValue, archive);
    // The IEC columns need both current mode and the presenter's consent; archive mode hides them
    // regardless.
    const bool iec = !archive && m_logic->IecColumnsShown();
    tree->setColumnHidden(m_logic->colIecAddress, !iec);
    tree->setColumnHidden(m_logic->colIecStatus, !iec);
    for (const int column : {m_logic->colSwitching, m_logic->colChanged, m_logic->colCategory})
        tree->setColumnHidden(column, true);
    // The rows' colours follow the connection, which no cell change tells.
    tree->viewport()->update();
    m_archive->setVisible(archive);
    // Leaving archive mode with the tree hidden would leave nothing visible. Unchecking the button
    // emits toggled, and btnHideTreeClick then shows the tree again.
    if (!archive && btnHideTree->isChecked())
        btnHideTree->setChecked(false);
}

void TfrmDataView::SwitchMode()
{
    m_logic->SwitchMode(cmbMode->currentData().toInt());
    showState();
}

// Reloads the editors from the presenter's period at each opening, so changes left without
// applying are dropped.
void TfrmDataView::openPeriodPopup()
{
    deFrom->setSelectedDate(dayOf(m_logic->PeriodFrom()));
    deTo->setSelectedDate(dayOf(m_logic->PeriodTo()));
    teFrom->setTime(timeOf(m_logic->PeriodFrom()));
    teTo->setTime(timeOf(m_logic->PeriodTo()));
    pnlPeriod->adjustSize();
    // The popup is positioned in screen coordinates, directly under the button. A button 24 pixels
    // high at (300, 100) puts it at (300, 124).
    pnlPeriod->move(cmbPeriod->mapToGlobal(QPoint(0, cmbPeriod->height())));
    pnlPeriod->show();
}

void TfrmDataView::btnPeriodApplyClick()
{
    // Hidden before the presenter is called: if ApplyPeriod asks for the popup again through
    // OpenPeriodPopup, a later hide would close it at once.
    pnlPeriod->hide();
    // Each end is put together from its calendar and time editor, for example 5 March and
    // 08:30:00. The order of the two ends is not checked here.
    m_logic->ApplyPeriod(joined(deFrom->selectedDate(), teFrom->time()), joined(deTo->selectedDate(), teTo->time()));
}

void TfrmDataView::btnHideTreeClick()
{
    // Down: the archive takes the whole window.
    m_tree->setVisible(!btnHideTree->isChecked());
}

void TfrmDataView::TagMenuPopup()
{
    // A null record is passed on as it is, so the presenter also decides what the menu shows when
    // no signal is focused.
    const TDataViewPresenter::TTuMenu menu = m_logic->TagMenuPopup(focusedRecord());
    mnuTuSeparator->setVisible(menu.Separator);
    mnuTu0->setVisible(menu.Tu0Visible);
    mnuTu1->setVisible(menu.Tu1Visible);
    mnuAnalogTu->setVisible(menu.AnalogVisible);
    mnuTu0->setText(menu.Tu0Caption);
    mnuTu1->setText(menu.Tu1Caption);
    mnuTu0->setChecked(menu.Tu0Checked);
    mnuTu1->setChecked(menu.Tu1Checked);
}

void TfrmDataView::Refresh()
{
    m_logic->Refresh();
    showState();
}

bool TfrmDataView::ExportToXlsx(const QString& fileName)
{
    // Without loaded signals the tree is not asked at all and the export reports false.
    return m_started && m_tree->ExportToXlsx(fileName);
}

void TfrmDataView::closeEvent(QCloseEvent* event)
{
    if (DecideChildClose(true, false) == TChildCloseStep::Refuse) {
        event->ignore();
        return;
    }
    // The popup is a separate top-level window, so it is hidden explicitly, and only once the
    // close has been agreed.
    pnlPeriod->hide();
    event->accept();
}

bool TfrmDataView::eventFilter(QObject* watched, QEvent* event)
{
    // A double click that reaches the popup frame applies the period, just like the button;
    // returning true ends the event here.
    if (watched == pnlPeriod && event->type() == QEvent::MouseButtonDblClick) {
        btnPeriodApplyClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- TfrmEditProperty --------------------------------------------------------------

TfrmEditProperty::TfrmEditProperty(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditProperty"));
    auto* layout = new QVBoxLayout(this);
    LabelInfo = new QLabel(this);
    LabelInfo->setWordWrap(true);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->installEventFilter(this);
    LabelInfoBottom = new QLabel(this);
    LabelInfoBottom->setWordWrap(true);
    LabelInfoBottom->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(StandardButtonCaption(IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setText(StandardButtonCaption(IDCANCEL));
    layout->addWidget(LabelInfo);
    layout->addWidget(RzEdit1);
    layout->addWidget(LabelInfoBottom, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmEditProperty::Setup(const QString& caption, const QString& info, const QString& infoBottom)
{
    setWindowTitle(caption);
    LabelInfo->setText(info);
    LabelInfo->setVisible(!info.isEmpty());
    LabelInfoBottom->setText(infoBottom);
    LabelInfoBottom->setVisible(!infoBottom.isEmpty());
}

void TfrmEditProperty::SetValue(const QString& value)
{
    // The value is kept apart from the edit's text: it is what undo restores, and what GetValue
    // returns until OK replaces it.
    m_value = value;
    RzEdit1->setText(value);
}

void TfrmEditProperty::ok()
{
    // Stored before accept, so the code waiting for the dialog finds the new value as soon as it
    // returns.
    m_value = RzEdit1->text();
    accept();
}

bool TfrmEditProperty::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzEdit1 && event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // Enter is consumed in either case, so it never goes on to the dialog's default button.
        // Plain Enter confirms through ok, while Shift+Enter does nothing.
        if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
            if (!(key.modifiers() & Qt::ShiftModifier))
                ok();
            return true;
        }
        // Undo goes back to the value from SetValue in one step instead of the edit's own stepwise
        // undo: with "5" set and "12.7" typed, one Ctrl+Z brings back "5".
        if (key.matches(QKeySequence::Undo)) {
            RzEdit1->setText(m_value);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEditProperty::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Sized on the first show only, when Setup has normally decided which labels are visible;
    // later shows keep the user's size. The fitted width becomes the minimum, but not below 320: a
    // width of 250 gives 320, and 410 stays 410.
    if (!m_sized) {
        m_sized = true;
        adjustSize();
        setMinimumWidth(std::max(width(), 320));
    }
    RzEdit1->setFocus();
}

QWidget* CreateDataViewWindow()
{
    if (!CurrentConfig)
        return nullptr;
    // The smart pointer destroys the window if its start failed. On success release hands
    // ownership to the caller, as the window is created without a parent.
    auto window = std::make_unique<TfrmDataView>(*CurrentConfig);
    if (!window->Started())
        return nullptr;
    return window.release();
}
