/*
 * Shows a colour reference as a swatch. A click opens a colour dialog that starts from the current
 * value, and an accepted colour returns through setValue(), which repaints.
 */
#include "ColorPicker.h"

#include <QColorDialog>
#include <QPainter>

ColorPicker::ColorPicker(const QString &name, ColorReference value, QWidget *parent)
    : QToolButton(parent), m_value(value)
{
    setObjectName(name);
    connect(this, &QToolButton::clicked, this, &ColorPicker::pickColor);
}

void ColorPicker::setValue(ColorReference value)
{
    m_value = value;
    update();
}

void ColorPicker::pickColor()
{
    // Not modal for the program: the window behind keeps running meanwhile.
    auto *dialog = new QColorDialog(colorFromReference(m_value, palette()), this);
    dialog->setObjectName(objectName() + QStringLiteral("_dialog"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    // The dialog deletes itself on closing, so no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Emitted only when the user accepts, so cancelling keeps the old value, system colour or not.
    connect(dialog, &QColorDialog::colorSelected, this,
            [this](const QColor &color) { setValue(referenceFromColor(color)); });
    dialog->open();
}

void ColorPicker::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    const int margin = 3;
    const QRect swatch = rect().adjusted(margin, margin, -margin, -margin);
    painter.fillRect(swatch, colorFromReference(m_value, palette()));
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline reaches one pixel beyond the given width and height, so the rectangle is
    // made smaller by one to stay on the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
