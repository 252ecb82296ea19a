/*
 * Connects the banner's signals to a line box: new text is shortened to the room inside the box
 * and shown, visibility requests go straight to the box, and flashing starts or stops a timer that
 * turns the box's visibility over at each timeout.
 */
#include "StatusBannerView.h"

#include "model/StatusBanner.h"
#include "platform/DisplayOnlyText.h"
#include "platform/ProgramTime.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace {
constexpr int FlashMs = 750;
// A line box keeps this much room beside its text, and one pixel for the
// cursor after it; text that needs more is scrolled, its start out of view.
constexpr int LineBoxTextMargin = 2;
constexpr int CursorWidth = 1;
}  // namespace

StatusBannerView::StatusBannerView(const StatusBanner &banner, QLineEdit *box, QWidget *focusTarget,
                                   const ProgramTime &time, QObject *parent)
    : QObject(parent), m_box(box), m_flash(time.createTimer(this, QStringLiteral("tmrFlash"), FlashMs))
{
    makeDisplayOnly(m_box, focusTarget, {});
    // isHidden() is the box's own state; isVisible() would also be false while the window is
    // hidden, and the blinking would then not alternate.
    connect(m_flash, &QTimer::timeout, this, [this] { m_box->setHidden(!m_box->isHidden()); });
    connect(&banner, &StatusBanner::textChanged, this, &StatusBannerView::showText);
    connect(&banner, &StatusBanner::visibilityRequested, m_box, &QWidget::setVisible);
    connect(&banner, &StatusBanner::flashingChanged, this, [this](bool on) {
        if (on)
            m_flash->start();
        else
            m_flash->stop();
    });
}

void StatusBannerView::showText(const QString &text)
{
    const QString shown = m_box->fontMetrics().elidedText(text, Qt::ElideMiddle, textRoom());
    m_box->setText(shown);
    // Text that fits clears the tooltip, so none is left from a longer text before it.
    m_box->setToolTip(shown == text ? QString() : text);
}

int StatusBannerView::textRoom() const
{
    QStyleOptionFrame frame;
    frame.initFrom(m_box);
    frame.rect = m_box->rect();
    frame.lineWidth =
        m_box->hasFrame() ? m_box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, m_box) : 0;
    const QRect contents = m_box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, m_box);
    const QMargins margins = m_box->textMargins();
    // Contents 100 wide without text margins leave 95: two pixels go on each side and one to the
    // cursor.
    return contents.width() - margins.left() - margins.right() - 2 * LineBoxTextMargin - CursorWidth;
}
