#pragma once

#include "V730Debug.h"

#include <QList>
#include <QString>
#include <QStringList>

// The popup menu of the log pane (mnuDebug) without its widgets: which
// journal item carries the check mark, and what choosing an item does to the
// journal. "Панель ЛОГа" hiding the pane switches the journal off as well.
class TPortJournalMenu
{
public:
    struct TItem
    {
        QString Name;
        QString Caption;
        QString Shortcut;
        bool Group = false;  // one of the check group
        bool Visible = true;
    };

    // The items in menu order.
    static const QList<TItem>& Items();
    static const QString Clear;
    static const QString NoJournal;
    static const QString Hex;
    static const QString Ascii;
    static const QString Decimal;
    static const QString HexAscii;
    static const QString Save;
    static const QString Copy;
    // The save dialog's.
    static const QString SaveTitle;
    static const QString SaveFilter;

    explicit TPortJournalMenu(TV730Debug& journal) : m_journal(journal) {}

    // The group item with the check mark.
    const QString& Checked() const { return m_checked; }
    // A group item: the check mark moves to it and the journal follows (off,
    // or on in the item's format). True when the pane must be shown.
    bool Choose(const QString& name);
    // The pane was hidden.
    void PaneHidden() { Choose(NoJournal); }

    // Writes the lines as Windows-1251 text with CR LF, atomically; empty on
    // success, else the message to show.
    static QString SaveLines(const QStringList& lines, const QString& fileName);

private:
    TV730Debug& m_journal;
    QString m_checked = NoJournal;
};
