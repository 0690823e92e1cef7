#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TV730Config;
class TV730CustomObject;
class TV730CustomProperty;
class TV730PropertyList;

// What a window that edits the settings of one configuration node does,
// without its widgets: finds the node, edits a copy of its properties (all,
// or those the filter keeps), marks the window changed by every edit of the
// copy, writes the copy's values back and saves the configuration, and
// reloads after forgetting what was read. The control schemes of the
// telecontrol subsystem and the services' settings are such windows.
class TNodeSettings
{
public:
    // The node edited; null when the configuration has none.
    using TNodeFinder = std::function<TV730CustomObject*(TV730Config& config)>;
    // Which properties of the copy stay.
    using TPropertyFilter = std::function<bool(const TV730CustomProperty& property)>;

    struct TTexts
    {
        // Raised when the node is missing.
        QString Missing;
        // The context of a failed load.
        QString LoadFailure;
    };

    TNodeSettings(TV730Config& config, TNodeFinder finder, TTexts texts);
    ~TNodeSettings();
    TNodeSettings(const TNodeSettings&) = delete;
    TNodeSettings& operator=(const TNodeSettings&) = delete;

    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The caption of the box that refuses a write without a load.
    void SetCaption(const QString& caption) { m_caption = caption; }
    void SetFilter(TPropertyFilter filter) { m_filter = std::move(filter); }
    // Whether Write refuses a window without a copy before it looks for the
    // node (off: a missing node is named first).
    void SetLoadCheckedFirst(bool first) { m_loadCheckedFirst = first; }
    // Called before the copy on view is freed.
    std::function<void()> BeforeCopyFreed;

    // Takes a new copy; false after the error box (the previous copy is then
    // gone as well).
    bool LoadSettings();
    // Forgets what was read from the controller, then loads.
    bool Refresh();
    // Gives the node the copy's values and saves the configuration; false
    // after the failure box, with the changed mark kept.
    bool Write();

    bool Loaded() const { return m_copy != nullptr; }
    bool Modified() const { return m_modified; }
    TV730PropertyList* Copy() const { return m_copy.get(); }

    static const QString kWriteFailure;
    static const QString kNotLoaded;

private:
    TV730CustomObject& node();
    void freeCopy();

    TV730Config& m_config;
    TNodeFinder m_finder;
    TTexts m_texts;
    TPropertyFilter m_filter;
    QWidget* m_owner = nullptr;
    QString m_caption;
    std::unique_ptr<TV730PropertyList> m_copy;
    bool m_modified = false;
    bool m_loadCheckedFirst = false;
};

// The control schemes of the subsystem "controltu": "schema" and the
// properties whose names hold "TuMode" (letter case counts).
std::unique_ptr<TNodeSettings> NewTUModeSettings(TV730Config& config);
bool IsTUModeProperty(const QString& name);
// The settings of the service with exactly that Id; the caption names the
// service in the message of a missing one.
std::unique_ptr<TNodeSettings> NewServiceSettings(TV730Config& config, const QString& serviceId,
                                                  const QString& caption);
// The height of a service window: max(rows, 10) rows of rowHeight + 1, at
// most the limit.
int ServiceWindowHeight(int rows, int rowHeight, int limit);
