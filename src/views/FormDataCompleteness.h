#pragma once

#include "DataCompleteness.h"
#include "Global.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QDialog>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;
class THeaderPanel;
class TframeArchView;
class TframeTags;
class TV730Config;

// "Полнота сбора данных": per device and day, how completely the archives
// hold the ticked values. Opens empty; Refresh computes.
class TFrmDataCompleteness final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TFrmDataCompleteness(TV730Config& config, QWidget* parent = nullptr);
    ~TFrmDataCompleteness() override;

    // IChildFormCommands
    void Refresh() override;
    void Write() override {}
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    TDataCompleteness& Logic() { return m_logic; }
    TframeArchView* Frame() const { return m_frame; }
    // Runs what the timer's tick runs.
    void OnTimer();
    void TimeFramePresetsChange();
    void btnPeriodApplyClick();
    void TimeFrameEditCloseUp();
    void TreeHideBtnClick();
    void BitmapShowBtnClick();

    THeaderPanel* PanelInfoBase;
    QComboBox* TimeFramePresets;
    QPushButton* TimeFrameEdit;
    QFrame* TimeFrameEditPanel;
    QCalendarWidget* CalFrom;
    QCalendarWidget* CalTo;
    QPushButton* btnPeriodApply;
    QCheckBox* CBShowAllDevs;
    QToolButton* TreeHideBtn;
    QToolButton* BitmapShowBtn;
    QSplitter* Splitter;
    TframeTags* Tree;
    QTimer* Timer;

    QSize sizeHint() const override { return {900, 560}; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPeriod();

    TV730Config& m_config;
    TframeArchView* m_frame;
    TDataCompleteness m_logic;
};

// "Мини-карта сбора": the completeness grid as a small coloured map.
class TFrmCompnessBitmap final : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmCompnessBitmap(QWidget* parent = nullptr);
    void SetView(TframeArchView* view);
    // Draws the grid into an image of the given client size.
    QImage DrawMap(QSize client) const;
    // The grid cell at a point of the image; column and row at least 1.
    QPoint CellAt(QPoint point) const;
    void SelectCellAt(QPoint point);
    // Writes the image as BMP; raises EVX730Excetion on failure.
    void SaveImage(const QString& fileName) const;
    const QImage& Image() const { return m_image; }

    QLabel* Image1;
    QScrollArea* ScrollBox;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void saveWithDialog();

    QPointer<TframeArchView> m_view;
    QImage m_image;
    QSize m_cell{1, 1};
};

// The window's factory for the main window's registry.
QWidget* CreateDataCompletenessWindow();
