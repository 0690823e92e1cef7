/*
 * Shows signals in a tree for editing and leaves the decisions to TTagListEditor. That editor
 * works on the frame's model and reaches back into the window through hooks, which the constructor
 * fills before the first load. The mode chooses the column delegates: function, operands and two
 * numbers for calculated signals, or conversion, on/off signals, delay and default value for the
 * tag list. Value delegates write to the model themselves, while the signal choosers call the
 * editor. Loading, refreshing, writing and cancelling edits all finish by updating the header, and
 * closing a modified window can store it through Write.
 */
#include "FormTagList.h"

#include "CalcEdit.h"
#include "ChildCloseBoxes.h"
#include "ColumnFit.h"
#include "DialogService.h"
#include "FloatFormat.h"
#include "FormTagsSelDlg.h"
#include "FixedColumnsTreeView.h"
#include "FrameTagsUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "ImageColumnDelegate.h"
#include "MessageBoxes.h"
#include "TagListEditor.h"
#include "V730Config.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The picture of an operand button: its letter on a small raised plate, as
// the window's image list drew X and Y.
QIcon operandGlyph(const QString& letter)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient plate(0, 0, 0, 16);
    plate.setColorAt(0, QColor(250, 250, 255));
    plate.setColorAt(1, QColor(190, 205, 235));
    painter.setPen(QColor(90, 110, 160));
    painter.setBrush(plate);
    // The half-pixel inset centres the one-pixel outline on pixels 0 and 15, so its straight edges
    // stay sharp under antialiasing.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(20, 40, 110));
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

// A read-only cell whose editor is the cell's text with buttons that choose
// signals; the chooser changes the cells itself. Glyph buttons show their
// letter as a picture.
class TChooserDelegate final : public QStyledItemDelegate
{
public:
    using TChoose = std::function<void(const QModelIndex& index, int button)>;

    TChooserDelegate(QObject* parent, QStringList buttons, TChoose choose, bool glyphs = false)
        : QStyledItemDelegate(parent), m_buttons(std::move(buttons)), m_choose(std::move(choose)), m_glyphs(glyphs)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QWidget(parent);
        editor->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* text = new QLineEdit(editor);
        text->setReadOnly(true);
        text->setFrame(false);
        text->setText(index.data().toString());
        layout->addWidget(text, 1);
        // A plain index is good only for the duration of this call, while the buttons are clicked
        // later. The persistent one follows its row and turns invalid if the row is removed, which
        // the click handler checks.
        const QPersistentModelIndex cell(index);
        for (int i = 0; i < m_buttons.size(); ++i) {
            auto* button = new QToolButton(editor);
            button->setText(m_buttons[i]);
            button->setObjectName(QStringLiteral("btnChoose") + QString::number(i));
            if (m_glyphs) {
                button->setIcon(operandGlyph(m_buttons[i]));
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
                button->setToolTip(m_buttons[i]);
                button->setAutoRaise(true);
            }
            // The editor is the connection's context, so the handler goes away together with the
            // widgets it captures.
            QObject::connect(button, &QToolButton::clicked, editor, [this, cell, i, text] {
                if (!cell.isValid())
                    return;
                m_choose(cell, i);
                text->setText(cell.data().toString());
            });
            layout->addWidget(button);
        }
        return editor;
    }
    // Both functions are empty on purpose: createEditor has already filled the text and the
    // chooser changes the cells itself, so closing the editor must not write anything back.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    QStringList m_buttons;
    TChoose m_choose;
    bool m_glyphs;
};

// The default value: a pick list for discrete signals, else a text that
// takes digits and separators only.
class TDefaultValueDelegate final : public QStyledItemDelegate
{
public:
    TDefaultValueDelegate(QObject* parent, TTagTreeModel& model) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // Nodes without a record, and types without a pick list, get an empty list here and
        // therefore the plain text editor.
        const TTagTreeNode* node = m_model.NodeOf(index);
        const auto choices =
            node && node->Record ? TTagListEditor::DefaultValueChoices(node->Record->TypeIndex)
                                 : std::vector<TTagListEditor::TPickItem>();
        if (choices.empty()) {
            QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
            // createEditor is const but an event filter is installed as a non-const object, hence
            // the cast. The filter is eventFilter below, which screens the keys typed into this
            // text editor.
            editor->installEventFilter(const_cast<TDefaultValueDelegate*>(this));
            return editor;
        }
        auto* combo = new QComboBox(parent);
        for (const auto& item : choices)
            combo->addItem(item.Text, item.Value);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // A value that is not in the list gives -1 from findData, which max turns into 0. The
        // first choice is then shown, and committing the editor stores it.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(std::max(0, combo->findData(index.data(Qt::EditRole).toString())));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The item's data is stored, not the caption the user sees; setEditorData searches by the
        // same data.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentData().toString(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true swallows a refused key before the text field gets it. Left, Right, Escape
        // and Tab skip the check so that moving the cursor and leaving the editor keep working;
        // other keys are judged by AcceptsDefaultValueKey.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool navigation = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right
                                    || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab;
            if (!navigation && !TTagListEditor::AcceptsDefaultValueKey(key->key(), key->text()))
                return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    TTagTreeModel& m_model;
};

// The delay in seconds, kept as text.
class TDelayDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setDecimals(3);
        spin->setRange(0.001, 2147483647.0);
        spin->setSingleStep(0.1);
        return spin;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        QString text = index.data(Qt::EditRole).toString();
        // Text with either decimal mark is read: "1,5" becomes "1.5" and then 1.5. Empty or
        // unreadable text gives 0, which the spin box raises to its minimum of 0.001.
        static_cast<QDoubleSpinBox*>(editor)->setValue(text.replace(u',', u'.').toDouble());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* spin = static_cast<QDoubleSpinBox*>(editor);
        // Takes in what has been typed but not yet evaluated, so that value() below matches the
        // text on screen.
        spin->interpretText();
        model->setData(index, FloatToDisplayText(spin->value()), Qt::EditRole);
    }
};

// Makes the pick list for a column that holds codes: each code is entered with the text textOf
// gives for it, in the order of the codes.
TImageColumnDelegate* comboDelegate(QObject* parent, const QStringList& codes,
                                    const std::function<QString(const QString&)>& textOf)
{
    auto* delegate = new TImageColumnDelegate(parent);
    for (const QString& code : codes)
        delegate->Items().Add(-1, code, textOf(code));
    return delegate;
}

} // namespace

TfrmTags::TfrmTags(TV730Config& config, int mode, QWidget* owner)
    : QWidget(owner), m_frame(new TframeTags(this, false, true, false)), m_header(new THeaderPanel(this))
{
    // The editor works on the frame's model, so the frame must exist first. Being a member, the
    // editor is also destroyed before QWidget deletes the child frame.
    m_editor = std::make_unique<TTagListEditor>(config, *m_frame->Model(), mode);
    setObjectName(mode ? QStringLiteral("frmTagsCalc") : QStringLiteral("frmTags"));
    setWindowTitle(m_editor->Caption());
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_frame, 1);
    m_header->setFocusPolicy(Qt::StrongFocus);

    QTreeView* tree = m_frame->tlTags();
    // These hooks are the editor's way back to the window. They are filled before LoadFromConfig
    // below, so the first load can already show its list or report an error.
    m_editor->ShowList = [this](TWQTagInfoList* list) { m_frame->LoadTagList(list); };
    m_editor->ExpandAll = [this] { m_frame->ExpandAll(); };
    m_editor->ChooseTag = [](TWQTagInfo& record, const std::function<bool(TWQTagInfo&)>& filter) {
        return SelectTagDialog(record, filter);
    };
    m_editor->ShowError = [this](const QString& text) {
        MessageBoxText(this, windowTitle(), text, MB_OK | MB_ICONERROR);
    };
    m_editor->ShowLoadError = [this](std::exception& error, const QString& context) {
        ShowV730Error(this, error, context);
    };
    // Moving the focus away ends the in-place edit and keeps what was typed.
    m_editor->EndEdit = [this] { m_header->setFocus(); };
    m_editor->FocusCell = [this, tree](TTagTreeNode* node, int column) {
        tree->setCurrentIndex(m_frame->Model()->IndexOf(node, column));
    };
    // The focus goes back to the tree first, since EndEdit may have left it on the header; then
    // the signal column's cell opens for editing.
    m_editor->EditDescription = [tree, this](TTagTreeNode* node) {
        tree->setFocus();
        tree->edit(m_frame->Model()->IndexOf(node, TTagTreeModel::colSignal));
    };

    // An unset cell of a selected row shows the mark in its text, which the
    // selection's own background would otherwise hide.
    auto draw = m_frame->Model()->OnCustomDrawTag;
    // Wraps the handler already set on the model instead of replacing it. The old one runs first,
    // and a changed background shows that it marked the cell. If it turned white into red, a
    // selected row gets red text and its white background back.
    m_frame->Model()->OnCustomDrawTag = [this, tree, draw](const TTagTreeNode& node, int column,
                                                           TTagCellStyle& style) {
        const QColor before = style.Background;
        if (draw)
            draw(node, column, style);
        // A row number is unique only under its parent, so the parent's index has to go with it.
        if (style.Background != before && tree->selectionModel()
            && tree->selectionModel()->isRowSelected(node.Row, m_frame->Model()->IndexOf(node.Parent))) {
            style.Foreground = style.Background;
            style.Background = before;
        }
    };

    buildColumns();
    buildMenu();
    // The columns, delegates and menu are ready by now. A failed load leaves m_loaded false, and
    // OpenTagList then deletes the window.
    m_loaded = m_editor->LoadFromConfig(false);
    afterLoad();
}

TfrmTags::~TfrmTags() = default;

void TfrmTags::buildColumns()
{
    TTagListEditor& editor = *m_editor;
    TTagTreeModel& model = *m_frame->Model();
    QTreeView* tree = m_frame->tlTags();
    model.SetCheckBoxes(!editor.CalcMode());
    for (const auto& column : editor.Columns()) {
        // A positive width is used as it stands; zero or less starts at 150. Columns with a
        // negative width are sized again in resizeEvent.
        tree->header()->resizeSection(column.Column, column.Width > 0 ? column.Width : 150);
        tree->setColumnHidden(column.Column, column.Hidden);
    }
    tree->setColumnHidden(TTagTreeModel::colDefValue, editor.CalcMode());
    tree->setRootIsDecorated(true);
    // These triggers cover double clicks, clicks on a selected cell and the edit key. The first
    // plain click is handled by OpenEditorOnClick.
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                          | QAbstractItemView::EditKeyPressed);
    // Grid lines in both modes; the tree keeps no lines of its own.
    if (auto* fixed = qobject_cast<TFixedColumnsTreeView*>(tree))
        fixed->SetGridLines(true);
    // Mouse events of an item view arrive at its viewport, so a filter on the tree itself would
    // not see the releases.
    tree->viewport()->installEventFilter(this);
    if (editor.CalcMode()) {
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setItemDelegateForColumn(editor.colFunction,
                                       comboDelegate(this, TTagListEditor::FunctionCodes(), TTagListEditor::FunctionText));
        tree->setItemDelegateForColumn(
            editor.colFormula,
            new TChooserDelegate(this, {QStringLiteral("X"), QStringLiteral("Y")},
                                 [this](const QModelIndex& index, int button) {
                                     // The button number is the position in the list above: 0 for
                                     // X, 1 for Y.
                                     if (TTagTreeNode* node = m_frame->Model()->NodeOf(index))
                                         m_editor->ChooseOperand(*node, button);
                                 },
                                 true));
        // A and B: a number or what the calculator makes of one.
        for (const int column : {editor.colA, editor.colB})
            tree->setItemDelegateForColumn(column, new TCalcEditDelegate(this));
    } else {
        tree->setItemDelegateForColumn(editor.colConversion, comboDelegate(this, TTagListEditor::ConversionCodes(),
                                                                           TTagListEditor::ConversionText));
        // One pass for each of the two columns; the flag is captured by value, so each delegate
        // keeps its own.
        for (const bool on : {true, false}) {
            tree->setItemDelegateForColumn(
                on ? editor.colOn : editor.colOff,
                new TChooserDelegate(this, {QStringLiteral("...")}, [this, on](const QModelIndex& index, int) {
                    if (TTagTreeNode* node = m_frame->Model()->NodeOf(index))
                        m_editor->ChooseOnOff(*node, on);
                }));
        }
        tree->setItemDelegateForColumn(editor.colDelay, new TDelayDelegate(this));
        tree->setItemDelegateForColumn(TTagTreeModel::colDefValue, new TDefaultValueDelegate(this, model));
        // The frame's earlier handler is kept and still gets the keys that are not refused here.
        // This check covers typing on a cell before an editor is open; TDefaultValueDelegate
        // applies the same rule inside an open one.
        auto keyPress = m_frame->OnKeyPress;
        m_frame->OnKeyPress = [tree, keyPress](QKeyEvent& event) {
            // Typing into the default-value column takes numbers only.
            const bool navigation = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down
                                    || event.key() == Qt::Key_Left || event.key() == Qt::Key_Right
                                    || event.key() == Qt::Key_Tab || event.key() == Qt::Key_F2
                                    || event.modifiers().testFlag(Qt::ControlModifier);
            // Returning true marks the key as handled, so a refused character does not go on to
            // the earlier handler.
            if (tree->currentIndex().column() == TTagTreeModel::colDefValue && !navigation
                && !TTagListEditor::AcceptsDefaultValueKey(event.key(), event.text()))
                return true;
            return keyPress && keyPress(event);
        };
    }
}

bool TfrmTags::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* tree = m_frame->tlTags();
    if (watched == tree->viewport() && event->type() == QEvent::MouseButtonRelease)
        OpenEditorOnClick(static_cast<QMouseEvent*>(event)->position().toPoint(),
                          static_cast<QMouseEvent*>(event)->button(), static_cast<QMouseEvent*>(event)->modifiers());
    // The result of opening an editor is ignored on purpose: the release still goes on to the
    // tree, which needs it to finish its own click handling.
    return QWidget::eventFilter(watched, event);
}

bool TfrmTags::OpenEditorOnClick(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The editor opens on the first click, as soon as the click has made
    // the cell current; a click that selects with Ctrl or Shift only
    // selects, and the tick column keeps its tick (its text opens on a
    // double click).
    QTreeView* tree = m_frame->tlTags();
    const QModelIndex index = tree->indexAt(at);
    // indexWidget also returns an open in-place editor, so a click on a cell that is already being
    // edited does not start a second one.
    if (button != Qt::LeftButton || modifiers != Qt::NoModifier || !index.isValid()
        || index != tree->currentIndex() || tree->indexWidget(index) != nullptr)
        return false;
    if (!(index.flags() & Qt::ItemIsEditable) || index.flags().testFlag(Qt::ItemIsUserCheckable))
        return false;
    tree->edit(index);
    // edit() returns nothing in this form, so the presence of an editor widget shows whether one
    // really opened.
    return tree->indexWidget(index) != nullptr;
}

void TfrmTags::buildMenu()
{
    QMenu* menu = m_frame->mnuTags();
    menu->addSeparator();
    m_addMenu = menu->addMenu(QStringLiteral("Добавить"));
    m_addMenu->setObjectName(QStringLiteral("mnuAdd"));
    // The position in this array is the type number passed to AddSignal: "Дискретный вывод" stands
    // at 3 and adds type 3. Reordering the captions would change which type each item creates.
    const char* kinds[] = {"Измерение", "Аналоговый вывод", "Дискретный ввод", "Дискретный вывод",
                           "Двойной дискретный ввод", "Двойной дискретный вывод"};
    for (int type = 0; type < int(std::size(kinds)); ++type) {
        QAction* action = m_addMenu->addAction(QString::fromUtf8(kinds[type]));
        action->setData(type);
        connect(action, &QAction::triggered, this, [this, type] { AddSignal(type); });
    }
    m_deleteAction = menu->addAction(QStringLiteral("Удалить"), this, &TfrmTags::DeleteSignal);
    m_deleteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_cancelAction = menu->addAction(QStringLiteral("Убрать изменения"), this, [this] {
        m_editor->CancelEdits();
        afterLoad();
    });
    m_cancelAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The shortcuts work only while the focus is in this window or its children. The context
    // refers to the widgets an action was added to, so the actions are added to the window as well
    // as to the menu.
    for (QAction* action : {m_deleteAction, m_cancelAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // Whether a signal can be added or deleted depends on the focused node, so the items are
    // enabled anew each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, &TfrmTags::updateMenu);
}

void TfrmTags::updateMenu()
{
    TTagTreeNode* focused = m_frame->FocusedNode();
    m_addMenu->setEnabled(m_editor->CanAdd(focused));
    m_deleteAction->setEnabled(m_editor->CanDelete(focused));
}

// The header is not bound to the editor and shows old values until this is called, so each
// operation that reloads or stores the data ends with it.
void TfrmTags::afterLoad()
{
    m_header->SetDevNameText(m_editor->HeaderName());
    m_header->pnlUpdateTime()->setText(m_editor->HeaderTime());
}

void TfrmTags::AddSignal(int typeIndex)
{
    m_editor->AddUserSignal(m_frame->FocusedNode(), typeIndex);
}

void TfrmTags::DeleteSignal()
{
    TTagTreeNode* focused = m_frame->FocusedNode();
    // The shortcut can arrive without the menu being opened, so the check is made here again and
    // not left to updateMenu.
    if (!m_editor->CanDelete(focused))
        return;
    // The editor returns the node that should take the focus; the deleted one is not used after
    // this call.
    TTagTreeNode* next = m_editor->DeleteUserSignal(focused);
    m_frame->FocusNode(next);
}

void TfrmTags::Refresh()
{
    m_editor->Refresh();
    afterLoad();
}

void TfrmTags::Write()
{
    m_editor->WriteToConfig();
    afterLoad();
}

void TfrmTags::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The formula column takes 60 % of the tree, but leaves the signals the
    // room their names need, and keeps its caption's.
    QTreeView* tree = m_frame->tlTags();
    QHeaderView* header = tree->header();
    const int room = tree->viewport()->width();
    for (const auto& column : m_editor->Columns()) {
        if (column.Width >= 0)
            continue;
        // With a viewport of 1000 and 300 taken by the other columns, the width is min(600, 700) =
        // 600. With 500 taken it is 500. With 950 taken only 50 remain, and the column's own
        // contents width wins if it is larger.
        const int others = SectionsWidth(*tree) - header->sectionSize(column.Column);
        header->resizeSection(column.Column, std::max(ColumnContentsWidth(*tree, column.Column),
                                                      std::min(room * 6 / 10, room - others)));
    }
}

void TfrmTags::closeEvent(QCloseEvent* event)
{
    // Storing on close goes through the same Write as the command, so the header is updated as
    // well.
    TChildCloseActions actions = BoxCloseActions(this, [this] {
        Write();
        return true;
    });
    // ignore() keeps the window open with its edits. For a window made by OpenTagList an accepted
    // close also deletes it, so pointers to it must not be used afterwards.
    if (MayCloseChildWindow(false, m_editor->Modified(), actions))
        event->accept();
    else
        event->ignore();
}

QWidget* OpenTagList(const QString& mode)
{
    if (CurrentConfig == nullptr)
        return nullptr;
    // toInt gives 0 for text that is not a number, so such a mode opens the plain tag list.
    auto* window = new TfrmTags(*CurrentConfig, mode.toInt());
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    // Set only after the load has succeeded; until then the window belongs to this function, which
    // deletes it itself on failure.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
