#pragma once

#include "DataViewPresenter.h"
#include "Global.h"

#include <QDialog>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimeEdit;
class QToolButton;
class QWidget;
class THeaderPanel;
class TframeArchView;
class TframeTags;
class TV730Config;

// "Просмотр данных": every collected signal with its last value, live
// values through the controller's IEC 104 export, telecontrol from the
// tree's menu, and the archive of ticked signals for a period. The logic is
// TDataViewPresenter's; the window shows it.
class TfrmDataView final : public QWidget, public IChildFormCommands, public IWorkbookExport
{
    Q_OBJECT

public:
    explicit TfrmDataView(TV730Config& config, QWidget* parent = nullptr);
    ~TfrmDataView() override;

    // False when the signals could not be loaded: the window must go.
    bool Started() const { return m_started; }
    TDataViewPresenter& Logic() { return *m_logic; }
    TframeTags* Tree() const { return m_tree; }
    TframeArchView* Archive() const { return m_archive; }

    // IChildFormCommands
    void Refresh() override;
    void Write() override {}
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}
    // IWorkbookExport: the tree with its values, sheet "Сигналы".
    bool ExportToXlsx(const QString& fileName) override;

    void SwitchMode();
    void btnPeriodApplyClick();
    void btnHideTreeClick();
    void TagMenuPopup();

    THeaderPanel* pnlTop;
    QWidget* pnlTools;
    QLabel* lblMode;
    QComboBox* cmbMode;
    QLabel* lblPeriod;
    QPushButton* cmbPeriod;
    QFrame* pnlPeriod;
    QCalendarWidget* deFrom;
    QCalendarWidget* deTo;
    QTimeEdit* teFrom;
    QTimeEdit* teTo;
    QPushButton* btnPeriodApply;
    QWidget* pnlRight;
    QToolButton* btnHideTree;
    QWidget* pnlProtocol;
    QLabel* lblProtocol;
    QComboBox* cmbProtocol;
    QSplitter* spltDataView;
    QAction* mnuTuSeparator;
    QAction* mnuTu0;
    QAction* mnuTu1;
    QAction* mnuAnalogTu;

    QSize sizeHint() const override { return {900, 600}; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showState();
    void fillProtocols();
    void openPeriodPopup();
    TWQTagInfo* focusedRecord() const;

    TframeTags* m_tree;
    TframeArchView* m_archive;
    std::unique_ptr<TDataViewPresenter> m_logic;
    bool m_started = false;
    bool m_filling = false;
};

// The small dialog that asks one value.
class TfrmEditProperty final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEditProperty(QWidget* parent = nullptr);

    // Caption and the two info texts; an empty text hides its label.
    void Setup(const QString& caption, const QString& info, const QString& infoBottom);
    void SetValue(const QString& value);
    // The value OK stored.
    QString GetValue() const { return m_value; }

    QLabel* LabelInfo;
    QLabel* LabelInfoBottom;
    QLineEdit* RzEdit1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ok();

    QString m_value;
    bool m_sized = false;
};

// The window's factory for the main window's registry: null without a
// configuration or when its signals cannot be loaded.
QWidget* CreateDataViewWindow();
