#pragma once

#include <QObject>

class ProgramTime;
class QLineEdit;
class QTimer;
class QWidget;
class StatusBanner;

// Shows the status banner in its box over the plot, and makes it blink
// while it flashes. A text too long for the box (an export's file names)
// is shortened in its middle, so both its ends show; the whole text is the
// box's tooltip.
class StatusBannerView : public QObject {
    Q_OBJECT
public:
    // The box hands the focus on to the given widget; it never keeps it.
    StatusBannerView(const StatusBanner &banner, QLineEdit *box, QWidget *focusTarget,
                     const ProgramTime &time, QObject *parent = nullptr);

private:
    void showText(const QString &text);
    int textRoom() const;

    QLineEdit *m_box;
    QTimer *m_flash;
};
