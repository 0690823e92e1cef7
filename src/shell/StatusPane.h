#pragma once

#include <QLabel>

// A pane of the main window's status bar. It asks for its preferred width
// but yields down to a small minimum when the window is narrow, cutting its
// text where it is drawn (so the cut always matches the width the bar gave
// it); a cut text is shown whole in the tooltip. Panes never overlap, since
// none insists on more room than the bar has.
class TStatusPane final : public QLabel
{
    Q_OBJECT

public:
    // A preferred width below 0: the text's own width.
    TStatusPane(int preferredWidth, Qt::TextElideMode elideMode, QWidget* parent = nullptr);

    int PreferredWidth() const { return m_preferredWidth; }
    void SetPreferredWidth(int width);
    // The text as drawn at the pane's present width.
    QString ShownText() const;
    // The whole text while it is cut; empty while it fits.
    QString FullTextTip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;

    int m_preferredWidth;
    const Qt::TextElideMode m_elideMode;
};
