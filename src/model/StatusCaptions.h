#pragma once

#include <QObject>
#include <QString>
#include <array>

// The texts of the status strip under the plot, whether each tells of the
// live scan or of a recorded pass (shown blue or red), and a note on a text
// that says why it stands as it does (its tooltip). The scans write the
// texts; the strip shows them. Nothing is ever read back out of them.
class StatusCaptions : public QObject {
    Q_OBJECT
public:
    enum Line { Clock, Status, PassCount, Elapsed, ShownPassTime };
    static constexpr int LineCount = 5;
    enum class Tone { Live, Recorded };

    explicit StatusCaptions(QObject *parent = nullptr) : QObject(parent) {}

    QString text(Line line) const { return m_texts[line]; }
    Tone tone(Line line) const { return m_tones[line]; }
    QString note(Line line) const { return m_notes[line]; }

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

    void setNote(Line line, const QString &note)
    {
        if (note == m_notes[line])
            return;
        m_notes[line] = note;
        emit noteChanged(line, note);
    }

signals:
    void textChanged(StatusCaptions::Line line, const QString &text);
    void toneChanged(StatusCaptions::Line line, StatusCaptions::Tone tone);
    void noteChanged(StatusCaptions::Line line, const QString &note);

private:
    std::array<QString, LineCount> m_texts{QStringLiteral("CurrentTime"), QStringLiteral("Stopped"),
                                           QStringLiteral("Count:"), QStringLiteral("Elapsed:"), QString()};
    std::array<Tone, LineCount> m_tones{Tone::Live, Tone::Live, Tone::Live, Tone::Live, Tone::Live};
    std::array<QString, LineCount> m_notes;
};
