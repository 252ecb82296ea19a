/*
 * Asks whether to quit during a scan and reports the choice through the answered signal. The two
 * buttons, Escape and the window's frame all end in answer(), which enables the main window, emits
 * the signal and hides the dialog. The dialog is only hidden, never closed or deleted here, so it
 * can be shown again.
 */
#include "QuitDialog.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QuitDialog::QuitDialog(QWidget *mainWindow)
    : QWidget(nullptr, Qt::Dialog), m_mainWindow(mainWindow),
      m_heading(new QLabel(QStringLiteral("ACTIVE SCAN !!"), this)),
      m_question(new QLabel(QStringLiteral("A scan is active !! Are you sure you want to quit ?"), this)),
      m_yes(new QPushButton(QStringLiteral("Yes"), this)), m_no(new QPushButton(QStringLiteral("No"), this))
{
    setObjectName(QStringLiteral("frmScanQuit"));
    setWindowTitle(QStringLiteral("ACTIVE SCAN !!"));
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_question->setObjectName(QStringLiteral("lblTitle"));
    m_yes->setObjectName(QStringLiteral("cmdYes"));
    m_no->setObjectName(QStringLiteral("cmdCancel"));

    QFont heading = m_heading->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    m_heading->setFont(heading);
    m_heading->setAlignment(Qt::AlignCenter);
    m_question->setAlignment(Qt::AlignCenter);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_question);
    layout->addLayout(buttons);

    connect(m_yes, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_no, &QPushButton::clicked, this, [this] { answer(false); });
    // Key events go to the button that has the focus, so Escape is caught there.
    m_yes->installEventFilter(this);
    m_no->installEventFilter(this);
    // Comes last, so that the size takes in the enlarged heading and the finished layout.
    adjustSize();
}

void QuitDialog::centreOver(const QWidget *plot)
{
    // Outer size, frame included, as the window system places windows.
    const QSize outer = frameGeometry().size();
    const QPoint plotTopLeft = plot->mapToGlobal(QPoint(0, 0));
    // With a plot 600 pixels wide and a dialog of 200, the left edge lies 200 pixels inside the
    // plot; a dialog wider than the plot overhangs it equally on both sides.
    move(plotTopLeft.x() + (plot->width() - outer.width()) / 2,
         plotTopLeft.y() + (plot->height() - outer.height()) / 2);
}

bool QuitDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        answer(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Closed by its frame: the user did not ask to quit.
void QuitDialog::closeEvent(QCloseEvent *event)
{
    // The close is refused because answer() does the hiding; a dialog already hidden gives no
    // second answer.
    event->ignore();
    if (isVisible())
        answer(false);
}

void QuitDialog::answer(bool quit)
{
    // Enabled before the dialog hides, since Windows would otherwise activate some other window.
    // Directly connected receivers run while the dialog is still visible.
    m_mainWindow->setEnabled(true);
    emit answered(quit);
    hide();
}
