#pragma once

#include <QImage>
#include <QPainter>
#include <QTransform>

// A painter on an image tagged with the screen's pixel ratio draws in
// logical pixels; the plot is worked out in the image's own pixels.
inline void paintInImagePixels(QPainter &painter, const QImage &image)
{
    const qreal ratio = image.devicePixelRatio();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
}
