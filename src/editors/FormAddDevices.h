#pragma once

#include "ColumnFillers.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class TDeviceInfo;
class TframeProperties;
class TframeTagsEdit;
class TV730Config;

// Adds several devices of one type: the user picks the type and the count
// and may adjust the type's properties and signals first.
class TfrmAddDevices final : public QDialog
{
    Q_OBJECT

public:
    TfrmAddDevices(TV730Config& config, QWidget* owner);
    ~TfrmAddDevices() override;

    void SetTypeItems(const TImageColumnItems& items);
    void SetCount(int count);
    int Count() const;
    // The chosen type's id; empty before a choice.
    QString TypeText() const;
    TDeviceInfo& Info() { return *m_info; }

    QComboBox* cmbType() const { return m_type; }
    QSpinBox* txtCount() const { return m_count; }
    QTabWidget* pgProps() const { return m_pages; }
    QLabel* pnlProps() const { return m_prompt; }
    QPushButton* btnOK() const;

    void cmbTypeChange();
    void UpdateInterface();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TV730Config& m_config;
    std::unique_ptr<TDeviceInfo> m_info;
    QComboBox* m_type;
    QSpinBox* m_count;
    QStackedWidget* m_body;
    QLabel* m_prompt;
    QTabWidget* m_pages;
    TframeProperties* m_properties = nullptr;
    TframeTagsEdit* m_tags = nullptr;
    QDialogButtonBox* m_buttons;
};
