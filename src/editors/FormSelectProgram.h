#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class TframeFiles;
class TQVFSAdapter;

// Chooses files on the controller: a file panel over the controller's file
// system; opening a file chooses it, and OK is enabled only while a file is
// selected. Paths use "/".
class TfrmSelectProgram final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSelectProgram(QWidget* owner = nullptr);
    ~TfrmSelectProgram() override;

    void SetMultiSelect(bool multiSelect);
    // A path ending in "/" opens that folder with nothing selected; any
    // other opens its folder and selects its file. A folder that cannot be
    // listed is reported and the root folder opened instead.
    void SelectPath(const QString& path);
    // The folder and the selected entry's name; empty when nothing is
    // selected.
    QString GetSelectedPath() const;
    // Every selected path (the one path without multiple selection), one a
    // line.
    QString GetSelectedPaths() const;

    TframeFiles* Files() const { return m_files; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOk();

    std::shared_ptr<TQVFSAdapter> m_adapter;
    TframeFiles* m_files;
    QPushButton* m_ok;
};
