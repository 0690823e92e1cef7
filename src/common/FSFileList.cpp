/*
 * Turns local directory entries into records with Windows attributes and keeps such records in a
 * list sorted by name. LocalFileInfo builds a record on the heap, and a TFileList takes it through
 * Add or makes its own through AddCopy. The list orders and finds records through
 * CompareFileNames, so a record's name must not change while it is in a list. Drive entries use
 * the same record and are told apart by the top four attribute bits.
 */
#include "FSFileList.h"

#include "Cp1251.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Marking a file read-only on Linux takes every write permission away, which
// the owner (and root) could still override: either way the entry shows as
// read-only.
bool isReadOnly(const QFileInfo& entry)
{
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !entry.isWritable() || !(entry.permissions() & anyWrite);
}

quint32 attributesOf(const QFileInfo& entry)
{
    quint32 attributes = 0;
    if (entry.isDir())
        attributes |= kFileAttributeDirectory;
    if (isReadOnly(entry))
        attributes |= kFileAttributeReadOnly;
    if (entry.fileName().startsWith(u'.'))
        attributes |= kFileAttributeHidden;
    // isDir follows links, so a link to a folder carries both bits: 0x10 | 0x400 = 0x410.
    if (entry.isSymbolicLink())
        attributes |= kFileAttributeReparsePoint;
    return attributes;
}

// A file time is an instant; the panel shows its local wall-clock time. 0
// when the file system gives none.
TDateTime localTimeOf(const QFileInfo& entry, QFile::FileTime which)
{
    const QDateTime time = entry.fileTime(which);
    return time.isValid() ? TDateTime::FromQDateTime(time.toLocalTime()) : TDateTime();
}

} // namespace

TFileInfo* LocalFileInfo(const QFileInfo& entry)
{
    // The caller owns the record until an owning list takes it over.
    auto* info = new TFileInfo;
    info->Name = entry.fileName();
    info->Size = entry.isDir() ? 0 : entry.size();
    info->Attributes = attributesOf(entry);
    info->AttrText = FileAttributesToText(info->Attributes);
    info->LastWriteTime = localTimeOf(entry, QFile::FileModificationTime);
    info->LastAccessTime = localTimeOf(entry, QFile::FileAccessTime);
    // Not every file system keeps a birth time; the last write time then stands in for it.
    info->CreationTime = entry.fileTime(QFile::FileBirthTime).isValid()
                             ? localTimeOf(entry, QFile::FileBirthTime)
                             : info->LastWriteTime;
    return info;
}

QString FileAttributesToText(quint32 attributes)
{
    static constexpr struct
    {
        quint32 bit;
        char16_t letter;
    } letters[] = {
        {kFileAttributeReadOnly, u'R'},  {kFileAttributeHidden, u'H'},    {kFileAttributeSystem, u'S'},
        {kFileAttributeArchive, u'A'},   {kFileAttributeCompressed, u'C'}, {kFileAttributeTemporary, u'T'},
        {kFileAttributeReparsePoint, u'L'},
    };
    QString text;
    for (const auto& l : letters) {
        if (attributes & l.bit)
            text.append(QChar(l.letter));
    }
    return text;
}

bool FileInfoIsDrive(const TFileInfo& info)
{
    // True when one of the top four bits is set: a fixed drive holds (3 + 1) << 28 = 0x40000000.
    return info.Attributes > 0x0FFFFFFF;
}

bool FileInfoIsFolder(const TFileInfo& info)
{
    return FileInfoIsDrive(info) || (info.Attributes & kFileAttributeDirectory) != 0;
}

namespace {

// The Windows-1251 byte of a character, or above every byte when it has none.
int nameOrderOf(QChar c)
{
    const char byte = Encode1251Char(c);
    // A '?' for another character means that it has no byte. The offset lifts it above 255, clear
    // of the real question mark.
    if (byte == '?' && c != u'?')
        return 0x100 + c.unicode();
    // Where char is signed, "А" (0xC0) would otherwise become -64 and sort before the Latin
    // letters.
    return static_cast<unsigned char>(byte);
}

} // namespace

int CompareFileNames(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const int c = CompareOrdered(nameOrderOf(a[i]), nameOrderOf(b[i])))
            return c;
    }
    // Equal over the shorter length, so the shorter name comes first: "log" before "log1".
    return CompareOrdered(a.size(), b.size());
}

TFileList::TFileList(bool ownsRecords)
    : m_ownsRecords(ownsRecords),
      m_list(ownsRecords ? TSortedList<TFileInfo>::DeleteDisposer() : TSortedList<TFileInfo>::TDisposer(),
             [](const TFileInfo* key, const TFileInfo* item) { return CompareFileNames(key->Name, item->Name); })
{
}

void TFileList::Add(TFileInfo* record)
{
    m_list.Add(record);
}

TFileInfo* TFileList::AddCopy(const TFileInfo& record)
{
    // The copy belongs to the list alone, so the list must be an owning one.
    Q_ASSERT(m_ownsRecords);
    auto* copy = new TFileInfo(record);
    m_list.Add(copy);
    return copy;
}

void TFileList::AddCopies(const TFileList& other)
{
    for (int i = 0; i < other.GetCount(); ++i)
        AddCopy(*other.GetItem(i));
}

bool TFileList::Remove(TFileInfo* record)
{
    return m_list.Remove(record, m_ownsRecords);
}

void TFileList::Clear()
{
    m_list.Clear();
}

TFileInfo* TFileList::FindByName(const QString& name)
{
    // The comparison reads only the name, so the other fields of the search record stay unset.
    // Each lookup changes this member, so two threads must not search one list at once.
    m_search.Name = name;
    return m_list.Find(&m_search);
}
