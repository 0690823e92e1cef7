#include "uWriter.h"

#include "Cp1251.h"
#include "FileUtils.h"
#include "V730Global.h"

#include <QFile>
#include <QFileInfo>

Writer::Writer(const QString& fileName, const Formatter& formatter)
    : m_fullName(ExeFolder() + QStringLiteral("logger/") + QFileInfo(fileName).fileName()), m_formatter(formatter)
{
    // Made with its folder and replacing the last run's file; a failure shows
    // only in that nothing is written later.
    SaveTextToFile(m_fullName, QString(), false, false);
}

void Writer::WriteEvent(LoggingEvent& event) const
{
    m_formatter.FormatEvent(event);
    QFile file(m_fullName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(Encode1251(event.Line));
}
