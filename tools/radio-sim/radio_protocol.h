#pragma once

#include "level_model.h"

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
    bool inSetupMode() const { return setupMode_; }

private:
    void handleLine(RadioOutput &output);
    void handleReadingRequest(RadioOutput &output);
    QByteArray reading(int level) const;
    QByteArray garbledReading(int level);
    void answer(RadioOutput &output, QByteArray reply) const;

    RadioBehaviour behaviour_;
    LevelModel levels_;
    std::mt19937 noise_;
    QByteArray line_;
    QByteArray tunedFrequency_;
    bool setupMode_;
    bool vanished_ = false;
    bool closedSent_ = false;
    int readingRequests_ = 0;
    int garbledReplies_ = 0;
};

} // namespace radiosim
