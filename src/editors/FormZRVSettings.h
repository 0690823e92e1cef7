#pragma once

#include "ZRVSettingsEditor.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QTreeView;
class THeaderPanel;
class TZRVRowsModel;

// The settings of one ZRV channel, of a device's own channel parameters or
// of one meter, in a small window of the tables window. Not modal: the
// values reach the records at "ОК" and the controller with the table's Write.
class TForm11 final : public QWidget
{
    Q_OBJECT

public:
    // Raises as TZRVSettingsEditor.
    TForm11(const TZRVSettingsRequest& request, QWidget* owner);
    ~TForm11() override;

    TZRVSettingsEditor& Editor() { return *m_editor; }
    TZRVRowsModel* Rows() const { return m_rows; }
    QTreeView* dxInspector1() const { return m_grid; }
    THeaderPanel* Header() const { return m_header; }
    QPushButton* Button1() const { return m_cancel; }  // "Отмена"
    QPushButton* Button2() const { return m_ok; }      // "ОК"

    // "ОК": stores and closes; a refused value is shown and the window stays.
    void Button2Click();
    // "Отмена": closes; the new channel the window was made for goes.
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TZRVSettingsEditor> m_editor;
    QWidget* m_owner;
    THeaderPanel* m_header;
    QTreeView* m_grid;
    TZRVRowsModel* m_rows;
    QPushButton* m_cancel;
    QPushButton* m_ok;
};

// Opens a settings window for the request, centred on the owner (the tables
// window, whose table is filled again when the settings close). Shows the
// error and opens nothing when the request names no record.
TForm11* ShowZRVSettings(const TZRVSettingsRequest& request, QWidget* owner);
