#include "QuitDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QuitDialog::QuitDialog(QWidget *mainWindow)
    : QWidget(nullptr, Qt::Dialog), m_mainWindow(mainWindow),
      m_label1(new QLabel(QStringLiteral("ACTIVE SCAN !!"), this)),
      m_title(new QLabel(QStringLiteral("A scan is active !! Are you sure you want to quit ?"), this)),
      m_yes(new QPushButton(QStringLiteral("Yes"), this)),
      m_cancel(new QPushButton(QStringLiteral("No"), this))
{
    setObjectName(QStringLiteral("frmScanQuit"));
    setWindowTitle(QStringLiteral("ACTIVE SCAN !!"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_yes->setObjectName(QStringLiteral("cmdYes"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    QFont heading = m_label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    m_label1->setFont(heading);
    m_label1->setAlignment(Qt::AlignCenter);
    m_title->setAlignment(Qt::AlignCenter);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_yes);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_title);
    layout->addLayout(buttons);

    connect(m_yes, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    m_yes->installEventFilter(this);
    m_cancel->installEventFilter(this);
    adjustSize();
}

void QuitDialog::centreOver(const QWidget *plot)
{
    // Outer size, frame included, as the window system places windows.
    const QSize outer = frameGeometry().size();
    const QPoint plotTopLeft = plot->mapToGlobal(QPoint(0, 0));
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

void QuitDialog::answer(bool quit)
{
    m_mainWindow->setEnabled(true);
    emit answered(quit);
    hide();
}
