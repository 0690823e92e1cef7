#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs an outside tool (md5sum, openssl, base64 ...) with the given standard
// input and returns its standard output. Records a test failure when the tool
// cannot be started, runs longer than ten seconds or exits with an error.
QByteArray RunTool(const QString& program, const QStringList& arguments, const QByteArray& input);
