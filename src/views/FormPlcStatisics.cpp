/*
 * Presents modem statistics as a list or relay tree: a Qt item model over rows owned by the logic
 * object, and the window that drives both. Loads and view changes run through rebuild(), which
 * freezes the model, lets the logic replace its rows, thaws the model and brings labels and
 * columns up to date in afterFill(). Model indexes carry raw row pointers, so rows must not be
 * replaced outside such a freeze. The constructor restores colour and columns and makes the first
 * load, and the destructor saves the settings. The factory at the end returns a window only when
 * that first load succeeded.
 */
#include "FormPlcStatisics.h"

#include "DialogService.h"
#include "ExportUtilsUnit.h"
#include "FileDialogs.h"
#include "Globalv.h"
#include "GridLinesDelegate.h"
#include "HeaderPanel.h"
#include "InputText.h"
#include "MessageBoxes.h"
#include "ProfileIniFile.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Global.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The mere presence of this section means the user has chosen columns: the constructor derives
// m_customised from it, so nothing may be written here before such a choice.
const QString kSettingsSection = QStringLiteral("StatsMdm");
const QString kOthers = QStringLiteral("Others");
const QString kOddColorKey = QStringLiteral("StatsOddColor");
// 0xA0A0FF in the settings file's form: the row of a node whose life ended.
const QColor kLifeEndedColor = SettingsNumberToColor(0xA0A0FF);

// Serves both as the settings key and as the menu action's object name. It is built from the
// logical column number, so renumbering the columns would attach saved choices to the wrong ones.
QString columnKey(int column)
{
    return QStringLiteral("mnuViewColumns%1").arg(column);
}

QString periodText(TDateTime from, TDateTime to)
{
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    return from.ToQDateTime().toString(format) + QStringLiteral(" - ") + to.ToQDateTime().toString(format);
}

// Shown at start; the rest waits in "Настройка отображения" or is never
// shown.
bool shownAtStart(int column)
{
    // A column refused here gets no entry in the column menu either, so saved settings cannot
    // bring it back. colCT depends on ExclusiveMode at the moment the window is built.
    switch (column) {
    case colIdx:
    case colBS:
    case colAttributes:
    case colMdmType:
    case colLink:
    case colRxPackets:
    case colTxPackets: return false;
    case colCT: return ExclusiveMode;
    default: return true;
    }
}

} // namespace

// Takes the lowest byte as red, the next as green and the third as blue; a fourth byte is ignored.
// 0xA0A0FF gives red 255, green 160, blue 160, a pink.
QColor SettingsNumberToColor(quint32 number)
{
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

// Inverse of SettingsNumberToColor for opaque colours; alpha is dropped. Red 255, green 160, blue
// 160 packs back to 0xA0A0FF.
quint32 ColorToSettingsNumber(const QColor& color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

// ---- TPlcStatsTreeModel --------------------------------------------------

TPlcStatsTreeModel::TPlcStatsTreeModel(TPlcStatisicsLogic& logic, QObject* parent)
    : QAbstractItemModel(parent), m_logic(logic), m_oddColor(QApplication::palette().toolTipBase().color())
{
}

// Must come before the logic touches its rows. The reset makes views drop their indexes, which
// hold pointers to rows about to be destroyed, and clearing both maps keeps those pointers from
// being looked up later.
void TPlcStatsTreeModel::Freeze()
{
    beginResetModel();
    m_frozen = true;
    m_position.clear();
    m_absolute.clear();
    endResetModel();
}

// Ends the freeze and numbers the new rows in one depth-first walk. m_position holds a row's place
// among its siblings, needed to build indexes; m_absolute counts through all levels for the
// striping. For roots A and D, with B and C under A, the positions are A 0, B 0, C 1, D 1 and the
// absolute numbers A 0, B 1, C 2, D 3, so B and D get the odd colour.
void TPlcStatsTreeModel::Thaw()
{
    beginResetModel();
    m_frozen = false;
    m_position.clear();
    m_absolute.clear();
    int absolute = 0;
    // A std::function rather than a plain auto lambda, because the walk calls itself by name.
    std::function<void(const std::vector<std::unique_ptr<TPlcStatsRow>>&)> walk = [&](const auto& rows) {
        for (size_t i = 0; i < rows.size(); ++i) {
            m_position[rows[i].get()] = int(i);
            m_absolute[rows[i].get()] = absolute++;
            walk(rows[i]->Children);
        }
    };
    walk(m_logic.Rows());
    endResetModel();
}

// A null row stands for the invisible root and yields the top-level rows. The empty list is static
// because a reference to it is returned.
const std::vector<std::unique_ptr<TPlcStatsRow>>& TPlcStatsTreeModel::childrenOf(const TPlcStatsRow* row) const
{
    static const std::vector<std::unique_ptr<TPlcStatsRow>> none;
    if (m_frozen)
        return none;
    return row ? row->Children : m_logic.Rows();
}

// The index carries the row's address itself, so the result is good only until the logic replaces
// its rows. An invalid index gives null, which childrenOf() reads as the root.
TPlcStatsRow* TPlcStatsTreeModel::RowOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TPlcStatsRow*>(index.internalPointer()) : nullptr;
}

// Gives an invalid index for null, for a row the last Thaw() did not number, and for any row
// during a freeze, since the maps are then empty.
QModelIndex TPlcStatsTreeModel::IndexOf(const TPlcStatsRow* row, int column) const
{
    const auto found = row ? m_position.find(row) : m_position.end();
    if (found == m_position.end())
        return {};
    return createIndex(found->second, column, const_cast<TPlcStatsRow*>(row));
}

// dataChanged covers just the top-level rows, because both of its corners must share one parent.
// The layoutChanged after it makes views refresh nested rows as well.
void TPlcStatsTreeModel::SetOddColor(const QColor& color)
{
    m_oddColor = color;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kPlcStatsColumnCount - 1), {Qt::BackgroundRole});
    emit layoutChanged();
}

// Called after each fill, so an unchanged flag returns early and spares the views a new layout.
void TPlcStatsTreeModel::SetLifeTimeShown(bool shown)
{
    if (m_lifeTimeShown == shown)
        return;
    m_lifeTimeShown = shown;
    emit layoutChanged();
}

QModelIndex TPlcStatsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Children hang under column 0 alone, the usual Qt convention; rowCount() applies the same
    // test, and the two must agree.
    if (column < 0 || column >= kPlcStatsColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    const auto& rows = childrenOf(RowOf(parent));
    if (row < 0 || row >= int(rows.size()))
        return {};
    return createIndex(row, column, rows[size_t(row)].get());
}

// Relies on m_position for the parent's place among its own siblings, so a row missing from the
// map would seem to be top-level. The parent index is in column 0, matching index() and
// rowCount().
QModelIndex TPlcStatsTreeModel::parent(const QModelIndex& child) const
{
    const TPlcStatsRow* row = RowOf(child);
    return row && row->Parent ? IndexOf(row->Parent, 0) : QModelIndex();
}

int TPlcStatsTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(RowOf(parent)).size());
}

int TPlcStatsTreeModel::columnCount(const QModelIndex&) const
{
    return kPlcStatsColumnCount;
}

// Draws a round 14 by 14 marker, used both for the rows and for the legend below the list, so the
// two keep the same colours. An image outside 1 to 5 gives an empty icon; entry 0 of the table
// merely lets the number serve directly as the subscript.
QIcon TPlcStatsTreeModel::StateIcon(int image)
{
    static const QColor colors[] = {Qt::transparent,       QColor(40, 170, 60),  QColor(230, 170, 0),
                                    QColor(60, 110, 220),  QColor(210, 40, 40), QColor(150, 60, 200)};
    if (image < 1 || image > 5)
        return {};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colors[image].darker(140));
    painter.setBrush(colors[image]);
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

// Answers from the row's stored cells. The state column has a picture and no text, and the type
// column shows a description while its tooltip keeps the raw cell text.
QVariant TPlcStatsTreeModel::data(const QModelIndex& index, int role) const
{
    const TPlcStatsRow* row = RowOf(index);
    if (row == nullptr)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == colImage)
            return {};
        if (column == colType)
            return m_logic.TypeDescription(row->Cells[colType]);
        return row->Cells[size_t(column)];
    case Qt::ToolTipRole:
        return column == colImage ? QVariant() : QVariant(row->Cells[size_t(column)]);
    case Qt::DecorationRole:
        return column == colImage ? QVariant(StateIcon(row->Image)) : QVariant();
    case Qt::BackgroundRole: {
        // Background colours are tried in order of precedence: one from the row's text attributes,
        // then the ended life time, then the odd-row stripe. A life-ended row at an odd position
        // is therefore pink, not striped.
        const TPlcCellStyle style = PlcCellStyle(row->Attributes(), column);
        if (style.Color)
            return QBrush(SettingsNumberToColor(*style.Color));
        // Compares text, so an empty cell does not count as zero. The test is skipped while the
        // life time column is hidden, as the pink would then have no visible explanation.
        if (m_lifeTimeShown && row->Cells[colAge] == QLatin1String("0"))
            return QBrush(kLifeEndedColor);
        const auto found = m_absolute.find(row);
        if (found != m_absolute.end() && found->second % 2 == 1)
            return QBrush(m_oddColor);
        return {};
    }
    case Qt::FontRole: {
        const TPlcCellStyle style = PlcCellStyle(row->Attributes(), column);
        // With no attribute set, no font is returned and the view keeps its own.
        if (!style.Bold && !style.Italic && !style.Underline && !style.StrikeOut)
            return {};
        QFont font;
        font.setBold(style.Bold);
        font.setItalic(style.Italic);
        font.setUnderline(style.Underline);
        font.setStrikeOut(style.StrikeOut);
        return font;
    }
    default: return {};
    }
}

QVariant TPlcStatsTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kPlcStatsColumnCount)
        return {};
    return PlcStatsColumnCaption(section);
}

// ---- TfrmPlcStatisics ----------------------------------------------------

TfrmPlcStatisics::TfrmPlcStatisics(TV730Config& config, QWidget* parent)
    : QWidget(parent), m_config(config), m_logic(config), m_model(new TPlcStatsTreeModel(m_logic, this))
{
    setObjectName(QStringLiteral("frmPlcStatisics"));
    setWindowTitle(QStringLiteral("Статистика модемов"));
    // Set before the first load at the end of the constructor, so errors the logic reports during
    // that load already reach a box owned by this window.
    m_logic.SetErrorReporter([this](std::exception& error, const QString& context) { ShowV730Error(this, error, context); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    tbFile = new QToolBar(QStringLiteral("File"), this);
    mnuOpenFile = tbFile->addAction(QStringLiteral("Открыть файл"));
    tbFile->hide();
    layout->addWidget(tbFile);

    pnlTop = new THeaderPanel(this);
    layout->addWidget(pnlTop);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 2, 4, 2);
    tools->addWidget(new QLabel(QStringLiteral("Вид:"), this));
    cmbView = new QComboBox(this);
    cmbView->addItems({QStringLiteral("Все устройства"), QStringLiteral("Проблемные устройства"),
                       QStringLiteral("Непривязанные устройства")});
    tools->addWidget(cmbView);
    chkTreeView = new QCheckBox(QStringLiteral("Дерево"), this);
    chkTreeView->setChecked(true);
    tools->addWidget(chkTreeView);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(QStringLiteral("Тип данных:"), this));
    cmbMode = new QComboBox(this);
    cmbMode->addItems({QStringLiteral("Текущие значения"), QStringLiteral("Архивные значения")});
    tools->addWidget(cmbMode);
    lblPeriod = new QLabel(QStringLiteral("за период"), this);
    tools->addWidget(lblPeriod);
    cmbPeriod = new QPushButton(this);
    cmbPeriod->setObjectName(QStringLiteral("cmbPeriod"));
    cmbPeriod->setMinimumWidth(300);
    tools->addWidget(cmbPeriod);
    tools->addStretch();
    layout->addLayout(tools);

    // As a Qt::Popup the frame is a window of its own: it closes on a click outside it and needs
    // global coordinates when moved.
    pnlPeriod = new QFrame(this, Qt::Popup);
    pnlPeriod->setFrameShape(QFrame::Box);
    auto* popup = new QGridLayout(pnlPeriod);
    deFrom = new QCalendarWidget(pnlPeriod);
    deTo = new QCalendarWidget(pnlPeriod);
    for (QCalendarWidget* calendar : {deFrom, deTo})
        calendar->setFirstDayOfWeek(Qt::Monday);
    teFrom = new QTimeEdit(pnlPeriod);
    teTo = new QTimeEdit(pnlPeriod);
    for (QTimeEdit* time : {teFrom, teTo})
        time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    btnPeriodApply = new QPushButton(QStringLiteral("Применить"), pnlPeriod);
    popup->addWidget(deFrom, 0, 0);
    popup->addWidget(deTo, 0, 1);
    popup->addWidget(teFrom, 1, 0);
    popup->addWidget(teTo, 1, 1);
    popup->addWidget(btnPeriodApply, 2, 1, Qt::AlignRight);

    tlStats = new QTreeView(this);
    tlStats->setObjectName(QStringLiteral("tlStats"));
    tlStats->setModel(m_model);
    tlStats->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlStats->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The user cannot fold branches; afterFill() expands the whole tree after each rebuild, since
    // a model reset loses the expansion state.
    tlStats->setRootIsDecorated(false);
    tlStats->setItemsExpandable(false);
    tlStats->setUniformRowHeights(true);
    tlStats->setContextMenuPolicy(Qt::CustomContextMenu);
    tlStats->header()->setSectionsMovable(true);
    tlStats->header()->setStretchLastSection(false);
    tlStats->setItemDelegate(new TGridLinesDelegate(tlStats));
    // The relay tree indents inside the state column.
    tlStats->setIndentation(12);
    tlStats->header()->resizeSection(colImage, 64);
    for (const auto& [column, width] : {std::pair{colRS, 150}, {colParent, 150}, {colName, 170}, {colType, 150},
                                        {colSerial, 100}, {colNetAddress, 80}, {colStats, 110}, {colDate, 150},
                                        {colDateTags, 150}, {colAge, 90}, {colRetrLvl, 90}})
        tlStats->header()->resizeSection(column, width);
    layout->addWidget(tlStats, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 2, 4, 2);
    pnlBottomTotal = new QLabel(this);
    bottom->addWidget(pnlBottomTotal);
    // Appends one legend entry, an icon and its text, and returns the label so that its text can
    // be replaced later. The image number must match the Image value of the rows described.
    auto pane = [&](int image, const QString& text) {
        auto* icon = new QLabel(this);
        icon->setPixmap(TPlcStatsTreeModel::StateIcon(image).pixmap(14, 14));
        bottom->addWidget(icon);
        auto* label = new QLabel(text, this);
        bottom->addWidget(label);
        return label;
    };
    // These are starting texts. afterFill() replaces the first four with the logic's own, while
    // pnlBottomNew keeps this one.
    pnlBottomOK = pane(1, QStringLiteral("Есть в VX730, есть в PLC"));
    pnlBottomCfg = pane(2, QStringLiteral("Есть в VX730, нет в PLC"));
    pnlBottomTable = pane(3, QStringLiteral("Нет в VX730, есть в PLC"));
    pnlBottomDouble = pane(4, QStringLiteral("Есть в PLC, нет ответа"));
    pnlBottomNew = pane(5, QStringLiteral("Автоопределение"));
    bottom->addStretch();
    layout->addLayout(bottom);

    mnuStats = new QMenu(this);
    mnuAdd = mnuStats->addAction(QStringLiteral("Добавить в конфигурацию"));
    mnuFind = mnuStats->addAction(QStringLiteral("Найти"));
    mnuFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    mnuFindNext = mnuStats->addAction(QStringLiteral("Найти далее"));
    mnuFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    mnuExportExcel = mnuStats->addAction(QStringLiteral("Экспорт в Excel"));
    mnuExportExcel->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    mnuColor = mnuStats->addAction(QStringLiteral("Выбрать цвет..."));
    mnuCopyRS = mnuStats->addAction(QStringLiteral("Скопировать адреса счётчиков "));
    mnuViewColumns = mnuStats->addMenu(QStringLiteral("Настройка отображения"));
    mnuStats->addSeparator();
    mnuReceived = mnuStats->addAction(QStringLiteral("Принято пакетов: 0"));
    mnuSent = mnuStats->addAction(QStringLiteral("Отправлено пакетов: 0"));
    // Adding the actions to the window lets their shortcuts work without opening the context menu.
    // The context limits them to when focus is in this window or its children, so other windows
    // can use the same keys.
    for (QAction* action : {mnuFind, mnuFindNext, mnuExportExcel}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }

    // Settings: the odd-row colour and, once the user chose, the columns.
    const TProfileIniFile settings(SettingsFileName());
    bool ok = false;
    // A missing or non-numeric value leaves ok false, and the model keeps the palette's tooltip
    // colour it started with.
    const quint32 odd = settings.ReadString(kOthers, kOddColorKey, QString()).toUInt(&ok);
    if (ok)
        m_model->SetOddColor(SettingsNumberToColor(odd));
    m_customised = settings.SectionExists(kSettingsSection);
    for (int column = 0; column < kPlcStatsColumnCount; ++column) {
        bool visible = shownAtStart(column);
        const QString caption = PlcStatsColumnCaption(column);
        // A column can be toggled only if it is shown at start and has a caption. colRS is left
        // out, so the menu cannot hide the column where afterFill() puts the current cell.
        if (visible && !caption.isEmpty() && column != colRS) {
            QAction* item = mnuViewColumns->addAction(caption);
            item->setObjectName(columnKey(column));
            item->setCheckable(true);
            if (m_customised)
                visible = settings.ReadBool(kSettingsSection, columnKey(column), true);
            item->setChecked(visible);
            // Connected after setChecked(), so restoring a saved state does not run the handler,
            // which would mark the columns as chosen by the user.
            connect(item, &QAction::toggled, this, [this, column](bool on) { mnuViewColumnsTestClick(column, on); });
        }
        tlStats->setColumnHidden(column, !visible);
    }
    // The tree box starts checked and nesting already shows the parent, so its column is hidden,
    // by the same rule as in chkTreeViewClick().
    if (!m_customised)
        tlStats->setColumnHidden(colParent, true);
    mnuAdd->setVisible(ExclusiveMode);

    // The handlers are connected after the controls have been filled, so setup triggers no load;
    // the call at the end of the constructor makes the first one.
    connect(cmbMode, &QComboBox::currentIndexChanged, this, [this] { cmbModeChange(); });
    connect(cmbView, &QComboBox::currentIndexChanged, this, [this] { cmbViewChange(); });
    connect(chkTreeView, &QCheckBox::clicked, this, [this] { chkTreeViewClick(); });
    connect(cmbPeriod, &QPushButton::clicked, this, [this] {
        pnlPeriod->move(cmbPeriod->mapToGlobal(QPoint(0, cmbPeriod->height())));
        pnlPeriod->show();
    });
    connect(btnPeriodApply, &QPushButton::clicked, this, [this] { btnPeriodApplyClick(); });
    connect(mnuOpenFile, &QAction::triggered, this, [this] { mnuOpenFileClick(); });
    connect(tlStats, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        mnuStatsPopup();
        mnuStats->popup(tlStats->viewport()->mapToGlobal(point));
    });
    connect(mnuAdd, &QAction::triggered, this, [this] { mnuAddClick(); });
    connect(mnuFind, &QAction::triggered, this, [this] { mnuFindClick(); });
    connect(mnuFindNext, &QAction::triggered, this, [this] { mnuFindNextClick(); });
    connect(mnuExportExcel, &QAction::triggered, this, [this] { mnuExportExcelClick(); });
    connect(mnuColor, &QAction::triggered, this, [this] { btnColorClick(); });
    connect(mnuCopyRS, &QAction::triggered, this, [this] { mnuCopyRSClick(); });

    cmbModeChange();
}

// The odd-row colour is written each time, the columns only after a choice by the user. Writing
// them regardless would create the section, and the next start would take the defaults for a
// choice and stop hiding columns automatically. Exceptions are caught because none may leave a
// destructor.
TfrmPlcStatisics::~TfrmPlcStatisics()
{
    try {
        TProfileIniFile settings(SettingsFileName());
        settings.WriteString(kOthers, kOddColorKey, QString::number(ColorToSettingsNumber(m_model->OddColor())));
        if (m_customised) {
            for (int column = 0; column < kPlcStatsColumnCount; ++column)
                if (!PlcStatsColumnCaption(column).isEmpty())
                    settings.WriteBool(kSettingsSection, columnKey(column), !tlStats->isColumnHidden(column));
        }
        settings.UpdateFile();
    } catch (const std::exception&) {
        // Settings that cannot be written keep their old values.
    }
}

// Wrapper for changes that make the logic replace its rows. On an exception the model is thawed
// and the window refilled before the exception goes on to the caller; otherwise the list would
// stay empty, whatever rows the logic still holds.
void TfrmPlcStatisics::rebuild(const std::function<void()>& change)
{
    // The view sees no rows while the logic replaces them, also while a box
    // of the change is open.
    m_model->Freeze();
    try {
        change();
    } catch (...) {
        m_model->Thaw();
        afterFill();
        throw;
    }
    m_model->Thaw();
    afterFill();
}

// Sets the view box without starting a rebuild: setCurrentIndex() emits its signal at once, and
// cmbViewChange() returns while the flag is up. The logic is then reset separately, so box and
// logic agree.
void TfrmPlcStatisics::setViewQuietly(int view)
{
    m_settingView = true;
    cmbView->setCurrentIndex(view);
    m_settingView = false;
    m_logic.ResetView();
}

// Brings the window in line with the rows just thawed, so it must run after Thaw(): before that
// the model reports no rows and nothing could be expanded or made current.
void TfrmPlcStatisics::afterFill()
{
    tlStats->expandAll();
    if (m_model->rowCount() > 0)
        tlStats->setCurrentIndex(m_model->index(0, colRS));
    pnlTop->SetDevNameText(m_logic.DeviceNameText());
    // An empty text leaves the update time already on display.
    if (!m_logic.UpdateTimeText().isEmpty())
        pnlTop->pnlUpdateTime()->setText(m_logic.UpdateTimeText());
    pnlBottomTotal->setText(m_logic.TotalText());
    pnlBottomOK->setText(m_logic.OkText());
    pnlBottomCfg->setText(m_logic.CfgText());
    pnlBottomTable->setText(m_logic.TableText());
    pnlBottomDouble->setText(m_logic.DoubleText());
    // Until the user chooses columns, these two appear only when the data has something for them.
    // After a choice the user's setting stands.
    if (!m_customised) {
        tlStats->setColumnHidden(colAge, !m_logic.AnyLifeTime());
        tlStats->setColumnHidden(colRetrLvl, !m_logic.AnyRetranslationLevel());
    }
    // Comes last because it reads the column's visibility, which the block above may just have
    // changed.
    m_model->SetLifeTimeShown(!tlStats->isColumnHidden(colAge));
}

// Goes back to the view of all devices and reloads by the mode box: the current values, or in
// archive mode whatever periodDisplay() does for the stored period.
void TfrmPlcStatisics::Refresh()
{
    setViewQuietly(0);
    cmbModeChange();
}

// A false result is turned into an exception, so a refused save and a failing one end in the same
// error box. The abort handler stands first because handlers are tried in order; a user's abort is
// thus passed over silently.
void TfrmPlcStatisics::Write()
{
    try {
        if (m_config.SaveAll())
            return;
        throw EVX730Excetion(QStringLiteral("Не удалось выполнить запись конфигурации."));
    } catch (EVX730AbortUserExcetion&) {
    } catch (std::exception& error) {
        ShowV730Error(this, error, QStringLiteral("Не удалось выполнить запись конфигурации."));
    }
}

// Loads for the chosen mode. Archive mode first empties the list, so current values are not shown
// under a period, and then leaves the loading to periodDisplay().
void TfrmPlcStatisics::cmbModeChange()
{
    setViewQuietly(0);
    const int mode = cmbMode->currentIndex();
    lblPeriod->setVisible(mode == 1);
    cmbPeriod->setVisible(mode == 1);
    if (mode == 1) {
        rebuild([this] { m_logic.ClearStatistics(); });
        periodDisplay();
        return;
    }
    // Stays false when LoadCurrent() throws, so an exception and a plain refusal are treated alike
    // below.
    bool loaded = false;
    try {
        rebuild([&] { loaded = m_logic.LoadCurrent(); });
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
    // m_loaded records that some load of current values has succeeded. A first failure leaves it
    // false, and the factory deletes the window; a failure after a success, for instance on
    // Refresh(), closes the open window.
    if (!m_loaded && loaded)
        m_loaded = true;
    if (!loaded && m_loaded)
        close();
}

void TfrmPlcStatisics::showPeriod()
{
    deFrom->setSelectedDate(m_logic.PeriodFrom.Date());
    deTo->setSelectedDate(m_logic.PeriodTo.Date());
    teFrom->setTime(m_logic.PeriodFrom.Time());
    teTo->setTime(m_logic.PeriodTo.Time());
    cmbPeriod->setText(periodText(m_logic.PeriodFrom, m_logic.PeriodTo));
}

// The first pass into archive mode loads nothing: it offers the period popup, if the window is
// visible, and waits for the user to apply. Later passes load the stored period straight away.
void TfrmPlcStatisics::periodDisplay()
{
    showPeriod();
    if (m_firstPeriod) {
        m_firstPeriod = false;
        if (isVisible()) {
            pnlPeriod->move(cmbPeriod->mapToGlobal(QPoint(0, cmbPeriod->height())));
            pnlPeriod->show();
        }
        return;
    }
    try {
        rebuild([this] { m_logic.LoadPeriod(); });
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

// Takes the period from the popup and loads it. A date and time that do not combine into a value
// leave that bound as it was, and showPeriod() then puts the stored bound back into the controls.
void TfrmPlcStatisics::btnPeriodApplyClick()
{
    pnlPeriod->hide();
    const auto from = TDateTime::FromDateTime(deFrom->selectedDate(), teFrom->time());
    const auto to = TDateTime::FromDateTime(deTo->selectedDate(), teTo->time());
    if (from)
        m_logic.PeriodFrom = *from;
    if (to)
        m_logic.PeriodTo = *to;
    setViewQuietly(0);
    // Cleared here so that periodDisplay() loads at once instead of opening the popup again.
    m_firstPeriod = false;
    periodDisplay();
}

void TfrmPlcStatisics::mnuOpenFileClick()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Открыть конфигурацию");
    options.Filter = QStringLiteral("Файл конфигурации (*.xml)|*.xml");
    options.DefaultExt = QStringLiteral("xml");
    options.InitialFolder = ExeFolder();
    QString fileName;
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    // Reached only once a file is chosen, so cancelling the dialog leaves view and rows untouched.
    setViewQuietly(0);
    try {
        rebuild([&] { m_logic.LoadFile(fileName); });
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmPlcStatisics::cmbViewChange()
{
    if (m_settingView)
        return;
    rebuild([this] { m_logic.ChangeView(cmbView->currentIndex()); });
}

// In the flat list the parent column replaces the nesting, so it is shown exactly when the tree is
// off, unless the user has chosen the columns.
void TfrmPlcStatisics::chkTreeViewClick()
{
    rebuild([this] { m_logic.ChangeTreeView(chkTreeView->isChecked()); });
    if (!m_customised)
        tlStats->setColumnHidden(colParent, chkTreeView->isChecked());
}

// Asks for column 0 so that each selected row comes once. With rows A, B, C, D and D clicked
// before B, the result is B, D. The sort searches the full list for each comparison, so its cost
// grows with both the list and the selection.
std::vector<TPlcStatsRow*> TfrmPlcStatisics::selectedRows() const
{
    std::vector<TPlcStatsRow*> rows;
    for (const QModelIndex& index : tlStats->selectionModel()->selectedRows(0))
        if (TPlcStatsRow* row = m_model->RowOf(index))
            rows.push_back(row);
    // In the order of the list, not of the clicks.
    const std::vector<TPlcStatsRow*> all = m_logic.AllRows();
    std::sort(rows.begin(), rows.end(), [&all](TPlcStatsRow* a, TPlcStatsRow* b) {
        return std::find(all.begin(), all.end(), a) < std::find(all.begin(), all.end(), b);
    });
    return rows;
}

// Run just before the context menu opens, as its entries depend on the current selection: whether
// adding is possible, and the received and sent packet counts.
void TfrmPlcStatisics::mnuStatsPopup()
{
    mnuFindNext->setEnabled(!m_logic.SearchText.isEmpty());
    mnuAdd->setVisible(ExclusiveMode);
    const TPlcPopupState state = m_logic.PopupState(selectedRows());
    mnuAdd->setEnabled(state.CanAdd);
    mnuReceived->setText(QStringLiteral("Принято пакетов: %1").arg(state.Received));
    mnuSent->setText(QStringLiteral("Отправлено пакетов: %1").arg(state.Sent));
}

// Two kinds of failure are kept apart: an exception goes to the error box and ends the call, while
// a result with Error set is shown as a message with the error icon.
void TfrmPlcStatisics::mnuAddClick()
{
    TPlcAddResult result;
    try {
        result = m_logic.AddAutoDetected(selectedRows());
    } catch (std::exception& error) {
        ShowV730Error(this, error);
        return;
    }
    MessageBoxText(this, QStringLiteral("Добавление счётчиков"), result.Text,
                   result.Error ? MB_ICONERROR : MB_ICONINFORMATION);
}

// Lists logical column numbers from left to right as seen, since the header lets the user move
// columns. With columns 2, 0, 1 on screen and 0 hidden, the result is 2, 1.
QList<int> TfrmPlcStatisics::visibleColumns() const
{
    QList<int> columns;
    for (int visual = 0; visual < kPlcStatsColumnCount; ++visual) {
        const int column = tlStats->header()->logicalIndex(visual);
        if (!tlStats->isColumnHidden(column))
            columns.append(column);
    }
    return columns;
}

// Passes the current cell as the starting point, or a null row and column -1 when there is none.
// Without a hit the current cell stays where it is.
void TfrmPlcStatisics::findText()
{
    const QModelIndex current = tlStats->currentIndex();
    const auto hit =
        m_logic.FindText(m_logic.SearchText, m_model->RowOf(current), current.isValid() ? current.column() : -1,
                         visibleColumns());
    if (hit)
        tlStats->setCurrentIndex(m_model->IndexOf(hit->first, hit->second));
}

// Offers the last search text or, before any search, the text of the current cell. Cancelling
// keeps the previous search text.
void TfrmPlcStatisics::mnuFindClick()
{
    const QModelIndex current = tlStats->currentIndex();
    QString text = m_logic.SearchText.isEmpty() && current.isValid() ? current.data().toString() : m_logic.SearchText;
    if (!InputTextQuery(QStringLiteral("Поиск"), QStringLiteral("Строка для поиска"), text))
        return;
    m_logic.SearchText = text;
    findText();
}

void TfrmPlcStatisics::mnuFindNextClick()
{
    if (m_logic.SearchText.isEmpty()) {
        mnuFindClick();
        return;
    }
    findText();
}

void TfrmPlcStatisics::mnuExportExcelClick()
{
    TExcelExportRequest request;
    request.SheetName = QStringLiteral("Сигналы");
    request.DefaultFileName = QStringLiteral("Статистика PLC");
    // Called by the export for its cells; text and font style come from the logic rather than from
    // the model's data(). An invalid node returns early and leaves the export's own values, and
    // the colour arguments are left alone.
    request.OnCell = [this](const QModelIndex& node, int columnIndex, QString& text, QColor&, QColor&,
                            TExportFontStyle& fontStyle, int&, TExportVAlign&) {
        if (!node.isValid())
            return;
        const TPlcExportCell cell = m_logic.ExportCellText(m_model->RowOf(node), columnIndex);
        text = cell.Leading;
        // Cleared first because the flags below are only ever added.
        fontStyle = {};
        if (cell.Style.Bold)
            fontStyle |= fsBold;
        if (cell.Style.Italic)
            fontStyle |= fsItalic;
        if (cell.Style.Underline)
            fontStyle |= fsUnderline;
        if (cell.Style.StrikeOut)
            fontStyle |= fsStrikeOut;
    };
    ExportTreeListWithDialog(this, ExportListOfTreeView(*tlStats), request);
}

// The new colour takes effect at once but reaches the settings file only when the window is
// destroyed.
void TfrmPlcStatisics::btnColorClick()
{
    QColorDialog dialog(m_model->OddColor(), this);
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    m_model->SetOddColor(dialog.currentColor());
    tlStats->viewport()->update();
}

void TfrmPlcStatisics::mnuCopyRSClick()
{
    QApplication::clipboard()->setText(m_logic.CopyAddresses());
}

// The first toggle marks the columns as the user's own: automatic hiding stops, and the destructor
// starts saving them. Hiding the life time column also switches off the pink rows.
void TfrmPlcStatisics::mnuViewColumnsTestClick(int column, bool visible)
{
    tlStats->setColumnHidden(column, !visible);
    m_customised = true;
    m_model->SetLifeTimeShown(!tlStats->isColumnHidden(colAge));
}

QWidget* CreatePlcStatisicsWindow(const QString& caption)
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmPlcStatisics(*CurrentConfig);
    // The constructor has already tried the first load. The window was never shown, so it can be
    // deleted directly.
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    // The window has no parent here, so closing it is what frees it; callers must not keep the
    // pointer beyond that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
