#pragma once

#include "ScriptEngine.h"

#include <QStringList>

#include <vector>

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

// A script and what it writes through Out, the lines joined by "|".
struct TScriptOutputCase
{
    const char* name;
    const char* script;
    const char* out;
};
// Each script compiles and runs without a message and writes its lines.
void ExpectOutputs(const std::vector<TScriptOutputCase>& cases);

// A script and the message its run ends with.
struct TScriptFaultCase
{
    const char* script;
    const char* message;
};
void ExpectRunMessages(const std::vector<TScriptFaultCase>& cases);
