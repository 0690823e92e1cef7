#pragma once

#include <QString>
#include <QStringList>

// The state of the IEC exchange log window: its lines, the two filter flags
// it keeps in its tag, and the captions of the two filter items, which name
// the state each flag is in. Nothing reads the flags yet.
class TLogViewModel
{
public:
    // Tag bits.
    static constexpr int kSporadicOnly = 0x01;
    static constexpr int kInformativeOnly = 0x02;

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // The captions of the type filter (N2) and the cause filter (N1).
    const QString& TypeFilterCaption() const { return m_typeCaption; }
    const QString& CauseFilterCaption() const { return m_causeCaption; }
    void ToggleTypeFilter();
    void ToggleCauseFilter();

    const QStringList& Lines() const { return m_lines; }
    void AddLine(const QString& line) { m_lines.append(line); }
    void Clear() { m_lines.clear(); }

    // Writes the lines as Windows-1251 text, CR LF after each, replacing the
    // file at once; raises EVX730Excetion ("Не удалось записать файл: <name>.")
    // and leaves the file as it was when that fails.
    void SaveToFile(const QString& fileName) const;

private:
    int m_tag = 0;
    QStringList m_lines;
    QString m_typeCaption = QStringLiteral("Фильтр по типу:  только информативные...");
    QString m_causeCaption = QStringLiteral("Фильтр по COT: только спорадические...");
};
