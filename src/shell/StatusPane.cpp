/*
 * Draws a status bar label whose text is shortened to the width it has at the moment. ShownText is
 * the one place that computes the cut; painting draws its result and FullTextTip compares it with
 * the whole text, so the tip and the drawing agree. The size hints ask for the preferred width but
 * let the layout go lower.
 */
#include "StatusPane.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {

// Room for an ellipsis and a letter or two, or the link glyph.
constexpr int kMinimumWidth = 16;

} // namespace

TStatusPane::TStatusPane(int preferredWidth, Qt::TextElideMode elideMode, QWidget* parent)
    : QLabel(parent), m_preferredWidth(preferredWidth), m_elideMode(elideMode)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TStatusPane::SetPreferredWidth(int width)
{
    m_preferredWidth = width;
    updateGeometry();
}

QRect TStatusPane::textRect() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString TStatusPane::ShownText() const
{
    return fontMetrics().elidedText(text(), m_elideMode, textRect().width());
}

QString TStatusPane::FullTextTip() const
{
    return ShownText() == text() ? QString() : text();
}

QSize TStatusPane::sizeHint() const
{
    const QSize own = QLabel::sizeHint();
    return m_preferredWidth < 0 ? own : QSize(m_preferredWidth, own.height());
}

QSize TStatusPane::minimumSizeHint() const
{
    // A pane that wants less than the minimum keeps its own width: 120 gives 16, while 10 stays
    // 10.
    return QSize(std::min(kMinimumWidth, sizeHint().width()), QLabel::minimumSizeHint().height());
}

bool TStatusPane::event(QEvent* event)
{
    // A tooltip set explicitly takes precedence over the automatic one.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty())
        return QLabel::event(event);
    const QString tip = FullTextTip();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    return true;
}

void TStatusPane::paintEvent(QPaintEvent* event)
{
    // Pictures and empty panes need no cutting.
    if (!pixmap().isNull() || text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), ShownText(), foregroundRole());
}
