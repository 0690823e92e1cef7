#pragma once

#include <QAbstractSpinBox>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The spin editor of number rows: the text is the user's (an empty text or a
// number out of bounds is the property's to judge, with its own message);
// the arrows step by one within the bounds.
class TInspectorSpinEdit final : public QAbstractSpinBox
{
    Q_OBJECT

public:
    TInspectorSpinEdit(bool integer, const QVariant& minimum, const QVariant& maximum, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    double stepped(int steps) const;

    bool m_integer;
    QVariant m_minimum;
    QVariant m_maximum;
};

// The editor of a button row: the text (typed only where the property allows
// it) and its buttons, "…" for the property's own editor and, first, a clear
// button where the row asks for one.
class TInspectorButtonEdit final : public QWidget
{
    Q_OBJECT

public:
    TInspectorButtonEdit(const QStringList& buttons, bool readOnly, QWidget* parent = nullptr);

    QLineEdit* Edit() const { return m_edit; }
    QToolButton* Button(int index) const;
    int ButtonCount() const { return int(m_buttons.size()); }

signals:
    void ButtonClicked(int index);

private:
    QLineEdit* m_edit;
    QList<QToolButton*> m_buttons;
};

// The cell editors of the property inspector, chosen by the row kind: a
// drop-down of the choices' descriptions, number spins with the bounds, text
// (with password echo for secrets), a date-time mask, a button row; check
// rows toggle in place. A value is applied when the editor is left with
// Enter or Tab, or when a choice is picked; a value the properties refuse
// keeps the editor open.
class TPropertyItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kDropDownRows = 30;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Cells with the grid's lines between them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    // A button of a button row was pressed (0 is the first).
    void RowButtonClicked(const QModelIndex& index, int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Applies the editor's value; false when it was refused.
    bool commit(QWidget* editor);
    static QVariant editorValue(QWidget* editor);

    bool m_committing = false;
};
