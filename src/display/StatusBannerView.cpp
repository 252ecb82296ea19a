#include "StatusBannerView.h"

#include "model/StatusBanner.h"
#include "platform/DisplayOnlyText.h"
#include "platform/ProgramTime.h"

#include <QLineEdit>
#include <QTimer>

namespace {
constexpr int FlashMs = 750;
}

StatusBannerView::StatusBannerView(const StatusBanner &banner, QLineEdit *box, QWidget *focusTarget,
                                   const ProgramTime &time, QObject *parent)
    : QObject(parent), m_box(box), m_flash(time.createTimer(this, QStringLiteral("tmrFlash"), FlashMs))
{
    makeDisplayOnly(m_box, focusTarget, {});
    connect(m_flash, &QTimer::timeout, this, [this] { m_box->setHidden(!m_box->isHidden()); });
    connect(&banner, &StatusBanner::textChanged, m_box, &QLineEdit::setText);
    connect(&banner, &StatusBanner::visibilityRequested, m_box, &QWidget::setVisible);
    connect(&banner, &StatusBanner::flashingChanged, this, [this](bool on) {
        if (on)
            m_flash->start();
        else
            m_flash->stop();
    });
}
