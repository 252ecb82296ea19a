#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <array>

// The texts of the status strip under the plot and their colours. The scan
// controller, the recording and the playback write them; the strip shows
// them, and the elapsed time is worked out from what they say.
class StatusCaptions : public QObject {
    Q_OBJECT
public:
    enum Line { Clock, Status, PassCount, Elapsed, ShownPassTime };
    static constexpr int LineCount = 5;

    explicit StatusCaptions(QObject *parent = nullptr) : QObject(parent) {}

    QString text(Line line) const { return m_texts[line]; }
    QColor color(Line line) const { return m_colors[line]; }

    void setText(Line line, const QString &text)
    {
        if (text == m_texts[line])
            return;
        m_texts[line] = text;
        emit textChanged(line, text);
    }
    void setColor(Line line, const QColor &color)
    {
        if (color == m_colors[line])
            return;
        m_colors[line] = color;
        emit colorChanged(line, color);
    }

signals:
    void textChanged(StatusCaptions::Line line, const QString &text);
    void colorChanged(StatusCaptions::Line line, const QColor &color);

private:
    std::array<QString, LineCount> m_texts{QStringLiteral("CurrentTime"), QStringLiteral("Stopped"),
                                           QStringLiteral("Count:"), QStringLiteral("Elapsed:"), QString()};
    std::array<QColor, LineCount> m_colors{Qt::blue, Qt::blue, Qt::blue, Qt::blue, Qt::blue};
};
