#pragma once

#include "DialogService.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The question before each replacement: "Заменить на <text>?" with "&Да"
// (the default), "&Нет", "&Отмена" (also Escape) and "Да для &всех". The
// dialog ends with one of the answers below.
class TConfirmReplaceDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int mrYes = IDYES;
    static constexpr int mrNo = IDNO;
    static constexpr int mrCancel = IDCANCEL;
    static constexpr int mrYesToAll = 10;

    explicit TConfirmReplaceDialog(QWidget* owner);

    void PrepareShow(const QString& replaceText);
    // Escape and closing the window cancel.
    void reject() override;

    QLabel* lblConfirmation = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnSkip = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnReplaceAll = nullptr;
};
