#pragma once

#include <QString>

#include <map>

class TV730ClassInfo;

// One row of the sources table: where the objects of a class keep their INI
// file. The local file is relative to the configuration folder ("/"
// separators), the controller folder and the section are controller texts;
// all three may hold macros ("<%cfg%>", "<%preset%>", "<Id>") that the object
// expands (TV730CustomObject::ExpandSource). An empty cell is an empty text.
struct TV730SourcesListItem
{
    QString ClassName;
    QString LocalFile;
    QString RemoteFolder;
    QString Section;
};

// The rows by class name (case-sensitive). Rows are registered by name, so
// that a row exists before the class it describes is built.
class TV730SourcesList
{
public:
    void Add(const QString& className, const QString& localFile, const QString& remoteFolder,
             const QString& section);
    // The row of exactly this class, or null.
    const TV730SourcesListItem* Find(const TV730ClassInfo& objectClass) const;
    // The row of the class, else of its parent, and so on up to (not
    // including) TV730CustomObject; null when none has one.
    const TV730SourcesListItem* FindForClass(const TV730ClassInfo& objectClass) const;
    int GetCount() const { return int(m_rows.size()); }

private:
    std::map<QString, TV730SourcesListItem> m_rows;
};

// The table of the program, built by the model's start-up step; null before.
extern TV730SourcesList* ConfigSources;

void InitConfigSources();
void DoneConfigSources();
