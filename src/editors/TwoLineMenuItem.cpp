/*
 * Shows a menu entry as two stacked lines of text, through a widget that the action creates for
 * each menu it is placed in. The widget keeps no text of its own: it measures and paints from the
 * action's two lines and enabled state, and a left click closes the enclosing menus and then
 * triggers the action.
 */
#include "TwoLineMenuItem.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

constexpr int kTextLeft = 6;

class TTwoLineItemWidget final : public QWidget
{
public:
    TTwoLineItemWidget(TTwoLineMenuItem& item, QWidget* parent) : QWidget(parent), m_item(item)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

    // Wide enough for the longer line plus the margin on both sides; a font 16 pixels high gives 2
    // * (16 + 6) = 44, so 22 per line.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int width =
            std::max(metrics.horizontalAdvance(m_item.FirstLine()), metrics.horizontalAdvance(m_item.SecondLine()));
        return {width + 2 * kTextLeft, 2 * (metrics.height() + 6)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool hot = underMouse() && m_item.isEnabled();
        // The menu's own background shows through unless the item is hot.
        if (hot)
            painter.fillRect(rect(), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(m_item.isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       hot ? QPalette::HighlightedText : QPalette::WindowText));
        const int half = height() / 2;
        const QRect upper(kTextLeft, 0, width() - kTextLeft, half);
        // The lower half takes the odd pixel: a height of 45 splits into 22 and 23.
        const QRect lower(kTextLeft, half, width() - kTextLeft, height() - half);
        painter.drawText(upper, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_item.FirstLine());
        painter.drawText(lower, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_item.SecondLine());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The pressed widget still gets the release after the pointer has left it, so dragging off
        // the entry before letting go cancels the click.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) ||
            !m_item.isEnabled())
            return;
        // The menu closes first, as it does for its own items.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(up))
                menu->close();
        m_item.trigger();
    }

private:
    // Held by reference, so the action must outlive the widget.
    TTwoLineMenuItem& m_item;
};

} // namespace

TTwoLineMenuItem::TTwoLineMenuItem(const QString& firstLine, const QString& secondLine, QObject* parent)
    : QWidgetAction(parent), m_firstLine(firstLine), m_secondLine(secondLine)
{
    setText(firstLine + u' ' + secondLine);
}

QWidget* TTwoLineMenuItem::createWidget(QWidget* parent)
{
    return new TTwoLineItemWidget(*this, parent);
}
