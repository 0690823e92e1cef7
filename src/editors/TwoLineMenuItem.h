#pragma once

#include <QWidgetAction>

// A popup item whose caption takes two lines: twice the height of an item,
// the first line in the upper half and the second in the lower one.
class TTwoLineMenuItem final : public QWidgetAction
{
public:
    TTwoLineMenuItem(const QString& firstLine, const QString& secondLine, QObject* parent);

    const QString& FirstLine() const { return m_firstLine; }
    const QString& SecondLine() const { return m_secondLine; }

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QString m_firstLine;
    QString m_secondLine;
};
