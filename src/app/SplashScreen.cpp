/*
 * Runs a frameless window that serves as start-up splash and as About box. load() shows it, starts
 * the tick timer and, at start-up, runs the main window's load while the window is up. A hand-over
 * needs two things in either order: the load has returned, and a close was requested by the ticks,
 * a key, a click on a label or the window frame. closeWhenReady() tests for both, and unload() is
 * the one way out, with or without finished().
 */
#include "SplashScreen.h"

#include "platform/MessageService.h"
#include "platform/ProgramTime.h"
#include "platform/ProgressBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVersionNumber>

namespace {

// The factor multiplies the label's present size, so the proportions follow the user's font: 10
// points with a factor of 2.6 gives 26.
void scaleFont(QLabel *label, double factor, bool bold)
{
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    label->setFont(font);
}

}  // namespace

// A part the version lacks counts as 0, so 4.0 reads "Version 4.0.0".
QString splashVersionLine(const QVersionNumber &version)
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

SplashScreen::SplashScreen(const ProgramTime &time)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      m_timer1(time.createTimer(this, QStringLiteral("Timer1"), TickIntervalMs)), m_bar(new ProgressBar(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(applicationTitle());
    setFocusPolicy(Qt::StrongFocus);

    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame->setLineWidth(2);

    QLabel *ardeno = addLabel(QStringLiteral("lblArdeno"), QStringLiteral("ARDENO"));
    QLabel *corporation = addLabel(QStringLiteral("lblCorporation"), QStringLiteral("CORPORATION"));
    QLabel *product = addLabel(QStringLiteral("lblProductName"), QStringLiteral("Carrylink SS"));
    QLabel *analyzer = addLabel(QStringLiteral("lblCompanyProduct"), QStringLiteral("Spectrum Analyzer"));
    // Stays empty until load() fills in the version line.
    m_platformLabel = addLabel(QStringLiteral("lblPlatform"), QString());
    QLabel *date = addLabel(QStringLiteral("Date"), QStringLiteral("10/30/09"));
    scaleFont(ardeno, 2.6, true);
    scaleFont(corporation, 1.1, false);
    scaleFont(product, 2.0, true);
    scaleFont(analyzer, 1.5, false);
    for (QLabel *label : {ardeno, corporation, product, analyzer})
        label->setAlignment(Qt::AlignCenter);

    m_bar->setObjectName(QStringLiteral("pBar1"));
    m_bar->hide();

    auto *footer = new QHBoxLayout;
    footer->addWidget(m_platformLabel);
    footer->addStretch();
    footer->addWidget(date);

    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 18, 24, 18);
    inner->addWidget(ardeno);
    inner->addWidget(corporation);
    inner->addSpacing(18);
    inner->addWidget(product);
    inner->addWidget(analyzer);
    inner->addSpacing(18);
    inner->addLayout(footer);
    // A hidden widget takes no room in the layout, so the About box, which never shows the bar,
    // ends at the footer.
    inner->addWidget(m_bar);

    // Wide enough for the name to stand out, at any font size.
    frame->setMinimumWidth(fontMetrics().averageCharWidth() * 64);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    connect(m_timer1, &QTimer::timeout, this, &SplashScreen::onTimer1Tick);
}

QLabel *SplashScreen::addLabel(const QString &name, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(name);
    // A click lands on the label and not on this window, so eventFilter() has to watch each label
    // for it.
    label->installEventFilter(this);
    return label;
}

void SplashScreen::load(bool &aboutMode, const WindowLoader &loadMainWindow)
{
    // A second call does nothing, and neither does a first one after abandon(): the window must
    // not reappear during termination.
    if (m_loadStarted || m_closed)
        return;
    m_loadStarted = true;

    m_platformLabel->setText(
        splashVersionLine(QVersionNumber::fromString(QStringLiteral(SPECTRUMSCOPE_VERSION))));
    // Read before the caller's flag is cleared below.
    const bool atStartUp = !aboutMode;
    if (atStartUp) {
        m_bar->show();
        m_bar->setRange(1, StartUpEndCount);
        m_endCount = StartUpEndCount;
    } else {
        m_endCount = AboutEndCount;
    }
    aboutMode = false;
    // Counting from 1 while the counter is at most m_endCount gives 40 counting ticks at start-up;
    // the 41st stops the timer and requests the close.
    m_tickCounter = 1;
    m_timer1->start();

    // The size must be settled first, since the centring below uses rect().
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    activateWindow();
    // Key presses reach keyPressEvent() only while the window has the focus.
    setFocus(Qt::OtherFocusReason);

    if (atStartUp && loadMainWindow) {
        // Painted before the load, which may take a while, without running
        // any other event: a termination signal waits for the load's own
        // event loops, and then finds the window holding the settings it
        // stores on the way out.
        repaint();
        // The load can run event loops in which abandon() closes the splash, so m_closed is tested
        // again once it returns.
        const bool windowReady = !m_closed && loadMainWindow();
        if (m_closed)
            return;
        if (!windowReady) {
            unload(false);
            return;
        }
    }
    m_bar->setText(QStringLiteral(" LOADING"));
    raise();
    // Set before the call below, so a close requested during the load takes effect there.
    m_loadReturned = true;
    closeWhenReady();
}

void SplashScreen::abandon()
{
    // A repeated signal, or one after the hand-over, changes nothing.
    if (!m_closed)
        unload(false);
}

void SplashScreen::onTimer1Tick()
{
    if (m_tickCounter <= m_endCount) {
        ++m_tickCounter;
        m_bar->setValue(m_tickCounter);
        return;
    }
    m_timer1->stop();
    requestClose();
}

void SplashScreen::requestClose()
{
    // The request is only noted; during a load it stays pending until load() calls
    // closeWhenReady() itself.
    m_closeRequested = true;
    closeWhenReady();
}

// A load that shows a message runs its own event loop, in which the ticks go
// on; the main window is not ready before the load has returned.
void SplashScreen::closeWhenReady()
{
    // Testing m_closed keeps finished() from being emitted twice, for instance when a key follows
    // the last tick.
    if (!m_closed && m_loadReturned && m_closeRequested)
        unload(true);
}

void SplashScreen::unload(bool handOver)
{
    // Set first, so that from here on a close event is accepted and further requests are ignored.
    m_closed = true;
    m_timer1->stop();
    hide();
    if (handOver) {
        // Set before the signal, so that a slot calling hasFinished() already gets true.
        m_finished = true;
        emit finished();
    }
}

void SplashScreen::keyPressEvent(QKeyEvent *event)
{
    // Any key counts as a request to close, but only once load() has begun.
    event->accept();
    if (m_loadStarted)
        requestClose();
}

void SplashScreen::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // Closed by the window frame: like any early close, it waits for the load.
    event->ignore();
    if (m_loadStarted)
        requestClose();
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_loadStarted) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *label = qobject_cast<QLabel *>(watched);
        // The release must fall inside the label, so dragging off it before letting go cancels the
        // click.
        if (label && mouse->button() == Qt::LeftButton
            && label->rect().contains(mouse->position().toPoint())) {
            requestClose();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
