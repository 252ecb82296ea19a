#pragma once

#include <QObject>
#include <QString>

// The banner over the plot that tells what the link and the scan are doing
// ("Connecting - Step 1.....", "Active Scan", "Quitting After Loop"). The
// engine's banner composer alone writes it, from what the link and the
// scans say; the display shows it and makes it blink while it flashes.
class StatusBanner : public QObject {
    Q_OBJECT
public:
    explicit StatusBanner(QObject *parent = nullptr) : QObject(parent) {}

    QString text() const { return m_text; }

    void setText(const QString &text)
    {
        m_text = text;
        emit textChanged(text);
    }
    // Blinking starts from the state the banner is in and, when stopped,
    // leaves it in whichever state the last blink left.
    void setFlashing(bool on)
    {
        if (on == m_flashing)
            return;
        m_flashing = on;
        emit flashingChanged(on);
    }
    void show() { emit visibilityRequested(true); }
    void hide() { emit visibilityRequested(false); }

signals:
    void textChanged(const QString &text);
    void flashingChanged(bool on);
    void visibilityRequested(bool visible);

private:
    QString m_text;
    bool m_flashing = false;
};
