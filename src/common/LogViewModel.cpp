/*
 * Flips the log window's filter bits together with their captions and writes the collected lines
 * out as one text.
 */
#include "LogViewModel.h"

#include "FileUtils.h"
#include "V730Exception.h"

void TLogViewModel::ToggleTypeFilter()
{
    // XOR changes this bit alone, so the cause filter's bit keeps its state.
    m_tag ^= kInformativeOnly;
    m_typeCaption = m_tag & kInformativeOnly ? QStringLiteral("Фильтр по типу:  только информативные...")
                                             : QStringLiteral("Фильтр по типу: все типы...");
}

void TLogViewModel::ToggleCauseFilter()
{
    m_tag ^= kSporadicOnly;
    m_causeCaption = m_tag & kSporadicOnly ? QStringLiteral("Фильтр по COT: только спорадические...")
                                           : QStringLiteral("Фильтр по COT: все типы...");
}

void TLogViewModel::SaveToFile(const QString& fileName) const
{
    // The whole text is built first, so the file is written in a single call.
    QString text;
    for (const QString& line : m_lines)
        text += line + QStringLiteral("\r\n");
    if (!SaveTextToFile(fileName, text, false, false))
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл: ") + fileName + u'.');
}
