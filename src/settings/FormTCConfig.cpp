/*
 * Edits the default pulse type and durations of the discrete outputs in a tag tree whose root row
 * holds the defaults. The tree model calls back into this window for filtering, edit permission,
 * validation and drawing, and the callbacks pass the values to TTCConfigTable. A null record
 * addresses the defaults row throughout, and m_columns translates between the table's columns and
 * those of the tree. Loading reads the tag list once and the values each time, then copies them
 * into the nodes; writing passes the records to the table in tree order.
 */
#include "FormTCConfig.h"

#include "BandedHeaderView.h"
#include "ChildCloseBoxes.h"
#include "DialogService.h"
#include "FrameTagsUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "MessageBoxes.h"
#include "TagTreeModel.h"
#include "V730Config.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The record of a discrete output's row; null for any other row (the tree
// also hangs an output's companion values below it).
const TWQTagInfo* signalOf(const TTagTreeNode* node)
{
    // Null is also what the table takes for the defaults row, so a caller that must tell the root
    // from other non-output rows has to compare the node with Root() as well.
    return node && node->Kind == TTagNodeKind::Signal && node->Record
                   && TTCConfigTable::IsDiscreteOutputTag(*node->Record)
               ? node->Record
               : nullptr;
}

// The type column's drop-down: the choices by their captions, an empty one
// on signal rows only.
class TPulseTypeDelegate final : public QStyledItemDelegate
{
public:
    TPulseTypeDelegate(TfrmTCConfig& window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The two duration columns keep the standard text editor.
        if (index.column() != m_window.ColumnOf(TTCConfigTable::Type))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        const TTagTreeNode* node = m_window.Frame()->Model()->NodeOf(index);
        // The caption is what the user sees; the first half of the pair travels as item data and
        // is what gets stored.
        for (const TTCConfigTable::TChoice& choice : m_window.Table().TypeChoices(signalOf(node) != nullptr))
            combo->addItem(choice.second, choice.first);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // findData gives -1 for a value that is not among the choices, and max turns that into
        // entry 0, so the box never opens without a selection.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(std::max(0, combo->findData(index.data(Qt::EditRole).toString())));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Writes the stored value and not the caption, matching what setEditorData looks up.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentData().toString(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TfrmTCConfig& m_window;
};

} // namespace

// Declaration order matters: m_table refers to m_tags, and the check box needs its panel as
// parent. The callbacks and columns are set up before LoadSettings runs at the end, because
// filling the tree relies on them.
TfrmTCConfig::TfrmTCConfig(TV730Config& config, QWidget* owner)
    : QWidget(owner),
      m_config(config),
      m_table(config, m_tags),
      m_header(new THeaderPanel(this)),
      m_enabledPanel(new QWidget(this)),
      m_enabled(new QCheckBox(QStringLiteral("Разрешить телеуправление"), m_enabledPanel)),
      m_frame(new TframeTags(this, true, false, false))
{
    setObjectName(QStringLiteral("frmTCConfig"));
    setWindowTitle(QStringLiteral("Конфигурация телеуправления"));
    setMinimumSize(580, 300);
    resize(kOpeningSize);
    m_table.SetOwner(this);
    m_enabledPanel->setObjectName(QStringLiteral("pnlTCEnabled"));
    m_enabled->setObjectName(QStringLiteral("chkTCEnabled"));
    QFont bold = m_enabled->font();
    bold.setBold(true);
    m_enabled->setFont(bold);
    auto* panelLayout = new QHBoxLayout(m_enabledPanel);
    panelLayout->addWidget(m_enabled);
    // The panel stays hidden; the box still carries "EnableControl".
    m_enabledPanel->hide();
    // Runs for a change by the user; LoadSettings blocks this signal and sets the colour itself.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_enabled->setStyleSheet(on ? QStringLiteral("color: green") : QStringLiteral("color: red"));
        m_table.SetEnableControl(on);
    });

    TTagTreeModel* model = m_frame->Model();
    model->OnFilterTag = [](TWQTagInfo& record) { return TTCConfigTable::IsDiscreteOutputTag(record); };
    // AddColumn returns the column's number in the tree, which columnIndex() maps back.
    m_columns[TTCConfigTable::Type] = model->AddColumn(QStringLiteral("Тип сигнала по умолчанию"), true);
    m_columns[TTCConfigTable::Min] = model->AddColumn(QStringLiteral("Длительность короткого импульса, мс"), true);
    m_columns[TTCConfigTable::Max] = model->AddColumn(QStringLiteral("Длительность длинного импульса, мс"), true);
    // The tree's own columns and the companion rows stay read-only; outputs and the root can be
    // edited in the three value columns.
    model->CanEdit = [this](const TTagTreeNode& node, int column) {
        return columnIndex(column) >= 0 && (signalOf(&node) != nullptr || &node == m_frame->Model()->Root());
    };
    // False rejects the entry. For other columns nothing is checked here. An accepted value goes
    // into the table from within this callback, so no separate store step follows.
    model->ValidateEdit = [this](TTagTreeNode& node, int column, const QVariant& value) {
        const int which = columnIndex(column);
        if (which < 0)
            return true;
        QString text = value.toString();
        if (which != TTCConfigTable::Type) {
            int duration = 0;
            QString message;
            // The first argument is true for the defaults row, which has its own rule for what may
            // be entered.
            if (!TTCConfigTable::ValidateDuration(signalOf(&node) == nullptr, text, duration, message)) {
                MessageBoxText(this, windowTitle(), message, MB_OK | MB_ICONERROR);
                return false;
            }
            // The table gets the parsed number in plain form and not the text as typed.
            text = QString::number(duration);
        }
        m_table.SetCell(signalOf(&node), TTCConfigTable::TColumn(which), text);
        // The defaults show through the signal rows.
        if (signalOf(&node) == nullptr)
            m_frame->tlTags()->viewport()->update();
        return true;
    };
    // The frame has its own drawing hook. It is kept and called first, so its styling still
    // applies everywhere and the value columns override it afterwards.
    auto frameDraw = model->OnCustomDrawTag;
    model->OnCustomDrawTag = [this, frameDraw](const TTagTreeNode& node, int column, TTagCellStyle& style) {
        if (frameDraw)
            frameDraw(node, column, style);
        const int which = columnIndex(column);
        if (which < 0 || (signalOf(&node) == nullptr && &node != m_frame->Model()->Root()))
            return;
        bool grey = false;
        // The text comes from the table and not from the node, so an output without its own value
        // can show the default.
        style.Text = m_table.ShownText(signalOf(&node), TTCConfigTable::TColumn(which), &grey);
        // Only an inherited value is grey, whatever the row's own colour.
        style.Foreground = grey ? QColor(Qt::gray) : QColor();
    };

    QTreeView* tree = m_frame->tlTags();
    // Several rows can be selected because setting by sample fills them all in one go.
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    // The view does not own a column delegate, hence the window as its parent.
    tree->setItemDelegateForColumn(m_columns[TTCConfigTable::Type], new TPulseTypeDelegate(*this, this));
    m_frame->SetGridLines(true);
    m_frame->SetTreeLines(false);
    // The long captions take two lines, so the value columns stay narrow.
    TBandedHeaderView* header = m_frame->BandedHeader();
    header->SetCaptionLines(2);
    for (const int column : m_columns)
        header->resizeSection(column, header->CaptionSectionWidth(column));

    QMenu* menu = m_frame->mnuTags();
    m_undo = menu->addAction(QStringLiteral("Убрать изменения"));
    m_undo->setObjectName(QStringLiteral("mnuUndo"));
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // With this shortcut context the action must also belong to the tree; Ctrl+Z then works while
    // the tree or one of its children has the focus.
    tree->addAction(m_undo);
    menu->addSeparator();
    m_sample = menu->addAction(QStringLiteral("Установить значение по образцу"));
    m_sample->setObjectName(QStringLiteral("mnuSetBySample"));
    connect(m_undo, &QAction::triggered, this, &TfrmTCConfig::UndoChanges);
    connect(m_sample, &QAction::triggered, this, &TfrmTCConfig::SetValueBySample);
    // The sample entry depends on cursor and selection, so its state is worked out each time the
    // menu opens.
    connect(menu, &QMenu::aboutToShow, this, &TfrmTCConfig::updateMenu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_enabledPanel);
    layout->addWidget(m_frame, 1);

    // Set just once: it tells the opener whether the first load worked, and later reloads leave it
    // alone.
    m_loaded = LoadSettings();
    if (m_loaded) {
        m_frame->ExpandAll();
        if (TTagTreeNode* root = model->Root())
            m_frame->FocusNode(root);
    }
}

TfrmTCConfig::~TfrmTCConfig()
{
    // Comes first, while the table and everything it refers to are still whole.
    m_table.Unsubscribe();
}

// Turns a tree column into an index of m_columns: with {2, 3, 4}, column 3 gives 1 and column 0
// gives -1. An invalid model index has column -1 and so also gives -1.
int TfrmTCConfig::columnIndex(int modelColumn) const
{
    for (int i = 0; i < TTCConfigTable::kColumnCount; ++i) {
        if (m_columns[i] == modelColumn)
            return i;
    }
    return -1;
}

// Serves the first load, undo and refresh alike. The flag is set after the list has reached the
// tree, so a failed read is tried again next time. Once set, later calls replace just the values,
// and the nodes with their record pointers stay.
bool TfrmTCConfig::LoadSettings()
{
    if (!m_listLoaded) {
        try {
            m_tags.LoadFromConfig(m_config, true);
        } catch (std::exception& error) {
            ShowV730Error(this, error, QStringLiteral("Не удалось выполнить загрузку данных."));
            return false;
        }
        m_frame->LoadTagList(&m_tags);
        m_listLoaded = true;
    }
    if (!m_table.LoadSettings())
        return false;
    // Without the blocker the toggled handler would write the value just read back into the table.
    const QSignalBlocker blocker(m_enabled);
    m_enabled->setChecked(m_table.EnableControl());
    m_enabled->setStyleSheet(m_table.EnableControl() ? QStringLiteral("color: green") : QStringLiteral("color: red"));
    try {
        // The name is mere decoration: failing to get it blanks the header, and the values still
        // appear.
        m_header->SetDevName(m_config.GetControllerName(), m_config.GetSelfDescription());
    } catch (std::exception&) {
        m_header->SetDevNameText({});
    }
    showValues();
    return true;
}

void TfrmTCConfig::showValues()
{
    TTagTreeModel* model = m_frame->Model();
    model->ForEachNode([&](TTagTreeNode& node) {
        // Companion rows would pass a null record too and would wrongly receive the defaults,
        // hence the extra test for the root.
        if (signalOf(&node) == nullptr && &node != model->Root())
            return;
        for (int i = 0; i < TTCConfigTable::kColumnCount; ++i)
            model->SetValue(node, m_columns[i], m_table.Cell(signalOf(&node), TTCConfigTable::TColumn(i)));
    });
    m_frame->tlTags()->viewport()->update();
}

void TfrmTCConfig::UndoChanges()
{
    // There is no undo by steps: the values of the whole table are loaded again.
    LoadSettings();
}

// This order is what WriteSettings passes to the table; the root and companion rows are left out.
std::vector<const TWQTagInfo*> TfrmTCConfig::RowsInTreeOrder() const
{
    std::vector<const TWQTagInfo*> rows;
    m_frame->Model()->ForEachNode([&](TTagTreeNode& node) {
        if (const TWQTagInfo* record = signalOf(&node))
            rows.push_back(record);
    });
    return rows;
}

void TfrmTCConfig::updateMenu()
{
    QTreeView* tree = m_frame->tlTags();
    const QModelIndex current = tree->currentIndex();
    const TTagTreeNode* focused = m_frame->Model()->NodeOf(current);
    const bool valueColumn = columnIndex(current.column()) >= 0;
    const int selected = int(tree->selectionModel()->selectedRows().size());
    // The column test comes first, so without a current cell the rest is not evaluated. Whether a
    // sample makes sense is then decided by the focused record, whether its row is selected, and
    // the number of selected rows.
    m_sample->setEnabled(valueColumn
                         && TTCConfigTable::CanSetBySample(signalOf(focused),
                                                           tree->selectionModel()->isRowSelected(
                                                               current.row(), current.parent()),
                                                           selected));
}

void TfrmTCConfig::SetValueBySample()
{
    QTreeView* tree = m_frame->tlTags();
    const QModelIndex current = tree->currentIndex();
    const int which = columnIndex(current.column());
    const TTagTreeNode* focused = m_frame->Model()->NodeOf(current);
    // A null node means no row at all, whereas the root passes this test and counts as the
    // defaults row.
    if (which < 0 || focused == nullptr)
        return;
    std::vector<const TWQTagInfo*> selected;
    for (const QModelIndex& row : tree->selectionModel()->selectedRows()) {
        // The root and companion rows enter the list as null, so the table has to expect null
        // entries.
        selected.push_back(signalOf(m_frame->Model()->NodeOf(row)));
    }
    m_table.SetValueBySample(signalOf(focused), selected, TTCConfigTable::TColumn(which));
    // The table changed behind the tree, so the nodes are filled again.
    showValues();
}

bool TfrmTCConfig::WriteSettings()
{
    // An open cell edit ends first.
    m_header->setFocus();
    // Without a root nothing was loaded, so there is nothing to write and the result is false.
    if (m_frame->Model()->Root() == nullptr)
        return false;
    return m_table.Write(RowsInTreeOrder());
}

void TfrmTCConfig::Refresh()
{
    try {
        // If the reset fails, the values on screen and any edits stay as they are.
        m_config.Reset();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
        return;
    }
    LoadSettings();
}

void TfrmTCConfig::closeEvent(QCloseEvent* event)
{
    // The save answer runs WriteSettings, whose result tells the close logic whether the write
    // worked; an ignored event keeps the window open.
    TChildCloseActions actions = BoxCloseActions(this, [this] { return WriteSettings(); });
    if (MayCloseChildWindow(false, m_table.Modified(), actions))
        event->accept();
    else
        event->ignore();
}

QWidget* OpenTCConfig()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmTCConfig(*CurrentConfig);
    // The constructor has already tried to load. A failed window was never shown, so it can be
    // deleted directly.
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    return window;
}
