/*
 * Backs the port journal's menu with its table of items, the choice of a journal mode and the
 * saving of lines to a file. Choose() looks a name up among the modes, passes the mode on to
 * m_journal and keeps the name in m_checked.
 */
#include "PortJournalMenu.h"

#include "Cp1251.h"

#include <QSaveFile>

const QString TPortJournalMenu::Clear = QStringLiteral("mnuDebugClear");
const QString TPortJournalMenu::NoJournal = QStringLiteral("mnuDebugOff");
const QString TPortJournalMenu::Hex = QStringLiteral("mnuDebugHex");
const QString TPortJournalMenu::Ascii = QStringLiteral("mnuDebugAscii");
const QString TPortJournalMenu::Decimal = QStringLiteral("mnuDebugDecimal");
const QString TPortJournalMenu::HexAscii = QStringLiteral("mnuDebugHexAscii");
const QString TPortJournalMenu::Save = QStringLiteral("mnuDebugSave");
const QString TPortJournalMenu::Copy = QStringLiteral("mnuDebugCopy");
const QString TPortJournalMenu::SaveTitle = QStringLiteral("Сохранить...");
const QString TPortJournalMenu::SaveFilter = QStringLiteral("Все файлы(*.*)|*.*");

// The list is built on the first call from the constants above, so a call during another file's
// static initialization could find them still empty.
const QList<TPortJournalMenu::TItem>& TPortJournalMenu::Items()
{
    static const QList<TItem> items = {
        {Clear, QStringLiteral("Очистить"), {}, false, true},
        {NoJournal, QStringLiteral("Без журнала порта"), {}, true, true},
        {Hex, QStringLiteral("Журнал HEX"), {}, true, true},
        {Ascii, QStringLiteral("Журнал ASCII"), {}, true, true},
        {Decimal, QStringLiteral("Журнал Decimal"), {}, true, false},
        {HexAscii, QStringLiteral("Журнал HEX + ASKII"), {}, true, true},
        {Save, QStringLiteral("Сохранить в файл"), {}, false, true},
        {Copy, QStringLiteral("Копировать"), QStringLiteral("Ctrl+C"), false, true},
    };
    return items;
}

// True means the journal is now on in the named mode. NoJournal gives false after switching it off
// and becoming the checked item; Clear, Save and Copy give false and change nothing here.
bool TPortJournalMenu::Choose(const QString& name)
{
    static const QList<std::pair<QString, TV730Debug::TMode>> modes = {
        {Hex, TV730Debug::jmHex},
        {Ascii, TV730Debug::jmAscii},
        {Decimal, TV730Debug::jmDecimal},
        {HexAscii, TV730Debug::jmHexAscii},
    };
    if (name == NoJournal) {
        m_checked = name;
        m_journal.SetOn(false);
        return false;
    }
    for (const auto& [item, mode] : modes) {
        if (item == name) {
            m_checked = name;
            m_journal.SetMode(mode);
            m_journal.SetOn(true);
            return true;
        }
    }
    return false;
}

QString TPortJournalMenu::SaveLines(const QStringList& lines, const QString& fileName)
{
    QByteArray data;
    // The last line gets its CRLF too, and an empty list makes an empty file.
    for (const QString& line : lines)
        data += Encode1251(line) + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return QStringLiteral("Не удалось записать файл: %1.").arg(fileName);
    return {};
}
