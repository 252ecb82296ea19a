#pragma once

#include <QObject>
#include <QString>
#include <array>

// The texts of the status strip under the plot and whether each tells of
// the live scan or of a recorded pass (shown blue or red). The scans write
// them; the strip shows them. Nothing is ever read back out of them.
class StatusCaptions : public QObject {
    Q_OBJECT
public:
    enum Line { Clock, Status, PassCount, Elapsed, ShownPassTime };
    static constexpr int LineCount = 5;
    enum class Tone { Live, Recorded };

    explicit StatusCaptions(QObject *parent = nullptr) : QObject(parent) {}

    QString text(Line line) const { return m_texts[line]; }
    Tone tone(Line line) const { return m_tones[line]; }

    void setText(Line line, const QString &text)
    {
        if (text == m_texts[line])
            return;
        m_texts[line] = text;
        emit textChanged(line, text);
    }
    void setTone(Line line, Tone tone)
    {
        if (tone == m_tones[line])
            return;
        m_tones[line] = tone;
        emit toneChanged(line, tone);
    }

signals:
    void textChanged(StatusCaptions::Line line, const QString &text);
    void toneChanged(StatusCaptions::Line line, StatusCaptions::Tone tone);

private:
    std::array<QString, LineCount> m_texts{QStringLiteral("CurrentTime"), QStringLiteral("Stopped"),
                                           QStringLiteral("Count:"), QStringLiteral("Elapsed:"), QString()};
    std::array<Tone, LineCount> m_tones{Tone::Live, Tone::Live, Tone::Live, Tone::Live, Tone::Live};
};
