#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The program's own failures: Russian message texts, raised where the failure
// is found and shown by the window that started the action. The class names
// are the established ones, typos included, because callers catch by them.

class EVX730Excetion : public std::exception
{
public:
    explicit EVX730Excetion(QString message = {}) : m_message(std::move(message)) {}

    const QString& Message() const noexcept { return m_message; }
    void SetMessage(QString message);

    // UTF-8 form of the message, for code that only knows std::exception.
    const char* what() const noexcept override { return m_utf8.isNull() ? "" : m_utf8.constData(); }

private:
    void refreshUtf8() { m_utf8 = m_message.toUtf8(); }

    QString m_message;
    QByteArray m_utf8 = m_message.toUtf8();
};

class EVX730InvalidVersionExcetion : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

class EVX730AuthExcetion : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

class EVX730AbortUserExcetion : public EVX730Excetion
{
public:
    EVX730AbortUserExcetion() : EVX730Excetion(AbortText()) {}
    using EVX730Excetion::EVX730Excetion;

    static QString AbortText() { return QStringLiteral("Операция прервана пользователем"); }
};

class EVX730FileNotExistsExcetion : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

class EVX730AccessDenied : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

class EVX730UnsupportedFunction : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// An operation that only a connected controller can do, refused while the
// program edits a local configuration file. Its text says all the user
// needs: the error box shows it in place of the failed action's context.
class EVX730LocalConfigExcetion : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// The silent abort: an exception that unwinds an action without any message.
// The program-wide display of uncaught exceptions shows nothing for it or for
// its descendants.
class EAbort : public std::exception
{
public:
    explicit EAbort(QString message = {}) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that does not convert to the number, date or time asked for.
class EConvertError : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// Puts the description of the failed action in front of the exception's
// message, in place, so that a re-raised exception carries it on. Version and
// abort exceptions are left alone: their own texts are what the user must see.
void AddErrorContext(EVX730Excetion& e, const QString& context);
