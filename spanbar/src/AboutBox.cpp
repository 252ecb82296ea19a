#include "AboutBox.h"

#include <spanbar/Version.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace SpanBar {

namespace {

// The library's icon: a horizontal scroll bar with its thumb.
QPixmap LibraryIcon()
{
    constexpr int size = 32;
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(QColor(224, 224, 224));
    // The outline adds a pixel to the width and height, so the bar covers columns 1 to 30 and
    // leaves one clear on each side.
    painter.drawRect(1, 10, size - 3, 11);
    painter.setBrush(QColor(96, 96, 160));
    painter.drawRect(12, 12, 8, 7);
    painter.setBrush(QColor(64, 64, 64));
    painter.drawPolygon(QPolygon({QPoint(3, 15), QPoint(7, 12), QPoint(7, 18)}));
    // Mirrors the left arrow by x to 31 - x: 3 becomes 28 and 7 becomes 24.
    painter.drawPolygon(QPolygon({QPoint(size - 4, 15), QPoint(size - 8, 12), QPoint(size - 8, 18)}));
    return icon;
}

QLabel *NamedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

AboutBox::AboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About %1").arg(ProductName()));
    setModal(true);

    auto *icon = NamedLabel(QStringLiteral("picIcon"), QString(), this);
    icon->setPixmap(LibraryIcon());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    layout->addWidget(NamedLabel(QStringLiteral("lblTitle"), ProductName(), this), 0, 1);
    layout->addWidget(NamedLabel(QStringLiteral("lblVersion"), VersionText(Version()), this), 1, 1);
    layout->addWidget(NamedLabel(QStringLiteral("lblCompany"), CompanyName(), this), 2, 1);
    layout->addWidget(NamedLabel(QStringLiteral("lblCopyright"), LegalCopyright(), this), 3, 1);
    layout->addWidget(buttons, 4, 0, 1, 2);
    // Holds the dialog at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAboutBox(QWidget *parent)
{
    AboutBox box(parent);
    box.exec();
}

}  // namespace SpanBar
