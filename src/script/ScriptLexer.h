#pragma once

#include "ScriptMessages.h"

#include <QString>

// Tokens of the script language. Keywords are recognised without regard to
// case; a token keeps the text as written for messages.

enum class ETok {
    End,
    Identifier,
    Integer,
    Float,
    String,
    // symbols
    LParen, RParen, LBracket, RBracket, Comma, Semicolon, Colon, Dot, DotDot, Assign,
    Eq, NotEq, Less, Greater, LessEq, GreaterEq, Plus, Minus, Star, Slash,
    // keywords
    And, Array, As, Begin, Case, Class, Const, Div, Do, DownTo, Else, EndKw, Except, Finally,
    For, Function, If, Is, Mod, Nil, Not, Of, Or, Procedure, Program, Property, Raise, Record,
    Repeat, Shl, Shr, Then, To, Try, Type, Until, Uses, Var, While, Xor, On,
};

struct TScriptToken
{
    ETok kind = ETok::End;
    QString text;      // as written (for a string: the value)
    qint64 intValue = 0;
    double floatValue = 0;
    int line = 1;
    int column = 1;
};

// A compile failure: the one message the compiler reports.
struct EScriptCompileError
{
    TScriptMessage message;
};

[[noreturn]] void ThrowCompileError(EScriptText text, int line, int column, const QString& a = {},
                                    const QString& b = {});

class TScriptLexer
{
public:
    explicit TScriptLexer(QString text);

    // The next token; raises EScriptCompileError on a lexical fault.
    TScriptToken Next();

private:
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }
    void advance();
    void skipBlanksAndComments();
    TScriptToken number();
    TScriptToken stringLiteral();
    TScriptToken word();
    TScriptToken symbol();

    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_column = 1;
};

// Words the language reserves but this engine refuses ("with", "goto", ...):
// the parser reports them as not supported where they begin a construct.
bool IsRefusedWord(const QString& word);
