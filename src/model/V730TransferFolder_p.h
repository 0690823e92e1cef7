#pragma once

#include "V730Exception.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A folder of its own in the system's temporary folder for files that go to
// or come from the controller; removed with what it holds however the
// transfer ends. Inside the model only.
class TTransferFolder
{
public:
    // failureText holds "%1", the folder name that could not be made.
    explicit TTransferFolder(const char* failureText) : m_dir(QDir::tempPath() + QStringLiteral("/usfXXXXXX"))
    {
        if (!m_dir.isValid())
            throw EVX730Excetion(QString::fromUtf8(failureText).arg(QDir::tempPath() + QStringLiteral("/usf")));
    }

    QString Folder() const { return m_dir.path() + u'/'; }

private:
    QTemporaryDir m_dir;
};
