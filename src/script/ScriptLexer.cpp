/*
 * Splits script source into tokens, one per call of Next(). Next() skips blanks and comments, then
 * chooses a reader from the first character left. The readers share one cursor, m_pos, with m_line
 * and m_column beside it, and the three move only in advance(), so positions stay right as long as
 * nothing else changes m_pos. Each reader stores the position in its token before it consumes
 * text. A lexical fault leaves by ThrowCompileError, and the end of the text gives an End token
 * however often Next() is called.
 */
#include "ScriptLexer.h"

#include "ScriptValue.h"

#include <QHash>

#include <cmath>
#include <limits>

// Kind and wording are looked up from the same id, so a caller cannot pair a text with the wrong
// kind. Only two values are passed on, so a pattern that uses %3 would show nothing there.
void ThrowCompileError(EScriptText text, int line, int column, const QString& a, const QString& b)
{
    throw EScriptCompileError {TScriptMessage(ScriptTextKind(text), ScriptText(text, a, b), line, column)};
}

namespace {

// Keys must be lower case, because word() lowers the text before the lookup. The map is built
// once, on the first call.
const QHash<QString, ETok>& keywords()
{
    static const QHash<QString, ETok> map {
        {QStringLiteral("and"), ETok::And},         {QStringLiteral("array"), ETok::Array},
        {QStringLiteral("as"), ETok::As},           {QStringLiteral("begin"), ETok::Begin},
        {QStringLiteral("case"), ETok::Case},       {QStringLiteral("class"), ETok::Class},
        {QStringLiteral("const"), ETok::Const},     {QStringLiteral("div"), ETok::Div},
        {QStringLiteral("do"), ETok::Do},           {QStringLiteral("downto"), ETok::DownTo},
        {QStringLiteral("else"), ETok::Else},       {QStringLiteral("end"), ETok::EndKw},
        {QStringLiteral("except"), ETok::Except},   {QStringLiteral("finally"), ETok::Finally},
        {QStringLiteral("for"), ETok::For},         {QStringLiteral("function"), ETok::Function},
        {QStringLiteral("if"), ETok::If},           {QStringLiteral("is"), ETok::Is},
        {QStringLiteral("mod"), ETok::Mod},         {QStringLiteral("nil"), ETok::Nil},
        {QStringLiteral("not"), ETok::Not},         {QStringLiteral("of"), ETok::Of},
        {QStringLiteral("or"), ETok::Or},           {QStringLiteral("procedure"), ETok::Procedure},
        {QStringLiteral("program"), ETok::Program}, {QStringLiteral("property"), ETok::Property},
        {QStringLiteral("raise"), ETok::Raise},     {QStringLiteral("record"), ETok::Record},
        {QStringLiteral("repeat"), ETok::Repeat},   {QStringLiteral("shl"), ETok::Shl},
        {QStringLiteral("shr"), ETok::Shr},         {QStringLiteral("then"), ETok::Then},
        {QStringLiteral("to"), ETok::To},           {QStringLiteral("try"), ETok::Try},
        {QStringLiteral("type"), ETok::Type},       {QStringLiteral("until"), ETok::Until},
        {QStringLiteral("uses"), ETok::Uses},       {QStringLiteral("var"), ETok::Var},
        {QStringLiteral("while"), ETok::While},     {QStringLiteral("xor"), ETok::Xor},
        {QStringLiteral("on"), ETok::On},
    };
    return map;
}

// ASCII letters only: a Cyrillic or accented letter outside strings and comments reaches symbol()
// and is reported as an invalid character. The null character that at() gives past the end fails
// this test too, so loops built on it need no bounds check.
bool isIdentStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// Narrower than QChar::isDigit(), which also accepts the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Gives -1 for anything that is not a hex digit, the null character past the end included, so
// "hexValue(...) >= 0" can serve as a loop condition.
int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

// These words are not in keywords(), so the lexer delivers them as plain identifiers and a caller
// has to ask here. The list must stay in lower case to match the lowered word.
bool IsRefusedWord(const QString& word)
{
    static const QStringList words {
        QStringLiteral("unit"),      QStringLiteral("with"),      QStringLiteral("goto"),
        QStringLiteral("asm"),       QStringLiteral("in"),        QStringLiteral("label"),
        QStringLiteral("set"),       QStringLiteral("file"),      QStringLiteral("interface"),
        QStringLiteral("implementation"), QStringLiteral("constructor"), QStringLiteral("destructor"),
        QStringLiteral("inherited"), QStringLiteral("packed"),    QStringLiteral("object"),
        QStringLiteral("forward"),   QStringLiteral("overload"),  QStringLiteral("virtual"),
        QStringLiteral("override"),  QStringLiteral("abstract"),  QStringLiteral("dynamic"),
        QStringLiteral("char"),      QStringLiteral("threadvar"), QStringLiteral("resourcestring"),
    };
    return words.contains(word.toLower());
}

TScriptLexer::TScriptLexer(QString text) : m_text(std::move(text)) {}

// Needs m_pos to be inside the text. The index has already moved when at(m_pos) is read, so that
// is the character after c. In CR LF the CR changes neither line nor column and the LF starts the
// new line, so the pair counts once.
void TScriptLexer::advance()
{
    const QChar c = m_text[m_pos++];
    // CR LF, LF and CR each end a line.
    if (c == u'\n' || (c == u'\r' && at(m_pos) != u'\n')) {
        ++m_line;
        m_column = 1;
    } else if (c != u'\r') {
        ++m_column;
    }
}

void TScriptLexer::skipBlanksAndComments()
{
    for (;;) {
        const QChar c = at(m_pos);
        // The bounds check matters: past the end at() gives code 0, which would pass as a blank
        // and make advance() read outside the text.
        if (m_pos < m_text.size() && c.unicode() <= 32) {
            advance();
        } else if (c == u'/' && at(m_pos + 1) == u'/') {
            // Stops before the line break, which the next round takes as a blank, so the line is
            // counted in one place.
            while (m_pos < m_text.size() && at(m_pos) != u'\n' && at(m_pos) != u'\r')
                advance();
        } else if (c == u'{' || (c == u'(' && at(m_pos + 1) == u'*')) {
            // Kept so that an unterminated comment is reported where it opens and not at the end
            // of the text.
            const int line = m_line, column = m_column;
            const bool brace = c == u'{';
            if (brace && at(m_pos + 1) == u'$')
                ThrowCompileError(EScriptText::Unsupported, line, column, QStringLiteral("{$"));
            // Both characters of "(*" are consumed before the search for the end, so in "(*)" the
            // star of the opener cannot also close the comment.
            advance();
            if (!brace)
                advance();
            // Comments do not nest. Only the closer that matches the opener counts, so "*)" inside
            // braces is plain text.
            for (;;) {
                if (m_pos >= m_text.size())
                    ThrowCompileError(EScriptText::UnterminatedComment, line, column);
                if (brace && at(m_pos) == u'}') {
                    advance();
                    break;
                }
                if (!brace && at(m_pos) == u'*' && at(m_pos + 1) == u')') {
                    advance();
                    advance();
                    break;
                }
                advance();
            }
        } else {
            return;
        }
    }
}

TScriptToken TScriptLexer::Next()
{
    skipBlanksAndComments();
    if (m_pos >= m_text.size()) {
        // A default token already has the kind End, so only its position is filled in.
        TScriptToken t;
        t.line = m_line;
        t.column = m_column;
        return t;
    }
    // A sign or a leading dot does not start a number: "-5" becomes Minus and Integer, ".5"
    // becomes Dot and Integer.
    const QChar c = at(m_pos);
    if (isIdentStart(c))
        return word();
    if (isDigit(c) || c == u'$')
        return number();
    if (c == u'\'' || c == u'#')
        return stringLiteral();
    return symbol();
}

TScriptToken TScriptLexer::word()
{
    TScriptToken t;
    t.line = m_line;
    t.column = m_column;
    const qsizetype start = m_pos;
    while (isIdentStart(at(m_pos)) || isDigit(at(m_pos)))
        advance();
    t.text = m_text.mid(start, m_pos - start);
    // Only the lookup uses lower case: "BEGIN" gives ETok::Begin while the token text stays
    // "BEGIN".
    t.kind = keywords().value(t.text.toLower(), ETok::Identifier);
    return t;
}

TScriptToken TScriptLexer::number()
{
    TScriptToken t;
    t.line = m_line;
    t.column = m_column;
    const qsizetype start = m_pos;
    t.kind = ETok::Integer;
    if (at(m_pos) == u'$') {
        advance();
        if (hexValue(at(m_pos)) < 0)
            ThrowCompileError(EScriptText::InvalidChar, t.line, t.column, QStringLiteral("$"));
        quint64 value = 0;
        int digits = 0;
        // Leading zeros are skipped without being counted, so only significant digits are limited
        // to sixteen. "$00FF" counts two digits and gives 15 * 16 + 15 = 255.
        for (; hexValue(at(m_pos)) >= 0; advance()) {
            // Sixteen digits fill the 64 bits ($FFFFFFFFFFFFFFFF is -1).
            if (value == 0 && at(m_pos) == u'0')
                continue;
            if (++digits > 16) {
                while (hexValue(at(m_pos)) >= 0)
                    advance();
                ThrowCompileError(EScriptText::NumberOutOfRange, t.line, t.column);
            }
            value = value * 16 + quint64(hexValue(at(m_pos)));
        }
        t.intValue = qint64(value);
        t.text = m_text.mid(start, m_pos - start);
        return t;
    }
    while (isDigit(at(m_pos)))
        advance();
    // "1..5" is a range, not the number "1.".
    if (at(m_pos) == u'.' && isDigit(at(m_pos + 1))) {
        t.kind = ETok::Float;
        advance();
        while (isDigit(at(m_pos)))
            advance();
    }
    // The exponent is taken only when a digit follows, directly or after a sign. "2e+3" is one
    // Float, while "2e" is the Integer 2 followed by the identifier "e".
    if ((at(m_pos) == u'e' || at(m_pos) == u'E')
        && (isDigit(at(m_pos + 1)) || ((at(m_pos + 1) == u'+' || at(m_pos + 1) == u'-') && isDigit(at(m_pos + 2))))) {
        t.kind = ETok::Float;
        advance();
        if (!isDigit(at(m_pos)))
            advance();
        while (isDigit(at(m_pos)))
            advance();
    }
    t.text = m_text.mid(start, m_pos - start);
    bool ok = false;
    // The text holds no sign here, so the largest decimal literal is 9223372036854775807. A larger
    // one, or a Float that is not finite, ends in NumberOutOfRange.
    if (t.kind == ETok::Integer) {
        t.intValue = t.text.toLongLong(&ok);
    } else {
        t.floatValue = t.text.toDouble(&ok);
        ok = ok && std::isfinite(t.floatValue);
    }
    if (!ok)
        ThrowCompileError(EScriptText::NumberOutOfRange, t.line, t.column);
    return t;
}

// Joins quoted runs and character codes that touch each other into one token: 'a'#13'b' is a
// string of three characters. Anything else, even a blank, ends the token.
TScriptToken TScriptLexer::stringLiteral()
{
    TScriptToken t;
    t.kind = ETok::String;
    t.line = m_line;
    t.column = m_column;
    for (;;) {
        if (at(m_pos) == u'\'') {
            // The position of this run, not of the whole token, so a missing quote is reported at
            // the quote that opened it.
            const int line = m_line, column = m_column;
            advance();
            for (;;) {
                if (m_pos >= m_text.size() || at(m_pos) == u'\n' || at(m_pos) == u'\r')
                    ThrowCompileError(EScriptText::UnterminatedString, line, column);
                // A doubled quote stands for one: the first is stepped over and the second is
                // appended, so 'it''s' gives it's. A single quote ends the run.
                if (at(m_pos) == u'\'') {
                    if (at(m_pos + 1) != u'\'')
                        break;
                    advance();
                }
                t.text += at(m_pos);
                advance();
            }
            advance();
        } else if (at(m_pos) == u'#') {
            const int line = m_line, column = m_column;
            advance();
            // The cap of 1 << 20 keeps a long row of digits from overflowing, and a capped code
            // still fails the 255 test below. "#65" goes through 6 to 65, and "#$0D" gives 13.
            qint64 code = 0;
            // Tells "#0", which is valid, from a "#" without digits, since the code is 0 in both
            // cases.
            bool any = false;
            if (at(m_pos) == u'$') {
                advance();
                for (; hexValue(at(m_pos)) >= 0; advance(), any = true)
                    code = std::min<qint64>(code * 16 + hexValue(at(m_pos)), 1 << 20);
            } else {
                for (; isDigit(at(m_pos)); advance(), any = true)
                    code = std::min<qint64>(code * 10 + (at(m_pos).unicode() - u'0'), 1 << 20);
            }
            if (!any)
                ThrowCompileError(EScriptText::InvalidChar, line, column, QStringLiteral("#"));
            if (code > 255)
                ThrowCompileError(EScriptText::NumberOutOfRange, line, column);
            t.text += ScriptCharOfCode(int(code));
        } else {
            return t;
        }
    }
}

TScriptToken TScriptLexer::symbol()
{
    TScriptToken t;
    t.line = m_line;
    t.column = m_column;
    const QChar c = at(m_pos);
    const QChar n = at(m_pos + 1);
    // Consumes the symbol through advance() so that the column moves with it. The two-character
    // forms are tried before their one-character prefixes, otherwise ":=" would come out as Colon
    // and Eq.
    auto take = [&](ETok kind, int length) {
        t.kind = kind;
        t.text = m_text.mid(m_pos, length);
        for (int i = 0; i < length; ++i)
            advance();
        return t;
    };
    switch (c.unicode()) {
    case u'(': return take(ETok::LParen, 1);
    case u')': return take(ETok::RParen, 1);
    case u'[': return take(ETok::LBracket, 1);
    case u']': return take(ETok::RBracket, 1);
    case u',': return take(ETok::Comma, 1);
    case u';': return take(ETok::Semicolon, 1);
    case u':': return n == u'=' ? take(ETok::Assign, 2) : take(ETok::Colon, 1);
    case u'.': return n == u'.' ? take(ETok::DotDot, 2) : take(ETok::Dot, 1);
    case u'=': return take(ETok::Eq, 1);
    case u'<':
        if (n == u'>')
            return take(ETok::NotEq, 2);
        return n == u'=' ? take(ETok::LessEq, 2) : take(ETok::Less, 1);
    case u'>': return n == u'=' ? take(ETok::GreaterEq, 2) : take(ETok::Greater, 1);
    case u'+': return take(ETok::Plus, 1);
    case u'-': return take(ETok::Minus, 1);
    case u'*': return take(ETok::Star, 1);
    case u'/': return take(ETok::Slash, 1);
    // Reported as unsupported and not as an invalid character. ThrowCompileError does not return,
    // so the case cannot run on into the default.
    case u'@':
    case u'^': ThrowCompileError(EScriptText::Unsupported, t.line, t.column, QString(c));
    default: break;
    }
    // A character outside the basic plane takes two QChars, and the message needs both halves to
    // show it.
    QString shown(c);
    if (c.isHighSurrogate() && n.isLowSurrogate())
        shown += n;
    ThrowCompileError(EScriptText::InvalidChar, t.line, t.column, shown);
}
