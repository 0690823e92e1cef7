#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// A one-line text input box: the caption, the prompt, an edit of at most 255
// characters starting with the value selected, "ОК" (default) and "Отмена".
// Confirming stores the edit's text in the value and returns true; otherwise
// the value stays.
bool InputTextQuery(const QString& caption, const QString& prompt, QString& value);
// InputTextQuery starting from the default; the value is set only on confirm.
bool InputTextDialog(const QString& caption, const QString& prompt, const QString& defaultValue, QString& value);

// The form of InputTextQuery, centred on the screen.
class TInputTextForm final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 255;

    TInputTextForm(const QString& caption, const QString& prompt, const QString& value);

    QString Value() const;
    QLabel* PromptLabel() const { return m_prompt; }
    QLineEdit* Edit() const { return m_edit; }

private:
    QLabel* m_prompt;
    QLineEdit* m_edit;
};
