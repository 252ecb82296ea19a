#pragma once

#include "ColorReference.h"

#include <QToolButton>

// A swatch that shows a colour and lets the user pick another one. Its
// value is the colour reference, kept exactly as set, so a system colour
// reads back as the same number.
class ColorPicker : public QToolButton {
    Q_OBJECT
public:
    ColorPicker(const QString &name, ColorReference value, QWidget *parent);

    ColorReference value() const { return m_value; }
    void setValue(ColorReference value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pickColor();

    ColorReference m_value;
};
