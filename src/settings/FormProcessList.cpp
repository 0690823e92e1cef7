/*
 * Shows the process lists of one presenter in tabs, one editor frame for each list. The presenter
 * holds the lists and does the loading, the writing and the tracking of changes. The constructor
 * builds the frames, hands the presenter its owner, caption and parameter dialog, and loads; after
 * that and after each Refresh(), showLists() brings the tabs, the frames and the header in line
 * with the presenter's state. Closing depends on whether the presenter has changes.
 */
#include "FormProcessList.h"

#include "ChildCloseBoxes.h"
#include "DialogService.h"
#include "FrameListProc.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "dlgLogParam.h"

#include <QCloseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmProcessList::TfrmProcessList(TV730Config& config, QWidget* owner)
    : QWidget(owner), m_presenter(config), m_header(new THeaderPanel(this)), m_pages(new QTabWidget)
{
    setObjectName(QStringLiteral("frmProcessList"));
    setWindowTitle(QStringLiteral("Список процессов"));
    resize(900, 520);
    m_pages->setObjectName(QStringLiteral("RzPageControlStart"));
    // The frame constants index m_frames and are also used as tab indexes in showLists(). The rows
    // must therefore stand in the order of the constants' values, or the wrong tab would be
    // hidden.
    const struct
    {
        TProcessListPresenter::TFrame Frame;
        const char* Panel;
        QString Caption;
    } tabs[] = {
        {TProcessListPresenter::Start, "RzPanelStart", QStringLiteral("Текущий список процессов")},
        {TProcessListPresenter::User, "RzPanelUsr", QStringLiteral("Пользовательский")},
        {TProcessListPresenter::System, "RzPanelSys", QStringLiteral("Системный")},
    };
    for (const auto& tab : tabs) {
        auto* frame = new TFrameListProcEditor(m_presenter.Frame(tab.Frame));
        frame->setObjectName(QString::fromLatin1(tab.Panel));
        m_frames[tab.Frame] = frame;
        m_pages->addTab(frame, tab.Caption);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_pages, 1);

    // The owner, the caption and the dialog are handed over before LoadLists(), so the presenter
    // has them during the first load too.
    m_presenter.SetOwner(this);
    m_presenter.SetCaption(windowTitle());
    m_presenter.SetLogParamDialog(
        [this](const QString& section, TV730IniFile& ini) { return ShowLogParamDialog(this, section, ini); });
    m_presenter.LoadLists();
    showLists();
}

TfrmProcessList::~TfrmProcessList() = default;

void TfrmProcessList::showLists()
{
    const bool newScheme = m_presenter.NewScheme();
    m_pages->setTabVisible(TProcessListPresenter::User, newScheme);
    m_pages->setTabVisible(TProcessListPresenter::System, m_presenter.SystemTabVisible());
    // The older scheme has one list and no tabs to pick it.
    m_pages->tabBar()->setVisible(newScheme);
    m_pages->setDocumentMode(!newScheme);
    // Each reload goes back to this tab, the one that the lines above never hide.
    m_pages->setCurrentIndex(TProcessListPresenter::Start);
    for (TFrameListProcEditor* frame : m_frames) {
        frame->UpdateState();
        // Row 0 exists only in a list that has rows; the properties are brought up to date for an
        // empty list as well.
        if (frame->Editor().RowCount() > 0)
            frame->FocusRow(0);
        frame->ShowFocusedProperties();
    }
    if (m_presenter.Loaded()) {
        m_header->SetDevName(m_presenter.ControllerName(), m_presenter.SelfDescription());
        m_header->SetUpdateTime(m_presenter.LoadTime());
    } else {
        // When nothing is loaded the name and the time are emptied, so the header does not go on
        // showing those of an earlier load.
        m_header->SetDevNameText({});
        m_header->ClearUpdateTime();
    }
}

void TfrmProcessList::Refresh()
{
    m_presenter.Refresh();
    showLists();
}

void TfrmProcessList::Write()
{
    // The exception is caught here and shown in a box, because it must not leave through Qt's
    // event handling; the window stays open.
    try {
        m_presenter.Write();
    } catch (std::exception& error) {
        ShowV730Error(this, error, QStringLiteral("Не удалось выполнить запись конфигурации!"));
    }
}

void TfrmProcessList::closeEvent(QCloseEvent* event)
{
    // The presenter is called directly and not through this window's Write(), which returns
    // nothing: the closing logic gets the presenter's own result.
    TChildCloseActions actions = BoxCloseActions(this, [this] { return m_presenter.Write(); });
    if (MayCloseChildWindow(false, m_presenter.HasChanges(), actions))
        event->accept();
    else
        event->ignore();
}

QWidget* OpenProcessList()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmProcessList(*CurrentConfig);
    // A window whose first load failed is deleted here and never handed out; one that is handed
    // out deletes itself when closed.
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
