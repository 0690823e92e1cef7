/*
 * Shows the map held by TIEC61850SlaveMapEditor in five tabs and passes the user's changes back to
 * it; the editor holds the map and the selections, the window only widgets. Data goes out through
 * PrepareTab, showTab and showPanel, which read the editor and fill the controls, and comes back
 * through the store methods, which send a whole panel at a time. Both directions share m_filling:
 * while it is set, filling a control does not trigger a store. The editor also calls back into the
 * window to ask for a text, show an error or put a yes/no question.
 */
#include "FormIEC61850SlaveTagMap.h"

#include "FrameTagSet.h"
#include "InputText.h"
#include "MapDialogChrome.h"
#include "MessageBoxes.h"
#include "WQTagValues.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the flag for the life of the scope.
class TFillingMark
{
public:
    // Keeps the flag's earlier value and puts that back at the end instead of false, so an inner
    // mark that ends does not lift an outer one. The flag is held by reference and must outlive
    // the mark.
    explicit TFillingMark(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~TFillingMark() { m_flag = m_was; }
    TFillingMark(const TFillingMark&) = delete;
    TFillingMark& operator=(const TFillingMark&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

// In the order of the pages added by the constructor, because a page index is turned into a tab
// through this array. Moving a page means moving its entry here too.
constexpr TIECTab kTabs[] = {TIECTab::LogicalNode, TIECTab::DataSet, TIECTab::RCB, TIECTab::GOOSE,
                             TIECTab::SUBGSE};

} // namespace

// The order matters. The grid comes first, because the editor works on its table and
// buildNodePanel places it in a layout; the pages follow, and the page signal is connected last.
TfrmIEC61850SlaveTagMap::TfrmIEC61850SlaveTagMap(QWidget* owner, TV730Config* config)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("frmIEC61850SlaveTagMap"));
    m_grid = new TfrmTagSet(this);
    m_grid->setObjectName(QStringLiteral("LNTagSet"));
    // The columns are built in the table before the grid applies them, and the editor then
    // receives this same, already prepared table.
    TIEC61850SlaveMapEditor::BuildColumns(m_grid->Table());
    m_grid->ApplyColumns();
    m_grid->LoadTags(config);
    // The cast has to be written here, inside a member: the question interface is a private base,
    // so std::make_unique could not convert the window to it by itself.
    m_editor = std::make_unique<TIEC61850SlaveMapEditor>(m_grid->Table(), static_cast<IIECMapQuestions&>(*this));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("RzPageControl1"));
    // The inner build call is an argument, so it is finished before buildTab starts. By then
    // nameBox may already have put the name box and the rename button into the tab's entry of
    // m_tabs, and buildTab adds the rest without replacing the entry.
    m_pages->addTab(buildTab(TIECTab::LogicalNode, buildNodePanel()), QStringLiteral("Logical Node"));
    m_pages->addTab(buildTab(TIECTab::DataSet, buildDataSetPanel()), QStringLiteral("Data Set"));
    m_pages->addTab(buildTab(TIECTab::RCB, buildRCBPanel()), QStringLiteral("RCB"));
    m_pages->addTab(buildTab(TIECTab::GOOSE, buildGOOSEPanel()), QStringLiteral("GOOSE"));
    m_pages->addTab(buildTab(TIECTab::SUBGSE, buildSUBGSEPanel()), QStringLiteral("SUBGSE"));
    // Connected after the pages are added, because the first addTab already changes the current
    // page from -1 to 0 and would prepare a tab while the others do not exist yet. An index of -1
    // means no page and is skipped.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0)
            PrepareTab(kTabs[index]);
    });

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buttons);
    resize(825, 534);
}

TfrmIEC61850SlaveTagMap::~TfrmIEC61850SlaveTagMap()
{
    // The grid goes with the window's children, after the editor that
    // hooked into its table.
    m_editor.reset();
}

bool TfrmIEC61850SlaveTagMap::LoadMap(const QString& text)
{
    // This call refreshes no list or panel by itself. A map loaded before the window is shown
    // appears through showEvent; one loaded into an open window needs PrepareTab to become
    // visible.
    return m_editor->LoadMap(text);
}

// Fills the tabs from the editor on each show event, so what was loaded while the window was
// hidden appears.
void TfrmIEC61850SlaveTagMap::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    for (TIECTab tab : kTabs)
        PrepareTab(tab);
    // The loop ends with the SUBGSE tab, so the visible one is prepared once more to be the last.
    // With no current page the index -1 is raised to 0, the first tab.
    PrepareTab(kTabs[std::max(m_pages->currentIndex(), 0)]);
    CentreOnOwner(this);
}

// ---- Questions ---------------------------------------------------------------------

bool TfrmIEC61850SlaveTagMap::InputText(const QString& caption, const QString& prompt, QString& value)
{
    return InputTextDialog(caption, prompt, value, value);
}

void TfrmIEC61850SlaveTagMap::ShowError(const QString& text)
{
    ShowErrorMessage(text);
}

bool TfrmIEC61850SlaveTagMap::AskYesNo(const QString& text)
{
    // The leading colons pick the free function. Without them the name would find this method
    // again and recurse without end.
    return ::AskYesNo(text);
}

// ---- Building ----------------------------------------------------------------------

QWidget* TfrmIEC61850SlaveTagMap::buildTab(TIECTab tab, QWidget* panel)
{
    // The enum value is the index, so it has to stay below the five entries of m_tabs.
    TTabParts& parts = m_tabs[size_t(tab)];
    auto* page = new QWidget(m_pages);
    auto* toolbar = new QToolBar(page);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    parts.Add = new QToolButton(toolbar);
    parts.Add->setText(QStringLiteral("Добавить"));
    toolbar->addWidget(parts.Add);
    parts.Delete = toolbar->addAction(QStringLiteral("Удалить"));
    parts.List = new QListWidget(page);
    parts.Panel = panel;
    panel->setParent(page);
    // The panel stays hidden until showPanel finds a selected item in the tab.
    panel->setVisible(false);

    // Nodes are picked from a menu that opens at once on the button. In the other tabs a plain
    // click on the same button asks the editor for a new item.
    if (tab == TIECTab::LogicalNode) {
        m_nodeMenu = new QMenu(parts.Add);
        parts.Add->setMenu(m_nodeMenu);
        parts.Add->setPopupMode(QToolButton::InstantPopup);
        // The menu is rebuilt at each opening, so it offers what the editor allows at that moment.
        // Each action captures its name by value, because the loop variable is gone when the
        // action is triggered.
        connect(m_nodeMenu, &QMenu::aboutToShow, this, [this] {
            m_nodeMenu->clear();
            for (const QString& name : m_editor->NodeMenu())
                m_nodeMenu->addAction(name, this, [this, name] {
                    m_editor->AddNode(name);
                    showTab(TIECTab::LogicalNode);
                });
        });
    } else {
        connect(parts.Add, &QToolButton::clicked, this, [this, tab] {
            // The tab is redrawn only if the editor reports a change; after a false the list and
            // the panel stay as they are.
            if (m_editor->AddItem(tab))
                showTab(tab);
        });
    }
    connect(parts.Delete, &QAction::triggered, this, [this, tab] {
        if (m_editor->DeleteItem(tab))
            showTab(tab);
    });
    // Follows the user's choice in the list. Row -1, sent when a list is emptied, is no choice,
    // and during filling the row comes from the editor itself, so neither may be sent back as a
    // selection.
    connect(parts.List, &QListWidget::currentRowChanged, this, [this, tab](int row) {
        if (m_filling || row < 0)
            return;
        m_editor->Select(tab, row);
        showPanel(tab);
    });

    auto* left = new QVBoxLayout;
    left->addWidget(toolbar);
    left->addWidget(parts.List, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(panel, 1);
    parts.List->setFixedWidth(180);
    return page;
}

// Makes the name box and its rename button and keeps both in the tab's entry. It has to run before
// nameRow is called for the same tab, since the button is then taken from that entry. The logical
// node panel does not use it, so there both pointers stay null.
QLineEdit* TfrmIEC61850SlaveTagMap::nameBox(TIECTab tab, QWidget* panel)
{
    TTabParts& parts = m_tabs[size_t(tab)];
    parts.NameBox = new QLineEdit(panel);
    // The text is not typed in place: a new name goes through RenameItem, and showTab then writes
    // the result into both the list and this box.
    parts.NameBox->setReadOnly(true);
    parts.Rename = new QToolButton(panel);
    parts.Rename->setText(QStringLiteral("…"));
    connect(parts.Rename, &QToolButton::clicked, this, [this, tab] {
        if (m_editor->RenameItem(tab))
            showTab(tab);
    });
    return parts.NameBox;
}

namespace {

// Puts the box and the button side by side. The row takes the box's parent, the panel, as its own,
// and the layout then moves both widgets under the row.
QWidget* nameRow(QLineEdit* box, QToolButton* button)
{
    auto* row = new QWidget(box->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 1);
    layout->addWidget(button);
    return row;
}

// The list has one entry, so index 0 is the only choice. The store methods do not read this box.
QComboBox* parentBox(QWidget* panel)
{
    auto* box = new QComboBox(panel);
    box->addItem(TIEC61850SlaveMapEditor::kParentEntry);
    return box;
}

} // namespace

// The spin box keeps its value between 0 and the maximum, also when the value is set by code: with
// a maximum of 7, setting 9 shows 7.
QSpinBox* TfrmIEC61850SlaveTagMap::numberBox(QWidget* panel, int maximum)
{
    auto* box = new QSpinBox(panel);
    box->setRange(0, maximum);
    return box;
}

// The entries are chosen so that the index equals the number shown. The store methods rely on this
// and take currentIndex as the interface value.
QComboBox* TfrmIEC61850SlaveTagMap::interfaceBox(QWidget* panel)
{
    auto* box = new QComboBox(panel);
    box->addItems({QStringLiteral("0"), QStringLiteral("1")});
    return box;
}

// The store method is passed as a member pointer, so one helper serves the RCB, GOOSE and SUBGSE
// panels. The mark is tested when the signal arrives, not when the connection is made. The four
// overloads differ only in the signal of their control type.
void TfrmIEC61850SlaveTagMap::watch(QSpinBox* box, void (TfrmIEC61850SlaveTagMap::*store)())
{
    connect(box, &QSpinBox::valueChanged, this, [this, store] {
        if (!m_filling)
            (this->*store)();
    });
}

void TfrmIEC61850SlaveTagMap::watch(QCheckBox* box, void (TfrmIEC61850SlaveTagMap::*store)())
{
    connect(box, &QCheckBox::toggled, this, [this, store] {
        if (!m_filling)
            (this->*store)();
    });
}

void TfrmIEC61850SlaveTagMap::watch(QComboBox* box, void (TfrmIEC61850SlaveTagMap::*store)())
{
    connect(box, &QComboBox::currentIndexChanged, this, [this, store] {
        if (!m_filling)
            (this->*store)();
    });
}

// textChanged also fires when code sets the text, so here too the mark is what separates filling
// from typing.
void TfrmIEC61850SlaveTagMap::watch(QLineEdit* box, void (TfrmIEC61850SlaveTagMap::*store)())
{
    connect(box, &QLineEdit::textChanged, this, [this, store] {
        if (!m_filling)
            (this->*store)();
    });
}

// The mode box is connected by hand instead of through watch, because it passes its index straight
// to the editor and there is no store method for this panel.
QWidget* TfrmIEC61850SlaveTagMap::buildNodePanel()
{
    auto* panel = new QWidget(this);
    m_nodeName = new QLabel(panel);
    m_nodeName->setObjectName(QStringLiteral("LabelLNName"));
    m_mode = new QComboBox(panel);
    m_mode->setObjectName(QStringLiteral("ComboBoxLNMode"));
    m_mode->addItems(IECModeNames());
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_editor->SetNodeModeIndex(index);
    });

    auto* toolbar = new QToolBar(panel);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_gridAdd = new QToolButton(toolbar);
    m_gridAdd->setText(QStringLiteral("Добавить"));
    m_gridAddMenu = new QMenu(m_gridAdd);
    m_gridAdd->setMenu(m_gridAddMenu);
    // The button has two parts: a click on its face adds a row with an empty attribute, while the
    // arrow opens the attribute menu and adds a row with the chosen one.
    m_gridAdd->setPopupMode(QToolButton::MenuButtonPopup);
    toolbar->addWidget(m_gridAdd);
    m_gridDelete = toolbar->addAction(QStringLiteral("Удалить"));
    connect(m_gridAdd, &QToolButton::clicked, this, [this] { m_editor->AddAttributeRow({}); });
    connect(m_gridDelete, &QAction::triggered, this, [this] { m_editor->DeleteAttributeRow(); });

    m_gridPopup = new QMenu(m_grid);
    QTableView* grid = m_grid->dxDBGrid1();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in the coordinates of its viewport, so the viewport has
    // to do the mapping; mapping through the grid would shift the menu by the header sizes. An
    // empty menu is not opened.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
        if (!m_gridPopup->isEmpty())
            m_gridPopup->popup(grid->viewport()->mapToGlobal(at));
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название"), m_nodeName);
    form->addRow(QStringLiteral("Режим"), m_mode);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addWidget(toolbar);
    layout->addWidget(m_grid, 1);
    return panel;
}

QWidget* TfrmIEC61850SlaveTagMap::buildDataSetPanel()
{
    auto* panel = new QWidget(this);
    QLineEdit* name = nameBox(TIECTab::DataSet, panel);
    name->setObjectName(QStringLiteral("ButtonEditDSName"));
    m_tree = new QTreeWidget(panel);
    m_tree->setObjectName(QStringLiteral("TreeViewLN"));
    m_tree->setHeaderHidden(true);
    m_members = new QListWidget(panel);
    m_members->setObjectName(QStringLiteral("ListBoxDSItems"));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { addMemberFromTree(); });

    // The position decides what a button does: 0 adds the tree's current attribute, 1 removes the
    // current member, 2 moves it up and 3 moves it down. There must be as many captions as entries
    // in m_memberButtons.
    const char* captions[] = {"Previous Record", "Next Record", "Up", "Down"};
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (size_t i = 0; i < m_memberButtons.size(); ++i) {
        m_memberButtons[i] = new QPushButton(QString::fromLatin1(captions[i]), panel);
        buttons->addWidget(m_memberButtons[i]);
    }
    buttons->addStretch();
    connect(m_memberButtons[0], &QPushButton::clicked, this, [this] { addMemberFromTree(); });
    connect(m_memberButtons[1], &QPushButton::clicked, this, [this] {
        const int row = m_members->currentRow();
        m_editor->RemoveMember(row);
        // The list still shows the old members here, so count() - 2 is the last row after a
        // removal. With three members and row 2 removed, min(2, 1) selects row 1; with row 0
        // removed, row 0 stays selected and shows the next member.
        showMembers(std::min(row, m_members->count() - 2));
    });
    connect(m_memberButtons[2], &QPushButton::clicked, this, [this] { moveMember(-1); });
    connect(m_memberButtons[3], &QPushButton::clicked, this, [this] { moveMember(1); });

    auto* form = new QFormLayout;
    // Reads the rename button that nameBox stored above, so that call has to stay first.
    form->addRow(QStringLiteral("Название"), nameRow(name, m_tabs[size_t(TIECTab::DataSet)].Rename));
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_members, 1);
    lists->addLayout(buttons);
    lists->addWidget(m_tree, 1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addLayout(lists, 1);
    return panel;
}

// Builds the controls of a report control block and ties them to storeRCB. That method reads
// nearly the whole panel, so all the controls must exist before the first change signal; creating
// them and setting their ranges sends none to it, as the connections are made afterwards.
QWidget* TfrmIEC61850SlaveTagMap::buildRCBPanel()
{
    constexpr int kMax = int(TIEC61850SlaveMapEditor::kMaxNumber);
    auto* panel = new QWidget(this);
    QLineEdit* name = nameBox(TIECTab::RCB, panel);
    m_rcb.Parent = parentBox(panel);
    m_rcb.RptId = new QLineEdit(panel);
    m_rcb.DataSet = new QComboBox(panel);
    m_rcb.ConfRev = numberBox(panel, kMax);
    m_rcb.Buffered = new QCheckBox(QStringLiteral("Буфферизированный отчет"), panel);
    m_rcb.BufTm = numberBox(panel, kMax);
    m_rcb.IntgPd = numberBox(panel, kMax);
    auto* triggers = new QGroupBox(QStringLiteral("Триггеры для включения данных в отчет"), panel);
    auto* triggerLayout = new QVBoxLayout(triggers);
    for (size_t i = 0; i < m_rcb.Triggers.size(); ++i) {
        // The name list must hold at least as many entries as the array of boxes, since at() does
        // not accept an index past the end.
        m_rcb.Triggers[i] = new QCheckBox(RCBTriggerNames().at(qsizetype(i)), triggers);
        triggerLayout->addWidget(m_rcb.Triggers[i]);
        watch(m_rcb.Triggers[i], &TfrmIEC61850SlaveTagMap::storeRCB);
    }
    auto* options = new QGroupBox(QStringLiteral("Состав отчета"), panel);
    auto* optionLayout = new QGridLayout(options);
    for (size_t i = 0; i < m_rcb.Options.size(); ++i) {
        m_rcb.Options[i] = new QCheckBox(RCBOptionNames().at(qsizetype(i)), options);
        // Fills columns of four from top to bottom: box 3 goes to row 3 of column 0, box 4 to row
        // 0 of column 1, and box 5 to row 1 of column 1.
        optionLayout->addWidget(m_rcb.Options[i], int(i % 4), int(i / 4));
        watch(m_rcb.Options[i], &TfrmIEC61850SlaveTagMap::storeRCB);
    }
    for (QSpinBox* box : {m_rcb.ConfRev, m_rcb.BufTm, m_rcb.IntgPd})
        watch(box, &TfrmIEC61850SlaveTagMap::storeRCB);
    watch(m_rcb.Parent, &TfrmIEC61850SlaveTagMap::storeRCB);
    watch(m_rcb.DataSet, &TfrmIEC61850SlaveTagMap::storeRCB);
    watch(m_rcb.RptId, &TfrmIEC61850SlaveTagMap::storeRCB);
    watch(m_rcb.Buffered, &TfrmIEC61850SlaveTagMap::storeRCB);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название"), nameRow(name, m_tabs[size_t(TIECTab::RCB)].Rename));
    form->addRow(QStringLiteral("Логический узел"), m_rcb.Parent);
    form->addRow(QStringLiteral("Идентификатор"), m_rcb.RptId);
    form->addRow(QStringLiteral("DataSet"), m_rcb.DataSet);
    form->addRow(QStringLiteral("Номер версии"), m_rcb.ConfRev);
    form->addRow(QString(), m_rcb.Buffered);
    form->addRow(QStringLiteral("Время буфферизации (мс)"), m_rcb.BufTm);
    form->addRow(QStringLiteral("Период передачи (мс)"), m_rcb.IntgPd);
    auto* groups = new QHBoxLayout;
    groups->addWidget(triggers);
    groups->addWidget(options, 1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addLayout(groups);
    layout->addStretch();
    return panel;
}

// Builds the GOOSE panel. The address can be entered in two ways, as a whole in Mac or by its last
// two bytes in Byte5 and Byte6; the small boxes are not tied to storeGOOSE but go through
// storeMacByte.
QWidget* TfrmIEC61850SlaveTagMap::buildGOOSEPanel()
{
    constexpr int kMax = int(TIEC61850SlaveMapEditor::kMaxNumber);
    auto* panel = new QWidget(this);
    QLineEdit* name = nameBox(TIECTab::GOOSE, panel);
    m_goose.Parent = parentBox(panel);
    m_goose.GoID = new QLineEdit(panel);
    m_goose.DataSet = new QComboBox(panel);
    m_goose.ConfRev = numberBox(panel, kMax);
    m_goose.VlanPrio = numberBox(panel, int(TIEC61850SlaveMapEditor::kMaxVlanPrio));
    m_goose.VlanId = numberBox(panel, int(TIEC61850SlaveMapEditor::kMaxVlanId));
    m_goose.AppId = numberBox(panel, int(TIEC61850SlaveMapEditor::kMaxAppId));
    m_goose.Mac = new QLineEdit(panel);
    m_goose.Byte5 = new QLineEdit(panel);
    m_goose.Byte6 = new QLineEdit(panel);
    // Two characters are enough for one byte in hexadecimal. The width is measured in the box's
    // own font, so it follows the font size.
    for (QLineEdit* box : {m_goose.Byte5, m_goose.Byte6}) {
        box->setMaxLength(2);
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
    }
    m_goose.RetrStb = numberBox(panel, kMax);
    m_goose.RetrEvent = numberBox(panel, kMax);
    m_goose.RetrCnt = numberBox(panel, kMax);
    m_goose.If = interfaceBox(panel);
    m_goose.Enable = new QCheckBox(QStringLiteral("разрешить генерацию сообщения сразу при старте сервера "), panel);
    for (QSpinBox* box : {m_goose.ConfRev, m_goose.VlanPrio, m_goose.VlanId, m_goose.AppId, m_goose.RetrStb,
                          m_goose.RetrEvent, m_goose.RetrCnt})
        watch(box, &TfrmIEC61850SlaveTagMap::storeGOOSE);
    for (QComboBox* box : {m_goose.Parent, m_goose.DataSet, m_goose.If})
        watch(box, &TfrmIEC61850SlaveTagMap::storeGOOSE);
    watch(m_goose.GoID, &TfrmIEC61850SlaveTagMap::storeGOOSE);
    watch(m_goose.Mac, &TfrmIEC61850SlaveTagMap::storeGOOSE);
    watch(m_goose.Enable, &TfrmIEC61850SlaveTagMap::storeGOOSE);
    // Connected apart from watch, so the colour follows the text even while the panel is being
    // filled; an address loaded from the map is marked just like a typed one.
    connect(m_goose.Mac, &QLineEdit::textChanged, this, [this] { markMac(); });
    // textEdited fires only for the user's typing. When showPanel sets these boxes nothing is
    // sent, so filling cannot start a change of the address.
    connect(m_goose.Byte5, &QLineEdit::textEdited, this, [this](const QString& text) { storeMacByte(5, text); });
    connect(m_goose.Byte6, &QLineEdit::textEdited, this, [this](const QString& text) { storeMacByte(6, text); });

    auto* mac = new QWidget(panel);
    auto* macLayout = new QHBoxLayout(mac);
    macLayout->setContentsMargins(0, 0, 0, 0);
    macLayout->addWidget(m_goose.Mac, 1);
    macLayout->addWidget(new QLabel(QStringLiteral("5-й байт"), mac));
    macLayout->addWidget(m_goose.Byte5);
    macLayout->addWidget(new QLabel(QStringLiteral("6-й байт"), mac));
    macLayout->addWidget(m_goose.Byte6);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название"), nameRow(name, m_tabs[size_t(TIECTab::GOOSE)].Rename));
    form->addRow(QStringLiteral("Лргический узел"), m_goose.Parent);
    form->addRow(QStringLiteral("Идентификатор"), m_goose.GoID);
    form->addRow(QStringLiteral("DataSet"), m_goose.DataSet);
    form->addRow(QStringLiteral("Номер версии"), m_goose.ConfRev);
    form->addRow(QStringLiteral("Приоритет VLAN"), m_goose.VlanPrio);
    form->addRow(QStringLiteral("VLAN ID"), m_goose.VlanId);
    form->addRow(QStringLiteral("APP ID"), m_goose.AppId);
    form->addRow(QStringLiteral("MAC адрес"), mac);
    form->addRow(QStringLiteral("Период фоновой посылки при отсутствии событий (мс)"), m_goose.RetrStb);
    form->addRow(QStringLiteral("Период посылки при наличии события (мс)"), m_goose.RetrEvent);
    form->addRow(QStringLiteral("количество посылок при возникновении события"), m_goose.RetrCnt);
    form->addRow(QStringLiteral("Индекс интерфейса"), m_goose.If);
    form->addRow(QString(), m_goose.Enable);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addStretch();
    return panel;
}

// Follows the same pattern as the RCB and GOOSE panels: nameBox first, then the controls, then
// watch ties them to storeSUBGSE, and nameRow picks up the rename button.
QWidget* TfrmIEC61850SlaveTagMap::buildSUBGSEPanel()
{
    auto* panel = new QWidget(this);
    QLineEdit* name = nameBox(TIECTab::SUBGSE, panel);
    m_subgse.Parent = parentBox(panel);
    m_subgse.DataSet = new QComboBox(panel);
    m_subgse.ConfRev = numberBox(panel, int(TIEC61850SlaveMapEditor::kMaxNumber));
    m_subgse.AppId = numberBox(panel, int(TIEC61850SlaveMapEditor::kMaxAppId));
    m_subgse.If = interfaceBox(panel);
    for (QComboBox* box : {m_subgse.Parent, m_subgse.DataSet, m_subgse.If})
        watch(box, &TfrmIEC61850SlaveTagMap::storeSUBGSE);
    watch(m_subgse.ConfRev, &TfrmIEC61850SlaveTagMap::storeSUBGSE);
    watch(m_subgse.AppId, &TfrmIEC61850SlaveTagMap::storeSUBGSE);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Название"), nameRow(name, m_tabs[size_t(TIECTab::SUBGSE)].Rename));
    form->addRow(QStringLiteral("Лргический узел"), m_subgse.Parent);
    form->addRow(QStringLiteral("DataSet"), m_subgse.DataSet);
    form->addRow(QStringLiteral("Номер версии"), m_subgse.ConfRev);
    form->addRow(QStringLiteral("APP ID"), m_subgse.AppId);
    form->addRow(QStringLiteral("Индекс интерфейса"), m_subgse.If);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addStretch();
    return panel;
}

// ---- Showing -----------------------------------------------------------------------

void TfrmIEC61850SlaveTagMap::PrepareTab(TIECTab tab)
{
    // The editor goes first, because showTab reads the names and the selection from it.
    m_editor->PrepareTab(tab);
    showTab(tab);
}

// Redraws the list and the panel of a tab from the editor. It is called directly after an add,
// delete or rename; entering a tab goes through PrepareTab instead.
void TfrmIEC61850SlaveTagMap::showTab(TIECTab tab)
{
    TTabParts& parts = m_tabs[size_t(tab)];
    {
        // Clearing the list and setting its row both signal a row change, which would otherwise be
        // sent to the editor as the user's choice. The mark covers just this block; showPanel sets
        // its own.
        TFillingMark filling(m_filling);
        parts.List->clear();
        parts.List->addItems(m_editor->Names(tab));
        parts.List->setCurrentRow(m_editor->Selected(tab));
    }
    // The tree is built anew from the editor's present nodes and attributes. Nodes are top items
    // and attributes their children, and addMemberFromTree tells them apart by that.
    if (tab == TIECTab::DataSet) {
        m_tree->clear();
        for (const TIECNodeEntry& entry : m_editor->NodeTree()) {
            auto* node = new QTreeWidgetItem(m_tree, {entry.Node});
            for (const QString& attribute : entry.Attributes)
                new QTreeWidgetItem(node, {attribute});
        }
        m_tree->expandAll();
    }
    showPanel(tab);
}

// Must run under a filling mark, as it does from showPanel: emptying the box, adding entries and
// setting the index each can change the current entry, and each change would store the panel. The
// index counts within the choices for this tab.
void TfrmIEC61850SlaveTagMap::fillDataSets(QComboBox* box, TIECTab tab, int index)
{
    box->clear();
    box->addItems(m_editor->DataSetChoices(tab));
    box->setCurrentIndex(index);
}

// Fills the panel with the tab's selected item. With nothing selected the panel is hidden and its
// old contents are left in the controls.
void TfrmIEC61850SlaveTagMap::showPanel(TIECTab tab)
{
    TTabParts& parts = m_tabs[size_t(tab)];
    const int selected = m_editor->Selected(tab);
    parts.Panel->setVisible(selected >= 0);
    if (selected < 0)
        return;
    // Without the mark the first control to change would store the panel half filled, mixing
    // values of the new item with those of the item shown before.
    TFillingMark filling(m_filling);
    // The logical node tab has no name box; showNode writes the name into a label.
    if (parts.NameBox)
        parts.NameBox->setText(m_editor->Names(tab).at(selected));
    switch (tab) {
    case TIECTab::LogicalNode:
        showNode();
        break;
    case TIECTab::DataSet:
        showMembers(0);
        break;
    case TIECTab::RCB: {
        // The fields are taken as one set before any control is touched, so the panel shows a
        // single state of the item.
        const TRCBFields fields = m_editor->RCBFields();
        m_rcb.Parent->setCurrentIndex(0);
        m_rcb.RptId->setText(fields.RptId);
        fillDataSets(m_rcb.DataSet, tab, fields.DataSetIndex);
        m_rcb.ConfRev->setValue(int(fields.ConfRev));
        m_rcb.Buffered->setChecked(fields.Buffered);
        m_rcb.BufTm->setValue(int(fields.BufTm));
        m_rcb.IntgPd->setValue(int(fields.IntgPd));
        // The loop counts the editor's fields but indexes the window's boxes too, so both arrays
        // must have the same size.
        for (size_t i = 0; i < fields.Triggers.size(); ++i)
            m_rcb.Triggers[i]->setChecked(fields.Triggers[i]);
        for (size_t i = 0; i < fields.Options.size(); ++i)
            m_rcb.Options[i]->setChecked(fields.Options[i]);
        break;
    }
    case TIECTab::GOOSE: {
        const TGOOSEFields fields = m_editor->GOOSEFields();
        m_goose.Parent->setCurrentIndex(0);
        m_goose.GoID->setText(fields.GoID);
        fillDataSets(m_goose.DataSet, tab, fields.DataSetIndex);
        m_goose.ConfRev->setValue(int(fields.ConfRev));
        m_goose.VlanPrio->setValue(int(fields.VlanPrio));
        m_goose.VlanId->setValue(int(fields.VlanId));
        m_goose.AppId->setValue(int(fields.AppId));
        m_goose.Mac->setText(fields.Mac);
        // In an address of two-digit bytes with one separator between them, byte n starts at 3 *
        // (n - 1): the fifth at 12, the sixth at 15. From AA-BB-CC-DD-EE-FF the boxes get EE and
        // FF. A shorter text gives an empty or partial box.
        m_goose.Byte5->setText(fields.Mac.mid(12, 2));
        m_goose.Byte6->setText(fields.Mac.mid(15, 2));
        m_goose.RetrStb->setValue(int(fields.RetrStb));
        m_goose.RetrEvent->setValue(int(fields.RetrEvent));
        m_goose.RetrCnt->setValue(int(fields.RetrCnt));
        // The box offers only 0 and 1, so a value other than 1 is shown as 0.
        m_goose.If->setCurrentIndex(fields.If == 1 ? 1 : 0);
        m_goose.Enable->setChecked(fields.Enable);
        break;
    }
    case TIECTab::SUBGSE: {
        const TSUBGSEFields fields = m_editor->SUBGSEFields();
        m_subgse.Parent->setCurrentIndex(0);
        fillDataSets(m_subgse.DataSet, tab, fields.DataSetIndex);
        m_subgse.ConfRev->setValue(int(fields.ConfRev));
        m_subgse.AppId->setValue(int(fields.AppId));
        m_subgse.If->setCurrentIndex(fields.If == 1 ? 1 : 0);
        break;
    }
    }
}

// Called under the filling mark of showPanel, so setting the mode here does not write it back.
// With no shown node the label is blank.
void TfrmIEC61850SlaveTagMap::showNode()
{
    const TLogicalNode* node = m_editor->ShownNode();
    m_nodeName->setText(node ? node->Name : QString());
    m_mode->setCurrentIndex(m_editor->NodeModeIndex());
    m_gridAddMenu->clear();
    m_gridPopup->clear();
    // Both menus get the same attributes but act differently: the toolbar menu adds a row with the
    // attribute, the grid's popup passes it to ChooseAttribute. They are rebuilt here to match the
    // node now shown.
    for (const QString& attribute : m_editor->AttributeMenu()) {
        m_gridAddMenu->addAction(attribute, this, [this, attribute] { m_editor->AddAttributeRow(attribute); });
        m_gridPopup->addAction(attribute, this, [this, attribute] { m_editor->ChooseAttribute(attribute); });
    }
}

// Refills the list from the shown data set and selects a row near the wanted one. The row is first
// raised to 0 and then limited to the last: with three members, 5 becomes 2 and -1 becomes 0. An
// empty list gives -1, no selection.
void TfrmIEC61850SlaveTagMap::showMembers(int current)
{
    m_members->clear();
    if (const TIECDataSet* set = m_editor->ShownDataSet())
        m_members->addItems(set->Members);
    m_members->setCurrentRow(std::min(std::max(current, 0), m_members->count() - 1));
}

void TfrmIEC61850SlaveTagMap::addMemberFromTree()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    // A top item is a node, not an attribute, and cannot become a member; double-clicking it adds
    // nothing.
    if (!item || !item->parent())
        return;
    // The parent's text is the node and the item's text the attribute, in this order.
    m_editor->AddMember(item->parent()->text(0), item->text(0));
    // The row is read before showMembers empties the list, so the selection stays on the row it
    // had rather than jumping to the new member.
    showMembers(m_members->currentRow());
}

void TfrmIEC61850SlaveTagMap::moveMember(int step)
{
    // The editor returns the row to select after the move, so the selection can follow the member.
    showMembers(m_editor->MoveMember(m_members->currentRow(), step));
}

// ---- Storing -----------------------------------------------------------------------

void TfrmIEC61850SlaveTagMap::storeRCB()
{
    // The whole panel is sent at each change, whichever control it came from. The name and the
    // parent are not part of it, and no item is named: the editor works out the target from its
    // own selection.
    TRCBFields fields;
    fields.DataSetIndex = m_rcb.DataSet->currentIndex();
    fields.RptId = m_rcb.RptId->text();
    fields.ConfRev = m_rcb.ConfRev->value();
    fields.Buffered = m_rcb.Buffered->isChecked();
    fields.BufTm = m_rcb.BufTm->value();
    fields.IntgPd = m_rcb.IntgPd->value();
    for (size_t i = 0; i < fields.Triggers.size(); ++i)
        fields.Triggers[i] = m_rcb.Triggers[i]->isChecked();
    for (size_t i = 0; i < fields.Options.size(); ++i)
        fields.Options[i] = m_rcb.Options[i]->isChecked();
    m_editor->StoreRCB(fields);
}

namespace {

// Collects the panel for both storeGOOSE and storeMacByte. As a free function it can reach the
// controls only because their struct is public. The address is passed on as typed, with no check
// here.
TGOOSEFields gooseFields(const TfrmIEC61850SlaveTagMap::TGOOSEControls& c)
{
    TGOOSEFields fields;
    fields.DataSetIndex = c.DataSet->currentIndex();
    fields.GoID = c.GoID->text();
    fields.ConfRev = c.ConfRev->value();
    fields.VlanPrio = c.VlanPrio->value();
    fields.VlanId = c.VlanId->value();
    fields.AppId = c.AppId->value();
    fields.Mac = c.Mac->text();
    fields.RetrStb = c.RetrStb->value();
    fields.RetrEvent = c.RetrEvent->value();
    fields.RetrCnt = c.RetrCnt->value();
    fields.If = c.If->currentIndex();
    fields.Enable = c.Enable->isChecked();
    return fields;
}

} // namespace

void TfrmIEC61850SlaveTagMap::storeGOOSE()
{
    m_editor->StoreGOOSE(gooseFields(m_goose));
}

// Takes byte 5 or 6 of the address. The editor puts the text into a copy of the panel's fields; if
// it answers false, the address box keeps its text while the byte box shows what was typed.
void TfrmIEC61850SlaveTagMap::storeMacByte(int byte, const QString& text)
{
    TGOOSEFields fields = gooseFields(m_goose);
    if (m_filling || !m_editor->SetMacByte(fields, byte, text))
        return;
    // Keeps the new address from running storeGOOSE as a second store. markMac is not held back by
    // the mark, so the colour is still brought up to date.
    TFillingMark filling(m_filling);
    m_goose.Mac->setText(fields.Mac);
}

// A text the address cannot take stays on screen, marked, and is not stored.
void TfrmIEC61850SlaveTagMap::markMac()
{
    // The check returns an empty text for an address it does not accept; only that is used here,
    // the text in the box is not replaced.
    const bool valid = !IECCheckedMacAddress(m_goose.Mac->text()).isEmpty();
    QPalette palette = m_goose.Mac->palette();
    const TRGBColor mark = TagStateColors[0];
    // A valid address gets the background of the application's default palette back, which removes
    // an earlier mark.
    palette.setColor(QPalette::Base, valid ? QPalette().color(QPalette::Base) : QColor(mark.Red, mark.Green, mark.Blue));
    m_goose.Mac->setPalette(palette);
}

// Sends the subscription panel as a whole, like storeRCB. The interface box's index is its value,
// so it needs no conversion.
void TfrmIEC61850SlaveTagMap::storeSUBGSE()
{
    TSUBGSEFields fields;
    fields.DataSetIndex = m_subgse.DataSet->currentIndex();
    fields.ConfRev = m_subgse.ConfRev->value();
    fields.AppId = m_subgse.AppId->value();
    fields.If = m_subgse.If->currentIndex();
    m_editor->StoreSUBGSE(fields);
}
