/*
 * Edits a list property as rows of date text, one text form for all of them. RowsOfValue turns the
 * property's text into rows, the delegate edits a row through a QDateEdit, and ValueOfRows joins
 * the cells back into the property's text. The cells hold strings, so each edit converts text to a
 * date and back.
 */
#include "FormDateTimeListProperty.h"

#include "DialogService.h"
#include "PropertyListTexts.h"
#include "V730BlobProperties.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// The date cell's editor: a date box with a drop-down calendar in the one
// date form of the list.
class TDateCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QDateEdit(parent);
        editor->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        editor->setCalendarPopup(true);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QDate date = ReadListDate(index.data(Qt::EditRole).toString());
        // A row without a readable date, such as one just appended, opens at today's date.
        static_cast<QDateEdit*>(editor)->setDate(date.isValid() ? date : QDate::currentDate());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Writes the list's own text form rather than the editor's display text, so edited rows
        // match those made by RowsOfValue.
        model->setData(index, ListDateText(static_cast<QDateEdit*>(editor)->date()));
    }
};

} // namespace

TfrmDateTimeListProperty::TfrmDateTimeListProperty(QWidget* owner, TV730LineListProperty& property)
    : TListPropertyDialog(owner, property, QString())
{
    setObjectName(QStringLiteral("frmDateTimeListProperty"));
    Grid()->setHeaderHidden(true);
    Grid()->setItemDelegate(new TDateCellDelegate(this));
    LoadRows();
}

QStringList TfrmDateTimeListProperty::RowsOfValue() const
{
    // Blank lines are dropped and the rest pass through a date and back, so differently written
    // dates come out in one form.
    QStringList rows;
    for (const QString& line : ListRowsOfText(Property().EditorText()))
        if (!line.trimmed().isEmpty())
            rows << ListDateText(ReadListDate(line));
    return rows;
}

QString TfrmDateTimeListProperty::ValueOfRows() const
{
    return DateListTextOfCells(CellTexts());
}

void TfrmDateTimeListProperty::mnuAddClick()
{
    if (ReadOnly())
        return;
    // AppendRow returns the new row's number, which leads straight to the cell to edit.
    const QModelIndex cell = Rows()->index(AppendRow({}), 0);
    Grid()->setCurrentIndex(cell);
    Grid()->edit(cell);
    // The calendar drops down at once, as if its arrow were pressed.
    if (auto* editor = Grid()->findChild<QDateEdit*>()) {
        // With a calendar popup, QDateEdit is drawn as a combo box, so its arrow is found by
        // asking the style for the combo box arrow. The option needs the editor's rectangle and
        // state from initFrom, or the arrow would be computed for an empty box.
        QStyleOptionComboBox option;
        option.initFrom(editor);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QPoint arrow =
            editor->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, editor).center();
        QMouseEvent press(QEvent::MouseButtonPress, arrow, editor->mapToGlobal(arrow), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the event may live on the stack.
        QCoreApplication::sendEvent(editor, &press);
    }
}

void EditDateTimeListProperty(TV730CustomProperty& property, QObject* owner)
{
    // A property of another kind opens nothing. An owner that is no widget gives a dialog without
    // a parent.
    if (auto* list = dynamic_cast<TV730LineListProperty*>(&property)) {
        TfrmDateTimeListProperty dialog(qobject_cast<QWidget*>(owner), *list);
        CurrentDialogPresenter().ExecDialog(dialog);
    }
}
