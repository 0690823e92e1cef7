#pragma once

#include "ScriptEngine.h"

#include <QStringList>

// A host unit for the script tests: Out(V) records V as text, so a script
// shows what it computed.
TScriptUnit ScriptTestUnit(QStringList& out);

struct TScriptOutcome
{
    QString compileMessage; // the compile error rendered, or empty
    TScriptRunResult result;
    QStringList out;

    // The run's message rendered, or empty.
    QString runMessage() const
    {
        return result.State == EScriptRunState::Failed ? result.Message.AsInfo() : QString();
    }
};

// Compiles and runs with the test unit.
TScriptOutcome RunScript(const QString& text, const TScriptExecuteOptions& options = {});
