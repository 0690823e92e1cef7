/*
 * Builds the dialog that edits one controller entry: a property inspector over the presenter's
 * copy, the list of stored configuration files with a popup menu, and the buttons for both. Clicks
 * that do work go to the presenter, which answers through OnCopyReplaced and OnFilesChanged, and
 * those refresh the inspector or the list. Selecting a file row tells the presenter the focused
 * index; updateFiles reads it back to set the selection and the enabled state. The dialog closes
 * through done(), with the result handed to apply() or with 2 from reject().
 */
#include "FormControllerProperties.h"

#include "FormCfgRegistry.h"
#include "FrameV730PropertiesUnit.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kDividerShift = 30;
constexpr int kWidth = 560;
// Used twice: as the list's minimum height and as its share when the opening height is summed up.
constexpr int kFileListHeight = 130;
// The room a value takes beside its name.
constexpr int kValueWidth = 200;

} // namespace

TfrmControllerProperties::TfrmControllerProperties(QWidget* owner, TController& controller)
    : QDialog(owner), m_presenter(controller)
{
    setObjectName(QStringLiteral("frmControllerProperties"));
    setWindowTitle(TControllerProperties::kCaption);
    m_presenter.SetOwner(this);
    // A bare path such as C:\x parsed as a URL would take the drive letter for the scheme, hence
    // fromLocalFile.
    m_presenter.OpenFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    m_presenter.ChooseStoredFile = [this](TControllerList& registry, const QString& filter, QString& id,
                                          QString& name) {
        return ChooseRegistryFile(this, registry, filter, id, name);
    };

    m_frame = new TframeProperties(this);
    m_frame->setObjectName(QStringLiteral("pnlProps"));
    // The frame holds the copy by address, so it must be pointed at the new one whenever the
    // presenter replaces the copy; OnCopyReplaced below does that.
    m_frame->ShowPropertyList(&m_presenter.Copy());
    m_frame->SetDividerPos(TframeProperties::kDividerPos - kDividerShift);
    m_presenter.OnCopyReplaced = [this] { m_frame->ShowPropertyList(&m_presenter.Copy()); };

    auto* defaults = new QPushButton(QStringLiteral("По умолчанию"), this);
    defaults->setObjectName(QStringLiteral("btnDefaultProps"));
    connect(defaults, &QPushButton::clicked, this, [this] { m_presenter.Defaults(); });

    m_doRegistry = new QCheckBox(QStringLiteral("Вести реестр конфигураций"), this);
    m_doRegistry->setObjectName(QStringLiteral("chkDoRegistry"));
    m_doRegistry->setChecked(m_presenter.DoRegistry());
    // The clicked signal comes from the user's action and not from setChecked, so the handler
    // cannot start itself again. SetDoRegistry may answer with another state than the one asked
    // for, and the box then shows that answer.
    connect(m_doRegistry, &QCheckBox::clicked, this, [this](bool checked) {
        const bool on = m_presenter.SetDoRegistry(checked);
        const QSignalBlocker blocker(m_doRegistry);
        m_doRegistry->setChecked(on);
    });

    createFileList();

    // A push button in a QDialog is auto-default from the start, so Enter would press the focused
    // one. With that off, Enter on a button made here goes to the default button, "ОК".
    const auto button = [this](const char* name, const QString& text, const std::function<void()>& command) {
        auto* pushButton = new QPushButton(text, this);
        pushButton->setObjectName(QString::fromLatin1(name));
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, command);
        return pushButton;
    };
    // Applies just as "ОК" does, but closes with 6 instead of 1, by which a caller can tell the
    // two apart.
    QPushButton* choose = button("btnChoose", QStringLiteral("Выбрать"), [this] { apply(kControllerPropertiesChoose); });
    QPushButton* importFile = button("btnImportFile", QStringLiteral("Импорт с диска"),
                                     [this] { m_presenter.ImportFromDisk(); });
    QPushButton* import = button("btnImport", QStringLiteral("Импорт"), [this] { m_presenter.Import(); });
    QPushButton* exportFile = button("btnExport", QStringLiteral("Экспорт на диск"),
                                     [this] { m_presenter.ExportToDisk(); });
    QPushButton* ok = button("btnOK", QStringLiteral("ОК"), [this] { apply(kControllerPropertiesOK); });
    ok->setDefault(true);
    QPushButton* cancel = button("btnCancel", QStringLiteral("Отмена"), [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame, 1);
    auto* defaultsRow = new QHBoxLayout;
    defaultsRow->addStretch(1);
    defaultsRow->addWidget(defaults);
    layout->addLayout(defaultsRow);
    layout->addWidget(m_doRegistry);
    m_fileButtons = new QWidget(this);
    m_fileButtons->setObjectName(QStringLiteral("pnlFileButtons"));
    auto* fileButtons = new QHBoxLayout(m_fileButtons);
    fileButtons->setContentsMargins(0, 0, 0, 0);
    fileButtons->addWidget(choose);
    fileButtons->addWidget(importFile);
    fileButtons->addWidget(import);
    fileButtons->addWidget(exportFile);
    fileButtons->addStretch(1);
    layout->addWidget(m_files);
    layout->addWidget(m_fileButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // Set only now, because updateFiles needs m_fileButtons and looks up the buttons by name. The
    // direct call gives the controls their first state.
    m_presenter.OnFilesChanged = [this] { updateFiles(); };
    updateFiles();
    // Every row of the inspector in view (and a spare one), every name whole,
    // the panels below it; as far as the screen allows.
    const int rows = (m_frame->RowCount() + 1) * (m_frame->RowHeight() + 2);
    // The four button heights stand for the defaults row, the check box, the file buttons and the
    // bottom row. The six items of the layout have five gaps between them, so six spacings leave
    // one over.
    const QMargins margins = layout->contentsMargins();
    QSize size(std::max(kWidth, m_frame->WidthFor(kValueWidth) + margins.left() + margins.right()),
               rows + kFileListHeight + 4 * ok->sizeHint().height() + layout->spacing() * 6 + margins.top()
                   + margins.bottom());
    // The cap works on width and height apart: a wanted 560 x 900 on a screen with 1366 x 728 free
    // opens at 560 x 728. Without a screen the size stays as computed.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

TfrmControllerProperties::~TfrmControllerProperties()
{
    // The frame lets go of the copy before the presenter frees it.
    m_frame->Clear();
    // The presenter is a member and is destroyed before the QWidget base deletes the child
    // widgets. Emptied callbacks cannot reach into the dialog during that time.
    m_presenter.OnFilesChanged = {};
    m_presenter.OnCopyReplaced = {};
}

void TfrmControllerProperties::createFileList()
{
    m_files = new QTreeView(this);
    m_files->setObjectName(QStringLiteral("tlControllers"));
    m_files->setModel(&m_presenter.Files());
    m_files->setRootIsDecorated(false);
    m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_files->setMinimumHeight(kFileListHeight);
    m_files->header()->setStretchLastSection(true);
    m_files->header()->resizeSection(TConfigFileListModel::colFile, 320);
    // The selection model exists only once setModel has run, and another setModel would bring a
    // new one without this connection.
    connect(m_files->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                m_presenter.SetFocused(current.isValid() ? current.row() : -1);
                updateFiles();
            });

    const auto action = [this](const char* name, const QString& text, const std::function<void()>& command) {
        auto* item = new QAction(text, this);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, command);
        return item;
    };
    const QList<QAction*> items = {
        action("mnuNewConfig", QStringLiteral("Создать новую конфигурацию"), [this] { m_presenter.CreateNew(); }),
        action("mnuShowInFolder", QStringLiteral("Показать в каталоге..."), [this] { m_presenter.ShowInFolder(); }),
        action("mnuDeleteFile", QStringLiteral("Удалить..."), [this] { m_presenter.DeleteFile(); }),
    };
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list is a local of this method and is captured by value; the actions belong to the
    // dialog and outlive each menu. The position comes in viewport coordinates, so mapping it from
    // the view itself would be off by the header's height.
    connect(m_files, &QWidget::customContextMenuRequested, this, [this, items](const QPoint& at) {
        QMenu menu(this);
        menu.addActions(items);
        menu.exec(m_files->viewport()->mapToGlobal(at));
    });
}

// Searches the whole child tree, so the buttons inside pnlFileButtons are found too; an unknown
// name gives null. updateFiles uses the result unchecked, so its names must match those given in
// the constructor.
QPushButton* TfrmControllerProperties::Button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

QAction* TfrmControllerProperties::MenuAction(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TfrmControllerProperties::updateFiles()
{
    const int focused = m_presenter.Focused();
    const QModelIndex current = focused >= 0 ? m_presenter.Files().index(focused, 0) : QModelIndex();
    // Setting the current row comes back here through currentChanged. The comparison ends that
    // loop, as the second pass finds the row already in place. An invalid index has row -1, the
    // same as "none focused".
    if (m_files->currentIndex().row() != focused || m_files->currentIndex().isValid() != current.isValid()) {
        m_files->setCurrentIndex(current);
        if (!current.isValid())
            m_files->selectionModel()->clearSelection();
    }
    const TControllerProperties::TEnables enables = m_presenter.Enables();
    m_files->setEnabled(enables.Files);
    m_fileButtons->setEnabled(enables.Files);
    for (const char* name : {"btnImportFile", "btnImport"})
        Button(QString::fromLatin1(name))->setEnabled(enables.Files);
    // These two sit in the panel switched above, and a child of a disabled widget stays disabled
    // whatever its own flag says. They are therefore usable only with both Files and Choose on.
    for (const char* name : {"btnChoose", "btnExport"})
        Button(QString::fromLatin1(name))->setEnabled(enables.Choose);
}

void TfrmControllerProperties::apply(int result)
{
    // done() is reached only when Apply returns normally; on an exception the error is shown and
    // the dialog stays open.
    try {
        m_presenter.Apply();
    } catch (std::exception& e) {
        ShowV730Error(this, e);
        return;
    }
    done(result);
}

// QDialog brings both Escape and the window's close button here, so they end with 2 as "Отмена"
// does, not with Qt's own 0 for a rejected dialog.
void TfrmControllerProperties::reject()
{
    done(kControllerPropertiesCancel);
}
