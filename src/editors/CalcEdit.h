#pragma once

#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

class QFrame;
class QLineEdit;
class QToolButton;

// The arithmetic of a pocket calculator: digits and the separator build the
// number shown, an operator applies the pending one to it ("2 + 3 *" shows
// 5), "=" finishes, "C" clears, "±" changes the sign, "<" takes back the
// last digit. A division by zero shows "Ошибка" until the next clear or
// digit. Numbers show with the program's display separator.
class TCalculator
{
public:
    void SetValue(double value);
    double Value() const { return m_value; }
    QString Display() const { return m_display; }
    bool Failed() const { return m_failed; }
    // Keys: '0'..'9', ',' or '.', '+', '-', '*', '/', '=', 'C', '~' (sign),
    // '<' (back); others are ignored.
    void Press(QChar key);

private:
    double shown() const;
    void apply();

    double m_value = 0;
    double m_accumulator = 0;
    QChar m_pending;
    QString m_display = QStringLiteral("0");
    bool m_entering = false;
    bool m_failed = false;
};

// A number edit with a drop-down calculator: the calculator starts from the
// edit's number, and "=" puts its result into the edit.
class TCalcEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit TCalcEdit(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* DropButton() const { return m_drop; }
    QFrame* Popup() const { return m_popup; }
    // Opens the calculator under the edit.
    void ShowCalculator();
    // A key of the open calculator, as its buttons press them.
    void PressKey(QChar key);

signals:
    // "=" pressed: the edit holds the result.
    void calculated();

private:
    QLineEdit* m_edit;
    QToolButton* m_drop;
    QFrame* m_popup;
    QLineEdit* m_display;
    TCalculator m_calculator;
};

// The cells of the A and B columns: their text in a calculator edit.
class TCalcEditDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
