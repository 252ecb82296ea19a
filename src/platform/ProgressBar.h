#pragma once

#include <QWidget>

// A progress bar with a text of its own inside the bar. Its value may lie
// outside the range: the bar then shows empty or full, and the value reads
// back as it was set.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    int minimum() const;
    int maximum() const;
    void setRange(int minimum, int maximum);

    int value() const { return m_value; }
    void setValue(int value);

    QString text() const;
    void setText(const QString &text);

    // How full the bar is drawn, within the range.
    int shownValue() const;

private:
    class Bar;
    Bar *m_bar;
    int m_value = 0;
};
