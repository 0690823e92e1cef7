#pragma once

#include "LogViewModel.h"

#include <QWidget>

class QAction;
class QListWidget;
class QMdiArea;
class QMenu;

// The IEC exchange log window "Лог обмена по МЭК": an MDI child with the log
// lines and a pop-up menu of the two filters, saving and clearing. One
// instance at a time lives in fLogView; closing frees it.
class TfLogView final : public QWidget
{
public:
    explicit TfLogView(QWidget* parent = nullptr);
    ~TfLogView() override;

    TLogViewModel& Model() { return m_model; }
    // The list again from the model.
    void RefreshList();

    QListWidget* lbMain;
    QMenu* PopupMenu1;
    QAction* N2;
    QAction* N1;
    QAction* N11;
    QAction* N12;

private:
    void N2Click();
    void N1Click();
    void N11Click();
    void N12Click();

    TLogViewModel m_model;
};

extern TfLogView* fLogView;

// Brings the log window to the front, or creates it in the area with both
// filters on.
TfLogView* ShowLogView(QMdiArea& area);
