/*
 * Builds a window of three stacked parts, a description, a two-row grid and a text, and fills them
 * from a view object that does the reading and the clock setting. The constructor only wires
 * things up; Open does the first read and decides whether the window may stay. The view drives the
 * window through two callbacks, one that redraws all three parts and one that closes it. Menu
 * commands go through run, which turns an exception into an error box.
 */
#include "FormDateAndTime.h"

#include "ChildCloseRule.h"
#include "DateAndTimeRowsModel.h"
#include "DialogService.h"
#include "FormSmoothCorrValue.h"
#include "Globalv.h"
#include "NewTimeDlg.h"
#include "V730ErrorBox.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

TFormDateAndTime::TFormDateAndTime(TV730Config* config, QWidget* parent)
    : QWidget(parent),
      Panel3(new QLabel(this)),
      dxDBGrid1(new QTableView(this)),
      Label1(new QLabel(this)),
      PopupMenu1(new QMenu(this)),
      m_view(config),
      m_model(new TDateAndTimeRowsModel(this))
{
    setObjectName(QStringLiteral("FormDateAndTime"));
    setWindowTitle(QStringLiteral("Дата и время"));
    setMinimumSize(376, 200);

    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel3->setMargin(8);
    Panel3->setWordWrap(true);

    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setModel(m_model);
    // The scroll bars can be off because fitColumns sizes the grid to its content and the columns
    // stretch to its width.
    dxDBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dxDBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dxDBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    dxDBGrid1->setFocusPolicy(Qt::NoFocus);
    dxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxDBGrid1->verticalHeader()->hide();
    dxDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    QFont bold = dxDBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    dxDBGrid1->horizontalHeader()->setFont(bold);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel3);
    layout->addWidget(dxDBGrid1);
    layout->addWidget(Label1, 1);

    auto addItem = [this](const char* name, const QString& caption) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    mnuSetTimeNoCheck = addItem("mnuSetTimeNoCheck", QStringLiteral("Записать время ЭВМ без проверки "));
    mnuSetTimeCheck = addItem("mnuSetTimeCheck", QStringLiteral("Задать время на контроллере..."));
    mnuSetTimeSmoothNoCheck = addItem("mnuSetTimeSmoothNoCheck", QStringLiteral("Плавная коррекция по времени ЭВМ"));
    mnuSetTimeSmoothCheck = addItem("mnuSetTimeSmoothCheck", QStringLiteral("Задать время для плавной коррекции..."));
    // These two items act at once, with the whole call inside run. The other two ask for a value
    // in a dialog first and put only the command itself inside run.
    connect(mnuSetTimeNoCheck, &QAction::triggered, this, [this] { run([this] { m_view.SetTimeNoCheck(); }); });
    connect(mnuSetTimeSmoothNoCheck, &QAction::triggered, this,
            [this] { run([this] { m_view.SetTimeSmoothNoCheck(); }); });
    connect(mnuSetTimeCheck, &QAction::triggered, this, &TFormDateAndTime::mnuSetTimeCheckClick);
    connect(mnuSetTimeSmoothCheck, &QAction::triggered, this, &TFormDateAndTime::mnuSetTimeSmoothCheckClick);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TFormDateAndTime::PopupMenu1Popup);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
    dxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in its viewport's coordinates, so it is mapped
    // through the viewport. Mapping through the grid itself would shift the menu up by the
    // header's height.
    connect(dxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(dxDBGrid1->viewport()->mapToGlobal(at)); });

    // The callbacks capture this, which is sound because the view is a member and dies with the
    // window. They are set before Open can run, so nothing the view reports during the first read
    // is lost.
    m_view.SetOwner(this);
    m_view.OnChanged = [this] { showState(); };
    m_view.OnClose = [this] { close(); };
    // Must follow the change to a bold header font, since the header's size hint depends on it.
    fitColumns();
}

void TFormDateAndTime::fitColumns()
{
    // Room for the rows and the header, no more: the text below takes the
    // rest.
    const int rowHeight = dxDBGrid1->verticalHeader()->defaultSectionSize();
    // A header of 24, rows of 30 and a frame of 1 give 24 + 60 + 2 = 86 pixels. The row count of
    // two is fixed here: a third row in the model would be cut off, with no scroll bar to reach
    // it.
    dxDBGrid1->setFixedHeight(dxDBGrid1->horizontalHeader()->sizeHint().height() + 2 * rowHeight +
                              2 * dxDBGrid1->frameWidth());
}

bool TFormDateAndTime::Open()
{
    // Keeps the user from starting a command from the window during the first read. When the read
    // throws, the window stays disabled, and ShowDateAndTimeForm then destroys it.
    setEnabled(false);
    try {
        const bool shown = m_view.Open();
        Panel3->setText(m_view.Description());
        setEnabled(true);
        return shown;
    } catch (std::exception& e) {
        ShowV730Error(this, e, QStringLiteral("Не удалось прочитать время."));
        return false;
    }
}

void TFormDateAndTime::showState()
{
    Panel3->setText(m_view.Description());
    m_model->SetRows(m_view.Rows());
    // A label breaks lines at line feeds; the carriage returns of the text
    // are the controller program's line ends.
    Label1->setText(QString(m_view.Text()).remove(u'\r'));
}

void TFormDateAndTime::Refresh()
{
    // Not wrapped in run: an exception from the view passes to the caller, here and in Write.
    m_view.Refresh();
}

void TFormDateAndTime::Write()
{
    m_view.Write();
}

void TFormDateAndTime::PopupMenu1Popup()
{
    // Asked again at each popup, so the items follow the view's present state. Only the two items
    // that use the PC's time depend on it.
    const bool pcTime = m_view.PcTimeCommandsEnabled();
    mnuSetTimeNoCheck->setEnabled(pcTime);
    mnuSetTimeSmoothNoCheck->setEnabled(pcTime);
    mnuSetTimeCheck->setEnabled(true);
    mnuSetTimeSmoothCheck->setEnabled(true);
}

void TFormDateAndTime::mnuSetTimeCheckClick()
{
    TNewTimeDlg dialog(this);
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The lambda may hold the dialog by reference because run calls it before returning. The
    // dialog is already closed by then, so a value the view rejects with an exception ends in an
    // error box and must be entered anew.
    run([&] { m_view.SetTimeCheck(dialog.DateText(), dialog.TimeText()); });
}

void TFormDateAndTime::mnuSetTimeSmoothCheckClick()
{
    TfrmSmoothCorrValue dialog(this);
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    run([&] { m_view.SetTimeSmoothCheck(dialog.Value()); });
}

void TFormDateAndTime::run(const std::function<void()>& command)
{
    try {
        command();
    } catch (std::exception& e) {
        ShowV730Error(this, e);
    }
}

void TFormDateAndTime::closeEvent(QCloseEvent* event)
{
    if (DecideChildClose(true, false) == TChildCloseStep::Refuse)
        event->ignore();
    else
        event->accept();
}

QWidget* ShowDateAndTimeForm()
{
    // The pointer owns the window until the first read succeeds, so a failed Open deletes it with
    // its child widgets. After release the caller is the owner.
    auto window = std::make_unique<TFormDateAndTime>(CurrentConfig);
    if (!window->Open())
        return nullptr;
    return window.release();
}
