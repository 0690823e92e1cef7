#pragma once

#include <QString>

// What the compiler and the executor report: one message, its kind and the
// position it refers to (line and column counted from 1; 0 when none).

enum class EScriptMessageKind { Syntax, Error, Runtime };

// The fixed texts. Each has its kind; the ones with "%1" take one value.
enum class EScriptText {
    // Syntax
    Expected,            // Ожидается "%1"
    ExpectedIdentifier,
    ExpectedExpression,
    InvalidChar,         // Недопустимый символ "%1"
    UnterminatedString,
    UnterminatedComment,
    Unsupported,         // Не поддерживается: "%1"
    TooDeep,
    NumberOutOfRange,
    // Error
    UnknownName,         // Неизвестное имя "%1"
    Redeclared,          // Имя "%1" уже объявлено
    IncompatibleTypes,   // Несовместимые типы: %1 и %2
    WrongArgumentCount,  // Неверное число аргументов "%1"
    VariableExpected,
    OutsideLoop,         // "%1" вне цикла
    // Runtime
    DivisionByZero,
    IndexOutOfBounds,    // Индекс %1 вне границ %2..%3
    NilObject,
    DestroyedObject,
    InvalidCast,
    StackOverflow,
    MemoryLimit,
    StepLimit,
    TimeLimit,
    NotInteger,          // "%1" не является целым числом
    NotNumber,           // "%1" не является числом
    InvalidFormat,       // Неверный формат "%1"
    ValueOutOfRange,     // a run-time value beyond what the operation takes
};

EScriptMessageKind ScriptTextKind(EScriptText text);

// The text with its values filled in, without prefix or position.
QString ScriptText(EScriptText text, const QString& a = {}, const QString& b = {}, const QString& c = {});

class TScriptMessage
{
public:
    TScriptMessage() = default;
    TScriptMessage(EScriptMessageKind kind, QString text, int line, int column)
        : m_kind(kind), m_text(std::move(text)), m_line(line), m_column(column)
    {
    }

    EScriptMessageKind Kind() const { return m_kind; }
    const QString& Text() const { return m_text; }
    int Line() const { return m_line; }
    int Column() const { return m_column; }

    // The kind prefix, the text and, when there is a position,
    // " [строка: L, столбец: C]": the form the logs show.
    QString AsInfo() const;

private:
    EScriptMessageKind m_kind = EScriptMessageKind::Error;
    QString m_text;
    int m_line = 0;
    int m_column = 0;
};
