/*
 * Paints the cells with colours asked from the model, shows a hint for text that does not fit, and
 * passes editing on to a delegate registered for the column. Each of the three editor methods
 * looks that delegate up by column, so the one that made an editor also fills and reads it.
 * Columns without one use the base class.
 */
#include "DeviceListDelegate.h"

#include "DeviceListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

TDeviceListDelegate::TDeviceListDelegate(const TDeviceListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

void TDeviceListDelegate::SetColumnEditor(int column, QAbstractItemDelegate* editor)
{
    // The map keeps a plain pointer, so the editor delegate must live as long as this one may use
    // it.
    m_editors[column] = editor;
    // The view listens to this delegate only.
    connect(editor, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
    connect(editor, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
}

QAbstractItemDelegate* TDeviceListDelegate::editorOf(const QModelIndex& index) const
{
    const auto found = m_editors.find(index.column());
    return found == m_editors.end() ? nullptr : found->second;
}

void TDeviceListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills the option first, as the lines below read its state and override its
    // colours.
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state.testFlag(QStyle::State_Selected);
    const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
    const bool focusedRow = view != nullptr && view->currentIndex().row() == index.row();
    const TDeviceListModel::TCellColours colours = m_model.CellColours(index, selected, focusedRow);
    // An invalid colour must clear the brush: the base class has already asked the model's
    // background role, which answers as if the cell were neither selected nor in the focused row.
    option->backgroundBrush = colours.Background.isValid() ? QBrush(colours.Background) : QBrush();
    if (colours.Text.isValid()) {
        // Text is drawn with one palette role when plain and the other when selected, so both are
        // set.
        option->palette.setColor(QPalette::Text, colours.Text);
        option->palette.setColor(QPalette::HighlightedText, colours.Text);
    }
}

QString TDeviceListDelegate::HintFor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return {};
    const QWidget* widget = cell.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The same margin is taken off on either side of the text: with a margin of 3, a cell 100 wide
    // leaves 94, and a text of 94 or wider gets a hint.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = cell.rect.width() - 2 * margin;
    return QFontMetrics(cell.font).horizontalAdvance(cell.text) >= room ? cell.text : QString();
}

bool TDeviceListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString hint = HintFor(option, index);
    if (hint.isEmpty()) {
        // Removes the hint of a cell just left. The event still counts as handled, as the base
        // class would show the model's tool tip even for text that fits.
        QToolTip::hideText();
        event->ignore();
    } else {
        // With the cell's rectangle given, the hint goes away when the pointer leaves the cell.
        QToolTip::showText(event->globalPos(), hint, view, view->visualRect(index));
    }
    return true;
}

QWidget* TDeviceListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    if (QAbstractItemDelegate* editor = editorOf(index))
        return editor->createEditor(parent, option, index);
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TDeviceListDelegate::setEditorData(QWidget* editorWidget, const QModelIndex& index) const
{
    if (QAbstractItemDelegate* editor = editorOf(index))
        editor->setEditorData(editorWidget, index);
    else
        QStyledItemDelegate::setEditorData(editorWidget, index);
}

void TDeviceListDelegate::setModelData(QWidget* editorWidget, QAbstractItemModel* model,
                                       const QModelIndex& index) const
{
    if (QAbstractItemDelegate* editor = editorOf(index))
        editor->setModelData(editorWidget, model, index);
    else
        QStyledItemDelegate::setModelData(editorWidget, model, index);
}
