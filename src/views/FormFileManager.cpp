/*
 * Puts two file panels side by side and turns their events and menu items into calls on
 * m_operations. A copy takes two steps: takeSelection fills the operations' transfer list from the
 * source panel, then copyTo works out both folders and starts the download or upload. Dragging
 * fills the list when the drag starts, F5 just before copying. Menu commands, drops, F5 copies and
 * file opening go through run, which shows an exception instead of letting it reach Qt's event
 * loop.
 */
#include "FormFileManager.h"

#include "FrameFilePanel.h"
#include "QVFSAdapter.h"
#include "V730ErrorBox.h"
#include "WinFSAdapter.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>

TfrmFileManager::TfrmFileManager(QWidget* parent)
    : QWidget(parent), m_controllerFS(std::make_shared<TQVFSAdapter>())
{
    setObjectName(QStringLiteral("frmFileManager"));
    setWindowTitle(QStringLiteral("Менеджер файлов"));
    resize(kInitialWidth, kInitialHeight);
    // The operations and the controller panel work through the same adapter object.
    m_operations = std::make_unique<TFileManagerOperations>(this, m_controllerFS);
    // The caption is asked for at each use, so a title set after construction, as the statistics
    // window does, is picked up.
    m_operations->Caption = [this] { return windowTitle(); };

    spltFileManager = new QSplitter(Qt::Horizontal, this);
    spltFileManager->setObjectName(QStringLiteral("spltFileManager"));
    spltFileManager->setChildrenCollapsible(false);
    m_local = new TframeFiles(spltFileManager, std::make_shared<TWinFSAdapter>());
    m_local->setObjectName(QStringLiteral("frameLocal"));
    m_controller = new TframeFiles(spltFileManager, m_controllerFS);
    m_controller->setObjectName(QStringLiteral("frameController"));
    // The order matters: showEvent and keepLeftPaneInBounds take size 0 for the local panel and
    // size 1 for the controller's.
    spltFileManager->addWidget(m_local);
    spltFileManager->addWidget(m_controller);
    connect(spltFileManager, &QSplitter::splitterMoved, this, &TfrmFileManager::keepLeftPaneInBounds);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spltFileManager);

    for (const QString& folder : QuickFolders())
        m_controller->cmbPath->addItem(folder);
    for (TframeFiles* panel : {m_local, m_controller}) {
        panel->OnStartFilesDrag = [this](TframeFiles& sender, QMimeData& data) { PanelStartDrag(sender, data); };
        panel->OnDropFiles = [this](TframeFiles& sender, TFileInfo* record) { PanelDragDrop(sender, record); };
        panel->OnOpenFile = [this](TframeFiles& sender, TFileInfo& record) { PanelOpenFile(sender, record); };
        addPanelItems(*panel);
    }
    m_local->OpenFolder(FilePanelPaths::DriveList, false);
    m_controller->OpenFolder(QStringLiteral("/"), false);
}

TfrmFileManager::~TfrmFileManager() = default;

QStringList TfrmFileManager::QuickFolders()
{
    return {QStringLiteral("/usr/moravel/store/"), QStringLiteral("/usr/moravel/userware/"),
            QStringLiteral("/usr/moravel/cfg/"),   QStringLiteral("/usr/moravel/"),
            QStringLiteral("/var/local/log/"),     QStringLiteral("/tmp/"),
            QStringLiteral("/")};
}

void TfrmFileManager::addPanelItems(TframeFiles& panel)
{
    QMenu* menu = panel.mnuFiles;
    menu->addSeparator();
    const auto add = [this, menu](const QString& caption, const std::function<void()>& action) {
        QAction* item = menu->addAction(caption);
        // The action is copied into the lambda, since the parameter is gone by the time the item
        // is clicked.
        connect(item, &QAction::triggered, this, [this, action] { run(action); });
        return item;
    };
    add(QStringLiteral("Создать директорию"), [this, &panel] { MakeFolderClick(panel); });
    add(QStringLiteral("Создать файл"), [this, &panel] { CreateFileClick(panel); });
    QAction* remove = add(QStringLiteral("Удалить"), [this, &panel] { DeleteClick(panel); });
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action belongs to its own panel and works while the focus is inside it, so both panels
    // can use the Delete key without a clash.
    panel.addAction(remove);
    if (isController(panel))
        add(QStringLiteral("Выполнить"), [this] { ExecuteClick(); });
}

void TfrmFileManager::SetControllerRoot(const QString& path)
{
    m_controller->SetRootFolder(path);
}

TframeFiles* TfrmFileManager::otherPanel(const TframeFiles& panel) const
{
    return isController(panel) ? m_local : m_controller;
}

void TfrmFileManager::run(const std::function<void()>& command)
{
    try {
        // Only exceptions derived from std::exception are caught. A command that throws skips the
        // rest of its work, including the reopening of its panel.
        command();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmFileManager::takeSelection(TframeFiles& panel)
{
    TFileList& transfer = m_operations->TransferList();
    // The list is shared by copying, deleting and executing; entries of an earlier command would
    // otherwise be processed again.
    transfer.Clear();
    panel.GetSelectedFiles(transfer);
}

void TfrmFileManager::PanelStartDrag(TframeFiles& panel, QMimeData& dragData)
{
    takeSelection(panel);
    m_dragSource = &panel;
    // The drag's data goes with the drag: a drop that comes later is not this
    // drag's.
    connect(&dragData, &QObject::destroyed, this, [this] { m_dragSource = nullptr; });
}

// A drop on the panel the drag began in, or with no drag of this window running, is ignored:
// m_dragSource is then that same panel or null.
void TfrmFileManager::PanelDragDrop(TframeFiles& target, TFileInfo* record)
{
    // Only from the other panel of this window: a drop from a panel of
    // another window would copy what this window chose last.
    if (m_dragSource != otherPanel(target))
        return;
    run([&] { copyTo(target, record); });
}

void TfrmFileManager::copyTo(TframeFiles& target, TFileInfo* record)
{
    QString local = m_local->CurrentPath();
    QString controller = m_controller->CurrentPath();
    // A drop on a folder's row goes into that folder, while a drop on a file or on empty space
    // goes into the folder the panel shows. With the panel at /tmp/, a drop on the folder logs
    // targets logs inside /tmp/.
    const auto into = [record](const QString& folder) {
        return record && FileInfoIsFolder(*record) ? FilePanelPaths::Normalize(FilePanelPaths::Entry(folder, *record))
                                                   : folder;
    };
    if (&target == m_local) {
        // Just the target path is changed. The panel is later reopened at CurrentPath, so it stays
        // where it was even when the files went into a subfolder.
        local = into(local);
        if (!local.isEmpty() && m_operations->DownloadFiles(local, controller))
            m_local->OpenFolder(m_local->CurrentPath(), true);
    } else {
        controller = into(controller);
        if (m_operations->UploadFiles(local, controller))
            m_controller->OpenFolder(m_controller->CurrentPath(), true);
    }
}

void TfrmFileManager::FormKeyDown(int key)
{
    if (key != Qt::Key_F5)
        return;
    TframeFiles* source = m_local->HasFocus() ? m_local : m_controller->HasFocus() ? m_controller : nullptr;
    if (!source)
        return;
    takeSelection(*source);
    // The null record means no row was hit, so the files go to the other panel's current folder.
    run([&] { copyTo(*otherPanel(*source), nullptr); });
}

void TfrmFileManager::keyPressEvent(QKeyEvent* event)
{
    // F5 is accepted even when neither panel has the focus and nothing is copied, so it does not
    // travel on to a parent widget.
    if (event->key() == Qt::Key_F5) {
        FormKeyDown(event->key());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmFileManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The splitter has its real width only once the window is laid out. This is done on the first
    // show alone, so that hiding and showing keeps the position the user chose. A width of 604
    // gives 604 * 51 / 100 = 308 on the left and 296 on the right.
    if (m_splitterPlaced)
        return;
    m_splitterPlaced = true;
    const int total = spltFileManager->width();
    const int left = total * kInitialLeftPercent / 100;
    spltFileManager->setSizes({left, total - left});
}

void TfrmFileManager::keepLeftPaneInBounds()
{
    const QList<int> sizes = spltFileManager->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // With 600 pixels in all, the left side may take 420: dragged to 450, it is put back to 420
    // and 180. Setting sizes from code does not emit splitterMoved, so this does not call itself.
    const int most = total * kMaxLeftPercent / 100;
    if (sizes.value(0) > most)
        spltFileManager->setSizes({most, total - most});
}

void TfrmFileManager::PanelOpenFile(TframeFiles& panel, TFileInfo& record)
{
    run([&] { m_operations->OpenFile(panel.CurrentPath(), record.Name, isController(panel)); });
}

void TfrmFileManager::DeleteClick(TframeFiles& panel)
{
    // The delete calls get just the folder; the names come from the transfer list, which must be
    // filled first.
    takeSelection(panel);
    const bool deleted = isController(panel) ? m_operations->DeleteControllerFiles(panel.CurrentPath())
                                             : m_operations->DeleteLocalFiles(panel.CurrentPath());
    if (deleted)
        panel.OpenFolder(panel.CurrentPath(), true);
}

void TfrmFileManager::MakeFolderClick(TframeFiles& panel)
{
    const bool made = isController(panel) ? m_operations->MakeControllerFolder(panel.CurrentPath())
                                          : m_operations->MakeLocalFolder(panel.CurrentPath());
    if (made)
        panel.OpenFolder(panel.CurrentPath(), true);
}

void TfrmFileManager::CreateFileClick(TframeFiles& panel)
{
    // Unlike deleting and making a folder, this does not reopen the panel afterwards.
    m_operations->CreateFile(panel.CurrentPath(), isController(panel));
}

void TfrmFileManager::ExecuteClick()
{
    takeSelection(*m_controller);
    m_operations->Execute(m_controller->CurrentPath());
}
