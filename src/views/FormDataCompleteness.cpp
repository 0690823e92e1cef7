/*
 * Computes how completely data was collected over a chosen period, shows it in an archive grid and
 * draws a small map of that grid. The logic object holds the period and the options and works on
 * the frame's data; the controls only pass choices to it and show its period. Refresh puts up a
 * waiting text and starts a short timer, whose handler does the computing. The map is a separate
 * modal dialog that reads the same frame, and a double click in it selects the cell in the grid.
 * One variable for the whole program keeps track of the open map, so there is at most one.
 */
#include "FormDataCompleteness.h"

#include "ArchViewData.h"
#include "ChildCloseRule.h"
#include "DialogService.h"
#include "FileDialogs.h"
#include "FrameArchView.h"
#include "FrameTagsUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "WQTagInfoList.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The open map, if any.
QPointer<TFrmCompnessBitmap> s_map;

const QColor kOddRowBlue(173, 216, 230);
// Indexed by a cell's status; DrawMap clamps the status to 0..2, so a further status needs both a
// colour here and a wider clamp.
const QColor kStatusColors[] = {QColor(120, 255, 120), QColor(255, 255, 64), QColor(255, 160, 160)};

QDate dateOf(TDateTime time)
{
    return time.Date();
}

} // namespace

// The logic is built on the frame's data, so m_frame has to be declared, and with that
// initialised, before m_logic.
TFrmDataCompleteness::TFrmDataCompleteness(TV730Config& config, QWidget* parent)
    : QWidget(parent), m_config(config), m_frame(new TframeArchView(this, config)), m_logic(config, m_frame->Data())
{
    setObjectName(QStringLiteral("FrmDataCompleteness"));
    setWindowTitle(QStringLiteral("Полнота сбора данных"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PanelInfoBase = new THeaderPanel(this);
    PanelInfoBase->SetDevName(config.GetControllerName(), config.GetSelfDescription());
    PanelInfoBase->ShowUpdateTimeNow();
    layout->addWidget(PanelInfoBase);

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("Период:"), this));
    TimeFrameEdit = new QPushButton(this);
    TimeFrameEdit->setObjectName(QStringLiteral("TimeFrameEdit"));
    TimeFrameEdit->setMinimumWidth(300);
    tools->addWidget(TimeFrameEdit);
    TimeFramePresets = new QComboBox(this);
    TimeFramePresets->setObjectName(QStringLiteral("TimeFramePresets"));
    TimeFramePresets->addItems(CompletenessPresetTexts());
    tools->addWidget(TimeFramePresets);
    CBShowAllDevs = new QCheckBox(QStringLiteral("Отображать все устройства"), this);
    CBShowAllDevs->setToolTip(
        QStringLiteral("Отображать в таблице устройства, для которых не ведется сбор выбранных сигналов."));
    tools->addWidget(CBShowAllDevs);
    tools->addStretch();
    TreeHideBtn = new QToolButton(this);
    TreeHideBtn->setCheckable(true);
    TreeHideBtn->setText(QStringLiteral("◧"));
    TreeHideBtn->setToolTip(QStringLiteral("Скрыть/показать дерево измерений"));
    BitmapShowBtn = new QToolButton(this);
    BitmapShowBtn->setText(QStringLiteral("▦"));
    BitmapShowBtn->setToolTip(QStringLiteral("Показать мини-карту сбора"));
    tools->addWidget(TreeHideBtn);
    tools->addWidget(BitmapShowBtn);
    layout->addLayout(tools);

    // As a popup it closes on a click outside, without Apply. The event filter set below catches
    // that hiding as well as the one from code.
    TimeFrameEditPanel = new QFrame(this, Qt::Popup);
    TimeFrameEditPanel->setFrameShape(QFrame::Box);
    auto* popup = new QVBoxLayout(TimeFrameEditPanel);
    auto* calendars = new QHBoxLayout;
    CalFrom = new QCalendarWidget(TimeFrameEditPanel);
    CalTo = new QCalendarWidget(TimeFrameEditPanel);
    CalFrom->setFirstDayOfWeek(Qt::Monday);
    CalTo->setFirstDayOfWeek(Qt::Monday);
    calendars->addWidget(CalFrom);
    calendars->addWidget(CalTo);
    popup->addLayout(calendars);
    btnPeriodApply = new QPushButton(QStringLiteral("Применить"), TimeFrameEditPanel);
    popup->addWidget(btnPeriodApply, 0, Qt::AlignRight);
    TimeFrameEditPanel->installEventFilter(this);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Tree = new TframeTags(Splitter, false, false, false);
    Tree->SetCheckBoxes(true);
    Tree->LoadTagList(&CompletenessTemplateTags());
    // The order of adding fixes the indexes: the tree is 0 and the frame 1, and the stretch factor
    // for 1 gives the frame the extra width.
    Splitter->addWidget(Tree);
    m_frame->setParent(Splitter);
    Splitter->addWidget(m_frame);
    Splitter->setStretchFactor(1, 1);
    layout->addWidget(Splitter, 1);
    m_frame->SetCompletenessMode(true);
    m_frame->Data().SetFileWord(QStringLiteral("Полнота-сбора-данных"));
    m_frame->SetEmptyCaption(QStringLiteral("Нет загруженных данных."));

    Timer = new QTimer(this);
    Timer->setInterval(250);
    Timer->setSingleShot(true);
    // The logic has no window of its own, so it asks through this one; only Yes gives true.
    m_logic.SetRetryQuestion(
        [this](std::exception& error, const QString& context) { return ShowV730Error(this, error, context, MB_YESNO) == IDYES; });

    // Set before the signal is connected, so showing the stored preset does not choose it again.
    // The clamp keeps it within the list's nine entries: 12 would become 8.
    TimeFramePresets->setCurrentIndex(std::clamp(m_logic.Preset(), 0, 8));
    showPeriod();
    connect(TimeFramePresets, &QComboBox::currentIndexChanged, this, [this] { TimeFramePresetsChange(); });
    connect(TimeFrameEdit, &QPushButton::clicked, this, [this] {
        // The popup is a window of its own and takes screen coordinates; the point is the button's
        // lower left corner.
        TimeFrameEditPanel->move(TimeFrameEdit->mapToGlobal(QPoint(0, TimeFrameEdit->height())));
        TimeFrameEditPanel->show();
    });
    connect(btnPeriodApply, &QPushButton::clicked, this, [this] { btnPeriodApplyClick(); });
    // Only the option is set here; the table follows at the next computation.
    connect(CBShowAllDevs, &QCheckBox::toggled, this, [this](bool on) { m_logic.ShowAllDevices = on; });
    connect(TreeHideBtn, &QToolButton::clicked, this, [this] { TreeHideBtnClick(); });
    connect(BitmapShowBtn, &QToolButton::clicked, this, [this] { BitmapShowBtnClick(); });
    connect(Timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

TFrmDataCompleteness::~TFrmDataCompleteness()
{
    // The map's parent is the main window, so it would not be destroyed along with this window,
    // whose frame it reads.
    if (s_map)
        delete s_map.data();
}

// Brings the button and both calendars to the period the logic holds, and so drops calendar days
// that were picked but not applied.
void TFrmDataCompleteness::showPeriod()
{
    const TCompletenessPeriod period = m_logic.Period();
    TimeFrameEdit->setText(CompletenessPeriodText(period));
    CalFrom->setSelectedDate(dateOf(period.From));
    CalTo->setSelectedDate(dateOf(period.To));
}

void TFrmDataCompleteness::TimeFramePresetsChange()
{
    const int preset = TimeFramePresets->currentIndex();
    m_logic.ChoosePreset(preset);
    // A preset that gives no period of its own leaves the shown one as it is.
    if (CompletenessPresetPeriod(preset, TDateTime::Now()))
        showPeriod();
}

void TFrmDataCompleteness::btnPeriodApplyClick()
{
    switch (m_logic.ApplyPeriod(CalFrom->selectedDate(), CalTo->selectedDate())) {
    // The popup is not hidden here, so the days picked are not reset and can be corrected.
    case TDataCompleteness::TApply::Refused:
        ShowErrorMessage(QStringLiteral("Начало периода должно быть меньше конца."));
        return;
    case TDataCompleteness::TApply::Unchanged:
        TimeFrameEditPanel->hide();
        return;
    case TDataCompleteness::TApply::Applied:
        // Entry 8 stands for a period set by hand. Without the block, selecting it would run
        // TimeFramePresetsChange and choose a preset on top of the period just applied.
        TimeFramePresets->blockSignals(true);
        TimeFramePresets->setCurrentIndex(8);
        TimeFramePresets->blockSignals(false);
        // Hiding leads to TimeFrameEditCloseUp, which sets the calendars from the logic. The new
        // period is stored there by now, so it is not lost.
        TimeFrameEditPanel->hide();
        showPeriod();
        return;
    }
}

bool TFrmDataCompleteness::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched and still goes to the base class.
    if (watched == TimeFrameEditPanel && event->type() == QEvent::Hide)
        TimeFrameEditCloseUp();
    return QWidget::eventFilter(watched, event);
}

void TFrmDataCompleteness::TimeFrameEditCloseUp()
{
    showPeriod();
}

// The work is put off by 250 ms so that the waiting text can be painted before Compute occupies
// the GUI thread. A further call while the timer runs is ignored, so quick repeats cause one
// computation.
void TFrmDataCompleteness::Refresh()
{
    if (Timer->isActive())
        return;
    m_frame->ShowPanelText(QStringLiteral("Загрузка данных, подождите."), true);
    Timer->start();
}

void TFrmDataCompleteness::OnTimer()
{
    Timer->stop();
    // The destructor takes the waiting text away on every way out, even when an exception passes
    // through. It stands outside the try, so the text goes only after an error box has been
    // closed.
    struct TShowGrid
    {
        TframeArchView* Frame;
        ~TShowGrid() { Frame->ShowPanelText({}, false); }
    } showGrid{m_frame};
    // A user's abort ends quietly, with no box; other EVX730Excetion errors are shown.
    try {
        m_logic.Compute();
    } catch (EVX730AbortUserExcetion&) {
    } catch (EVX730Excetion& error) {
        ShowV730Error(this, error);
    }
}

void TFrmDataCompleteness::TreeHideBtnClick()
{
    // The button pressed in means the tree is hidden.
    Tree->setVisible(!TreeHideBtn->isChecked());
}

void TFrmDataCompleteness::BitmapShowBtnClick()
{
    // Without data there would be nothing but an empty map, so the user is told instead.
    if (m_frame->Data().Data().Count() == 0) {
        ShowInfoMessage(QStringLiteral("Нет данных для построения карты."));
        return;
    }
    if (s_map)
        return;
    auto* map = new TFrmCompnessBitmap(MainFormWindow);
    s_map = map;
    // The view must be set before the dialog runs, since the first drawing happens on showing and
    // does nothing without one.
    map->SetView(m_frame);
    CurrentDialogPresenter().ExecDialog(*map);
    delete map;
}

void TFrmDataCompleteness::closeEvent(QCloseEvent* event)
{
    if (DecideChildClose(true, false) == TChildCloseStep::Refuse) {
        event->ignore();
        return;
    }
    // The map runs as a modal dialog from this window's own handler; rejecting it ends that dialog
    // before the window goes.
    if (s_map)
        s_map->reject();
    event->accept();
}

// ---- TFrmCompnessBitmap ----------------------------------------------------------

TFrmCompnessBitmap::TFrmCompnessBitmap(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Мини-карта сбора"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    Image1 = new QLabel;
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox->setWidget(Image1);
    layout->addWidget(ScrollBox);
    Image1->installEventFilter(this);
    // The wheel may arrive over the picture or over the free area beside it, so both are watched.
    ScrollBox->viewport()->installEventFilter(this);
    auto* save = new QAction(QStringLiteral("Сохранить изображение"), this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, [this] { saveWithDialog(); });
    // Added to the dialog for the shortcut and to the picture for its context menu; both lead to
    // the same action.
    addAction(save);
    Image1->setContextMenuPolicy(Qt::ActionsContextMenu);
    Image1->addAction(save);
    resize(600, 400);
}

void TFrmCompnessBitmap::SetView(TframeArchView* view)
{
    m_view = view;
}

// Draws the whole table, header row and first column included, with equal cells that fill the
// given area as far as whole pixels allow. For 600 x 400 with 50 columns and 30 rows a cell is 12
// x 13 and the image 600 x 390. With 1000 columns the width is held at 1, so the image grows to
// 1000 pixels and has to be scrolled.
QImage TFrmCompnessBitmap::DrawMap(QSize client) const
{
    if (!m_view)
        return {};
    TArchViewData& data = m_view->Data();
    const int columns = data.ColumnCount();
    const int rows = data.RowCount();
    const int width = std::max(1, client.width() / columns);
    const int height = std::max(1, client.height() / rows);
    QImage image(columns * width, rows * height, QImage::Format_RGB32);
    const QPalette palette = QApplication::palette();
    QPainter painter(&image);
    // This ground shows through as grid lines, because the cells are filled one pixel short on the
    // right and at the bottom.
    painter.fillRect(0, 0, image.width(), height, palette.color(QPalette::Dark));
    painter.fillRect(0, height, image.width(), image.height() - height, QColor(192, 192, 192));
    // The highlight is painted under the cells, so only its edge stays visible: of 12 pixels in
    // width the cell covers 11. A cell of 1 x 1 is covered whole and shows no selection.
    const QModelIndexList selected = m_view->grdMeasurements->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected)
        painter.fillRect(index.column() * width, index.row() * height, width, height,
                         palette.color(QPalette::Highlight));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            QColor colour = Qt::white;
            int status = 0;
            if (row == 0)
                colour = palette.color(QPalette::Button);
            else if (column == 0)
                colour = row % 2 == 1 ? kOddRowBlue : QColor(Qt::white);
            else if (data.GetCellStatus(column, row, status))
                colour = kStatusColors[std::clamp(status, 0, 2)];
            painter.fillRect(column * width, row * height, std::max(1, width - 1), std::max(1, height - 1), colour);
        }
    return image;
}

// Never gives the header row or the first column: with cells of 12 x 13 the point (30, 40) is cell
// (2, 3), and (5, 5) becomes (1, 1). Needs the cell size that redraw has set.
QPoint TFrmCompnessBitmap::CellAt(QPoint point) const
{
    return {std::max(1, point.x() / m_cell.width()), std::max(1, point.y() / m_cell.height())};
}

void TFrmCompnessBitmap::SelectCellAt(QPoint point)
{
    if (!m_view)
        return;
    const QPoint cell = CellAt(point);
    TArchViewData& data = m_view->Data();
    // A click past the last row or column, as in a table of headers only, selects nothing and
    // leaves the map open.
    if (cell.x() >= data.ColumnCount() || cell.y() >= data.RowCount())
        return;
    m_view->SelectCell(cell.x(), cell.y());
    // A successful choice closes the map, so that the user is back at the grid with the cell
    // selected.
    accept();
}

void TFrmCompnessBitmap::redraw()
{
    if (!m_view)
        return;
    const QSize client = ScrollBox->viewport()->size();
    m_image = DrawMap(client);
    const TArchViewData& data = m_view->Data();
    // Has to be the same division as in DrawMap; if the two differ, a double click selects another
    // cell than the one pointed at.
    m_cell = {std::max(1, client.width() / data.ColumnCount()), std::max(1, client.height() / data.RowCount())};
    Image1->setPixmap(QPixmap::fromImage(m_image));
    // The scroll area does not resize its widget by default, so the label takes the image's size
    // here; the scroll ranges follow from it.
    Image1->resize(m_image.size());
}

void TFrmCompnessBitmap::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The cell size depends on the visible area, so a new size needs a new image and not a scaled
    // one.
    redraw();
}

void TFrmCompnessBitmap::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    redraw();
}

bool TFrmCompnessBitmap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        // The position is relative to the picture and so already includes how far it is scrolled,
        // as CellAt expects.
        SelectCellAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // With Shift held the wheel moves the map sideways. Each event moves one single step,
        // however large its delta.
        QScrollBar* bar = wheel->modifiers() & Qt::ShiftModifier ? ScrollBox->horizontalScrollBar()
                                                                  : ScrollBox->verticalScrollBar();
        const int steps = wheel->angleDelta().y() > 0 ? -1 : 1;
        bar->setValue(bar->value() + steps * bar->singleStep());
        // Taken here, so that the scroll area does not scroll a second time for the same event.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmCompnessBitmap::SaveImage(const QString& fileName) const
{
    // QSaveFile writes beside the target and replaces it only in commit. When opening, encoding or
    // committing fails, a file that was there before keeps its contents.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !m_image.save(&file, "BMP") || !file.commit())
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл %1.").arg(fileName));
}

void TFrmCompnessBitmap::saveWithDialog()
{
    if (!m_view)
        return;
    TFileDialogOptions options;
    options.Title = QStringLiteral("Сохранить изображение");
    options.Filter = QStringLiteral("Точечные рисунки (*.bmp)|*.bmp|Все файлы (*.*)|*.*");
    options.DefaultExt = QStringLiteral("bmp");
    options.InitialFolder = QCoreApplication::applicationDirPath();
    options.Open = false;
    TV730Config& config = m_view->Data().Config();
    // The proposed name is made of the day, the description and the serial number. The last two
    // come from the controller and pass through SafeFileNamePart before they become part of a file
    // name.
    QString fileName = TDateTime::Now().Date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("--")
                       + SafeFileNamePart(config.GetSelfDescription()) + u'-'
                       + SafeFileNamePart(config.GetSerialNumber()) + QStringLiteral("-Мини-карта-сбора.bmp");
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    try {
        // Writes the image last drawn, at the size the window has now. A failure is shown once and
        // the dialog is not opened again.
        SaveImage(fileName);
    } catch (EVX730Excetion& error) {
        ShowV730Error(this, error);
    }
}

// Gives null when there is no current configuration. The window has no parent, so the caller has
// to place it and own it.
QWidget* CreateDataCompletenessWindow()
{
    if (!CurrentConfig)
        return nullptr;
    return new TFrmDataCompleteness(*CurrentConfig);
}
