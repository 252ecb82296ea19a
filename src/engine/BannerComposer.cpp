/*
 * Turns the signals of the connection and the scans into the banner's text, flashing and
 * visibility. An attempt sets it flashing, a started scan stops that, and an attempt given up
 * hides it. Some signals change only part of this state and rely on what the earlier ones left.
 * The banner is held by reference and must outlive this object.
 */
#include "BannerComposer.h"

#include "model/StatusBanner.h"
#include "radio/RadioConnection.h"
#include "scans/ScanController.h"

#include <QFileInfo>

BannerComposer::BannerComposer(StatusBanner &banner, const RadioConnection &connection,
                               const ScanController &scans, QObject *parent)
    : QObject(parent), m_banner(banner)
{
    connect(&connection, &RadioConnection::attemptStarted, this, [this] {
        m_banner.hide();
        m_banner.setText(QStringLiteral("Connecting - Step 1....."));
        m_banner.setFlashing(true);
    });
    // Only the text changes here and in the wait for a retry; the flashing begun with the attempt
    // goes on.
    connect(&connection, &RadioConnection::loggedIn, this,
            [this] { m_banner.setText(QStringLiteral("Test Running.....")); });
    connect(&connection, &RadioConnection::waitingToRetry, this,
            [this] { m_banner.setText(QStringLiteral("Connect Failed - Waiting.....")); });
    // An attempt given up leaves nothing of it on show.
    const auto attemptAbandoned = [this] {
        m_banner.setFlashing(false);
        m_banner.hide();
    };
    connect(&connection, &RadioConnection::portFailed, this, attemptAbandoned);
    connect(&connection, &RadioConnection::returnedToIdle, this, attemptAbandoned);

    connect(&scans, &ScanController::scanStarted, this, [this] {
        m_banner.setText(QStringLiteral("Active Scan"));
        m_banner.setFlashing(false);
    });
    connect(&scans, &ScanController::stoppingAfterPass, this, [this] {
        m_banner.setText(QStringLiteral("Quitting After Loop"));
        m_banner.setFlashing(true);
    });
    // The text is left alone, so the last one stands still until a saved recording's name or
    // another text replaces it.
    connect(&scans, &ScanController::scanEnded, this, [this] {
        m_banner.setFlashing(false);
        m_banner.show();
    });
    connect(&scans, &ScanController::recordingSaved, this, &BannerComposer::showName);
    connect(&scans, &ScanController::recordingOpened, this, &BannerComposer::showName);
}

void BannerComposer::showName(const QString &path)
{
    // The directory is dropped: /data/night.dat shows as night.dat.
    showNotice(QFileInfo(path).fileName());
}

void BannerComposer::showNotice(const QString &text)
{
    // The text goes in first, so that showing the banner does not bring up the old one.
    m_banner.setText(text);
    m_banner.show();
}

void BannerComposer::updateNotice(const QString &text)
{
    m_banner.setText(text);
}

void BannerComposer::hideNotice()
{
    m_banner.hide();
}

void BannerComposer::stopFlashing()
{
    m_banner.setFlashing(false);
}
