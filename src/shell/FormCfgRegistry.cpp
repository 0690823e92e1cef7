/*
 * Shows the controller registry as a tree in a dialog, either to manage it or just to choose an
 * entry. The form builds the widgets and forwards clicks, menu commands and focus changes to a
 * presenter, which answers through callbacks and result codes. A command that may end the dialog
 * closes it when its code is positive; an exception becomes an error box and leaves the dialog
 * open. The delegate draws the grid and the small cell buttons and supplies the type editor. The
 * functions at the end run the dialogs through the current dialog presenter.
 */
#include "FormCfgRegistry.h"

#include "ColumnFit.h"
#include "DialogService.h"
#include "FormControllerProperties.h"
#include "V730CfgRegistry.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using M = TCfgRegistryModel;

constexpr int kImageSize = 16;
constexpr int kButtonWidth = 18;

QPixmap blankImage()
{
    QPixmap pixmap(kImageSize, kImageSize);
    // A new pixmap has undefined contents, so it must be filled before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The current stored file: the file's picture with a green mark.
QIcon currentFileImage(const QIcon& file)
{
    QPixmap pixmap = blankImage();
    QPainter painter(&pixmap);
    file.paint(&painter, pixmap.rect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::darkGreen);
    painter.setBrush(QColor(Qt::green));
    // The mark lies in the lower right quarter of the 16 x 16 image; with its outline it reaches
    // pixel 15, the last one.
    painter.drawEllipse(QRect(8, 8, 7, 7));
    return QIcon(pixmap);
}

// A controller type: a small board in the type's colour.
QIcon typeImage(const QColor& colour)
{
    QPixmap pixmap = blankImage();
    QPainter painter(&pixmap);
    painter.setPen(colour.darker());
    painter.setBrush(colour);
    painter.drawRoundedRect(QRect(2, 3, 11, 10), 2, 2);
    return QIcon(pixmap);
}

std::vector<QIcon> rowImages(const QStyle& style)
{
    const QIcon file = style.standardIcon(QStyle::SP_FileIcon);
    return {style.standardIcon(QStyle::SP_DirIcon), style.standardIcon(QStyle::SP_ComputerIcon), file,
            currentFileImage(file)};
}

std::vector<QIcon> typeImages()
{
    // The order is fixed: createEditor takes the image at type - 1, so type 1 is blue, type 2
    // orange and type 3 green.
    return {typeImage(QColor(70, 130, 200)), typeImage(QColor(230, 150, 40)), typeImage(QColor(80, 170, 90))};
}

} // namespace

// ---- TCfgRegistryDelegate ------------------------------------------------------------

TCfgRegistryDelegate::TCfgRegistryDelegate(bool buttons, QObject* parent)
    : QStyledItemDelegate(parent), m_buttons(buttons)
{
}

QRect TCfgRegistryDelegate::ButtonRect(const QRect& cell)
{
    // Painting and hit testing share this rectangle, so the button reacts exactly where it is
    // seen. QRect::right() is the last pixel inside, hence the + 1: a cell from 0 to 99 gets a
    // button from 82 to 99.
    return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
}

bool TCfgRegistryDelegate::hasButton(const QModelIndex& index) const
{
    // Only rows of controllers have buttons, in two columns, and none do if the delegate was
    // created without them.
    return m_buttons && (index.column() == M::colAccess || index.column() == M::colDate)
           && index.data(M::KindRole).toInt() == kCfgRowController;
}

void TCfgRegistryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The grid lines of the tree.
    painter->save();
    painter->setPen(QColor(0xd0, 0xd0, 0xd0));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
    if (!hasButton(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem text = option;
    // The text ends one pixel before the button, so a long value is not drawn beneath it: in a
    // cell from 0 to 99 it gets the pixels 0 to 81.
    text.rect.setRight(ButtonRect(option.rect).left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton button;
    button.rect = ButtonRect(option.rect);
    button.text = QStringLiteral("…");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    // The option may come without a widget; the application's style is used then.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool TCfgRegistryDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease && hasButton(index)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Acts on release of the left button within the button's area. Returning true keeps the
        // click from the standard handling; clicks elsewhere in the cell go on to it.
        if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
            emit ButtonClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* TCfgRegistryDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    if (index.column() != M::colSMType)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    const std::vector<QIcon> images = typeImages();
    // The type number is stored as the item's data. Reading and writing the cell go by that
    // number, not by the text shown.
    for (int type = 1; type <= 3; ++type)
        combo->addItem(images[std::size_t(type - 1)], TCfgRegistryModel::TypeText(type), type);
    return combo;
}

void TCfgRegistryDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && index.column() == M::colSMType) {
        // A value that is none of the three types is not found; the index is then -1 and the box
        // shows no choice.
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole)));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TCfgRegistryDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && index.column() == M::colSMType) {
        // Nothing is written when the choice is unchanged, so merely opening and closing the
        // editor does not reach the model as an edit.
        if (combo->currentData() != index.data(Qt::EditRole))
            model->setData(index, combo->currentData());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- TfrmCfgRegistry -------------------------------------------------------------------

TfrmCfgRegistry::TfrmCfgRegistry(QWidget* owner, const QString& filter, bool choiceMode, TControllerList& registry)
    : QDialog(owner), m_presenter(registry, filter, choiceMode)
{
    setObjectName(QStringLiteral("frmCfgRegistry"));
    setWindowTitle(TCfgRegistry::kCaption);
    m_presenter.SetOwner(this);
    m_presenter.Model().SetImages(rowImages(*style()), typeImages());
    // The properties dialog opens on top of this one, and its result goes back to the presenter
    // that asked for it.
    m_presenter.EditEntry = [this](TController& controller) { return ExecuteControllerProperties(this, controller); };
    // updateButtons touches the widgets made by createButtons, so this callback must not fire
    // before they exist.
    m_presenter.OnButtons = [this] { updateButtons(); };
    createTree();
    createButtons();
    createMenu(choiceMode);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_remote);
    buttons->addWidget(m_local);
    buttons->addWidget(m_synchronize);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Choice mode leaves just OK and Cancel and hides three more columns. The full mode hides OK,
    // whose result code is the same as that of the remote button.
    if (choiceMode) {
        for (int column : {M::colSerialId, M::colAccess, M::colFile})
            m_tree->setColumnHidden(column, true);
        m_remote->hide();
        m_local->hide();
        m_synchronize->hide();
        resize(kChoiceWidth, 400);
    } else {
        m_ok->hide();
        resize(900, 450);
    }

    m_presenter.OnFocus = [this](const QModelIndex& index) {
        // An invalid index leaves the tree's current cell alone. A valid one also comes back to
        // the presenter through the currentChanged connection made in createTree.
        if (!index.isValid())
            return;
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    };
    // A failure while loading is shown to the user, and the dialog still opens, with whatever was
    // filled in up to then.
    guarded([this] { m_presenter.Fill(); });
    m_tree->expandAll();
    // Room for the longest texts and the edit buttons.
    for (int column : {M::colName, M::colSerialId, M::colAccess, M::colFile, M::colDate, M::colSMType}) {
        FitColumnToContents(*m_tree, column);
        // Adds 18 px for the button and keeps at least 90 in all: a fitted width of 60 gives 78
        // and so becomes 90, while 100 becomes 118.
        m_tree->header()->resizeSection(column, std::max(m_tree->header()->sectionSize(column) + kButtonWidth, 90));
    }
    if (!choiceMode) {
        int columns = 0;
        for (int column = 0; column < M::ColumnCount; ++column)
            columns += m_tree->isColumnHidden(column) ? 0 : m_tree->header()->sectionSize(column);
        // The dialog only grows here, never shrinks. With visible columns of 950 px and a margin
        // of 11 it needs 950 + 22 + 36 = 1008, more than the 900 set above.
        resize(std::max(width(), columns + 2 * layout->contentsMargins().left() + kButtonWidth * 2), height());
    }
    // Expanding the tree shifts its rows, so the focused one is brought into view after that.
    if (m_presenter.Focused().isValid())
        m_tree->scrollTo(m_presenter.Focused());
    updateButtons();
}

TfrmCfgRegistry::~TfrmCfgRegistry()
{
    // The presenter is a member and is destroyed after this body. With the callbacks emptied,
    // nothing it does on its way out can reach the form.
    m_presenter.OnFocus = {};
    m_presenter.OnButtons = {};
}

void TfrmCfgRegistry::createTree()
{
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("tlControllers"));
    m_tree->setModel(&m_presenter.Model());
    // The cell buttons open entries for editing, so choice mode goes without them. The tree is the
    // parent because a view does not own its delegate.
    auto* delegate = new TCfgRegistryDelegate(!m_presenter.ChoiceMode(), m_tree);
    m_tree->setItemDelegate(delegate);
    m_tree->setRootIsDecorated(true);
    m_tree->setAllColumnsShowFocus(false);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double click is not among the triggers, and it does not expand a row either: it belongs to
    // the presenter.
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_tree->setExpandsOnDoubleClick(false);
    // These columns stay in the model and are hidden in both modes.
    for (int column : {M::colGUID, M::colControllersCfgNum, M::colControllersNodeType, M::colIdx})
        m_tree->setColumnHidden(column, true);
    QHeaderView* header = m_tree->header();
    header->setSectionsMovable(false);
    // Turning sorting on sorts at once by the indicated column. With -1 set beforehand, no column
    // is chosen until the user clicks a header.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_tree->setSortingEnabled(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // The selection model comes into being with setModel, so this connection has to follow it; a
    // later setModel would leave it on the old one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_presenter.SetFocused(current); });
    connect(m_tree, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { closeWith([&] { return m_presenter.DoubleClick(index); }); });
    connect(delegate, &TCfgRegistryDelegate::ButtonClicked, this,
            [this](const QModelIndex& index) { closeWith([&] { return m_presenter.EntryButton(index); }); });
}

void TfrmCfgRegistry::createButtons()
{
    const auto button = [this](const QString& name, const QString& text, int result) {
        auto* pushButton = new QPushButton(text, this);
        pushButton->setObjectName(name);
        // Keeps a focused button from becoming the dialog's default button, which Enter would
        // press.
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, [this, result] {
            closeWith([&] { return m_presenter.Action(result); });
        });
        return pushButton;
    };
    m_remote = button(QStringLiteral("btnRemote"), QStringLiteral("Конфигурировать контроллер"), kCfgRegistryRemote);
    m_local = button(QStringLiteral("btnLocal"), QStringLiteral("Локальное изменение конфигурации"), kCfgRegistryLocal);
    m_synchronize = button(QStringLiteral("btnSynchronize"), QStringLiteral("Запись конфигурации на контроллер"),
                           kCfgRegistrySynchronize);
    m_ok = button(QStringLiteral("btnOK"), QStringLiteral("ОК"), kCfgRegistryRemote);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    // Goes through reject, the same way Esc and closing the window take.
    connect(m_cancel, &QPushButton::clicked, this, &TfrmCfgRegistry::reject);
}

void TfrmCfgRegistry::createMenu(bool choiceMode)
{
    const auto action = [this](const char* name, const QString& text, const QKeySequence& key,
                               const std::function<void()>& command) {
        auto* item = new QAction(text, this);
        // Action finds the item by this name, and updateButtons depends on that to enable or
        // disable it.
        item->setObjectName(QString::fromLatin1(name));
        item->setShortcut(key);
        // Together with addAction on the dialog this makes the keys work wherever the focus is in
        // the window, also in choice mode, which has no menu.
        item->setShortcutContext(Qt::WindowShortcut);
        // The command is copied into the connection, since the parameter it came in is long gone
        // when the action is triggered.
        connect(item, &QAction::triggered, this, [this, command] { guarded(command); });
        addAction(item);
        return item;
    };
    QList<QAction*> items;
    if (!choiceMode) {
        items.append(action("mnuAdd", QStringLiteral("Добавить"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                            [this] { closeWith([this] { return m_presenter.Add(); }); }));
        items.append(action("mnuDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                            [this] { m_presenter.Delete(); }));
    }
    items.append(action("mnuFind", QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F),
                        [this] { m_presenter.Find(); }));
    items.append(action("mnuFindNext", QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3),
                        [this] { m_presenter.FindNext(); }));
    // Choice mode keeps the two search actions as shortcuts only.
    if (choiceMode)
        return;
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this, items](const QPoint& at) {
        // The menu lives for one call. The actions belong to the form, so they outlast it.
        QMenu menu(this);
        menu.addActions(items);
        // The point is relative to the viewport, not to the tree with its header.
        menu.exec(m_tree->viewport()->mapToGlobal(at));
    });
}

QPushButton* TfrmCfgRegistry::Button(int result) const
{
    switch (result) {
    case kCfgRegistryRemote:
        return m_remote;
    case kCfgRegistryLocal:
        return m_local;
    case kCfgRegistrySynchronize:
        return m_synchronize;
    default:
        // Any other code gives the Cancel button. The OK button cannot be had from here, as its
        // code already stands for the remote one.
        return m_cancel;
    }
}

QAction* TfrmCfgRegistry::Action(const QString& name) const
{
    // Null when the action was not created, as with the delete action in choice mode.
    return findChild<QAction*>(name);
}

void TfrmCfgRegistry::updateButtons()
{
    const TCfgRegistry::TButtons buttons = m_presenter.Buttons();
    m_ok->setEnabled(buttons.OK);
    m_remote->setEnabled(buttons.Remote);
    m_local->setEnabled(buttons.Local);
    m_synchronize->setEnabled(buttons.Synchronize);
    // Tested because choice mode has no such action.
    if (QAction* remove = Action(QStringLiteral("mnuDelete")))
        remove->setEnabled(buttons.Delete);
    if (QAction* next = Action(QStringLiteral("mnuFindNext")))
        next->setEnabled(buttons.FindNext);
}

void TfrmCfgRegistry::guarded(const std::function<void()>& command)
{
    // Exceptions must not travel through Qt's event delivery, so commands started by a signal end
    // here. Only those derived from std::exception are caught.
    try {
        command();
    } catch (std::exception& e) {
        ShowV730Error(this, e);
    }
}

void TfrmCfgRegistry::closeWith(const std::function<int()>& command)
{
    // Stays 0 when the command throws, so after an error the dialog remains open, just as it does
    // for a command that returns 0 or less.
    int result = 0;
    guarded([&] { result = command(); });
    if (result > 0)
        done(result);
}

void TfrmCfgRegistry::reject()
{
    // Tells the presenter before closing, and ends with the registry's own cancel code instead of
    // QDialog's.
    m_presenter.Cancel();
    done(kCfgRegistryCancel);
}

void TfrmCfgRegistry::SetSort(int column, Qt::SortOrder order)
{
    // Columns outside the model are ignored, -1 included, so the present order stays.
    if (column >= 0 && column < M::ColumnCount)
        m_tree->sortByColumn(column, order);
}

int TfrmCfgRegistry::TopRowIndex() const
{
    // Takes the row under a point just inside the viewport's upper left corner; in an empty tree
    // the index passed on is invalid.
    return m_presenter.AbsoluteIndex(m_tree->indexAt(QPoint(1, 1)));
}

int TfrmCfgRegistry::FocusedRowIndex() const
{
    return m_presenter.AbsoluteIndex(m_presenter.Focused());
}

// ---- Entry points ----------------------------------------------------------------------

int ExecuteControllerProperties(QWidget* owner, TController& controller)
{
    TfrmControllerProperties dialog(owner, controller);
    // Runs until the dialog is closed and returns its result code; the dialog lives only for this
    // call.
    return CurrentDialogPresenter().ExecDialog(dialog);
}

bool ChooseRegistryFile(QWidget* owner, TControllerList& registry, const QString& filter, QString& id, QString& name)
{
    TfrmCfgRegistry dialog(owner, filter, true, registry);
    // Only the code of the OK button counts as a choice. In all other cases id and name keep the
    // values the caller gave them.
    if (CurrentDialogPresenter().ExecDialog(dialog) != kCfgRegistryRemote)
        return false;
    // Both are read while the dialog still exists, since the presenter that knows them is part of
    // it.
    id = dialog.Presenter().ChosenId();
    name = dialog.Presenter().ChosenName();
    return true;
}
