/*
 * Keeps the Russian wording and the kind of every script message in one table and builds the final
 * texts from it. ScriptTextKind and ScriptText both find their row through row(), which uses the
 * enum value as the index, so the table depends on the order of EScriptText. AsInfo() then puts a
 * heading for the kind before a finished message and the position after it.
 */
#include "ScriptMessages.h"

namespace {

struct TTextRow
{
    // Repeats the id of the row only so that row() can check the order.
    EScriptText text;
    EScriptMessageKind kind;
    // May hold %1 to %3, filled from a, b and c of ScriptText.
    const char16_t* pattern;
};

// Rows must stand in the order of EScriptText without gaps. A new id has to go to the same place
// in both, or the rows after it shift.
const TTextRow kTexts[] = {
    {EScriptText::Expected, EScriptMessageKind::Syntax, u"Ожидается \"%1\""},
    {EScriptText::ExpectedIdentifier, EScriptMessageKind::Syntax, u"Ожидается идентификатор"},
    {EScriptText::ExpectedExpression, EScriptMessageKind::Syntax, u"Ожидается выражение"},
    {EScriptText::InvalidChar, EScriptMessageKind::Syntax, u"Недопустимый символ \"%1\""},
    {EScriptText::UnterminatedString, EScriptMessageKind::Syntax, u"Незавершенная строка"},
    {EScriptText::UnterminatedComment, EScriptMessageKind::Syntax, u"Незавершенный комментарий"},
    {EScriptText::Unsupported, EScriptMessageKind::Syntax, u"Не поддерживается: \"%1\""},
    {EScriptText::TooDeep, EScriptMessageKind::Syntax, u"Слишком глубокая вложенность"},
    {EScriptText::NumberOutOfRange, EScriptMessageKind::Syntax, u"Число вне допустимого диапазона"},
    {EScriptText::UnknownName, EScriptMessageKind::Error, u"Неизвестное имя \"%1\""},
    {EScriptText::Redeclared, EScriptMessageKind::Error, u"Имя \"%1\" уже объявлено"},
    {EScriptText::IncompatibleTypes, EScriptMessageKind::Error, u"Несовместимые типы: %1 и %2"},
    {EScriptText::WrongArgumentCount, EScriptMessageKind::Error, u"Неверное число аргументов \"%1\""},
    {EScriptText::VariableExpected, EScriptMessageKind::Error, u"Ожидается переменная"},
    {EScriptText::OutsideLoop, EScriptMessageKind::Error, u"\"%1\" вне цикла"},
    {EScriptText::DivisionByZero, EScriptMessageKind::Runtime, u"Деление на ноль"},
    {EScriptText::IndexOutOfBounds, EScriptMessageKind::Runtime, u"Индекс %1 вне границ %2..%3"},
    {EScriptText::NilObject, EScriptMessageKind::Runtime, u"Обращение к объекту nil"},
    {EScriptText::DestroyedObject, EScriptMessageKind::Runtime, u"Обращение к уничтоженному объекту"},
    {EScriptText::InvalidCast, EScriptMessageKind::Runtime, u"Неверное приведение типа"},
    {EScriptText::StackOverflow, EScriptMessageKind::Runtime, u"Переполнение стека вызовов"},
    {EScriptText::MemoryLimit, EScriptMessageKind::Runtime, u"Превышен предел памяти сценария"},
    {EScriptText::StepLimit, EScriptMessageKind::Runtime, u"Превышен предел шагов выполнения"},
    {EScriptText::TimeLimit, EScriptMessageKind::Runtime, u"Превышено время выполнения сценария"},
    {EScriptText::NotInteger, EScriptMessageKind::Runtime, u"\"%1\" не является целым числом"},
    {EScriptText::NotNumber, EScriptMessageKind::Runtime, u"\"%1\" не является числом"},
    {EScriptText::InvalidFormat, EScriptMessageKind::Runtime, u"Неверный формат \"%1\""},
    {EScriptText::ValueOutOfRange, EScriptMessageKind::Runtime, u"Число вне допустимого диапазона"},
};

// Q_ASSERT is normally active only in debug builds; a release build would return the wrong row
// without notice.
const TTextRow& row(EScriptText text)
{
    const auto& r = kTexts[int(text)];
    Q_ASSERT(r.text == text);
    return r;
}

} // namespace

EScriptMessageKind ScriptTextKind(EScriptText text)
{
    return row(text).kind;
}

QString ScriptText(EScriptText text, const QString& a, const QString& b, const QString& c)
{
    // Filled by hand: the values are script text and may hold "%".
    const QString pattern = QString::fromUtf16(row(text).pattern);
    QString result;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // One pass over the pattern, so a "%1" inside an inserted value is not expanded again. A
        // "%" without a digit from 1 to 3 after it is copied as it stands. IndexOutOfBounds with
        // 5, 0 and 3 gives "Индекс 5 вне границ 0..3".
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'3') {
            const QChar n = pattern[++i];
            result += n == u'1' ? a : n == u'2' ? b : c;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

QString TScriptMessage::AsInfo() const
{
    QString prefix;
    switch (m_kind) {
    case EScriptMessageKind::Syntax: prefix = QStringLiteral("Синтаксическая ошибка: "); break;
    case EScriptMessageKind::Error: prefix = QStringLiteral("Ошибка: "); break;
    case EScriptMessageKind::Runtime: prefix = QStringLiteral("Ошибка при выполнении: "); break;
    }
    QString info = prefix + m_text;
    // Lines count from 1, so 0 means that no position is known and the suffix is left out. arg()
    // runs on the suffix alone, which keeps a "%" in the message text from being taken for a
    // placeholder.
    if (m_line > 0)
        info += QStringLiteral(" [строка: %1, столбец: %2]").arg(m_line).arg(m_column);
    return info;
}
