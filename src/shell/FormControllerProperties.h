#pragma once

#include "ControllerProperties.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QPushButton;
class QTreeView;
class TController;
class TframeProperties;

// Results of the entry properties dialog.
enum : int
{
    kControllerPropertiesOK = 1,
    kControllerPropertiesCancel = 2,
    kControllerPropertiesChoose = 6,
};

// The entry properties dialog ("Свойства подключения"): the entry's
// properties in the property frame and its stored configurations with their
// commands. Its logic is TControllerProperties.
class TfrmControllerProperties final : public QDialog
{
    Q_OBJECT

public:
    TfrmControllerProperties(QWidget* owner, TController& controller);
    ~TfrmControllerProperties() override;

    TControllerProperties& Presenter() { return m_presenter; }
    TframeProperties* Frame() const { return m_frame; }
    QTreeView* FileList() const { return m_files; }
    QCheckBox* DoRegistry() const { return m_doRegistry; }
    // By object name: btnChoose, btnImportFile, btnImport, btnExport, btnOK,
    // btnCancel, btnDefaultProps.
    QPushButton* Button(const QString& name) const;
    QAction* MenuAction(const QString& name) const;

    void reject() override;

private:
    void createFileList();
    void updateFiles();
    void apply(int result);

    TControllerProperties m_presenter;
    TframeProperties* m_frame = nullptr;
    QTreeView* m_files = nullptr;
    QCheckBox* m_doRegistry = nullptr;
    QWidget* m_fileButtons = nullptr;
};
