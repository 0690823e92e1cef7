/*
 * Filters messages by level and hands those that pass to the writers along the parent chain. The
 * threshold is tested once, for the source that was called; Log then walks up without asking the
 * parents' thresholds.
 */
#include "uSource.h"

Source::Source(QString name, Writer* writer) : m_name(std::move(name)), m_writer(writer) {}

Source* Source::SetParent(Source* parent)
{
    // Starting at the new parent itself, the walk also catches a source made its own parent.
    for (const Source* p = parent; p != nullptr; p = p->m_parent)
        Q_ASSERT_X(p != this, "Source::SetParent", "a source cannot be its own ancestor");
    return std::exchange(m_parent, parent);
}

quint8 Source::GetEffectiveLevel() const
{
    for (const Source* s = this; s != nullptr; s = s->m_parent)
        if (s->m_level <= LogLevelTrace)
            return s->m_level;
    return LogLevelInherited;
}

bool Source::IsEnabledFor(quint8 level) const
{
    // Lower numbers are more severe: threshold 6 passes level 3 and stops 7. With no threshold set
    // anywhere the value is 9, which passes every level up to 8.
    return GetEffectiveLevel() >= level;
}

void Source::Fatal(const QString& text) { logIfEnabled(LogLevelFatal, text); }
void Source::Error(const QString& text) { logIfEnabled(LogLevelError, text); }
void Source::Info(const QString& text) { logIfEnabled(LogLevelInfo, text); }
void Source::Debug(const QString& text) { logIfEnabled(LogLevelDebug, text); }

void Source::logIfEnabled(quint8 level, const QString& text)
{
    if (IsEnabledFor(level))
        Log(level, text);
}

void Source::Log(quint8 level, const QString& text)
{
    LoggingEvent event(level, m_name, text, TDateTime::Now());
    // A source that is not additive still writes to its own writer before the walk ends.
    for (const Source* s = this; s != nullptr; s = s->m_additive ? s->m_parent : nullptr)
        if (s->m_writer != nullptr)
            s->m_writer->WriteEvent(event);
}
