#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TController;
class TControllerList;
class TV730CustomProperty;
class TV730PropertyList;

// The stored configurations of a registry entry as the properties dialog
// lists them: the base name and the modification time, oldest first.
class TConfigFileListModel final : public QAbstractTableModel
{
public:
    enum EColumn
    {
        colFile,
        colDate,
        ColumnCount
    };

    struct TRow
    {
        QString Name;
        QString Path;
        QDateTime Date;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Sorted by the time, rows without a file first.
    void SetRows(std::vector<TRow> rows);
    const TRow& Row(int row) const { return m_rows[std::size_t(row)]; }
    int Count() const { return int(m_rows.size()); }
    int Find(const QString& name) const;

private:
    std::vector<TRow> m_rows;
};

// The logic of the entry properties dialog: a copy of the entry's bag that
// the property frame edits and the entry takes on "ОК" or "Выбрать", and the
// entry's stored configurations, which the file commands change on the disk
// and in the entry at once. Failures of a command are shown with its context
// and leave the dialog open.
class TControllerProperties
{
public:
    struct TEnables
    {
        bool Files = true;  // the file list, its buttons panel, "Импорт с диска" and "Импорт"
        bool Choose = false; // "Выбрать" and "Экспорт на диск"
    };
    // Picks a stored file of the registry in the file choice mode: the
    // controller's id and the file's base name; false when cancelled.
    using TChooseStoredFile = std::function<bool(TControllerList& registry, const QString& filter, QString& id,
                                                 QString& name)>;

    static inline const QString kCaption = QStringLiteral("Свойства подключения");

    explicit TControllerProperties(TController& controller);
    ~TControllerProperties();
    TControllerProperties(const TControllerProperties&) = delete;
    TControllerProperties& operator=(const TControllerProperties&) = delete;

    TController& Controller() const { return m_controller; }
    TV730PropertyList& Copy() const { return *m_copy; }
    TConfigFileListModel& Files() { return m_files; }

    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The frame shows the copy again (after "По умолчанию").
    std::function<void()> OnCopyReplaced;
    // The file list or the enable states changed; the window focuses the row.
    std::function<void()> OnFilesChanged;
    // Opens the file's folder (the file explorer).
    std::function<void(const QString& folder)> OpenFolder;
    // "Импорт": the registry window in the file choice mode.
    TChooseStoredFile ChooseStoredFile;

    int Focused() const { return m_focused; }
    void SetFocused(int row);
    bool DoRegistry() const { return m_doRegistry; }
    // The check box: unticking it while stored files exist asks first; the
    // state it ends in.
    bool SetDoRegistry(bool on);
    TEnables Enables() const;

    // "ОК" and "Выбрать".
    void Apply();
    void Defaults();
    void CreateNew();
    void ImportFromDisk();
    void ExportToDisk();
    void Import();
    void ShowInFolder();
    void DeleteFile();

private:
    void onChange(TV730CustomProperty& property);
    void refill();
    QString filter() const;
    void run(const QString& context, const std::function<void()>& command);

    TController& m_controller;
    std::unique_ptr<TV730PropertyList> m_copy;
    TConfigFileListModel m_files;
    QWidget* m_owner = nullptr;
    int m_focused = -1;
    bool m_doRegistry = true;
    bool m_updating = false;
};
