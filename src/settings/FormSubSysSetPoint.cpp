/*
 * Hosts the controller's set-point table in a child window and passes toolbar, menu and shell
 * commands on to a TSetPointTable, which works on the grid of the tag set frame. The first show
 * starts a short timer, the timer runs the load, and the header is then filled from what the table
 * knows. Loads and imports end with a result, and a declined one closes the window. The window
 * itself holds no table data, only the widgets and the mark that the first load was started.
 */
#include "FormSubSysSetPoint.h"

#include "FileDialogs.h"
#include "FrameTagSet.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The table is built on the frame's grid, so m_frame must stay declared ahead of m_table: members
// are initialized in declaration order, not in the order of this list.
TfrmSubSysSetPoint::TfrmSubSysSetPoint(TV730Config* config, const QString& caption, QWidget* owner)
    : QWidget(owner),
      m_header(new THeaderPanel(this)),
      m_toolBar(new QToolBar),
      m_importExport(new QToolButton),
      m_frame(new TfrmTagSet(this)),
      m_table(std::make_unique<TSetPointTable>(m_frame->Table(), config)),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSubSysSetPoint"));
    setWindowTitle(caption);
    resize(900, 480);
    // The columns must exist in the grid before the frame applies them.
    TSetPointTable::BuildColumns(m_frame->Table());
    m_frame->ApplyColumns();
    m_table->SetOwner(this);
    m_table->SetCaption(caption);

    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* add = addAction("BtnNew", QStringLiteral("Добавить"), QStringLiteral("Добавить ..."));
    QAction* del = addAction("BtnDeleteRecord", QStringLiteral("Удалить"), {});
    QAction* clear = addAction("BtnRecycle", QStringLiteral("Очистить всю таблицу"), {});
    m_toolBar->addAction(add);
    m_toolBar->addAction(del);
    m_toolBar->addAction(clear);
    m_toolBar->addSeparator();
    // A tool button does not take ownership of its menu, so the window is the parent.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupImportExport"));
    QAction* import = addAction("N6ReplaceFromFile", QStringLiteral("Импорт с диска"), {});
    QAction* exportFile = addAction("N4Export", QStringLiteral("Экпорт на диск"), {});
    menu->addAction(import);
    menu->addAction(exportFile);
    m_importExport->setObjectName(QStringLiteral("BtnImportExport"));
    m_importExport->setText(QStringLiteral("Импорт, экспорт"));
    m_importExport->setToolTip(QStringLiteral("Импорт, экспорт ..."));
    m_importExport->setMenu(menu);
    // A click opens the menu at once; the button has no action of its own.
    m_importExport->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(m_importExport);

    connect(add, &QAction::triggered, this, &TfrmSubSysSetPoint::BtnNewClick);
    connect(del, &QAction::triggered, this, &TfrmSubSysSetPoint::BtnDeleteRecordClick);
    connect(clear, &QAction::triggered, this, &TfrmSubSysSetPoint::BtnRecycleClick);
    connect(import, &QAction::triggered, this, &TfrmSubSysSetPoint::N6ReplaceFromFileClick);
    connect(exportFile, &QAction::triggered, this, &TfrmSubSysSetPoint::N4ExportClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_frame, 1);

    // The first load waits until the window stands on the screen.
    m_timer->setObjectName(QStringLiteral("TimerForShow"));
    // One shot per start: the interval delays the load and does not repeat it.
    m_timer->setSingleShot(true);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &TfrmSubSysSetPoint::LoadTable);
}

// The table member is destroyed here, while the frame, a child widget, goes later in the QWidget
// destructor. The table therefore never outlives the grid it works on.
TfrmSubSysSetPoint::~TfrmSubSysSetPoint() = default;

// The object name is the key by which Action() finds the entry later, so it must be unique within
// the window. An empty hint makes the caption the tooltip.
QAction* TfrmSubSysSetPoint::addAction(const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    m_actions << action;
    return action;
}

// Compares names exactly and returns null for an unknown one.
QAction* TfrmSubSysSetPoint::Action(const QString& name) const
{
    for (QAction* action : m_actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// Show events also come when a hidden window is shown again. The dynamic property, unset and so
// false at first, lets just the first of them start the timer.
void TfrmSubSysSetPoint::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    static const char* const kStarted = "ovxLoadStarted";
    if (!property(kStarted).toBool()) {
        setProperty(kStarted, true);
        m_timer->start();
    }
}

// Reads everything anew from the table, so it has to run after the load or write whose time it
// shows.
void TfrmSubSysSetPoint::showHeader()
{
    m_header->SetDevName(m_table->ControllerName(), m_table->SelfDescription());
    m_header->SetUpdateTime(m_table->LoadTime());
}

void TfrmSubSysSetPoint::afterShow(TSetPointTable::TShowResult result)
{
    // The close waits for the event loop, so the calling method returns before a window with
    // WA_DeleteOnClose can be destroyed. With the window as context, the call is dropped if the
    // window is gone by then.
    if (result == TSetPointTable::TShowResult::Declined)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmSubSysSetPoint::LoadTable()
{
    // A direct call may come before the timer fires; stopping it avoids a second load.
    m_timer->stop();
    // This start value stands when the load throws, so an error leaves the window open.
    TSetPointTable::TShowResult result = TSetPointTable::TShowResult::Shown;
    try {
        result = m_table->LoadTable();
    } catch (std::exception& error) {
        ShowV730Error(this, error, QStringLiteral("Не удалось выполнить загрузку конфигурации."));
    }
    showHeader();
    afterShow(result);
}

void TfrmSubSysSetPoint::Refresh()
{
    // A refresh within the first 100 ms takes the place of the pending first load.
    m_timer->stop();
    TSetPointTable::TShowResult result = TSetPointTable::TShowResult::Shown;
    try {
        result = m_table->Refresh();
    } catch (std::exception& error) {
        ShowV730Error(this, error, QStringLiteral("Не удалось выполнить загрузку конфигурации."));
    }
    showHeader();
    afterShow(result);
}

void TfrmSubSysSetPoint::Write()
{
    m_table->Write();
    showHeader();
}

void TfrmSubSysSetPoint::BtnNewClick()
{
    m_table->Add();
}

void TfrmSubSysSetPoint::BtnDeleteRecordClick()
{
    m_table->DeleteCurrent();
}

void TfrmSubSysSetPoint::BtnRecycleClick()
{
    m_table->ClearAll();
}

void TfrmSubSysSetPoint::N4ExportClick()
{
    TFileDialogOptions options;
    options.Filter = TSetPointTable::kFileFilter;
    options.InitialFolder = QDir::currentPath();
    options.DefaultExt = QStringLiteral("setpoint");
    options.Open = false;
    // The table asks once before replacing a file.
    options.ConfirmOverwrite = false;
    // The proposed name fills the dialog, which puts the chosen path into the same variable.
    QString path = TSetPointTable::ProposedFileName();
    if (ExecuteFileDialog(this, options, path))
        m_table->ExportToFile(path);
}

void TfrmSubSysSetPoint::N6ReplaceFromFileClick()
{
    TFileDialogOptions options;
    options.Filter = TSetPointTable::kFileFilter;
    options.InitialFolder = QDir::currentPath();
    QString path;
    // A cancelled dialog leaves the table untouched. A declined import closes the window just as a
    // declined load does.
    if (ExecuteFileDialog(this, options, path))
        afterShow(m_table->ImportFromFile(path));
}

// Returns null without a configuration. The window comes back hidden and without an owner; nothing
// is loaded until the caller shows it, and closing it deletes it, so keep no plain pointer beyond
// that.
QWidget* OpenSubSysSetPoint(const QString& caption)
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmSubSysSetPoint(CurrentConfig, caption.isEmpty() ? QStringLiteral("Уставки") : caption);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
