/*
 * Makes a line edit display-only by setting it read-only and installing an event filter that hands
 * the focus on and restores the text.
 */
#include "DisplayOnlyText.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

class DisplayOnlyFilter : public QObject {
public:
    // As a child of the box the filter is deleted with it, so a plain pointer to the box will do.
    // The focus target may go earlier, and its QPointer then turns null.
    DisplayOnlyFilter(QLineEdit *box, QWidget *focusTarget, std::function<QString()> shownText)
        : QObject(box), m_box(box), m_focusTarget(focusTarget), m_shownText(std::move(shownText))
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonRelease:
            if (m_focusTarget)
                m_focusTarget->setFocus(Qt::OtherFocusReason);
            break;
        case QEvent::KeyRelease:
            if (m_shownText)
                m_box->setText(m_shownText());
            break;
        default: break;
        }
        // Returning false lets the box handle the event as well, after the filter has acted.
        return false;
    }

private:
    QLineEdit *m_box;
    QPointer<QWidget> m_focusTarget;
    std::function<QString()> m_shownText;
};

}  // namespace

void makeDisplayOnly(QLineEdit *box, QWidget *focusTarget, std::function<QString()> shownText)
{
    // Read-only also shuts out a paste with the middle button, which comes
    // without focus or key.
    box->setReadOnly(true);
    box->installEventFilter(new DisplayOnlyFilter(box, focusTarget, std::move(shownText)));
}
