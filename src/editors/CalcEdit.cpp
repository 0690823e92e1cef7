/*
 * Evaluates calculator keys one at a time and offers them in a popup under a line edit, which can
 * also serve as a table cell editor. A popup button sends its key through PressKey to Press, which
 * changes the shown text, and the popup's display is then set from it. Opening the popup seeds the
 * calculator from the edit; a successful "=" is the one key that writes back. The shown text is
 * itself the operand and is parsed again for each calculation.
 */
#include "CalcEdit.h"

#include "FloatFormat.h"
#include "OtherUtils.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

const QString kFailed = QStringLiteral("Ошибка");

} // namespace

// ---- TCalculator ----------------------------------------------------------

void TCalculator::SetValue(double value)
{
    m_value = value;
    // The "C" key comes here too, with 0, so the pending operator and the error state must both
    // go.
    m_accumulator = 0;
    m_pending = QChar();
    m_display = FloatToDisplayText(value);
    // The value counts as a result, not as typed text: the first digit replaces it instead of
    // extending it.
    m_entering = false;
    m_failed = false;
}

double TCalculator::shown() const
{
    return StrToFloatDefAnySeparator(m_display, 0);
}

// Works strictly from left to right, without precedence: "2 + 3 * 4 =" stores 2, then 5 at the
// "*", then shows 20.
void TCalculator::apply()
{
    const double operand = shown();
    // With no operator pending the number shown just becomes the accumulator, which is how the
    // first operand of a chain is taken.
    double result = operand;
    if (m_pending == u'+')
        result = m_accumulator + operand;
    else if (m_pending == u'-')
        result = m_accumulator - operand;
    else if (m_pending == u'*')
        result = m_accumulator * operand;
    else if (m_pending == u'/') {
        // The operator is dropped with the failure, so the next number typed starts a calculation
        // of its own.
        if (operand == 0) {
            m_failed = true;
            m_display = kFailed;
            m_pending = QChar();
            return;
        }
        result = m_accumulator / operand;
    }
    m_accumulator = result;
    m_value = result;
    m_display = FloatToDisplayText(result);
}

void TCalculator::Press(QChar key)
{
    if (key == u'C') {
        SetValue(0);
        return;
    }
    const bool digit = key.isDigit();
    const bool separator = key == u',' || key == u'.';
    // After a failure the display holds a word, so operators, "<" and "~" must not work on it.
    if (m_failed && !digit && !separator)
        return;
    if (digit || separator) {
        // The first key after an operator or a result starts from "0", which a digit then replaces
        // and a separator extends.
        if (!m_entering || m_failed) {
            m_display = QStringLiteral("0");
            m_entering = true;
            m_failed = false;
        }
        if (separator) {
            // The separator is taken from the formatted 0.5, so "," and "." both add the one the
            // program displays. A second one in the same number is ignored.
            if (!m_display.contains(u',') && !m_display.contains(u'.'))
                m_display += FloatToDisplayText(0.5).at(1);
        } else if (m_display == QLatin1String("0")) {
            m_display = key;
        } else if (m_display == QLatin1String("-0")) {
            m_display = QStringLiteral("-") + key;
        } else {
            m_display += key;
        }
        m_value = shown();
        return;
    }
    // Works on a number being typed; a result stays as it is. "12" becomes "1", while "7" and "-7"
    // both end as "0".
    if (key == u'<') {
        if (m_entering && m_display.size() > 1 && m_display != QLatin1String("-0"))
            m_display.chop(1);
        else if (m_entering)
            m_display = QStringLiteral("0");
        if (m_display == QLatin1String("-"))
            m_display = QStringLiteral("0");
        m_value = shown();
        return;
    }
    if (key == u'~') {
        // Changes the text alone: after a result, the next digit still starts a new number.
        m_display = m_display.startsWith(u'-') ? m_display.mid(1) : QStringLiteral("-") + m_display;
        m_value = shown();
        return;
    }
    if (key == u'+' || key == u'-' || key == u'*' || key == u'/' || key == u'=') {
        // An operator right after another one only replaces it; the first
        // one takes the number shown.
        if (m_entering || m_pending.isNull() || key == u'=')
            apply();
        // Storing the key now would leave an operator pending behind the error word.
        if (m_failed)
            return;
        // "=" leaves no operator, so a second "=" keeps the result: "2 + 3 = =" stays at 5.
        m_pending = key == u'=' ? QChar() : key;
        m_entering = false;
    }
}

// ---- TCalcEdit ------------------------------------------------------------

TCalcEdit::TCalcEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_drop(new QToolButton(this)), m_popup(new QFrame(this, Qt::Popup)),
      m_display(new QLineEdit(m_popup))
{
    // Keeps a cell's own painting from showing through when the widget lies over it as an editor.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setFrame(false);
    layout->addWidget(m_edit, 1);
    m_drop->setObjectName(QStringLiteral("btnCalculator"));
    m_drop->setArrowType(Qt::DownArrow);
    m_drop->setToolTip(QStringLiteral("Калькулятор"));
    layout->addWidget(m_drop);
    // Focus given to the widget lands in the line edit, so typing works at once.
    setFocusProxy(m_edit);

    m_popup->setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(m_popup);
    grid->setSpacing(2);
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    grid->addWidget(m_display, 0, 0, 1, 4);
    // The table holds the characters sent to Press; "~" alone gets another sign on its button, and
    // the empty string leaves the last place free.
    const char* const keys[5][4] = {{"C", "<", "~", "/"}, {"7", "8", "9", "*"}, {"4", "5", "6", "-"},
                                    {"1", "2", "3", "+"}, {"0", ",", "=", ""}};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString key = QString::fromLatin1(keys[row][column]);
            if (key.isEmpty())
                continue;
            auto* button = new QPushButton(key == QLatin1String("~") ? QStringLiteral("±") : key, m_popup);
            button->setObjectName(QStringLiteral("btnKey") + key);
            button->setFixedSize(34, 28);
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QPushButton::clicked, this, [this, key] { PressKey(key.at(0)); });
            grid->addWidget(button, row + 1, column);
        }
    }
    connect(m_drop, &QToolButton::clicked, this, &TCalcEdit::ShowCalculator);
}

QString TCalcEdit::Text() const
{
    return m_edit->text();
}

void TCalcEdit::SetText(const QString& text)
{
    m_edit->setText(text);
}

void TCalcEdit::ShowCalculator()
{
    m_calculator.SetValue(StrToFloatDefAnySeparator(m_edit->text(), 0));
    m_display->setText(m_calculator.Display());
    m_popup->adjustSize();
    // The popup is a window of its own, so it needs screen coordinates, not the parent's.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

void TCalcEdit::PressKey(QChar key)
{
    m_calculator.Press(key);
    m_display->setText(m_calculator.Display());
    // After a failed "=" the popup stays open with the error and the edit keeps its text.
    if (key == u'=' && !m_calculator.Failed()) {
        m_edit->setText(m_calculator.Display());
        m_popup->hide();
        emit calculated();
    }
}

// ---- TCalcEditDelegate ------------------------------------------------------

QWidget* TCalcEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return new TCalcEdit(parent);
}

void TCalcEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast relies on createEditor making a TCalcEdit for each cell.
    static_cast<TCalcEdit*>(editor)->SetText(index.data(Qt::EditRole).toString());
}

void TCalcEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<TCalcEdit*>(editor)->Text(), Qt::EditRole);
}
