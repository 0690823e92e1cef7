/*
 * Edits the signal map of an IEC export as a tree of signals with extra columns for address,
 * aperture, scale, format and interrogation groups. The map model owns the cell values and ticks;
 * the tree reads and writes them through callbacks set in the constructor. An edit passes through
 * validate into the map and the row is redrawn, while the bulk tools change the map first and then
 * call syncAll. Records, map rows and tree nodes refer to each other, so the loading order and the
 * destruction order both matter. OK turns the map into text for the property, and the editor is
 * offered to the host through RegisterIECConfigEditor.
 */
#include "FormIECConfig.h"

#include "BandedHeaderView.h"
#include "DialogService.h"
#include "FormIECAddrGen.h"
#include "FrameTagsUnit.h"
#include "Globalv.h"
#include "IECAddressSet.h"
#include "ImageColumnDelegate.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730PropertyList.h"
#include "V730ProtocolDevices.h"
#include "V730SignalMapProperties.h"
#include "V730TypedNodes.h"
#include "WQTagInfoCache.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QColor kInfoBackground(255, 255, 225);
const QColor kMissingValue(255, 255, 128);

// A true result also promises a non-null Record, which callers dereference without another test.
bool isSignal(const TTagTreeNode* node)
{
    return node && node->Kind == TTagNodeKind::Signal && node->Record;
}

// The address cell: a spin box from -1 (none) to the last address.
class TIECAddressDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* spin = new QSpinBox(parent);
        spin->setRange(-1, int(TIECAddressSet::kMaxAddress));
        return spin;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        bool ok = false;
        const int address = index.data(Qt::EditRole).toString().trimmed().toInt(&ok);
        // Blank, unreadable and negative text all open as -1, while " 12 " opens as 12.
        static_cast<QSpinBox*>(editor)->setValue(ok && address >= 0 ? address : -1);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* spin = static_cast<QSpinBox*>(editor);
        // Typed text may not have been parsed yet when the editor is committed, and value() would
        // then return the previous number.
        spin->interpretText();
        model->setData(index, QString::number(spin->value()));
    }
};

// The aperture cell lends a measure the text editor (digits and either
// separator only) and a discrete signal the on/off choice.
class TIECApertureDelegate final : public QStyledItemDelegate
{
public:
    using TTypeOf = std::function<int(const QModelIndex& index)>;

    TIECApertureDelegate(QObject* parent, TTypeOf typeOf) : QStyledItemDelegate(parent), m_typeOf(std::move(typeOf)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The callback gives -1 for a row that is not a signal. That matches neither range below,
        // so the cell gets no editor.
        const int type = m_typeOf(index);
        if (type == kTagTypeAI) {
            auto* edit = new QLineEdit(parent);
            // The pattern limits characters, not form: "1,,2" passes here and is left to the map's
            // own check. A minus sign cannot be typed, so this field cannot produce a negative
            // aperture.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,.]*")), edit));
            return edit;
        }
        // The test relies on the discrete tag types being numbered without a gap from kTagTypeDI
        // to kTagTypeDDO.
        if (type >= kTagTypeDI && type <= kTagTypeDDO) {
            auto* box = new QComboBox(parent);
            box->addItem(QStringLiteral("нет апертуры"), QStringLiteral("0"));
            box->addItem(QStringLiteral("есть апертура"), QStringLiteral("1"));
            // A choice is committed at once instead of when the box loses focus. The activated
            // signal comes from the user only, so filling the box in setEditorData does not commit
            // anything. The cast is needed because this method is const and emitting commitData is
            // not.
            connect(box, &QComboBox::activated, this, [this, box] {
                emit const_cast<TIECApertureDelegate*>(this)->commitData(box);
            });
            return box;
        }
        return nullptr;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString value = index.data(Qt::EditRole).toString();
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // A negative or unreadable aperture opens as an empty field, so the user does not have
            // to delete a -1 first.
            edit->setText(IECCellNumber(value).value_or(-1) >= 0 ? value : QString());
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // Any non-zero number selects the second entry; text without a number counts as 0 and
            // selects the first.
            box->setCurrentIndex(IECCellNumber(value).value_or(0) != 0 ? 1 : 0);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            model->setData(index, edit->text());
        else if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentData().toString());
    }

private:
    TTypeOf m_typeOf;
};

// The export's default apertures from its property list.
TIECMapDefaults defaultsOf(const TV730IECDataProperty& property)
{
    TIECMapDefaults defaults;
    // Without an owner list, or when a property is not in it, the matching field keeps the value
    // TIECMapDefaults starts with.
    if (const TV730PropertyList* list = property.Owner()) {
        if (TV730CustomProperty* aperture = list->Find(QStringLiteral("defAperturaDelta")))
            defaults.Aperture = aperture->GetValue().toDouble();
        if (TV730CustomProperty* discrete = list->Find(QStringLiteral("defAperturaDeltaTS")))
            defaults.DiscreteAperture = discrete->GetValue().toInt();
    }
    return defaults;
}

} // namespace

TfrmIECConfig::TfrmIECConfig(QWidget* owner, int hardwareClass, TV730IECDataProperty& property, TV730Config& config)
    : QDialog(owner),
      m_property(property),
      m_hardwareClass(hardwareClass),
      m_readOnly(property.GetReadOnly()),
      m_tags(std::make_unique<TWQTagInfoList>()),
      m_frame(new TframeTags(this, true, false, false))
{
    setObjectName(QStringLiteral("frmIECConfig"));
    setWindowTitle(QStringLiteral("Конфигурация сигналов"));
    resize(1100, 640);
    IECUsedAddresses();  // the program's set is made with the first editor

    // The records must be loaded before the map model is built, as it works on this same list.
    LoadSharedTagInfo(*m_tags, config, true);
    // The test captures the configuration by reference, so the configuration must outlive the
    // dialog. The cheap prefix check comes first and spares a device lookup for other names.
    m_map = std::make_unique<TIECMapModel>(*m_tags, defaultsOf(property), [&config](const QString& devicePart) {
        return devicePart.startsWith(QStringLiteral("dev$"))
               && dynamic_cast<TV730IECDevice*>(config.GetDevices()->FindByName(devicePart)) != nullptr;
    });

    TTagTreeModel& tree = *m_frame->Model();
    m_frame->SetCheckBoxes(true);
    tree.SetTicksReadOnly(m_readOnly);
    tree.OnFilterTag = [](TWQTagInfo& record) { return TIECMapModel::IsShown(record); };
    tree.OnTagChecked = [this](TWQTagInfo& record, bool checked) {
        const int row = m_map->RowOf(&record);
        // Tick notices raised while the dialog itself is refreshing a row are dropped, as are
        // ticks on records that have no map row.
        if (row < 0 || m_syncing)
            return;
        m_map->SetTicked(row, checked);
        syncRow(row);
    };
    tree.OnCustomDrawTag = [this](const TTagTreeNode& node, int column, TTagCellStyle& style) {
        drawCell(node, column, style);
    };
    tree.CanEdit = [this](const TTagTreeNode& node, int column) { return canEdit(node, column); };
    tree.ValidateEdit = [this](TTagTreeNode& node, int column, const QVariant& value) {
        return validate(node, column, value);
    };
    // The map's cells are the tree's: one store, which the rebuilds a filter
    // makes leave alone.
    tree.ReadRecordCell = [this](const TWQTagInfo& record, int column) {
        const int row = m_map->RowOf(&record);
        // Tree columns are turned into map cells by subtracting m_firstColumn, and a negative
        // result is one of the tree's own columns. The offset is read at call time, since
        // addColumns sets it only after these callbacks are installed.
        const int cell = column - m_firstColumn;
        return row >= 0 && cell >= 0 ? QVariant(m_map->Cell(row, cell)) : QVariant();
    };
    tree.WriteRecordCell = [this](TWQTagInfo& record, int column, const QVariant& value) {
        const int row = m_map->RowOf(&record);
        const int cell = column - m_firstColumn;
        if (row >= 0 && cell >= 0)
            m_map->SetCell(row, cell, value.toString());
    };
    m_frame->OnFocusedNodeChanged = [this](TTagTreeNode* node) { focusedNodeChanged(node); };
    addColumns();

    QTreeView* view = m_frame->tlTags();
    view->header()->setDefaultAlignment(Qt::AlignCenter);
    view->setAlternatingRowColors(false);
    if (!m_readOnly) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // CurrentChanged opens the editor as soon as a cell gets the focus, so a column can be
        // filled without double clicks.
        view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed);
        addMenu();
    } else {
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    m_ok->setEnabled(!m_readOnly);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { pnlBottomClickOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    layout->addWidget(buttons);

    // The map goes into the records before the tree is built: the build
    // shows its cells and ticks in the one reset it makes.
    LoadMap();
    m_frame->LoadTagList(m_tags.get());
    m_frame->ExpandAll();
    // Only signal rows are selected.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] {
        // Deselecting raises the same signal again from inside the loop. This ends because each
        // pass has fewer wrong cells left, and the loop walks a copy of the selection.
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            if (!isSignal(m_frame->Model()->NodeOf(index)))
                view->selectionModel()->select(index, QItemSelectionModel::Deselect);
    });
}

// The class members are destroyed before QDialog deletes its child widgets. Left to that order,
// the frame would still be there after the records and the map behind its callbacks were gone.
TfrmIECConfig::~TfrmIECConfig()
{
    // The tree shows the list's records: it goes first.
    delete m_frame;
}

void TfrmIECConfig::addColumns()
{
    TTagTreeModel& tree = *m_frame->Model();
    const bool editable = !m_readOnly;
    // The captions are picked by column number, so their order has to follow the kIEC column
    // constants, with the sixteen groups between the spontaneous column and the last two.
    QStringList captions = {QStringLiteral("Адрес"), QStringLiteral("Апертура"), QStringLiteral("Масштаб"),
                            QStringLiteral("Формат"), QStringLiteral("Буфер"), QStringLiteral("Общий"),
                            QStringLiteral("Спонт.")};
    for (int group = 1; group <= 16; ++group)
        captions << QStringLiteral("[%1]").arg(group);
    captions << QStringLiteral("Апертура") << QStringLiteral("Апертура");
    for (int column = 0; column < kIECColumnCount; ++column) {
        // The columns from kIECApertureText on are hidden further down and are not editable in
        // either mode.
        const bool own = editable && column < kIECApertureText;
        const int added = column == kIECBuffer ? tree.AddCheckColumn(captions[column], own)
                                               : tree.AddColumn(captions[column], own);
        if (column == 0)
            m_firstColumn = added;
    }
    QTreeView* view = m_frame->tlTags();
    // The signals and their address and format stay in sight while the
    // interrogation columns scroll; the groups have a band of their own.
    TBandedHeaderView* header = m_frame->BandedHeader();
    header->SetBands(
        [this](int section) {
            // Sections left of the map give a negative number and fall into band 0 together with
            // everything up to the format. Group columns form band 2 and the rest band 1.
            const int column = section - m_firstColumn;
            return column <= kIECFormat ? 0 : column >= kIECGroup1 && column <= kIECGroup16 ? 2 : 1;
        },
        [](int band) { return band == 2 ? QStringLiteral("Группы") : QString(); });
    header->setSectionResizeMode(TTagTreeModel::colSignal, QHeaderView::Interactive);
    // The call takes a number of columns, so one is added to the index of the last fixed one.
    m_frame->SetFixedColumns(TreeColumn(kIECFormat) + 1);
    view->setColumnHidden(TreeColumn(kIECApertureText), true);
    view->setColumnHidden(TreeColumn(kIECApertureSwitch), true);

    view->setItemDelegateForColumn(TreeColumn(kIECAddress), new TIECAddressDelegate(this));
    view->setItemDelegateForColumn(TreeColumn(kIECAperture), new TIECApertureDelegate(this, [this](const QModelIndex& index) {
        // Only signals have a type; -1 keeps the delegate from opening an editor on other rows.
        const TTagTreeNode* node = m_frame->Model()->NodeOf(index);
        return isSignal(node) ? int(node->Record->TypeIndex) : -1;
    }));
    auto* scale = new TImageColumnDelegate(this);
    for (const TIECScaleItem& item : IECScaleItems())
        scale->Items().Add(-1, QString::number(item.Power), QString::fromUtf16(item.Caption));
    view->setItemDelegateForColumn(TreeColumn(kIECScale), scale);
    // Format, interrogation, spontaneous and group cells offer the same types.
    m_types = new TImageColumnDelegate(this);
    for (int column = kIECFormat; column <= kIECGroup16; ++column)
        if (column != kIECBuffer)
            view->setItemDelegateForColumn(TreeColumn(column), m_types);
    const int widths[] = {70, 110, 90, 180, 50, 180, 180};
    // The width table covers just the columns before the first group; the groups and the hidden
    // columns after them get 40.
    for (int column = kIECAddress; column < kIECColumnCount; ++column)
        view->setColumnWidth(TreeColumn(column), column < kIECGroup1 ? widths[column] : 40);
    view->setColumnWidth(TTagTreeModel::colSignal, 300);
    view->header()->setStretchLastSection(false);
}

void TfrmIECConfig::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The signals' names first, whichever cell has the focus.
    m_frame->tlTags()->horizontalScrollBar()->setValue(0);
}

void TfrmIECConfig::addMenu()
{
    QMenu* menu = m_frame->mnuTags();
    menu->addSeparator();
    mnuUndo = menu->addAction(QStringLiteral("Убрать изменения"), this, &TfrmIECConfig::UndoChanges);
    mnuUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    menu->addSeparator();
    mnuValueBySample =
        menu->addAction(QStringLiteral("Установить значение по образцу"), this, &TfrmIECConfig::SetValueBySample);
    mnuRowBySample = menu->addAction(QStringLiteral("Установить значения в строке по образцу"), this,
                                     &TfrmIECConfig::SetRowBySample);
    mnuGenerate = menu->addAction(QStringLiteral("Автогенерация адресов"), this, &TfrmIECConfig::GenerateAddresses);
    if (m_hardwareClass == 2)
        mnuZRV = menu->addAction(QStringLiteral("Применить типовую адресацию для модулей ЗРВ"), this,
                                 &TfrmIECConfig::ApplyZRVAddressing);
    // The enabled states depend on focus and selection, so they are worked out each time the menu
    // is about to open.
    connect(menu, &QMenu::aboutToShow, this, &TfrmIECConfig::UpdateMenu);
}

void TfrmIECConfig::UpdateMenu()
{
    if (!mnuValueBySample)
        return;
    const int column = focusedColumn();
    // Copying to other rows makes sense only if the sample row is itself part of a selection of at
    // least two.
    const bool many = focusedRowSelected() && selectedRows().size() > 1;
    const bool plain = column == kIECAperture || column == kIECScale || column == kIECFormat || column == kIECBuffer;
    const bool types = column == kIECGeneral || column == kIECSpont || (column >= kIECGroup1 && column <= kIECGroup16);
    // The plain columns allow the command even with one row selected, while type columns need
    // several. The address is in neither group, so the command stays disabled there.
    mnuValueBySample->setEnabled(plain || (types && many));
    mnuRowBySample->setEnabled(many);
}

// ---- Rows and cells ------------------------------------------------------------

int TfrmIECConfig::rowOf(const TTagTreeNode* node) const
{
    // Null nodes and non-signal nodes give -1, so callers may pass whatever node they have.
    return isSignal(node) ? m_map->RowOf(node->Record) : -1;
}

int TfrmIECConfig::focusedRow() const
{
    return rowOf(m_frame->FocusedNode());
}

int TfrmIECConfig::focusedColumn() const
{
    const int column = m_frame->tlTags()->currentIndex().column();
    // Columns that belong to the tree itself are reported as -1, the same as having no focused map
    // cell.
    return column >= m_firstColumn ? column - m_firstColumn : -1;
}

std::vector<int> TfrmIECConfig::selectedRows() const
{
    std::vector<int> rows;
    // Qt returns a row here only if it is selected across its whole width, so the map rows come
    // back once each. They are in selection order, not sorted.
    for (const QModelIndex& index : m_frame->tlTags()->selectionModel()->selectedRows(0)) {
        const int row = rowOf(m_frame->Model()->NodeOf(index));
        if (row >= 0)
            rows.push_back(row);
    }
    return rows;
}

bool TfrmIECConfig::focusedRowSelected() const
{
    const QModelIndex current = m_frame->tlTags()->currentIndex();
    return current.isValid() && m_frame->tlTags()->selectionModel()->isRowSelected(current.row(), current.parent());
}

void TfrmIECConfig::syncRow(int row)
{
    TTagTreeNode* node = m_map->Row(row).Tag->Node;
    // A signal that has no node at the moment needs no redraw: its values stay in the map, and the
    // tree reads them from there when it shows the signal again.
    if (!node)
        return;
    // The old flag is put back instead of plain false, so a call made during another refresh does
    // not end the outer one's protection.
    const bool syncing = std::exchange(m_syncing, true);
    m_frame->Model()->RowCellsChanged(*node, TreeColumn(0), TreeColumn(kIECColumnCount - 1));
    m_syncing = syncing;
}

void TfrmIECConfig::syncAll()
{
    // The ticks are set quietly and the view told once: a notice per row of
    // a map of 50,000 signals costs more than the map's load.
    for (int row = 0; row < m_map->RowCount(); ++row) {
        const TIECMapRow& state = m_map->Row(row);
        TWQTagInfo& record = *state.Tag;
        // The record's tick too: a rebuild (a filter) takes the ticks from it.
        record.CheckState = state.Ticked ? kTagChecked : kTagUnchecked;
        // A record without a node keeps its tick in CheckState alone until the tree is built
        // again. This is the case for the first load, which runs before the tree has any nodes.
        if (record.Node)
            record.Node->Check = state.Ticked ? kNodeChecked : kNodeUnchecked;
    }
    m_frame->Model()->CellsChanged();
}

void TfrmIECConfig::drawCell(const TTagTreeNode& node, int column, TTagCellStyle& style) const
{
    const int cell = column - m_firstColumn;
    const int row = rowOf(&node);
    // Rows that are not in the map have nothing to buffer, so their check box is suppressed and
    // the rest of the cell is left as the tree drew it.
    if (row < 0) {
        if (cell == kIECBuffer)
            style.NoCheckBox = true;
        return;
    }
    const TIECMapRow& state = m_map->Row(row);
    const TWQTagInfo& tag = *state.Tag;
    // The ticked colour goes on first and covers the tree's own columns too; the missing-value
    // colour below may then replace it.
    if (state.Ticked)
        style.Background = kInfoBackground;
    if (cell < 0)
        return;
    const QString value = m_map->Cell(row, cell).trimmed();
    const std::optional<double> number = IECCellNumber(value);
    if (cell == kIECAddress || cell == kIECFormat) {
        // An address or format of -1, or an empty one, is drawn blank. In a ticked row it also
        // gets the missing-value colour, since such a row is meant to have both.
        if (!number || *number < 0) {
            style.Text.clear();
            if (state.Ticked)
                style.Background = kMissingValue;
            return;
        }
    }
    if (cell == kIECFormat || cell == kIECGeneral || cell == kIECSpont || (cell >= kIECGroup1 && cell <= kIECGroup16)) {
        style.Text = value.isEmpty() || value == u'0' ? QString() : IECTypeCaption(value.toInt());
        // A type code that has no caption is shown as its number, so an unusual value in the map
        // stays visible.
        if (!value.isEmpty() && style.Text.isEmpty())
            style.Text = value;
    } else if (cell == kIECAperture) {
        const TIECMapDefaults& defaults = m_map->Defaults();
        // Grey text marks a default that applies because the signal has no aperture of its own. A
        // measure with its own number keeps the text already in the cell.
        if (tag.TypeIndex == kTagTypeAI && (!number || *number < 0)) {
            style.Text = defaults.ApertureText();
            style.Foreground = Qt::gray;
        } else if (tag.TypeIndex >= kTagTypeDI && tag.TypeIndex <= kTagTypeDDO) {
            // Only on or off is compared with the default. With a default of 1, a cell of "1" or
            // "-1" shows the grey default text, while "0" differs and gets its own caption in the
            // normal colour.
            if (!number || *number < 0 || (*number != 0) == (defaults.DiscreteApertureValue() != 0)) {
                style.Text = defaults.DiscreteApertureText();
                style.Foreground = Qt::gray;
            } else {
                style.Text = *number != 0 ? QStringLiteral("есть апертура") : QStringLiteral("нет апертуры");
            }
        } else if (tag.TypeIndex != kTagTypeAI) {
            style.Text.clear();
        }
    } else if (cell == kIECScale && (tag.TypeIndex == kTagTypeAI || tag.TypeIndex == kTagTypeAO)) {
        const int power = value.toInt();
        if (!tag.UnitText().isEmpty()) {
            // The unit text takes the power relative to the signal's own: a cell of 3 on a signal
            // with power 3 asks for 0, and on a signal with power 0 it asks for 3.
            style.Text = TagInfoUnitText(tag, power - tag.Power);
        } else {
            // A signal without a unit gets the caption of the matching scale entry, and the cell
            // text stays as it is if no entry matches.
            for (const TIECScaleItem& item : IECScaleItems())
                if (item.Power == power)
                    style.Text = QString::fromUtf16(item.Caption);
        }
    }
}

bool TfrmIECConfig::canEdit(const TTagTreeNode& node, int column) const
{
    const int row = rowOf(&node);
    if (row < 0 || m_readOnly)
        return false;
    const int type = node.Record->TypeIndex;
    const int cell = column - m_firstColumn;
    // Scale makes sense for analogue signals only. The aperture test below accepts the same types
    // for which the aperture delegate creates an editor.
    if (cell == kIECScale)
        return type == kTagTypeAI || type == kTagTypeAO;
    if (cell == kIECAperture)
        return type == kTagTypeAI || (type >= kTagTypeDI && type <= kTagTypeDDO);
    return true;
}

// Takes an edited value into the map itself and then returns false even on success, so that the
// tree does not store the raw input over what the map made of it.
bool TfrmIECConfig::validate(TTagTreeNode& node, int column, const QVariant& value)
{
    if (m_syncing)
        return true;
    const int row = rowOf(&node);
    const int cell = column - m_firstColumn;
    if (row < 0 || cell < 0)
        return false;
    QString text = value.toString();
    QString message;
    if (cell == kIECAddress || cell == kIECAperture) {
        // An accepted address or aperture is expected to be stored by ValidateEdit, since nothing
        // on this path calls SetCell. The other cells have no check and are written directly.
        if (!m_map->ValidateEdit(row, cell, text, message)) {
            showError(message);
            return false;
        }
    } else {
        m_map->SetCell(row, cell, text);
    }
    // The model holds the cell as it stands now; the tree shows it.
    syncRow(row);
    return false;
}

void TfrmIECConfig::focusedNodeChanged(TTagTreeNode* node)
{
    // Moving to a row that is not a signal leaves the drop-down list as it was, because no type
    // cell can be edited there.
    if (!isSignal(node))
        return;
    TImageColumnItems& items = m_types->Items();
    // One delegate serves all the type columns, so its list is rebuilt for the signal that has the
    // focus. It starts with 0 and goes on with the formats allowed for that signal's type.
    items.Clear();
    items.Add(-1, QStringLiteral("0"), IECTypeCaption(0));
    for (int type : IECFormatItems(node->Record->TypeIndex))
        items.Add(-1, QString::number(type), IECTypeCaption(type));
}

void TfrmIECConfig::showError(const QString& text, bool owned)
{
    // When owned is false, the message box is given no parent window.
    CurrentDialogPresenter().MessageBox({owned ? this : nullptr, windowTitle(), text, MB_OK | MB_ICONERROR});
}

// ---- Map -------------------------------------------------------------------------

void TfrmIECConfig::LoadMap()
{
    QString missing = m_map->LoadMap(m_property.Text());
    syncAll();
    if (ExclusiveMode && !missing.isEmpty()) {
        // The last character is overwritten, so the list of names is expected to end in a
        // separator: "A,B," becomes "A,B.". The emptiness test above also makes back() valid.
        missing.back() = u'.';
        CurrentDialogPresenter().MessageBox(
            {this, windowTitle(), QStringLiteral("Данные теги не найдены в конфигурации контроллера: ") + missing,
             MB_OK | MB_ICONWARNING});
    }
}

bool TfrmIECConfig::SaveMap()
{
    const TIECMapSave save = m_map->SaveMap();
    if (!save.Ok) {
        // The faulty row gets the focus before the message appears, so the user sees which signal
        // is meant. A signal that is not in the tree just gets the message.
        if (TTagTreeNode* node = m_map->Row(save.ErrorRow).Tag->Node)
            m_frame->FocusNode(node);
        showError(save.Message);
        return false;
    }
    // The property is reached only after the whole map has been accepted, so a refused save leaves
    // the old text in place.
    m_property.AcceptEditorResult(save.Text, 0);
    return true;
}

void TfrmIECConfig::pnlBottomClickOk()
{
    // If the save is refused, the dialog stays open with the edits intact.
    if (SaveMap())
        accept();
}

// ---- Tools -------------------------------------------------------------------------

void TfrmIECConfig::UndoChanges()
{
    // The property still holds the text from before the edits, because nothing but SaveMap writes
    // to it here.
    QString missing = m_map->UndoChanges(m_property.Text());
    syncAll();
    Q_UNUSED(missing);  // the warning belongs to the opening only
}

void TfrmIECConfig::GenerateAddresses()
{
    if (m_map->RowCount() == 0)
        return;
    TfrmIECAddrGen dialog(this);
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    std::vector<int> rows = selectedRows();
    // One selected row is usually just the focused one, so it does not count as a choice and all
    // ticked rows are numbered. With three rows selected, those three are passed on whether ticked
    // or not.
    if (rows.size() <= 1) {
        rows.clear();
        for (int row = 0; row < m_map->RowCount(); ++row)
            if (m_map->Row(row).Ticked)
                rows.push_back(row);
    }
    QString message;
    const bool done = m_map->GenerateAddresses(rows, dialog.txtBaseAddr->value(), dialog.chkEmptyOnly->isChecked(),
                                               message);
    // The view is refreshed before the outcome is checked, so it matches the map even if the run
    // stopped with an error.
    syncAll();
    if (!done)
        showError(message);
}

void TfrmIECConfig::ApplyZRVAddressing()
{
    m_map->ApplyZRVAddressing();
    syncAll();
}

void TfrmIECConfig::SetValueBySample()
{
    const int sample = focusedRow();
    if (sample < 0)
        return;
    QString message;
    // The focused cell is the sample, and its column decides which value the selected rows
    // receive.
    const bool done = m_map->SetValueBySample(sample, focusedColumn(), selectedRows(), message);
    syncAll();
    if (!done)
        showError(message, false);
}

void TfrmIECConfig::SetRowBySample()
{
    const int sample = focusedRow();
    if (sample < 0)
        return;
    QString message;
    // The whole focused row serves as the sample here, so no column is passed.
    const bool done = m_map->SetRowBySample(sample, selectedRows(), message);
    syncAll();
    if (!done)
        showError(message);
}

// ---- Registration --------------------------------------------------------------------

namespace {

void editIECConfig(TV730CustomProperty& property, QObject* owner)
{
    auto* map = dynamic_cast<TV730IECDataProperty*>(&property);
    // The configuration the property belongs to comes first; the global one is used when the
    // property's root leads to none. If both are missing, the editor does not open.
    TV730Config* config = map ? ConfigOf(map->Root()) : nullptr;
    if (!config)
        config = CurrentConfig;
    if (!map || !config)
        return;
    // The dialog keeps references to the property and the configuration. It lives on the stack and
    // runs to its end here, so both need to last only for this call.
    TfrmIECConfig dialog(qobject_cast<QWidget*>(owner), map->HardwareClass(), *map, *config);
    CurrentDialogPresenter().ExecDialog(dialog);
}

} // namespace

void RegisterIECConfigEditor()
{
    // The editor function is local to this file, so this registration is what makes it available
    // to the host, under the given name.
    ModelHost().RegisterEditor(QStringLiteral("TfrmIECConfig"), &editIECConfig);
}
