#pragma once

#include <QObject>

class ProgramTime;
class QLineEdit;
class QTimer;
class StatusBanner;

// Shows the status banner in its box over the plot, and makes it blink
// while it flashes.
class StatusBannerView : public QObject {
    Q_OBJECT
public:
    StatusBannerView(const StatusBanner &banner, QLineEdit *box, const ProgramTime &time,
                     QObject *parent = nullptr);

private:
    QLineEdit *m_box;
    QTimer *m_flash;
};
