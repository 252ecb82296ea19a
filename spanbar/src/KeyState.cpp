/*
 * Remembers which keys are down by watching the application's events through one filter, and maps
 * keys to scroll requests. IsDown answers false until StartTracking has run with an application
 * object in place.
 */
#include "KeyState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>

namespace SpanBar::KeyState {

namespace {

class KeyTracker : public QObject {
public:
    explicit KeyTracker(QCoreApplication *application) : QObject(application)
    {
        application->installEventFilter(this);
    }

    bool IsDown(int key) const { return m_down.contains(key); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: m_down.insert(static_cast<QKeyEvent *>(event)->key()); break;
        // Auto-repeat delivers releases while the key is still down; taking those at face value
        // would make a held key look released.
        case QEvent::KeyRelease:
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                m_down.remove(static_cast<QKeyEvent *>(event)->key());
            break;
        case QEvent::ApplicationDeactivate:
            // Releases happen elsewhere while another application has the keyboard.
            m_down.clear();
            break;
        default: break;
        }
        // False lets the event go on to its receiver; the tracker only listens.
        return false;
    }

private:
    QSet<int> m_down;
};

QPointer<KeyTracker> &Tracker()
{
    // The application owns the tracker and deletes it; the QPointer then turns null, so a later
    // StartTracking can make another.
    static QPointer<KeyTracker> tracker;
    return tracker;
}

}  // namespace

void StartTracking()
{
    if (!Tracker() && QCoreApplication::instance())
        Tracker() = new KeyTracker(QCoreApplication::instance());
}

bool IsDown(int key)
{
    return Tracker() && Tracker()->IsDown(key);
}

std::optional<ScrollRequest> ScrollRequestForKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left: return SB_LINEUP;
    case Qt::Key_Down:
    case Qt::Key_Right: return SB_LINEDOWN;
    case Qt::Key_PageUp: return SB_PAGEUP;
    case Qt::Key_PageDown: return SB_PAGEDOWN;
    case Qt::Key_Home: return SB_TOP;
    case Qt::Key_End: return SB_BOTTOM;
    default: return std::nullopt;
    }
}

}  // namespace SpanBar::KeyState
