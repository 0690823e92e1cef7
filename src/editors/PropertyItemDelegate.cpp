/*
 * Draws the property inspector's grid lines and edits its rows in place, with an editor widget
 * chosen by the row kind the model reports. An editor is created, tagged with the persistent index
 * of its row, filled from the model's edit text and finally read back into setData(). Enter, Tab,
 * Backtab and a pick from a drop-down go through commit(), which leaves the editor open when the
 * model refuses the value. Losing the focus takes the base class's path through setModelData(),
 * which ignores a refusal. The editors hold text as typed; judging it is left to the model.
 */
#include "PropertyItemDelegate.h"

#include "FloatFormat.h"
#include "OtherUtils.h"
#include "PropertyInspectorModel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {

using TRowKind = TPropertyInspectorModel::TRowKind;

const char* const kIndexProperty = "ovxInspectorIndex";
// A 0 in the mask allows a digit without requiring one, so an untouched field reads back as its
// separators alone: ".. ::".
const QString kDateTimeMask = QStringLiteral("00.00.0000 00:00:00");
const QString kClearButton = QStringLiteral("clear");

TRowKind KindOf(const QModelIndex& index)
{
    // A missing role converts to 0, which is Category, so such an index gets no editor.
    return TRowKind(index.data(TPropertyInspectorModel::RowKindRole).toInt());
}

QPersistentModelIndex IndexOf(const QWidget* editor)
{
    // Without the property, or once a model reset has dropped the row, the index is invalid;
    // callers must check it.
    return editor->property(kIndexProperty).value<QPersistentModelIndex>();
}

} // namespace

// ---- TInspectorSpinEdit -----------------------------------------------------

TInspectorSpinEdit::TInspectorSpinEdit(bool integer, const QVariant& minimum, const QVariant& maximum,
                                       QWidget* parent)
    : QAbstractSpinBox(parent), m_integer(integer), m_minimum(minimum), m_maximum(maximum)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(false);
}

QString TInspectorSpinEdit::Text() const
{
    return lineEdit()->text();
}

void TInspectorSpinEdit::SetText(const QString& text)
{
    // Goes straight to the line edit without clamping, so a stored value outside the bounds is
    // shown as it is.
    lineEdit()->setText(text);
}

double TInspectorSpinEdit::stepped(int steps) const
{
    // Unreadable text counts as the minimum, or 0 without one: "abc" with minimum 5 steps up to 6.
    // Clamping follows the step, so 98 plus 10 with maximum 100 gives 100.
    double value = TextToFloatDef(Text(), m_minimum.isValid() ? m_minimum.toDouble() : 0.0) + steps;
    if (m_minimum.isValid())
        value = std::max(value, m_minimum.toDouble());
    if (m_maximum.isValid())
        value = std::min(value, m_maximum.toDouble());
    return value;
}

void TInspectorSpinEdit::stepBy(int steps)
{
    const double value = stepped(steps);
    // Integer rows drop the fraction toward zero: 8.5 becomes 8 and -8.5 becomes -8. Only the text
    // changes here; the model sees it on commit.
    SetText(m_integer ? QString::number(qint64(std::trunc(value))) : FloatToDisplayText(value));
    lineEdit()->selectAll();
}

QValidator::State TInspectorSpinEdit::validate(QString&, int&) const
{
    // The property judges the text when it is applied.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TInspectorSpinEdit::stepEnabled() const
{
    // NaN marks text that is no number. Both arrows then stay enabled, because a step replaces
    // such text with a number. At a bound the arrow leading outward is off: 10 in 0 to 10 can only
    // go down.
    const double value = TextToFloatDef(Text(), std::nan(""));
    StepEnabled enabled = StepNone;
    if (std::isnan(value) || !m_maximum.isValid() || value < m_maximum.toDouble())
        enabled |= StepUpEnabled;
    if (std::isnan(value) || !m_minimum.isValid() || value > m_minimum.toDouble())
        enabled |= StepDownEnabled;
    return enabled;
}

// ---- TInspectorButtonEdit ---------------------------------------------------

TInspectorButtonEdit::TInspectorButtonEdit(const QStringList& buttons, bool readOnly, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    m_edit->setReadOnly(readOnly);
    m_edit->setFrame(false);
    for (const QString& kind : buttons) {
        auto* button = new QToolButton(this);
        if (kind == kClearButton) {
            button->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
        } else {
            button->setText(QStringLiteral("…"));
        }
        // A click leaves the keyboard focus where it was, in the text, so typing can go on.
        button->setFocusPolicy(Qt::NoFocus);
        // The signal carries the position in the list passed in: for "clear", "edit" the numbers
        // are 0 and 1. The order must match the one the receiver of the click expects.
        const int index = int(m_buttons.size());
        connect(button, &QToolButton::clicked, this, [this, index] { emit ButtonClicked(index); });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    setFocusProxy(m_edit);
    // A plain child widget paints no background, and the cell's own text would show through around
    // the edit.
    setAutoFillBackground(true);
}

QToolButton* TInspectorButtonEdit::Button(int index) const
{
    return m_buttons.value(index);
}

// ---- TPropertyItemDelegate --------------------------------------------------

void TPropertyItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // The base class paints first, or its background would cover the lines. The pen is restored
    // afterwards because the view uses the same painter for further cells.
    QStyledItemDelegate::paint(painter, option, index);
    const QPen pen = painter->pen();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    if (index.column() == 0)
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->setPen(pen);
}

QWidget* TPropertyItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    switch (KindOf(index)) {
    case TRowKind::DropDown: {
        auto* combo = new QComboBox(parent);
        combo->setMaxVisibleItems(kDropDownRows);
        for (const QVariant& choice : index.data(TPropertyInspectorModel::ChoicesRole).toList()) {
            const QVariantList parts = choice.toList();
            const QString value = parts.value(0).toString();
            const QString description = parts.value(1).toString();
            // The item shows the description but carries the value: a choice of "1" and "On" reads
            // On and commits "1". setEditorData() finds the item by that same value.
            combo->addItem(description.isEmpty() ? value : description, value);
        }
        // A pick is applied at once, as if Enter followed it.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // The signal comes from the user's choice, not from setCurrentIndex(), so filling the
            // box applies nothing. After a refused pick the box stays open.
            auto* self = const_cast<TPropertyItemDelegate*>(this);
            if (self->commit(combo))
                emit self->closeEditor(combo, NoHint);
        });
        editor = combo;
        break;
    }
    case TRowKind::IntegerSpin:
    case TRowKind::FloatSpin:
        editor = new TInspectorSpinEdit(KindOf(index) == TRowKind::IntegerSpin,
                                        index.data(TPropertyInspectorModel::MinimumRole),
                                        index.data(TPropertyInspectorModel::MaximumRole), parent);
        break;
    case TRowKind::Text: {
        auto* edit = new QLineEdit(parent);
        if (index.data(TPropertyInspectorModel::PasswordRole).toBool())
            edit->setEchoMode(QLineEdit::Password);
        editor = edit;
        break;
    }
    case TRowKind::DateTime: {
        auto* edit = new QLineEdit(parent);
        edit->setInputMask(kDateTimeMask);
        editor = edit;
        break;
    }
    case TRowKind::Button: {
        auto* edit = new TInspectorButtonEdit(index.data(TPropertyInspectorModel::ButtonsRole).toStringList(),
                                              index.data(TPropertyInspectorModel::ReadOnlyRole).toBool(), parent);
        connect(edit, &TInspectorButtonEdit::ButtonClicked, this, [this, edit](int button) {
            auto* self = const_cast<TPropertyItemDelegate*>(this);
            // The index is copied out first, since closing hands the editor back to the view for
            // deletion. It is checked again after closing, as the row may be gone by then.
            const QPersistentModelIndex row = IndexOf(edit);
            // The property's editor wrote the value itself: the row's text
            // is its summary, never a value to apply.
            emit self->closeEditor(edit, NoHint);
            if (row.isValid())
                emit self->RowButtonClicked(row, button);
        });
        editor = edit;
        break;
    }
    // Category, Check and Other rows end here; null tells the view to open no editor.
    default:
        return nullptr;
    }
    // Commits and button clicks arrive later with only the widget at hand, and find their row
    // through this property.
    editor->setProperty(kIndexProperty, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

void TPropertyItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A text that is not among the choices gives findData() -1, leaving the drop-down without a
    // selection.
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findData(text));
    else if (auto* spin = qobject_cast<TInspectorSpinEdit*>(editor))
        spin->SetText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
    else if (auto* buttons = qobject_cast<TInspectorButtonEdit*>(editor))
        buttons->Edit()->setText(text);
}

QVariant TPropertyItemDelegate::editorValue(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // With nothing selected, the row's present text is returned, so leaving such a drop-down
        // does not replace the value with an empty one.
        if (combo->currentIndex() < 0)
            return IndexOf(editor).data(Qt::EditRole);
        return combo->currentData();
    }
    if (auto* spin = qobject_cast<TInspectorSpinEdit*>(editor))
        return spin->Text();
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->text();
    // An invalid result means there is nothing to store; both callers then skip setData(). An
    // empty text is still valid and is applied.
    if (auto* buttons = qobject_cast<TInspectorButtonEdit*>(editor))
        return buttons->Edit()->isReadOnly() ? QVariant() : QVariant(buttons->Edit()->text());
    return {};
}

void TPropertyItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QVariant value = editorValue(editor);
    if (value.isValid())
        model->setData(index, value, Qt::EditRole);
}

// True means the editor may close, which includes a vanished row and an editor with nothing to
// store. False comes only from a refusing setData().
bool TPropertyItemDelegate::commit(QWidget* editor)
{
    const QPersistentModelIndex index = IndexOf(editor);
    if (!index.isValid())
        return true;
    const QVariant value = editorValue(editor);
    if (!value.isValid())
        return true;
    // A box that reports a refusal takes the focus from the editor; that is
    // no second attempt to leave it.
    QScopedValueRollback<bool> committing(m_committing, true);
    // The result is computed before the rollback object resets the flag, so slots called directly
    // from setData(), such as one showing the refusal, still run with m_committing set.
    return const_cast<QAbstractItemModel*>(index.model())->setData(index, value, Qt::EditRole);
}

bool TPropertyItemDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor == nullptr)
        return QStyledItemDelegate::eventFilter(watched, event);
    // False lets the widget handle the event itself while bypassing the base class, which would
    // commit a second time and close the editor.
    if (m_committing && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        // These keys are consumed here whatever the outcome. Passed on, they would make the base
        // class write the value again through setModelData().
        if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (!commit(editor))
                return true;
            emit closeEditor(editor, key == Qt::Key_Tab       ? EditNextItem
                                     : key == Qt::Key_Backtab ? EditPreviousItem
                                                              : NoHint);
            return true;
        }
    }
    // Other events keep the standard behaviour, such as Escape closing the editor without applying
    // its text.
    return QStyledItemDelegate::eventFilter(watched, event);
}
