#pragma once

#include "dlgSearchText.h"

// The replace dialog "Замена": the search dialog with the replacement text
// and its history.
class TTextReplaceDialog final : public TTextSearchDialog
{
    Q_OBJECT

public:
    explicit TTextReplaceDialog(QWidget* owner);

    QString GetReplaceText() const;
    void SetReplaceText(const QString& text);
    QString GetReplaceTextHistory() const;
    void SetReplaceTextHistory(const QString& history);

    void accept() override;

    QComboBox* cbReplaceText = nullptr;
};
