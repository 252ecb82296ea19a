#include "DisplayOnlyText.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

class DisplayOnlyFilter : public QObject {
public:
    DisplayOnlyFilter(QLineEdit *box, QWidget *focusTarget, std::function<QString()> shownText)
        : QObject(box), m_box(box), m_focusTarget(focusTarget), m_shownText(std::move(shownText))
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box) {
            if (event->type() == QEvent::FocusIn && m_focusTarget)
                m_focusTarget->setFocus(Qt::OtherFocusReason);
            else if (event->type() == QEvent::KeyRelease)
                m_box->setText(m_shownText());
        }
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
    box->installEventFilter(new DisplayOnlyFilter(box, focusTarget, std::move(shownText)));
}
