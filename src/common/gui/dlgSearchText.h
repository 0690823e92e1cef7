#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QRadioButton;

// The search dialog "Поиск": the search text with its history, match case,
// whole words and the direction. On OK each text moves to the top of its
// list. A history goes out as the first ten items joined by CR LF and comes
// in as a text of lines.
class TTextSearchDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHistoryLimit = 10;

    explicit TTextSearchDialog(QWidget* owner);

    QString GetSearchText() const;
    void SetSearchText(const QString& text);
    QString GetSearchTextHistory() const;
    void SetSearchTextHistory(const QString& history);
    bool GetSearchBackwards() const;
    void SetSearchBackwards(bool backwards);
    bool GetSearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool caseSensitive);
    bool GetSearchWholeWords() const;
    void SetSearchWholeWords(bool wholeWords);

    void accept() override;

    QComboBox* cbSearchText = nullptr;
    QCheckBox* cbSearchCaseSensitive = nullptr;
    QCheckBox* cbSearchWholeWords = nullptr;
    QRadioButton* rbForward = nullptr;
    QRadioButton* rbBackward = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // The grid of the text rows, for a dialog that adds one.
    QGridLayout* TextRows() const { return m_rows; }
    static QComboBox* NewTextBox(QWidget* parent, const QString& name);
    static QString HistoryOf(const QComboBox& box);
    static void SetHistoryOf(QComboBox& box, const QString& history);
    static void MoveTextToTop(QComboBox& box);

private:
    QGridLayout* m_rows = nullptr;
};
