#pragma once

#include "LevelModel.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <optional>
#include <random>

namespace radiosim {

enum class GarbleKind { Cycle, NoMinus, BadFrequency, Noise };

// Faults are counted over the readings requested since start: request n + 1
// is the first one a fault with threshold n touches.
struct RadioBehaviour {
    QByteArray password = "RJ36";
    bool alreadySetup = false;
    bool mute = false;
    std::optional<int> silentAfter;
    std::optional<int> closedAfter;
    std::optional<int> vanishAfter;
    int garbleEvery = 0;
    GarbleKind garbleKind = GarbleKind::Cycle;
    unsigned seed = 1;
};

struct RadioOutput {
    QByteArrayList replies;
    bool vanish = false;
};

// The radio's side of the serial line: takes the bytes the program sends and
// says what the radio answers, without touching any device.
class RadioProtocol {
public:
    RadioProtocol(RadioBehaviour behaviour, LevelModel levels);

    RadioOutput receive(QByteArrayView bytes);
    bool inSetupMode() const { return m_setupMode; }

private:
    void handleLine(RadioOutput &output);
    void handleReadingRequest(RadioOutput &output);
    QByteArray reading(int level) const;
    QByteArray garbledReading(int level);
    void answer(RadioOutput &output, QByteArray reply) const;

    RadioBehaviour m_behaviour;
    LevelModel m_levels;
    std::mt19937 m_noise;
    QByteArray m_line;
    QByteArray m_tunedFrequency;
    bool m_setupMode;
    bool m_vanished = false;
    bool m_closedSent = false;
    int m_readingRequests = 0;
    int m_garbledReplies = 0;
};

}  // namespace radiosim
