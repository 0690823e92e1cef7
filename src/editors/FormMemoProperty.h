#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TV730CustomProperty;

// Free text or a list of mail addresses, one a line. The dialog keeps the
// text it was given until OK takes the memo's; Ctrl+Z in the memo shows the
// kept text again.
class TfrmMemoProperty final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmMemoProperty(QWidget* owner = nullptr);

    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    // Shown above the memo; an empty text hides the label.
    void SetInfo(const QString& text);
    // Nothing can be typed and OK stays disabled.
    void SetReadOnly(bool readOnly);

    QLabel* LabelInfo() const { return m_info; }
    QPlainTextEdit* txtText() const { return m_memo; }
    QPushButton* OkButton() const { return m_ok; }

    void pnlBottomClickOk();
    void FormKeyDown(QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_info;
    QPlainTextEdit* m_memo;
    QPushButton* m_ok;
    QString m_text;
};

// Opens the memo dialog for a memo or a mail list property and stores the
// text back on OK.
void EditMemoProperty(TV730CustomProperty& property, QObject* owner);
