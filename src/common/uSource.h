#pragma once

#include "uWriter.h"

#include <QString>

// A named log source with a level threshold. Its events go to its own writer
// and, while the sources on the way are additive, to the writers of its
// parents.
//
// Messages are free text written as they are: callers never pass a password,
// a password digest, a key or any other secret in them (log that an action
// happened, never its secret arguments).
class Source
{
public:
    // No parent, additive, threshold LogLevelInherited. The writer is not
    // owned and may be null.
    Source(QString name, Writer* writer);

    const QString& Name() const { return m_name; }
    // Returns the previous parent. The parent is not owned.
    Source* SetParent(Source* parent);
    Source* GetParent() const { return m_parent; }
    void SetLevel(quint8 threshold) { m_level = threshold; }
    quint8 GetLevel() const { return m_level; }
    void SetAdditive(bool additive) { m_additive = additive; }
    bool GetAdditive() const { return m_additive; }

    // The first threshold not above LogLevelTrace on this source or up its
    // parent chain; LogLevelInherited when there is none.
    quint8 GetEffectiveLevel() const;
    bool IsEnabledFor(quint8 level) const;

    // Log at their level when enabled for it.
    void Fatal(const QString& text);
    void Error(const QString& text);
    void Info(const QString& text);
    void Debug(const QString& text);
    // Logs unconditionally: one event stamped with the current local time.
    void Log(quint8 level, const QString& text);

private:
    void logIfEnabled(quint8 level, const QString& text);

    QString m_name;
    Writer* m_writer;
    Source* m_parent = nullptr;
    bool m_additive = true;
    quint8 m_level = LogLevelInherited;
};
